// Keeps the whole site in the browser once it has loaded, so the page opens,
// converts and plays without its server. Each version of the site has a cache
// of its own, named by a hash of its files: a new version fills its cache,
// takes over and deletes the old one.

// The files of the site and the hash of their contents, as
// scripts/package-web.sh writes them in; so shipped, this worker keeps nothing.
const SITE = { version: 'unpackaged', files: [] };

// The caches are the origin's, so the name carries the site's folder: two
// copies of the page served from one host keep apart.
const PREFIX = `chirpomat ${self.registration.scope} `;
const CACHE = PREFIX + SITE.version;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Revalidated, as the browser's HTTP cache may still hold the files of
    // the version before.
    await cache.addAll(SITE.files.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function cachedOrFetched(request) {
  const cache = await caches.open(CACHE);
  // Any address the page is opened at within the site shows the page.
  const found = (await cache.match(request, { ignoreSearch: true })) ??
    (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
  return found ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(cachedOrFetched(request));
});
