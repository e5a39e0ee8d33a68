// Whether the page's result can be trusted: a change after a Convert marks
// it stale, a failed Convert takes it away with its downloads and Play, the
// losses are summed up as the command line warns of them, and a bad box is
// named, marked and focused. Also a song chosen while the page still loads.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  cli, closePage, convertOnPage, openPage, openSong, scratch, setBoxes, songsDir, useSite,
} from './support.mjs';

useSite();

const RESULT_CONTROLS = ['download-asm', 'download-json', 'download-wav', 'play'];

// What the page shows of its result.
async function resultShown(page) {
  return page.evaluate((ids) => ({
    hidden: document.getElementById('result').hidden,
    stale: document.getElementById('result').classList.contains('stale') && !document.getElementById('stale').hidden,
    report: document.getElementById('report').textContent,
    summary: document.getElementById('loss-summary').textContent,
    losses: document.getElementById('losses').children.length,
    disabled: Object.fromEntries(ids.map((id) => [id, document.getElementById(id).disabled])),
  }), RESULT_CONTROLS);
}

// Clicks Convert and waits for the error it gives.
async function failingConvert(page) {
  await page.$eval('#error', (error) => { error.hidden = true; });
  await page.click('#convert');
  await page.waitForSelector('#error:not([hidden])');
  return page.textContent('#error');
}

// What `chirpomat convert` warns of for `song` with `options`, in English,
// without the "warning: " each line starts with.
function cliWarnings(song, options) {
  const dir = fs.mkdtempSync(path.join(scratch, 'warnings-'));
  fs.copyFileSync(path.join(songsDir, song), path.join(dir, song));
  const run = spawnSync(cli, ['convert', song, '--no-settings', '-o', 'music.asm', ...options],
    { cwd: dir, encoding: 'utf8', env: { ...process.env, LANG: 'C', LC_ALL: 'C' } });
  assert.equal(run.status, 0, run.stderr);
  return run.stderr.split('\n').filter((line) => line.startsWith('warning: ')).map((line) => line.slice(9));
}

test('a change marks the result stale; a failed Convert clears it until the next good one', async () => {
  const { context, page, errors } = await openPage();
  try {
    await openSong(page, 'd_e1m1.mid');
    const none = await resultShown(page);
    assert.ok(none.hidden);
    assert.ok(Object.values(none.disabled).every(Boolean), 'downloads offered before any conversion');

    await convertOnPage(page);
    const good = await resultShown(page);
    assert.deepEqual({ ...good, report: good.report !== '' },
      { ...good, hidden: false, stale: false, report: true, disabled: { 'download-asm': false, 'download-json': false, 'download-wav': false, play: false } });

    // Typed but not converted: the result stays in view, marked, and its files no longer match.
    await page.fill('#transpose', '12abc');
    const stale = await resultShown(page);
    assert.equal(stale.stale, true);
    assert.equal(stale.hidden, false);
    assert.equal(stale.disabled['download-asm'], true);
    assert.equal(await page.textContent('#stale'), 'The settings changed after the conversion: the result is out of date');

    assert.equal(await failingConvert(page), "Transposition: '12abc' is not a valid integer value");
    const failed = await resultShown(page);
    assert.deepEqual(failed, {
      hidden: true, stale: false, report: '', summary: '', losses: 0,
      disabled: { 'download-asm': true, 'download-json': true, 'download-wav': true, play: true },
    });

    await page.fill('#transpose', '0');
    await convertOnPage(page);
    const again = await resultShown(page);
    assert.equal(again.hidden, false);
    assert.ok(Object.values(again.disabled).every((disabled) => !disabled), JSON.stringify(again.disabled));
  } finally {
    await closePage(context, errors);
  }
});

test('each bad box is named in the message, marked and focused', async () => {
  const { context, page, errors } = await openPage();
  try {
    for (const { boxes, id, message } of [
      { boxes: { transpose: '12abc' }, id: 'transpose', message: "Transposition: '12abc' is not a valid integer value" },
      { boxes: { budget: '' }, id: 'budget', message: "Memory budget: '' is not a valid integer value" },
      { boxes: { startBar: 'x' }, id: 'start-bar', message: "Start at bar: 'x' is not a valid integer value" },
      { boxes: { startBar: '-1' }, id: 'start-bar', message: 'Start at bar: expected a number of bars from 0, not -1' },
      // Of two bad boxes, the one the conversion reads first.
      { boxes: { transpose: 'y', budget: 'z' }, id: 'budget', message: "Memory budget: 'z' is not a valid integer value" },
    ]) {
      await openSong(page, 'd_e1m1.mid');
      await setBoxes(page, boxes);
      assert.equal(await failingConvert(page), message);
      const marked = await page.evaluate(() => ({
        invalid: [...document.querySelectorAll('[aria-invalid=true]')].map((box) => box.id),
        focused: document.activeElement.id,
      }));
      assert.deepEqual(marked, { invalid: [id], focused: id }, message);
    }
    // Typing in the box takes its mark away.
    await page.fill('#budget', '19797');
    assert.equal(await page.$eval('#budget', (box) => box.getAttribute('aria-invalid')), null);
  } finally {
    await closePage(context, errors);
  }
});

test('the loss summary is the one convert warns with, also when every note is lost', async () => {
  const { context, page, errors } = await openPage();
  try {
    for (const { song, boxes, options } of [
      // Transposed out of every voice's reach: everything "fits", and nothing sounds.
      { song: 'd_e1m1.mid', boxes: { transpose: '-60' }, options: ['--transpose', '-60'] },
      { song: 'd_e2m1.mid', boxes: {}, options: [] },
    ]) {
      await openSong(page, song);
      await setBoxes(page, boxes);
      const step = await page.$eval('#step', (select) => select.value);
      await convertOnPage(page);
      const [expected, ...others] = cliWarnings(song, ['--step', step, ...options]).filter((line) => line.startsWith('lost '));
      assert.equal(others.length, 0);
      assert.ok(expected, `convert warned of no loss for ${song}`);
      assert.equal(await page.textContent('#loss-summary'), expected);
    }
    // Everything fitted, and yet every note was lost: the summary says so.
    await openSong(page, 'd_e1m1.mid');
    await setBoxes(page, { transpose: '-60' });
    await convertOnPage(page);
    assert.match(await page.textContent('#report'), /^Everything fitted/);
    const [, total, outOfRange] = (await page.textContent('#loss-summary')).match(/^lost (\d+) voice lines? \(\d+ notes?\): (\d+) out-of-range;/);
    assert.equal(outOfRange, total);
  } finally {
    await closePage(context, errors);
  }
});

test('the editor warns of the lines it ignores or completes, naming the instrument and the line', async () => {
  const { context, page, errors } = await openPage();
  try {
    const song = 'd_e1m1.mid';
    await openSong(page, song);
    const lines = ['12.0.0.0.0', 'short', '-12.40.1'];
    await setBoxes(page, { lines: lines.join('\n') });
    await page.$eval('#voice-lines', (box) => box.dispatchEvent(new Event('change', { bubbles: true })));
    const first = await page.$eval('#instruments option', (option) => option.textContent.split('  -  ')[0]);
    const index = first.split(':')[0];
    // The core, in its own thread, answers a moment later.
    await page.waitForFunction(() => document.querySelectorAll('#editor-warnings li').length === 2);
    const shown = await page.$$eval('#editor-warnings li', (items) => items.map((item) => item.textContent));
    const expected = cliWarnings(song, [`--voices=${index}=${lines.join(',')}`])
      .filter((line) => line.startsWith(`--voices ${index}: `))
      .map((line) => `${first}: ${line.slice(`--voices ${index}: `.length)}`);
    assert.equal(expected.length, 2);
    assert.deepEqual(shown, expected);

    // Lines all ignored leave the instrument without voices, which the editor says too.
    await page.fill('#voice-lines', 'short');
    await page.$eval('#voice-lines', (box) => box.dispatchEvent(new Event('change', { bubbles: true })));
    await page.waitForFunction(() => /left without voice lines/.test(document.getElementById('editor-warnings').textContent));
    const none = await page.$$eval('#editor-warnings li', (items) => items.map((item) => item.textContent));
    assert.ok(none.at(-1).startsWith(`${first}: instrument ${index} is left without voice lines; its notes are lost`), none.at(-1));

    // Another song starts without them.
    await openSong(page, 'd_e2m1.mid');
    assert.equal(await page.$$eval('#editor-warnings li', (items) => items.length), 0);
  } finally {
    await closePage(context, errors);
  }
});

// Held back as on a slow link: the core, so the page's script runs without
// it, or the page's script itself, so the song waits in the box.
for (const held of ['chirpomat-core.wasm', 'page.js']) {
  test(`a song chosen while the page still loads (${held} held back) opens once it is ready, with no page error`, async () => {
    let asked;
    const askedFor = new Promise((resolve) => { asked = resolve; });
    const hold = (page) => page.route(`**/${held}`, async (route) => {
      asked();
      await new Promise((resolve) => setTimeout(resolve, 1500));
      await route.continue();
    });
    const { context, page, errors } = await openPage('en-US', undefined, {}, { ready: false, beforeLoad: hold });
    try {
      // Asked for: the script is wired and waits for the core, or waits itself.
      await askedFor;
      await page.waitForSelector('#song-file', { state: 'attached' });
      assert.equal(await page.evaluate(() => document.body.dataset.ready ?? ''), '', 'the page was ready too soon');
      await page.setInputFiles('#song-file', path.join(songsDir, 'd_e1m1.mid'));
      await page.waitForSelector('body[data-ready=true]');
      await page.waitForFunction(() => document.getElementById('song-name').textContent === 'd_e1m1.mid');
      assert.equal(await page.$eval('#convert', (button) => button.disabled), false);
      await convertOnPage(page);
    } finally {
      await closePage(context, errors);
    }
  });
}
