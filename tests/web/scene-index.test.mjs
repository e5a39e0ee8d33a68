// Which of the picture's pieces the page draws for a view: all that may
// show there, each drawn over itself once with its number of copies, and
// nothing of the other panes mixed in. Runs in Node.js, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { piecesIn, sceneIndex } from '../../web/scene-index.js';

const kinds = { paint: 0, fillRects: 1, strokeRects: 2, line: 3, text: 4, mark: 5 };
const panes = { notes: 0, pitchAxis: 1, legend: 2 };

// A scene of `items`, each {kind, pane, colour, numbers}; colour 0 is
// opaque, colour 1 see-through.
function sceneOf(items, width = 4000) {
  const numbers = [];
  const fields = { kind: [], pane: [], colour: [], first: [], count: [], lineWidth: [], shapeOrText: [] };
  for (const item of items) {
    fields.kind.push(kinds[item.kind]);
    fields.pane.push(panes[item.pane ?? 'notes']);
    fields.colour.push(item.colour ?? 0);
    fields.first.push(numbers.length);
    fields.count.push(item.numbers.length);
    fields.lineWidth.push(1);
    fields.shapeOrText.push(0);
    numbers.push(...item.numbers);
  }
  const scene = {
    kinds, panes, geometry: { width }, markRing: 0,
    colours: new Float64Array([0, 0, 0, 1, 1, 0, 0, 0.5]),
    numbers: new Float64Array(numbers),
    items: { length: items.length, ...Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, new Int32Array(v)])) },
  };
  scene.index = sceneIndex(scene);
  return scene;
}

const drawn = (scene, left, right) => piecesIn(scene, left, right).map(([item, at, copies]) => ({ item, at, copies }));

test('a view gets the pieces that may show in it, in the scene\'s order', () => {
  const scene = sceneOf([
    { kind: 'paint', numbers: [] },
    // Two notes of one item, far apart.
    { kind: 'fillRects', numbers: [100, 10, 20, 5, 3000, 10, 20, 5] },
    // A note held across the whole picture.
    { kind: 'fillRects', numbers: [0, 20, 3900, 5] },
    // A bar number starting left of the view, running into it.
    { kind: 'text', numbers: [2800, 5] },
    { kind: 'line', numbers: [3100, 0, 3100, 100] },
    { kind: 'mark', numbers: [3050, 10, 6] },
    { kind: 'text', pane: 'pitchAxis', numbers: [0, 10] },
    // A note starting a little left of the view, ending in it.
    { kind: 'fillRects', numbers: [3000, 30, 200, 5] },
  ]);
  assert.deepEqual(drawn(scene, 0, 300), [
    { item: 1, at: 0, copies: 1 }, { item: 2, at: 8, copies: 1 },
  ]);
  assert.deepEqual(drawn(scene, 3000, 3300), [
    { item: 1, at: 4, copies: 1 }, { item: 2, at: 8, copies: 1 }, { item: 3, at: 12, copies: 1 },
    { item: 4, at: 14, copies: 1 }, { item: 5, at: 18, copies: 1 }, { item: 7, at: 23, copies: 1 },
  ]);
  assert.deepEqual(drawn(scene, 3190, 3300).filter(({ item }) => item === 7), [{ item: 7, at: 23, copies: 1 }]);
  assert.deepEqual([...scene.index.paints], [0]);
  assert.deepEqual([...scene.index.others], [6]);
});

test('a piece drawn again alike in one place is drawn once, as the last of its copies', () => {
  const scene = sceneOf([
    { kind: 'strokeRects', colour: 1, numbers: [100, 10, 20, 5, 200, 10, 20, 5] },
    { kind: 'fillRects', numbers: [100, 10, 20, 5] },
    { kind: 'strokeRects', colour: 1, numbers: [100, 10, 20, 5] },
    { kind: 'strokeRects', colour: 1, numbers: [100, 10, 20, 5] },
    // Alike but a pixel lower: a piece of its own.
    { kind: 'strokeRects', colour: 1, numbers: [100, 11, 20, 5] },
  ]);
  assert.deepEqual(drawn(scene, 0, 400), [
    { item: 0, at: 4, copies: 1 }, { item: 1, at: 8, copies: 1 },
    { item: 3, at: 16, copies: 3 }, { item: 4, at: 20, copies: 1 },
  ]);
});
