// What the page does before its core has loaded, as a plain script, which a
// browser runs even from a file: the captions in the browser's language, from
// the catalogues' texts that scripts/package-web.sh writes into the page; the
// hint to serve the page where a file's page cannot load its modules; and the
// service worker that keeps the site for use offline.
'use strict';

(() => {
  const language = (navigator.language || 'en').toLowerCase().startsWith('ru') ? 'ru' : 'en';
  const given = document.getElementById('page-texts');
  const texts = given ? JSON.parse(given.textContent)[language] : undefined;
  if (texts) {
    document.documentElement.lang = language;
    for (const element of document.querySelectorAll('[data-text]')) {
      const text = texts[element.dataset.text];
      if (text !== undefined) element.textContent = text;
    }
  }

  if (location.protocol === 'file:') {
    document.getElementById('loading').hidden = true;
    document.getElementById('serve-hint').hidden = false;
    return;
  }
  if ('serviceWorker' in navigator) {
    // A new version of the site, found when this page was opened from the
    // kept one, takes over once kept in its turn: the page shows it at once
    // while nothing is open in it, and at its next opening otherwise.
    const kept = navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (kept && document.getElementById('song-name').textContent === '') location.reload();
    });
    // Once the page has what it needs, so that filling the cache does not
    // slow its first start.
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch(() => {
        // Without it the page works as long as its server does.
      });
    });
  }
})();
