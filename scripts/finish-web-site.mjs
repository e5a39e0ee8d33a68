// Finishes the web page's site that scripts/package-web.sh has gathered in
// the folder it names: writes the catalogues' captions into the page, so
// that it shows words before (or without) its core; writes the list of the
// site's files and their hash into the service worker; and writes a .gz and
// a .br copy of each file that compression makes smaller.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const site = path.resolve(process.argv[2] ?? 'build-web/site');
const at = (file) => path.join(site, file);
const languages = ['en', 'ru'];
const compressible = new Set(['.html', '.css', '.js', '.mjs', '.wasm', '.mo', '.webmanifest', '.svg']);

// Every file under the site, as a path relative to it with forward slashes.
function filesOf(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory()
    ? filesOf(path.join(dir, entry.name), `${prefix}${entry.name}/`)
    : [`${prefix}${entry.name}`])).sort();
}

// The page's texts in each language, as the page itself reads them from the
// core and its catalogue.
async function pageTexts() {
  // The module, made for the browser, looks for CommonJS's names when it
  // finds itself in Node.js; given its WebAssembly, it reads no file.
  globalThis.require ??= createRequire(import.meta.url);
  globalThis.__dirname ??= site;
  const { default: create } = await import(pathToFileURL(at('chirpomat-core.mjs')).href);
  const wasmBinary = fs.readFileSync(at('chirpomat-core.wasm'));
  const texts = {};
  for (const language of languages) {
    const core = await create({ wasmBinary });
    const failed = core.useCatalogue(fs.readFileSync(at(`locale/${language}.mo`)), language);
    if (failed) throw new Error(`locale/${language}.mo: ${failed}`);
    texts[language] = core.pageTexts();
  }
  return texts;
}

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The page with each empty element that names a text holding it in the
// page's own language, and every language's texts for boot.js.
function withTexts(html, texts) {
  const language = /<html lang="([a-z]+)"/.exec(html)?.[1];
  if (!texts[language]) throw new Error(`index.html: no texts for its language "${language}"`);
  const given = texts[language];
  let filled = html.replace(/(<(\w+)\b[^>]*\bdata-text="([^"]+)"[^>]*>)(<\/\2>)/g, (whole, open, tag, key, close) => {
    if (given[key] === undefined) throw new Error(`index.html: the core has no text "${key}"`);
    return `${open}${escapeHtml(given[key])}${close}`;
  });
  const placeholder = '<script type="application/json" id="page-texts">{}</script>';
  if (!filled.includes(placeholder)) throw new Error('index.html: no place for the page\'s texts');
  // Nothing in the texts may end the script element early.
  const json = JSON.stringify(texts).replace(/</g, '\\u003c');
  filled = filled.replace(placeholder, () => `<script type="application/json" id="page-texts">${json}</script>`);
  return filled;
}

// The service worker with the site's files, itself left out, and a hash of
// their contents that names its cache.
function workerWithFiles(worker, files) {
  const hash = createHash('sha256');
  for (const file of files) hash.update(`${file}\0`).update(fs.readFileSync(at(file)));
  const site = { version: hash.digest('hex').slice(0, 16), files };
  const line = /^const SITE = \{ version: 'unpackaged', files: \[\] \};$/m;
  if (!line.test(worker)) throw new Error('service-worker.js: no place for the list of files');
  return worker.replace(line, () => `const SITE = ${JSON.stringify(site)};`);
}

function compress(file) {
  const bytes = fs.readFileSync(at(file));
  const copies = [
    ['.gz', zlib.gzipSync(bytes, { level: 9 })],
    ['.br', zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    })],
  ];
  for (const [suffix, compressed] of copies) {
    if (compressed.length < bytes.length) fs.writeFileSync(at(file + suffix), compressed);
  }
}

async function finish() {
  fs.writeFileSync(at('index.html'), withTexts(fs.readFileSync(at('index.html'), 'utf8'), await pageTexts()));
  const cached = filesOf(site).filter((file) => file !== 'service-worker.js');
  fs.writeFileSync(at('service-worker.js'), workerWithFiles(fs.readFileSync(at('service-worker.js'), 'utf8'), cached));
  for (const file of filesOf(site)) {
    if (compressible.has(path.extname(file))) compress(file);
  }
}

// The core, once loaded, reports an uncaught error with the whole of its
// one-line source; this says what went wrong in one line.
try {
  await finish();
} catch (error) {
  console.error(`finish-web-site: ${error.message}`);
  process.exit(1);
}
