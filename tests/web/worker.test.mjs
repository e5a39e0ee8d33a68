// The page never freezes: the core works in its own thread, so a huge song
// converts and a long one renders while the page goes on answering; long
// work shows how far it has got and can be cancelled.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  cli, convertOnPage, convertWithCli, downloaded, openPage, openSong, root, scratch, songs, songsDir, useSite,
  wavSamples,
} from './support.mjs';

useSite();

const FELT_BLOCK_MS = 200;  // a longer block of the page's thread is felt as a freeze

// The variable-length number at `at` of `bytes`: [value, the offset after it].
function readNumber(bytes, at) {
  let value = 0;
  for (;;) {
    const byte = bytes[at++];
    value = value * 128 + (byte & 0x7f);
    if (byte < 0x80) return [value, at];
  }
}

// Where a track's End of Track event (with its delta time) starts.
function endOfTrack(track) {
  let at = 0;
  let status = 0;
  for (;;) {
    const eventStart = at;
    [, at] = readNumber(track, at);
    if (track[at] >= 0x80) status = track[at++];
    if (status === 0xff) {
      const type = track[at++];
      const [length, data] = readNumber(track, at);
      if (type === 0x2f) return eventStart;
      at = data + length;
    } else if (status === 0xf0 || status === 0xf7) {
      const [length, data] = readNumber(track, at);
      at = data + length;
    } else {
      at += (status & 0xf0) === 0xc0 || (status & 0xf0) === 0xd0 ? 1 : 2;
    }
  }
}

// `song` played `times` over, each track's events repeated in time, and
// that `layers` times at once, its tracks copied: a song as long and as
// dense as asked. The End of Track between copies becomes an empty event at
// its time, so the tracks stay together.
function repeatedSong(song, times, layers = 1) {
  const bytes = fs.readFileSync(path.join(songsDir, song));
  const tracks = [];
  for (let at = 14; at < bytes.length;) {
    const id = bytes.toString('ascii', at, at + 4);
    const length = bytes.readUInt32BE(at + 4);
    const track = bytes.subarray(at + 8, at + 8 + length);
    at += 8 + length;
    if (id !== 'MTrk') continue;
    const [, afterDelta] = readNumber(track, endOfTrack(track));
    const once = Buffer.concat([track.subarray(0, afterDelta), Buffer.from([0xff, 0x7f, 0x00])]);
    const body = Buffer.concat([...Array(times).fill(once), Buffer.from([0x00, 0xff, 0x2f, 0x00])]);
    const header = Buffer.alloc(8);
    header.write('MTrk', 0, 'ascii');
    header.writeUInt32BE(body.length, 4);
    tracks.push(header, body);
  }
  const header = Buffer.from(bytes.subarray(0, 14));
  header.writeUInt16BE(1, 8);
  header.writeUInt16BE((tracks.length / 2) * layers, 10);
  return Buffer.concat([header, ...Array(layers).fill(tracks).flat()]);
}

// The test song played as often as the lists of bars hold it.
const LONG = { song: 'd_e1m1.mid', times: 11 };

// A song of at least `megabytes` MB, in the scratch folder: the long song,
// dense enough.
function hugeSong(megabytes) {
  const once = repeatedSong(LONG.song, LONG.times).length;
  const file = path.join(scratch, `huge-${megabytes}.mid`);
  fs.writeFileSync(file, repeatedSong(LONG.song, LONG.times, Math.ceil((megabytes * 1048576) / once)));
  return file;
}

// Every block of the page's thread over 50 ms, as the browser reports them.
function watchLongTasks() {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
}

// The longest block of the page's thread since `since` (the page's clock),
// in ms, and a text that also says when each block over 100 ms began.
async function longestBlockSince(page, since) {
  // A block still under way is reported once it ends.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  const blocks = await page.evaluate((since) => window.longTasks.filter(({ start }) => start >= since), since);
  const ms = Math.max(0, ...blocks.map(({ duration }) => duration));
  const text = `${Math.round(ms)} ms (over 100 ms: ${blocks.filter(({ duration }) => duration > 100)
    .map(({ start, duration }) => `${Math.round(duration)} ms at ${Math.round(start - since)} ms`).join(', ')})`;
  return { ms, text };
}

// The page's thread was not held by `workMs` of work in the core: its
// longest block is a small part of it, where the core working on that thread
// blocked it for all of it. Whether the blocks stayed under the time felt as
// a freeze depends on the machine's load, so it is measured, not asserted.
function assertNotHeldBy(longest, workMs, what) {
  console.log(`measure: ${what}: longest block of the page ${Math.round(longest.ms)} ms, ` +
    `${longest.ms <= FELT_BLOCK_MS ? 'within' : 'over'} the ${FELT_BLOCK_MS} ms felt as a freeze`);
  assert.ok(longest.ms < workMs / 4,
    `the page was blocked for ${longest.text} while ${what} took ${Math.round(workMs)} ms`);
}

async function chooseFile(page, file) {
  await page.$eval('#song-name', (name) => { name.textContent = ''; });
  await page.setInputFiles('#song-file', file);
  await page.waitForFunction((name) => document.getElementById('song-name').textContent === name,
    path.basename(file), { timeout: 120000 });
}

// Scrolls the picture across, drawing it at each stop.
async function scrollPicture(page) {
  await page.evaluate(async () => {
    const frame = document.getElementById('picture-frame');
    const drawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    for (const part of [0.5, 1, 0.25, 0]) {
      frame.scrollLeft = part * (frame.scrollWidth - frame.clientWidth);
      await drawn();
    }
  });
}

test('a 16 MB song converts, and its picture scrolls, without blocking the page, and its memory is given back', async () => {
  const file = hugeSong(16);
  const { context, page, errors } = await openPage('en-US', watchLongTasks);
  try {
    const since = await page.evaluate(() => performance.now());
    await chooseFile(page, file);
    await page.$eval('#report', (report) => { report.textContent = ''; });
    const started = performance.now();
    const clicked = await page.evaluate((since) => performance.now() - since, since);
    await page.click('#convert');
    // While the core works, the page shows it and offers Cancel.
    await page.waitForSelector('#work:not([hidden]) #cancel');
    await page.waitForFunction(() => document.getElementById('report').textContent !== '' ||
      !document.getElementById('error').hidden, null, { timeout: 600000 });
    const convertMs = performance.now() - started;
    const converted = await page.evaluate((since) => performance.now() - since, since);
    console.log(`measure: the huge song was chosen by ${Math.round(clicked)} ms, converted by ${Math.round(converted)} ms`);
    assert.equal(await page.$eval('#error', (e) => (e.hidden ? '' : e.textContent)), '');
    assert.equal(await page.$eval('#work', (work) => work.hidden), true);
    await scrollPicture(page);
    const longest = await longestBlockSince(page, since);
    console.log(`measure: converting a ${(fs.statSync(file).size / 1048576).toFixed(1)} MB song in the page ` +
      `${(convertMs / 1000).toFixed(1)} s, longest block of the page ${longest.text}`);

    // The memory the huge song took is given back when the next song opens:
    // the core's thread, which cannot shrink its memory, makes way for a fresh one.
    const [heavy] = page.workers();
    const gone = new Promise((resolve) => heavy.once('close', resolve));
    await openSong(page, 'd_map16.mid');
    await gone;
    await convertOnPage(page);

    assertNotHeldBy(longest, convertMs, 'converting the huge song');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('Cancel stops a conversion, and the page goes on working', async () => {
  const file = hugeSong(16);
  const { context, page, errors } = await openPage('en-US', watchLongTasks);
  try {
    await chooseFile(page, file);
    const [working] = page.workers();
    const ended = new Promise((resolve) => working.once('close', resolve));
    await page.click('#convert');
    await page.waitForSelector('#work:not([hidden])');
    await page.click('#cancel');
    // The thread that was converting is gone, and the page says nothing went wrong.
    await ended;
    await page.waitForSelector('#work', { state: 'hidden' });
    assert.equal(await page.$eval('#error', (e) => e.hidden), true);
    assert.equal(await page.$eval('#result', (e) => e.hidden), true);
    assert.equal(await page.$eval('#convert', (e) => e.disabled), false);

    // The same song converts again in the fresh thread, and so does another.
    const song = 'd_map16.mid';
    await openSong(page, song);
    const step = await page.$eval('#step', (select) => select.value);
    await convertOnPage(page);
    const asm = await downloaded(page, 'download-asm');
    assert.ok(asm.equals(convertWithCli(song, ['--step', step]).asm), 'music.asm differs after a cancel');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The WAV file the command line renders of `file` converted with `options`.
function renderWithCli(file, options) {
  const dir = fs.mkdtempSync(path.join(scratch, 'render-'));
  fs.copyFileSync(file, path.join(dir, path.basename(file)));
  execFileSync(cli, ['convert', path.basename(file), '--no-settings', ...options, '-o', 'music.asm'],
    { cwd: dir, stdio: 'ignore' });
  execFileSync(cli, ['render', 'music.asm', '-o', 'music.wav'], { cwd: dir, stdio: 'ignore' });
  return fs.readFileSync(path.join(dir, 'music.wav'));
}

test('the WAV of a long song is written with its progress shown, and plays on while it is', async () => {
  const file = path.join(scratch, 'long.mid');
  fs.writeFileSync(file, repeatedSong(LONG.song, LONG.times));
  const { context, page, errors } = await openPage('en-US', watchLongTasks);
  try {
    await chooseFile(page, file);
    const step = await page.$eval('#step', (select) => select.value);
    // All of it, however many bytes it takes.
    await page.fill('#budget', '1000000');
    await convertOnPage(page);
    await page.click('#play');
    await page.waitForFunction(() => !document.getElementById('playhead').hidden);
    const since = await page.evaluate(() => performance.now());
    const started = performance.now();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 600000 }),
      page.click('#download-wav'),
      // How far it has got is shown as it goes.
      page.waitForFunction(() => document.getElementById('progress').value > 0),
    ]);
    const wavMs = performance.now() - started;
    const wav = wavSamples(fs.readFileSync(await download.path()));
    // Playback went on all the while.
    assert.equal(await page.$eval('#stop', (stop) => stop.disabled), false);
    const longest = await longestBlockSince(page, since);
    console.log(`measure: the WAV of a ${(wav.length / 44100 / 60).toFixed(0)}-minute song in the page ` +
      `${(wavMs / 1000).toFixed(1)} s, longest block of the page ${longest.text}`);
    assertNotHeldBy(longest, wavMs, 'writing the WAV');
    const rendered = wavSamples(renderWithCli(file, ['--step', step, '--budget', '1000000']));
    assert.equal(wav.length, rendered.length);
    assert.ok(Buffer.from(wav.buffer).equals(Buffer.from(rendered.buffer)), 'the WAV file differs');

    // Cancelled, it saves nothing and leaves the song to play and save.
    await page.click('#download-wav');
    await page.waitForSelector('#work:not([hidden])');
    await page.click('#cancel');
    await page.waitForSelector('#work', { state: 'hidden' });
    assert.equal(await page.$eval('#download-wav', (button) => button.disabled), false);
    assert.equal(await page.$eval('#stop', (stop) => stop.disabled), false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a page whose server has gone still converts and plays', async () => {
  const { context, page, errors } = await openPage();
  try {
    // Everything the page fetches from now on fails.
    await page.route('**', (route) => route.abort());
    await openSong(page, 'd_e1m8.mid');
    await convertOnPage(page);
    await page.click('#play');
    await page.waitForFunction(() => !document.getElementById('playhead').hidden);
    assert.equal(await page.$eval('#error', (e) => e.hidden), true);
    await page.click('#stop');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The native figure of BM_ConvertSong for each test song, in ms, where the
// benchmarks are built.
function nativeConvertMs() {
  const bench = process.env.CHIRPOMAT_BENCH ?? path.join(root, 'build/bench/chirpomat_bench');
  if (!fs.existsSync(bench)) return {};
  const output = execFileSync(bench, ['--benchmark_filter=BM_ConvertSong/', '--benchmark_format=json',
    '--benchmark_min_time=0.2'], { stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 16 * 1048576 });
  const figures = {};
  for (const { name, real_time: ms } of JSON.parse(output).benchmarks) figures[`${name.split('/')[1]}.mid`] = ms;
  return figures;
}

test('measurements for the record: converting in the page against the native core', async () => {
  const { context, page } = await openPage();
  try {
    const native = nativeConvertMs();
    const ratios = [];
    for (const song of songs) {
      const bytes = [...fs.readFileSync(path.join(songsDir, song))];
      // Through the page's own way to the core, as Convert asks it.
      const pageMs = await page.evaluate(async ({ bytes, song }) => {
        // One core for all songs, as the page has: the first song's first
        // conversions also wait for WebAssembly to be compiled at its best.
        if (!window.measuring) {
          const { CoreClient } = await import('./core-client.js');
          window.measuring = new CoreClient();
          await window.measuring.start(null, 'en');
        }
        const client = window.measuring;
        const { choices } = await client.openSong(new Blob([new Uint8Array(bytes)]), song);
        for (let i = 0; i < 3; ++i) {
          const first = await client.convert(choices);
          if (first.error) return first.error;
        }
        const times = [];
        for (let i = 0; i < 5; ++i) {
          const started = performance.now();
          await client.convert(choices);
          times.push(performance.now() - started);
        }
        return Math.min(...times);
      }, { bytes, song });
      assert.equal(typeof pageMs, 'number', `${song}: ${pageMs}`);
      const against = native[song] ? `, natively ${native[song].toFixed(1)} ms, ${(pageMs / native[song]).toFixed(2)}x` : '';
      if (native[song]) ratios.push(pageMs / native[song]);
      console.log(`measure: converting ${song} in the page ${pageMs.toFixed(1)} ms (best of 5)${against}`);
    }
    if (ratios.length > 0) console.log(`measure: the page converts at most ${Math.max(...ratios).toFixed(2)}x as long as the native core`);
  } finally {
    await context.close();
  }
});
