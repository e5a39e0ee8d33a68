// The page read by axe-core, as a screen reader, a keyboard or a weak eye
// meets it: no finding of serious or critical impact on start, with a song
// open and after Convert, on a desktop's screen in English and a phone's in
// Russian.
// Run by scripts/test-web.sh after the web build.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { convertOnPage, openPage, openSong, useSite } from './support.mjs';

useSite();

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The rules of WCAG 2.2 at levels A and AA (the size of touch targets
// among them), and axe's own good practice.
const rules = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

// The serious and critical findings on the page as it is now, one line each.
async function findings(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axeScript });
  const violations = await page.evaluate(async (rules) => (await window.axe.run(document, {
    runOnly: { type: 'tag', values: rules }, resultTypes: ['violations'],
  })).violations, rules);
  return violations.filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .flatMap(({ id, impact, nodes }) => nodes.map((node) => `${impact} ${id}: ${node.target.join(' ')}: ${node.failureSummary}`));
}

const screens = [
  { locale: 'en-US', name: 'a desktop', screen: { viewport: { width: 1280, height: 720 } } },
  {
    locale: 'ru-RU',
    name: 'a phone',
    screen: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  },
];

for (const { locale, name, screen } of screens) {
  test(`axe-core finds nothing serious on ${name} (${locale})`, async () => {
    const { context, page, errors } = await openPage(locale, undefined, screen);
    try {
      assert.deepEqual(await findings(page), [], 'on start');
      await openSong(page, 'd_e2m1.mid');
      assert.deepEqual(await findings(page), [], 'with a song open');
      await convertOnPage(page);
      // The first bar's lost notes shown, as a musician looks at them.
      await page.click('#losses summary');
      assert.deepEqual(await findings(page), [], 'after Convert');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}
