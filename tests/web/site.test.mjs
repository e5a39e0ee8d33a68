// The web page as it ships: the packaged site holds what is served and
// nothing else, installs as an app, keeps working without its server,
// brings a new version in, shows its words before its core has loaded (and
// opened as a file, how to serve it), and fits a phone's screen.
// Run by scripts/test-web.sh after scripts/build-web.sh has packaged the site.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';
import {
  convertOnPage, newContext, openPage, openSong, recordTexts, root, scratch, serveSite, site, songsDir, useSite,
} from './support.mjs';

useSite();

// Every file of a folder, as paths relative to it.
function filesOf(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory()
    ? filesOf(path.join(dir, entry.name), `${prefix}${entry.name}/`)
    : [`${prefix}${entry.name}`])).sort();
}

const isCopy = (file) => /\.(gz|br)$/.test(file);
const served = () => filesOf(site).filter((file) => !isCopy(file));

// What the packaged service worker keeps: {version, files}.
function workerSite(dir = site) {
  const text = fs.readFileSync(path.join(dir, 'service-worker.js'), 'utf8');
  return JSON.parse(/^const SITE = (\{.*\});$/m.exec(text)[1]);
}

// Opens the site at `url` in `context` and waits until the page is ready.
async function openAt(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]');
  return { page, errors };
}

const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null);

describe('the packaged site', () => {
  test('holds what the page serves, with no build tree, and its archive holds the same', () => {
    const files = served();
    assert.deepEqual(files.filter((file) => /(^|\/)cmake\/|CMake|\.ninja|\.o$/.test(file)), []);
    const web = fs.readdirSync(path.join(root, 'web')).filter((file) => /\.(js|css|html|webmanifest)$/.test(file));
    for (const file of [...web, 'chirpomat-core.mjs', 'chirpomat-core.wasm', 'locale/en.mo', 'locale/ru.mo',
      'favicon.svg', 'icon-192.png', 'icon-512.png']) {
      assert.ok(files.includes(file), `the site lacks ${file}`);
    }
    const zip = path.join(site, '../chirpomat-site.zip');
    const listed = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', zip])
      .toString().split('\n').filter((name) => name && !name.endsWith('/')).sort();
    assert.deepEqual(listed, filesOf(site).map((file) => `chirpomat/${file}`));
  });

  test('has compressed copies of its texts and code that are the files themselves', () => {
    for (const file of ['index.html', 'page.js', 'page.css', 'chirpomat-core.mjs', 'chirpomat-core.wasm', 'locale/ru.mo']) {
      const bytes = fs.readFileSync(path.join(site, file));
      assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(site, `${file}.gz`))).equals(bytes), `${file}.gz differs`);
      assert.ok(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, `${file}.br`))).equals(bytes), `${file}.br differs`);
    }
    // An already compressed image gains nothing.
    assert.ok(!fs.existsSync(path.join(site, 'icon-512.png.gz')));
  });

  test('keeps every file it serves for offline use, by a version that is their hash', () => {
    const kept = workerSite();
    assert.deepEqual([...kept.files].sort(), served().filter((file) => file !== 'service-worker.js'));
    assert.match(kept.version, /^[0-9a-f]{16}$/);
  });
});

test('the server sends no build tree, and a compressed copy to a browser that takes it', async () => {
  const { url, server } = await serveSite();
  try {
    assert.equal((await fetch(`${url}cmake/CMakeCache.txt`)).status, 404);
    const plain = await fetch(`${url}chirpomat-core.wasm`, { headers: { 'Accept-Encoding': 'identity' } });
    const wasm = Buffer.from(await plain.arrayBuffer());
    assert.equal(plain.headers.get('content-type'), 'application/wasm');
    const compressed = await fetch(`${url}chirpomat-core.wasm`, { headers: { 'Accept-Encoding': 'gzip, br' } });
    assert.equal(compressed.headers.get('content-encoding'), 'br');
    assert.equal(compressed.headers.get('content-type'), 'application/wasm');
    // fetch undoes the compression, as a browser does.
    assert.ok(Buffer.from(await compressed.arrayBuffer()).equals(wasm));
  } finally {
    server.kill();
  }
});

test('the manifest makes the page installable, and the service worker controls it', async () => {
  const { context, page, errors } = await openPage();
  try {
    const href = await page.$eval('link[rel=manifest]', (link) => link.href);
    const manifest = await (await fetch(href)).json();
    for (const key of ['name', 'short_name', 'start_url', 'display', 'icons']) assert.ok(manifest[key], `no ${key}`);
    assert.equal(manifest.display, 'standalone');
    // Each icon is there, in the size it claims.
    for (const icon of manifest.icons) {
      const bytes = Buffer.from(await (await fetch(new URL(icon.src, href))).arrayBuffer());
      if (icon.type === 'image/png') {
        assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, icon.sizes, icon.src);
      } else {
        assert.match(bytes.toString(), /<svg/, icon.src);
      }
    }
    assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'));
    await controlled(page);
    // Chromium's own reading: no error in the manifest, and nothing that
    // keeps the page from being installed but the test's private profile.
    const cdp = await context.newCDPSession(page);
    const { errors: manifestErrors } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifestErrors, []);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors.filter(({ errorId }) => errorId !== 'in-incognito'), []);
    assert.equal(await page.$eval('link[rel=icon]', (link) => link.getAttribute('href')), 'favicon.svg');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('after a first load the page opens, converts and plays without its server', async () => {
  const { url, server } = await serveSite();
  const context = await newContext();
  try {
    const first = await openAt(context, url);
    await controlled(first.page);
    // The service worker has kept every file by the time it controls the page.
    server.kill();
    await context.setOffline(true);
    const { page, errors } = await openAt(context, url);
    await openSong(page, 'd_e1m1.mid');
    await convertOnPage(page);
    await page.click('#play');
    await page.waitForFunction(() => !document.getElementById('stop').disabled || !document.getElementById('error').hidden);
    assert.equal(await page.$eval('#error', (e) => (e.hidden ? '' : e.textContent)), '');
    await page.click('#stop');
    assert.deepEqual([...first.errors, ...errors], []);
  } finally {
    server.kill();
    await context.close();
  }
});

test('a new version of the site replaces the kept one', async () => {
  const copy = path.join(scratch, 'site-versions');
  fs.cpSync(site, copy, { recursive: true });
  const { url, server } = await serveSite(copy);
  const context = await newContext();
  const cacheNames = (page) => page.evaluate(() => caches.keys());
  try {
    const { page, errors } = await openAt(context, url);
    await controlled(page);
    const old = workerSite(copy).version;
    assert.ok((await cacheNames(page)).every((name) => name.endsWith(old)));

    // What scripts/package-web.sh makes of a changed style: the file, and a
    // new version in the service worker.
    fs.appendFileSync(path.join(copy, 'page.css'), '#new-version { order: 2; }\n');
    fs.rmSync(path.join(copy, 'page.css.gz'));
    fs.rmSync(path.join(copy, 'page.css.br'));
    const worker = path.join(copy, 'service-worker.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(old, 'new-version'));
    for (const suffix of ['.gz', '.br']) fs.rmSync(worker + suffix, { force: true });

    // Opened from the kept version, the page finds the new one and shows it.
    await page.reload();
    await page.waitForFunction(() => [...document.styleSheets].some((sheet) =>
      [...sheet.cssRules].some((rule) => rule.selectorText === '#new-version')), null, { timeout: 20000 });
    await page.waitForSelector('body[data-ready=true]');
    assert.deepEqual(await cacheNames(page), [`chirpomat ${url} new-version`]);
    assert.deepEqual(errors, []);
  } finally {
    server.kill();
    await context.close();
  }
});

describe('words before the core', () => {
  const table = [
    { locale: 'en-US', convert: 'Convert', loading: 'Loading…', hint: /Open it through a web server.*python3 -m http\.server/ },
    { locale: 'ru-RU', convert: 'Конвертировать', loading: 'Загрузка…', hint: /через веб-сервер.*python3 -m http\.server/ },
  ];
  for (const { locale, convert, loading, hint } of table) {
    test(`opened as a file, the page shows its captions and how to serve it (${locale})`, async () => {
      const context = await newContext({ locale });
      try {
        const page = await context.newPage();
        await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
        await page.waitForSelector('#serve-hint:not([hidden])');
        assert.match(await page.textContent('#serve-hint'), hint);
        assert.equal(await page.textContent('#convert'), convert);
        assert.equal(await page.$eval('#loading', (e) => e.hidden), true);
      } finally {
        await context.close();
      }
    });

    test(`on a slow link the page shows its captions and that it is loading (${locale})`, async () => {
      const { url, server } = await serveSite();
      const context = await newContext({ locale });
      try {
        let release;
        const held = new Promise((resolve) => { release = resolve; });
        await context.route('**/chirpomat-core.wasm', async (route) => {
          await held;
          await route.continue();
        });
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', (error) => errors.push(error));
        await page.goto(url, { waitUntil: 'domcontentloaded' });
        await page.waitForFunction((text) => document.getElementById('convert').textContent === text, convert);
        assert.equal(await page.textContent('#loading'), loading);
        assert.ok(await page.isVisible('#loading'));
        assert.equal(await page.$eval('#serve-hint', (e) => e.hidden), true);
        release();
        await page.waitForSelector('body[data-ready=true]');
        assert.ok(!(await page.isVisible('#loading')));
        assert.deepEqual(errors, []);
      } finally {
        server.kill();
        await context.close();
      }
    });
  }
});

describe('on a phone, 390 by 844 at twice the density', () => {
  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

  test('Convert brings the result into view, drawn sharp, with legend and pitch axis readable', async () => {
    const { context, page, errors } = await openPage('en-US', recordTexts, phone);
    try {
      await openSong(page, 'd_e2m1.mid');
      await convertOnPage(page);
      const seen = await page.evaluate(() => {
        const report = document.getElementById('report').getBoundingClientRect();
        const actions = document.querySelector('#result .actions').getBoundingClientRect();
        return { top: report.top, bottom: actions.bottom, height: window.innerHeight };
      });
      assert.ok(seen.top >= 0 && seen.bottom <= seen.height, JSON.stringify(seen));

      // The legend's names as the core lays them out, each to be seen whole
      // at the start or at the end of the picture.
      const bytes = [...fs.readFileSync(path.join(songsDir, 'd_e2m1.mid'))];
      const legend = await page.evaluate(async (bytes) => {
        const { default: create } = await import('./chirpomat-core.mjs');
        const core = await create();
        const song = new core.Song(new Uint8Array(bytes), 'd_e2m1.mid');
        song.convert(song.info().choices);
        const measuring = document.createElement('canvas').getContext('2d');
        const { scene } = song.picture((text, family, size) => {
          measuring.font = `${size}px "${family}", sans-serif`;
          return measuring.measureText(text).width;
        });
        const { items, kinds, panes } = scene;
        const names = [];
        for (let i = 0; i < items.length; ++i) {
          if (items.pane[i] === panes.legend && items.kind[i] === kinds.text) names.push(scene.texts[items.shapeOrText[i]]);
        }
        return names;
      }, bytes);
      assert.ok(legend.length > 20, JSON.stringify(legend));
      const drawnAt = (scroll) => page.evaluate(async (scroll) => {
        const frame = document.getElementById('picture-frame');
        window.writtenTexts = [];
        frame.scrollLeft = scroll;
        frame.dispatchEvent(new Event('scroll'));
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const canvas = document.getElementById('picture');
        return {
          texts: window.writtenTexts, width: canvas.clientWidth, height: canvas.clientHeight,
          sharp: canvas.width === Math.round(canvas.clientWidth * 2),
        };
      }, scroll);
      // Scrolled half a view at a time, from the start to the end.
      const views = [await drawnAt(0)];
      const widest = await page.$eval('#picture-frame', (frame) => frame.scrollWidth - frame.clientWidth);
      for (let scroll = views[0].width / 2; scroll < widest + views[0].width / 2; scroll += views[0].width / 2) {
        views.push(await drawnAt(Math.min(scroll, widest)));
      }
      assert.ok(views.every(({ sharp }) => sharp), 'the canvas has fewer pixels than the screen shows');
      // The legend's two lines are the canvas's last 52 pixels.
      const seenWhole = new Set(views.flatMap((drawn) => drawn.texts
        .filter(({ x, y, width }) => y > drawn.height - 52 && x >= 0 && x + width <= drawn.width + 0.5)
        .map(({ text }) => text)));
      assert.deepEqual(legend.filter((name) => !seenWhole.has(name)), []);
      // The octave names stay at the left edge, however far the notes scroll.
      const octaves = (drawn) => drawn.texts.filter(({ text, x }) => /^C-?\d+$/.test(text) && x >= 0 && x < 44);
      assert.ok(octaves(views[0]).length >= 3);
      assert.ok(views.every((drawn) => octaves(drawn).length === octaves(views[0]).length));
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a lost bar shows the picture, and every control is at least 24 px each way', async () => {
    const { context, page, errors } = await openPage('ru-RU', undefined, phone);
    try {
      await openSong(page, 'd_e2m1.mid');
      await convertOnPage(page);
      // The list of losses lies above the picture, which a bar chosen in it
      // brings into view.
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.click('#losses summary');
      // The group's lines come from the core's thread as it opens.
      await page.waitForSelector('#losses details[open] li');
      const frame = await page.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = document.getElementById('picture-frame').getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, height: window.innerHeight };
      });
      assert.ok(frame.top >= 0 && frame.bottom <= frame.height + 1, JSON.stringify(frame));
      const small = await page.evaluate(() => {
        const found = [];
        const controls = 'button, input, select, textarea, summary, label.button, #instruments option, #losses li[tabindex]';
        for (const element of document.querySelectorAll(controls)) {
          const box = element.getBoundingClientRect();
          const style = getComputedStyle(element);
          // The settings file's box is only reached through its button.
          if (box.width === 0 || style.visibility === 'hidden' || style.opacity === '0') continue;
          const wide = element.tagName === 'OPTION' || box.width >= 24;
          if (!wide || box.height < 24) {
            found.push(`${element.id || element.tagName} "${element.textContent.slice(0, 20)}" ${box.width}x${box.height}`);
          }
        }
        return found;
      });
      assert.deepEqual(small, []);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

test('measurements for the record: the site\'s size and the page\'s start', async () => {
  const sizes = { plain: 0, gzip: 0, brotli: 0 };
  for (const file of served()) {
    const size = (name) => (fs.existsSync(path.join(site, name)) ? fs.statSync(path.join(site, name)).size : undefined);
    sizes.plain += size(file);
    sizes.gzip += size(`${file}.gz`) ?? size(file);
    sizes.brotli += size(`${file}.br`) ?? size(file);
  }
  const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;
  console.log(`measure: the site ${kb(sizes.plain)}, ${kb(sizes.gzip)} gzipped, ${kb(sizes.brotli)} with brotli`);

  const { url, server } = await serveSite();
  const context = await newContext();
  try {
    const page = await context.newPage();
    const started = performance.now();
    await page.goto(url);
    await page.waitForSelector('body[data-ready=true]');
    const readyMs = performance.now() - started;
    // What went over the wire for the page itself, the service worker's
    // filling of its cache aside.
    const transferred = await page.evaluate(() => [...performance.getEntriesByType('navigation'),
      ...performance.getEntriesByType('resource')].reduce((sum, entry) => sum + entry.transferSize, 0));
    console.log(`measure: page load to ready ${readyMs.toFixed(0)} ms, ${kb(transferred)} transferred`);
  } finally {
    server.kill();
    await context.close();
  }
});
