// What every browser test of the page shares: the site served on a free
// port, Debian's chromium, a page opened and a song chosen in it, and what
// the command line makes of the same song. A test file calls useSite() once,
// at its top level, to start them before its tests and stop them after.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const site = path.join(root, 'build-web/site');
export const cli = process.env.CHIRPOMAT_CLI ?? path.join(root, 'build/chirpomat');
export const songsDir = path.join(root, 'tests/data/songs');
export const songs = fs.readdirSync(songsDir).filter((name) => name.endsWith('.mid')).sort();

let server;
let browser;
let baseUrl;
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'chirpomat-web-'));

async function freePort() {
  const net = await import('node:net');
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// scripts/serve-web.sh serving the site (or the copy of it in `folder`) on a
// free port, once it answers: {url, server}; kill the server to stop it.
export async function serveSite(folder = site) {
  const port = await freePort();
  const served = spawn('bash', [path.join(root, 'scripts/serve-web.sh'), String(port), folder], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(url)).ok) break;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return { url, server: served };
}

// Starts the server and the browser before the calling file's tests and
// stops them after.
export function useSite() {
  before(async () => {
    ({ url: baseUrl, server } = await serveSite());
    browser = await chromium.launch({
      executablePath: process.env.CHIRPOMAT_CHROMIUM ?? '/usr/bin/chromium',
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    });
  });

  after(async () => {
    await browser?.close();
    server?.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  });
}

// A fresh browser context, as a new profile would see the page.
export function newContext(options = {}) {
  return browser.newContext(options);
}

// What the page says of a promise it let fail unhandled, which chromium does
// not always report as a page error.
const UNHANDLED = 'chirpomat-test: unhandled rejection: ';

function reportUnhandled(marker) {
  window.addEventListener('unhandledrejection', (event) => {
    console.error(`${marker}${event.reason?.stack ?? event.reason}`);
  });
}

// A page in a browser context of its own, in `locale`. `errors` collects every
// page error and unhandled rejection; closePage fails the test on any. With
// `ready` false it returns once the page has started to load; `beforeLoad`
// (given the page) runs before it does, to hold back what the page fetches.
export async function openPage(locale = 'en-US', init, screen = {}, { ready = true, beforeLoad } = {}) {
  const context = await browser.newContext({ locale, acceptDownloads: true, ...screen });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => {
    if (message.type() === 'error' && message.text().startsWith(UNHANDLED)) errors.push(message.text());
  });
  await page.addInitScript(reportUnhandled, UNHANDLED);
  if (init) await page.addInitScript(init);
  await beforeLoad?.(page);
  const started = performance.now();
  await page.goto(baseUrl, { waitUntil: ready ? 'load' : 'commit' });
  if (ready) await page.waitForSelector('body[data-ready=true]');
  return { context, page, errors, loadMs: performance.now() - started };
}

// Closes a page openPage opened, failing on any error the page had.
export async function closePage(context, errors) {
  await context.close();
  assert.deepEqual(errors.map(String), [], 'the page had errors');
}

// Opens `song` in the page as on a first visit: whatever the page remembers
// of songs and conversions is forgotten first, so its boxes start as the
// command line's options do. `fresh` false chooses it as a person would again.
export async function openSong(page, song, { fresh = true } = {}) {
  if (fresh) await page.evaluate(() => localStorage.clear());
  // The same song opened again shows the same name: clear it first, or the
  // wait below would end before the page has read the song and reset its boxes.
  await page.$eval('#song-name', (name) => { name.textContent = ''; });
  await page.setInputFiles('#song-file', path.join(songsDir, song));
  await page.waitForFunction((name) => document.getElementById('song-name').textContent === name, song);
}

export async function setBoxes(page, boxes) {
  if (boxes.step === 'coarser') {
    await page.$eval('#step', (select) => {
      select.selectedIndex = Math.min(select.selectedIndex + 1, select.options.length - 1);
    });
  }
  for (const [id, key] of [['transpose', 'transpose'], ['budget', 'budget'], ['start-bar', 'startBar']]) {
    if (boxes[key] !== undefined) await page.fill(`#${id}`, boxes[key]);
  }
  if (boxes.db) await page.check('#db');
  if (boxes.offset !== undefined) {
    await page.$eval('#offset', (input, value) => { input.value = value; }, String(boxes.offset));
  }
  if (boxes.takeover) await page.check('#takeover');
  if (boxes.drums === false) await page.uncheck('#drums');
  if (boxes.drumsOnly) await page.check('#drums-only');
  if (boxes.lines !== undefined) {
    await page.selectOption('#instruments', { index: 0 });
    await page.fill('#voice-lines', boxes.lines);
  }
  if (boxes.off) {
    await page.selectOption('#instruments', { index: 1 });
    await page.uncheck('#use');
    await page.selectOption('#instruments', { index: 0 });
  }
}

// The indices of the instruments the page lists, in its order.
export async function listedInstruments(page) {
  return page.$$eval('#instruments option', (options) => options.map((o) => Number(o.textContent.split(':')[0])));
}

export function optionsFor(settings, listed) {
  return typeof settings.options === 'function' ? settings.options(listed) : settings.options;
}

export async function convertOnPage(page) {
  await page.$eval('#report', (report) => { report.textContent = ''; });
  await page.click('#convert');
  await page.waitForFunction(() =>
    document.getElementById('report').textContent !== '' || !document.getElementById('error').hidden);
  const error = await page.$eval('#error', (e) => (e.hidden ? '' : e.textContent));
  assert.equal(error, '', 'the page reports an error');
}

export async function downloaded(page, id) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#${id}`)]);
  return fs.readFileSync(await download.path());
}

// What the command line makes of `song` with `options`, in a folder of its own.
export function convertWithCli(song, options) {
  const dir = fs.mkdtempSync(path.join(scratch, 'cli-'));
  fs.copyFileSync(path.join(songsDir, song), path.join(dir, song));
  execFileSync(cli, ['convert', song, '--no-settings', '-o', 'music.asm', '--report', 'report.json', ...options],
    { cwd: dir, stdio: ['ignore', 'ignore', 'ignore'], env: { ...process.env, LANG: 'C', LC_ALL: 'C' } });
  return { dir, asm: fs.readFileSync(path.join(dir, 'music.asm')), json: fs.readFileSync(path.join(dir, 'report.json')) };
}

// The samples of a 16-bit mono WAV file.
export function wavSamples(bytes) {
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8, bytes.byteOffset + at + 8 + size));
    at += 8 + size + (size % 2);
  }
  throw new Error('no data chunk');
}

// An init script: every text the page's picture writes, with where it lands
// in the canvas's pixels of the page (before the screen's ratio) and how wide
// it is, in window.writtenTexts.
export function recordTexts() {
  window.writtenTexts = [];
  const fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, x, y, ...rest) {
    if (this.canvas.id === 'picture') {
      const m = this.getTransform();
      const ratio = window.devicePixelRatio;
      window.writtenTexts.push({
        text,
        x: (m.a * x + m.c * y + m.e) / ratio,
        y: (m.b * x + m.d * y + m.f) / ratio,
        width: this.measureText(text).width,
      });
    }
    return fillText.call(this, text, x, y, ...rest);
  };
}
