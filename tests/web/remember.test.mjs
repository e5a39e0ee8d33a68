// What the page remembers, as the desktop keeps a settings file beside each
// song and set.txt beside the program: a song chosen again, or the page
// loaded again, shows every choice made for it; a song never seen starts
// with the budget and directives of the last good conversion; and a song
// picked through a file handle is followed on disk.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { closePage, convertOnPage, openPage, openSong, setBoxes, songsDir, useSite } from './support.mjs';

useSite();

// Every choice the page shows: the boxes, and each instrument's switch and lines.
async function choicesShown(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const list = $('instruments');
    const chosen = list.selectedIndex;
    const instruments = [];
    for (let i = 0; i < list.options.length; ++i) {
      list.selectedIndex = i;
      list.dispatchEvent(new Event('change', { bubbles: true }));
      instruments.push({ instrument: list.options[i].textContent.split(':')[0], use: $('use').checked, lines: $('voice-lines').value });
    }
    list.selectedIndex = chosen;
    list.dispatchEvent(new Event('change', { bubbles: true }));
    return {
      step: $('step').value,
      transpose: $('transpose').value,
      budget: $('budget').value,
      startBar: $('start-bar').value,
      offset: $('offset').value,
      db: $('db').checked,
      takeover: $('takeover').checked,
      drums: $('drums').checked,
      drumsOnly: $('drums-only').checked,
      instruments,
    };
  });
}

// Every kind of choice changed from how the song opens.
const changed = {
  step: 'coarser', transpose: '5', budget: '7000', startBar: '1', db: true, offset: 30,
  takeover: true, drums: false, lines: '12.0.0.0.0\n-12.40.1.0.0', off: true,
};

async function makeChoices(page) {
  const before = await choicesShown(page);
  await setBoxes(page, changed);
  // The slider moved as a person moves it.
  await page.$eval('#offset', (input) => input.dispatchEvent(new Event('input', { bubbles: true })));
  await page.$eval('#voice-lines', (box) => box.dispatchEvent(new Event('change', { bubbles: true })));
  const after = await choicesShown(page);
  for (const key of ['step', 'transpose', 'budget', 'startBar', 'offset', 'db', 'takeover', 'drums']) {
    assert.notDeepEqual(after[key], before[key], `${key} did not change`);
  }
  return after;
}

// Waits until the page has kept settings holding each of `texts`.
async function kept(page, texts) {
  await page.waitForFunction((wanted) => {
    const songs = JSON.parse(localStorage.getItem('chirpomat.songs') ?? '[]');
    return songs.some(({ settings }) => wanted.every((text) => settings.includes(text)));
  }, texts);
}

test('a song chosen again keeps every choice, and a new song the budget and directives', async () => {
  const { context, page, errors } = await openPage();
  try {
    await openSong(page, 'd_e1m1.mid');
    const made = await makeChoices(page);
    await convertOnPage(page);

    // Another song, never opened: the last conversion's budget and
    // directives, as set.txt gives them, and everything else as it opens.
    await openSong(page, 'd_e2m1.mid', { fresh: false });
    const other = await choicesShown(page);
    assert.deepEqual({ budget: other.budget, db: other.db }, { budget: '7000', db: true });
    assert.equal(other.transpose, '0');
    assert.match(await page.textContent('#note'), /^(?!.*restored)/s);

    await openSong(page, 'd_e1m1.mid', { fresh: false });
    assert.deepEqual(await choicesShown(page), made);
    assert.match(await page.textContent('#note'), /This song's settings were restored/);
    // Chosen again, the song has no result to show until it is converted.
    assert.equal(await page.$eval('#result', (result) => result.hidden), true);
  } finally {
    await closePage(context, errors);
  }
});

test('a reload shows the last song with every choice, converted or not', async () => {
  const { context, page, errors } = await openPage();
  try {
    await openSong(page, 'd_map16.mid');
    const made = await makeChoices(page);
    await kept(page, ['transposition = 5', 'offset = 30', 'takeover = true', '"-12.40.1.0.0"', 'use = false']);
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    assert.equal(await page.textContent('#song-name'), 'd_map16.mid');
    assert.deepEqual(await choicesShown(page), made);
    assert.equal(await page.$eval('#convert', (button) => button.disabled), false);
    await convertOnPage(page);
  } finally {
    await closePage(context, errors);
  }
});

test('a song saved again under its name keeps the choices made for it', async () => {
  const { context, page, errors } = await openPage();
  try {
    await openSong(page, 'd_e1m1.mid');
    await setBoxes(page, { transpose: '-2', budget: '9000' });
    await kept(page, ['transposition = -2', 'budget = 9000']);
    // The same name, other content: as a song saved again in the sequencer
    // (another song of the same ticks a quarter note, so the step holds).
    const edited = fs.readFileSync(path.join(songsDir, 'd_e2m1.mid'));
    await page.$eval('#song-name', (name) => { name.textContent = ''; });
    await page.setInputFiles('#song-file', { name: 'd_e1m1.mid', mimeType: 'audio/midi', buffer: edited });
    await page.waitForFunction(() => document.getElementById('song-name').textContent === 'd_e1m1.mid');
    await page.waitForFunction(() => document.getElementById('transpose').value === '-2');
    assert.equal(await page.inputValue('#budget'), '9000');
  } finally {
    await closePage(context, errors);
  }
});

// A file system the page reaches through showOpenFilePicker, as Chromium's
// own; the test puts the file on it and changes it.
function fakeDisk() {
  window.diskFile = null;
  const handle = {
    kind: 'file',
    name: 'song.mid',
    getFile: async () => window.diskFile,
    queryPermission: async () => 'granted',
    requestPermission: async () => 'granted',
  };
  window.showOpenFilePicker = async () => [handle];
}

async function putOnDisk(page, song, lastModified) {
  const bytes = [...fs.readFileSync(path.join(songsDir, song))];
  await page.evaluate(({ bytes, lastModified }) => {
    window.diskFile = new File([new Uint8Array(bytes)], 'song.mid', { lastModified });
  }, { bytes, lastModified });
}

test('a song picked through a file handle is read again when it changed on disk, keeping the choices', async () => {
  const { context, page, errors } = await openPage('en-US', fakeDisk);
  try {
    await putOnDisk(page, 'd_e1m1.mid', 1000);
    await page.click('#song-label');
    await page.waitForFunction(() => document.getElementById('song-name').textContent === 'song.mid');
    const first = await page.$$eval('#instruments option', (options) => options.map((o) => o.textContent));
    await page.fill('#transpose', '2');
    await convertOnPage(page);
    const report = await page.textContent('#report');

    // Unchanged on disk: converted as it is.
    await convertOnPage(page);
    assert.equal(await page.textContent('#report'), report);
    assert.doesNotMatch(await page.textContent('#note'), /changed on disk/);

    await putOnDisk(page, 'd_e2m1.mid', 2000);
    await convertOnPage(page);
    assert.match(await page.textContent('#note'), /The song changed on disk and was read again/);
    const second = await page.$$eval('#instruments option', (options) => options.map((o) => o.textContent));
    assert.notDeepEqual(second, first);
    assert.equal(await page.inputValue('#transpose'), '2');
    assert.notEqual(await page.textContent('#report'), report);
  } finally {
    await closePage(context, errors);
  }
});
