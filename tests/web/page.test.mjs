// The web page in Debian's chromium, headless: it must give what the
// command line gives for the same song and settings, draw and play the same
// conversion, survive a bad file and speak the browser's language.
// Run by scripts/test-web.sh after the native and the web build.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';
import {
  cli, closePage, convertOnPage, convertWithCli, downloaded, listedInstruments, openPage, openSong, optionsFor, scratch,
  recordTexts, setBoxes, site, songs, songsDir, useSite, wavSamples,
} from './support.mjs';

useSite();

// Settings to try on every song: the page's boxes, and the options that say the same.
const settingsTable = [
  { name: 'start values', boxes: {}, options: [] },
  {
    name: 'transposed, small budget, DB/DW, offset',
    boxes: { transpose: '-3', budget: '6000', db: true, offset: 25 },
    options: ['--transpose', '-3', '--budget', '6000', '--db', '--offset', '25'],
  },
  {
    name: 'later start, takeover, no drums, the next coarser step',
    boxes: { startBar: '2', takeover: true, drums: false, step: 'coarser' },
    options: ['--start-bar', '2', '--takeover', '--no-drums'],
  },
  { name: 'drums only', boxes: { drumsOnly: true }, options: ['--drums-only'] },
  {
    // The editor's rules: a short line ignored, a line missing numbers
    // completed with 0, and an instrument switched off.
    name: 'voice lines edited, an instrument off',
    boxes: { lines: '12.0.0.0.0\nshort\n-12.40.1', off: true },
    options: ([first, second]) => [`--voices=${first}=12.0.0.0.0,short,-12.40.1`, '--off', String(second)],
  },
];

describe('the page gives what the command line gives', () => {
  for (const song of songs) {
    test(song, async () => {
      const { context, page, errors } = await openPage();
      try {
        for (const settings of settingsTable) {
          await openSong(page, song);
          await setBoxes(page, settings.boxes);
          const step = await page.$eval('#step', (select) => select.value);
          await convertOnPage(page);
          const options = optionsFor(settings, await listedInstruments(page));
          const expected = convertWithCli(song, ['--step', step, ...options]);
          const asm = await downloaded(page, 'download-asm');
          const json = await downloaded(page, 'download-json');
          assert.ok(asm.equals(expected.asm), `${song}, ${settings.name}: music.asm differs`);
          assert.ok(json.equals(expected.json), `${song}, ${settings.name}: the JSON report differs`);
        }
        assert.deepEqual(errors, []);
      } finally {
        await closePage(context, errors);
      }
    });
  }
});

test('the settings file the page saves is the one convert saves, and reads back', async () => {
  const { context, page, errors } = await openPage();
  try {
    const song = 'd_map16.mid';
    await openSong(page, song);
    const settings = settingsTable[4];
    await setBoxes(page, { ...settings.boxes, transpose: '2', db: true, takeover: true });
    const step = await page.$eval('#step', (select) => select.value);
    const saved = await downloaded(page, 'export-settings');
    const options = ['--step', step, '--transpose', '2', '--db', '--takeover', ...optionsFor(settings, await listedInstruments(page))];
    const dir = fs.mkdtempSync(path.join(scratch, 'settings-'));
    fs.copyFileSync(path.join(songsDir, song), path.join(dir, song));
    execFileSync(cli, ['convert', song, '-o', 'music.asm', ...options], { cwd: dir, stdio: 'ignore' });
    const expected = fs.readFileSync(path.join(dir, 'd_map16.chirpomat'));
    assert.equal(saved.toString(), expected.toString());

    // Read back into a page opened afresh, it converts as convert does from it.
    await openSong(page, song);
    await page.setInputFiles('#settings-file', path.join(dir, 'd_map16.chirpomat'));
    await page.waitForFunction(() => document.getElementById('transpose').value === '2');
    await convertOnPage(page);
    const asm = await downloaded(page, 'download-asm');
    assert.ok(asm.equals(fs.readFileSync(path.join(dir, 'music.asm'))));

    fs.writeFileSync(path.join(dir, 'bad.chirpomat'), 'tranpose = 3\n');
    await page.setInputFiles('#settings-file', path.join(dir, 'bad.chirpomat'));
    await page.waitForSelector('#error:not([hidden])');
    assert.match(await page.textContent('#error'), /bad\.chirpomat:1: unknown key "tranpose"/);
    assert.deepEqual(errors, []);
  } finally {
    await closePage(context, errors);
  }
});

// What the page's picture shows, read in the page: the scene the core hands
// it (a second core, converting the same song with the same choices), and
// the canvas, scrolled so that each of `places` is in view in turn: the
// pixels from picture point (x, y) `width` (or 1) to the right. `places` is a
// function run in the page, given the scene.
async function pictureOnPage(page, song, places) {
  const bytes = [...fs.readFileSync(path.join(songsDir, song))];
  return page.evaluate(async ({ bytes, song, places }) => {
    const { default: create } = await import('./chirpomat-core.mjs');
    const core = await create();
    const opened = new core.Song(new Uint8Array(bytes), song);
    opened.convert(opened.info().choices);
    const measuring = document.createElement('canvas').getContext('2d');
    const { scene } = opened.picture((text, family, size) => {
      measuring.font = `${size}px "${family}", sans-serif`;
      return measuring.measureText(text).width;
    });
    const frame = document.getElementById('picture-frame');
    const canvas = document.getElementById('picture');
    const ratio = window.devicePixelRatio;
    const drawn = async () => {
      await new Promise((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      while (frame.getAttribute('aria-busy') === 'true') await new Promise((resolve) => requestAnimationFrame(resolve));
    };
    const seen = [];
    for (const place of new Function('scene', `return (${places})(scene);`)(scene)) {
      const width = frame.clientWidth - scene.geometry.notesLeft;
      if (place.x < frame.scrollLeft + scene.geometry.notesLeft + 10 || place.x > frame.scrollLeft + frame.clientWidth - 10) {
        frame.scrollLeft = place.x - scene.geometry.notesLeft - width / 3;
        await drawn();
      }
      const x = Math.floor((place.x - frame.scrollLeft) * ratio);
      const y = Math.floor((place.y - frame.scrollTop) * ratio);
      const data = canvas.getContext('2d').getImageData(x, y, Math.max(Math.floor((place.width ?? 1) * ratio), 1), 1).data;
      const pixels = [];
      for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2]]);
      seen.push({ ...place, seen: pixels });
    }
    return seen;
  }, { bytes, song, places: places.toString() });
}

test('the picture shows each voice in its colour where it sounds', async () => {
  const { context, page, errors } = await openPage();
  try {
    const song = 'd_e2m1.mid';
    await openSong(page, song);
    await convertOnPage(page);
    // Five notes of each voice wide enough to see, at the middle of each.
    // Where voices sound one pitch at once, the note drawn last hides the
    // others in every drawing alike; those hidden are left out.
    const places = (scene) => {
      const { items, numbers: n, roles } = scene;
      const hidden = (i) => {
        const at = items.first[i];
        for (let j = i + 1; j < items.length && items.role[j] === roles.voiceNote; ++j) {
          const other = items.first[j];
          if (n[other] >= n[at] + n[at + 2]) break;
          if (n[other + 1] === n[at + 1] && n[other] + n[other + 2] > n[at]) return true;
        }
        return false;
      };
      const found = [];
      const perColour = new Map();
      for (let i = 0; i < items.length; ++i) {
        if (items.role[i] !== roles.voiceNote) continue;
        const at = items.first[i];
        const colour = items.colour[i];
        if (n[at + 2] < 6 || (perColour.get(colour) ?? 0) >= 5 || hidden(i)) continue;
        perColour.set(colour, (perColour.get(colour) ?? 0) + 1);
        const colours = scene.colours.subarray(4 * colour, 4 * colour + 3);
        // Across the middle of the note, short of its edges.
        found.push({
          x: Math.ceil(n[at]) + 1, width: Math.floor(n[at + 2]) - 2, y: n[at + 1] + n[at + 3] / 2,
          colour: [...colours].map((c) => Math.round(c * 255)),
        });
      }
      return found;
    };
    const checked = await pictureOnPage(page, song, places);
    assert.ok(checked.length >= 20, 'too few notes to look at');
    // The song's own notes' outlines and the loss marks are drawn over the
    // voices, but never over all of it.
    const matching = checked.filter(({ seen, colour }) => seen.some((pixel) => pixel.join() === colour.join()));
    const wrong = checked.filter((entry) => !matching.includes(entry));
    assert.ok(matching.length >= checked.length * 0.9, JSON.stringify(wrong));
    assert.ok(new Set(matching.map(({ colour }) => colour.join())).size >= 2, 'one voice alone was seen');
  } finally {
    await closePage(context, errors);
  }
});

// The texts of a PDF that cairo wrote, each with the point it starts at in
// the picture's pixels (cairo turns the page so that y runs down).
function pdfTexts(bytes) {
  const texts = [];
  const data = bytes.toString('latin1');
  for (const match of data.matchAll(/stream\r?\n/g)) {
    const start = match.index + match[0].length;
    const end = data.indexOf('endstream', start);
    let content;
    try {
      content = zlib.inflateSync(bytes.subarray(start, end)).toString('latin1');
    } catch {
      continue;
    }
    for (const [, x, y, text] of content.matchAll(/[-\d.]+ [-\d.]+ [-\d.]+ [-\d.]+ ([-\d.]+) ([-\d.]+) Tm\s*\/\S+ [\d.]+ Tf\s*\((.*?)\)Tj/g)) {
      texts.push({ text, x: Number(x), y: Number(y) });
    }
  }
  return texts;
}

async function textsWritten(page, scroll) {
  return page.evaluate(async (scroll) => {
    const frame = document.getElementById('picture-frame');
    window.writtenTexts = [];
    if (scroll !== undefined) frame.scrollLeft = scroll;
    // Drawn afresh even where the frame was already.
    frame.dispatchEvent(new Event('scroll'));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    while (frame.getAttribute('aria-busy') === 'true') await new Promise((resolve) => requestAnimationFrame(resolve));
    const canvas = document.getElementById('picture');
    const sharp = canvas.width === Math.round(canvas.clientWidth * window.devicePixelRatio);
    return { scrollLeft: frame.scrollLeft, texts: window.writtenTexts, sharp };
  }, scroll);
}

test('the page\'s picture names the octaves, cuts and marks as convert --picture draws them', async () => {
  const song = 'd_e2m1.mid';
  // On a screen of two pixels to the page's one, as many phones and laptops have.
  const { context, page, errors } = await openPage('en-US', recordTexts, { deviceScaleFactor: 2 });
  try {
    await openSong(page, song);
    const step = await page.$eval('#step', (select) => select.value);
    await convertOnPage(page);
    const dir = fs.mkdtempSync(path.join(scratch, 'picture-'));
    fs.copyFileSync(path.join(songsDir, song), path.join(dir, song));
    execFileSync(cli, ['convert', song, '--no-settings', '--step', step, '-o', 'music.asm', '--picture', 'picture.pdf'],
      { cwd: dir, stdio: 'ignore', env: { ...process.env, LANG: 'C', LC_ALL: 'C' } });
    execFileSync(cli, ['convert', song, '--no-settings', '--step', step, '-o', 'music.asm', '--picture', 'picture.png'],
      { cwd: dir, stdio: 'ignore', env: { ...process.env, LANG: 'C', LC_ALL: 'C' } });
    const drawn = pdfTexts(fs.readFileSync(path.join(dir, 'picture.pdf')));

    // The octave names, bottom to top, each on its line: the pitch axis,
    // which stays in view however far the notes scroll.
    const octaves = (texts) => texts.filter(({ text }) => /^C-?\d+$/.test(text))
      .map(({ text, x, y }) => ({ text, x, y })).sort((a, b) => b.y - a.y);
    const expectedOctaves = octaves(drawn);
    assert.ok(expectedOctaves.length >= 3, JSON.stringify(drawn.slice(0, 10)));
    const atStart = await textsWritten(page);
    assert.ok(atStart.sharp, 'the canvas has fewer pixels than the screen shows');
    assert.deepEqual(octaves(atStart.texts), expectedOctaves);
    const farRight = await textsWritten(page, 2000);
    assert.ok(farRight.scrollLeft > 1000, 'the picture did not scroll');
    assert.deepEqual(octaves(farRight.texts), expectedOctaves);

    // The cut's words, where the notes have scrolled to.
    const cut = drawn.find(({ text }) => text.startsWith('cut here'));
    assert.ok(cut, 'convert drew no cut');
    const atCut = await textsWritten(page, Math.max(cut.x - 200, 0));
    const shown = atCut.texts.find(({ text }) => text === cut.text);
    assert.ok(shown, `the page wrote no "${cut.text}"`);
    assert.deepEqual({ x: shown.x + atCut.scrollLeft, y: shown.y }, { x: cut.x, y: cut.y });

    // Each loss's mark, in the page's canvas and in convert's PNG alike.
    const png = [...fs.readFileSync(path.join(dir, 'picture.png'))];
    const marks = (scene) => {
      const { items, numbers: n, roles } = scene;
      const found = [];
      for (let i = 0; i < items.length; ++i) {
        if (items.role[i] === roles.lostNote) found.push({ x: n[items.first[i]], y: n[items.first[i] + 1] });
      }
      return found.slice(0, 200);
    };
    const onPage = await pictureOnPage(page, song, marks);
    assert.ok(onPage.length >= 10, 'too few marks to look at');
    const inFile = await page.evaluate(async ({ png, places }) => {
      const image = await createImageBitmap(new Blob([new Uint8Array(png)], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const cx = canvas.getContext('2d');
      cx.drawImage(image, 0, 0);
      return places.map(({ x, y }) => [...cx.getImageData(Math.floor(x), Math.floor(y), 1, 1).data.subarray(0, 3)]);
    }, { png, places: onPage });
    // A mark's centre may lie under the white ring of a mark drawn after it,
    // in both drawings alike.
    const loss = [235, 0, 20].join();
    const same = onPage.filter(({ seen: [pixel] }, i) => pixel.join() === inFile[i].join());
    assert.ok(same.length >= onPage.length * 0.95, JSON.stringify({ onPage, inFile }));
    assert.ok(same.filter(({ seen: [pixel] }) => pixel.join() === loss).length >= onPage.length * 0.9,
      JSON.stringify(same));
    assert.deepEqual(errors, []);
  } finally {
    await closePage(context, errors);
  }
});

// Every block the core's worker hands to the audio worklet, copied before it goes.
async function captureSamples(page) {
  const [worker] = page.workers();
  await worker.evaluate(() => {
    self.playedSamples = [];
    const send = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (message, ...rest) {
      if (message?.samples) self.playedSamples.push(Array.from(message.samples));
      return send.call(this, message, ...rest);
    };
  });
  return worker;
}

test('Play sends the samples render writes, and the WAV holds them all', async () => {
  const { context, page, errors } = await openPage('en-US');
  try {
    const worker = await captureSamples(page);
    const song = 'd_e1m1.mid';
    await openSong(page, song);
    const step = await page.$eval('#step', (select) => select.value);
    await convertOnPage(page);
    await page.click('#play');
    for (let waited = 0; await worker.evaluate(() => self.playedSamples.flat().length) < 2 * 44100; waited += 100) {
      assert.ok(waited < 20000, 'the page did not play');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await page.waitForFunction(() => !document.getElementById('playhead').hidden);
    await page.click('#stop');
    const played = (await worker.evaluate(() => self.playedSamples)).flat();
    const expected = convertWithCli(song, ['--step', step]);
    execFileSync(cli, ['render', 'music.asm', '-o', 'music.wav'], { cwd: expected.dir, stdio: 'ignore' });
    const rendered = wavSamples(fs.readFileSync(path.join(expected.dir, 'music.wav')));
    assert.ok(played.length >= 2 * 44100);
    assert.deepEqual(played, Array.from(rendered.subarray(0, played.length)));
    // The WAV it saves holds the whole render.
    const wav = wavSamples(await downloaded(page, 'download-wav'));
    assert.equal(wav.length, rendered.length);
    assert.ok(Buffer.from(wav.buffer).equals(Buffer.from(rendered.buffer)), 'the WAV file differs');
    assert.deepEqual(errors, []);
  } finally {
    await closePage(context, errors);
  }
});

test('a file that is no song shows an error, and the page goes on working', async () => {
  const { context, page, errors } = await openPage();
  try {
    await page.setInputFiles('#song-file', { name: 'broken.mid', mimeType: 'audio/midi', buffer: Buffer.from('not a song at all') });
    await page.waitForSelector('#error:not([hidden])');
    assert.match(await page.textContent('#error'), /broken\.mid: not a MIDI file/);
    const cut = fs.readFileSync(path.join(songsDir, 'd_e1m1.mid')).subarray(0, 40);
    await page.setInputFiles('#song-file', { name: 'cut.mid', mimeType: 'audio/midi', buffer: cut });
    await page.waitForFunction(() => !document.getElementById('error').hidden &&
      !document.getElementById('error').textContent.includes('broken'));
    await openSong(page, 'd_e1m1.mid');
    assert.equal(await page.$eval('#error', (e) => e.hidden), true);
    await convertOnPage(page);
    await page.fill('#start-bar', '-1');
    await page.click('#convert');
    await page.waitForSelector('#error:not([hidden])');
    assert.deepEqual(errors, []);
  } finally {
    await closePage(context, errors);
  }
});

test('the page speaks Russian to a Russian browser and English to others', async () => {
  for (const [locale, convertText, report, losses, notMidi] of [
    ['ru-RU', 'Конвертировать', /^Влезло не всё:\n15 тактов/, /^Такт \d+: \d+/, 'x.mid: это не MIDI-файл'],
    ['en-US', 'Convert', /^Not everything fitted:\n15 bars/, /^Bar \d+: \d+/, 'x.mid: not a MIDI file'],
  ]) {
    const { context, page, errors } = await openPage(locale);
    try {
      assert.equal(await page.textContent('#convert'), convertText);
      await openSong(page, 'd_e2m1.mid');
      await convertOnPage(page);
      assert.match(await page.textContent('#report'), report);
      assert.match(await page.textContent('#losses summary'), losses);
      // The core's own messages, written in English, follow the page's language too.
      await page.setInputFiles('#song-file', { name: 'x.mid', mimeType: 'audio/midi', buffer: Buffer.from('RIFF') });
      await page.waitForSelector('#error:not([hidden])');
      assert.equal(await page.textContent('#error'), notMidi);
    } finally {
      await closePage(context, errors);
    }
  }
});

test('measurements for the record', async () => {
  const { context, page, errors, loadMs } = await openPage();
  try {
    const song = 'd_e2m1.mid';
    const bytes = [...fs.readFileSync(path.join(songsDir, song))];
    const browserMs = await page.evaluate(async ({ bytes, song }) => {
      const { default: create } = await import('./chirpomat-core.mjs');
      const core = await create();
      const opened = new core.Song(new Uint8Array(bytes), song);
      const choices = opened.info().choices;
      opened.convert(choices);
      const times = [];
      for (let i = 0; i < 20; ++i) {
        const started = performance.now();
        opened.convert(choices);
        times.push(performance.now() - started);
      }
      return Math.min(...times);
    }, { bytes, song });
    const wasm = fs.statSync(path.join(site, 'chirpomat-core.wasm')).size;
    console.log(`measure: page load to interactive ${loadMs.toFixed(0)} ms`);
    console.log(`measure: chirpomat-core.wasm ${wasm} bytes`);
    console.log(`measure: converting ${song} in the browser ${browserMs.toFixed(1)} ms (best of 20)`);
  } finally {
    await closePage(context, errors);
  }
});
