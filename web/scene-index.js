// Where the scene's notes-pane items lie across the picture, so that drawing
// the part in view looks only at what is near it: a huge song has millions
// of rectangles and scrolls as fast as a short one. Built in the core's
// worker, beside the scene, and handed over with it.

const BUCKET = 256;       // picture pixels across one bucket
const TEXT_REACH = 600;   // how far right a text may run from its start
const MARGIN = 8;         // beyond an outline, for the widest stroke

// The x extent of the piece of item `i` whose numbers start at `at`.
function extentOf(scene, i, at) {
  const { items, kinds, numbers: n } = scene;
  switch (items.kind[i]) {
    case kinds.fillRects:
    case kinds.strokeRects:
      return [n[at] - MARGIN, n[at] + n[at + 2] + MARGIN];
    case kinds.line:
      return [Math.min(n[at], n[at + 2]) - MARGIN, Math.max(n[at], n[at + 2]) + MARGIN];
    case kinds.text:
      return [n[at], n[at] + TEXT_REACH];
    case kinds.mark:
      return [n[at] - n[at + 2] - MARGIN, n[at] + n[at + 2] + MARGIN];
    default:
      return [-Infinity, Infinity];
  }
}

// Calls `visit(at)` for each piece of item `i`: each rectangle of a
// rectangles item, or the item as a whole.
function eachPiece(scene, i, visit) {
  const { items, kinds } = scene;
  const first = items.first[i];
  if (items.kind[i] === kinds.fillRects || items.kind[i] === kinds.strokeRects) {
    for (let at = first; at < first + items.count[i]; at += 4) visit(at);
  } else {
    visit(first);
  }
}

// How many numbers a piece of kind `kind` has.
function sizeOf(kinds, kind) {
  if (kind === kinds.fillRects || kind === kinds.strokeRects || kind === kinds.line) return 4;
  return kind === kinds.mark ? 3 : 2;
}

// How many times each piece (an index into `pieceItem`, `pieceAt`) is drawn
// over itself: a song whose tracks are copies of each other draws each note
// many times over, the same way in the same place. The last of these is
// counted, with the number of them; the others count 0, as the last covers
// them and is drawn as they would all have been.
function copiesOf(scene, pieceItem, pieceAt) {
  const { items, kinds, numbers: n } = scene;
  const drawnAlike = (p, q) => {
    const [i, j] = [pieceItem[p], pieceItem[q]];
    if (items.kind[i] !== items.kind[j] || items.colour[i] !== items.colour[j] ||
        items.lineWidth[i] !== items.lineWidth[j] || items.shapeOrText[i] !== items.shapeOrText[j]) return false;
    for (let k = 0; k < sizeOf(kinds, items.kind[i]); ++k) if (n[pieceAt[p] + k] !== n[pieceAt[q] + k]) return false;
    return true;
  };
  const hashOf = (p) => {
    const i = pieceItem[p];
    let h = Math.imul(items.kind[i] + 31 * items.colour[i], 0x9e3779b1) ^ items.shapeOrText[i];
    for (let k = 0; k < sizeOf(kinds, items.kind[i]); ++k) h = Math.imul(h ^ Math.round(n[pieceAt[p] + k] * 16), 0x85ebca6b);
    return h ^ (h >>> 15);
  };
  const copies = new Uint16Array(pieceItem.length);
  let slots = 1;
  while (slots < 2 * pieceItem.length) slots *= 2;
  const table = new Int32Array(slots).fill(-1);
  for (let p = pieceItem.length - 1; p >= 0; --p) {
    for (let slot = hashOf(p) & (slots - 1); ; slot = (slot + 1) & (slots - 1)) {
      if (table[slot] < 0) {
        table[slot] = p;
        copies[p] = 1;
        break;
      }
      if (drawnAlike(p, table[slot])) {
        copies[table[slot]] = Math.min(copies[table[slot]] + 1, 0xffff);
        break;
      }
    }
  }
  return copies;
}

// The index of `scene`: in its notes pane, each piece no wider than a bucket
// under the bucket it starts in, the wider ones in a list of their own, and
// each drawn over itself only once, with its number of copies; the other
// panes' items, and those that paint
// a whole pane, listed apart. All in the scene's order.
export function sceneIndex(scene) {
  const { items, kinds, panes } = scene;
  const others = [];
  const paints = [];
  let pieces = 0;
  for (let i = 0; i < items.length; ++i) {
    if (items.kind[i] === kinds.paint) paints.push(i);
    else if (items.pane[i] !== panes.notes) others.push(i);
    else eachPiece(scene, i, () => ++pieces);
  }
  const pieceItem = new Int32Array(pieces);
  const pieceAt = new Int32Array(pieces);
  pieces = 0;
  for (let i = 0; i < items.length; ++i) {
    if (items.kind[i] === kinds.paint || items.pane[i] !== panes.notes) continue;
    eachPiece(scene, i, (at) => {
      pieceItem[pieces] = i;
      pieceAt[pieces++] = at;
    });
  }
  const copies = copiesOf(scene, pieceItem, pieceAt);

  const buckets = Math.max(Math.ceil(scene.geometry.width / BUCKET), 1);
  const bucketOf = (start) => Math.min(Math.max(Math.floor(start / BUCKET), 0), buckets - 1);
  // The bucket of each piece kept; -1 for a wide one, -2 for one covered.
  const bucket = new Int32Array(pieces);
  const counts = new Int32Array(buckets + 1);
  let wide = 0;
  for (let p = 0; p < pieces; ++p) {
    const [start, end] = extentOf(scene, pieceItem[p], pieceAt[p]);
    bucket[p] = copies[p] === 0 ? -2 : end - start > BUCKET ? -1 : bucketOf(start);
    if (bucket[p] >= 0) ++counts[bucket[p] + 1];
    else if (bucket[p] === -1) ++wide;
  }
  for (let b = 0; b < buckets; ++b) counts[b + 1] += counts[b];
  const bucketStart = counts.slice();
  const entryItem = new Int32Array(counts[buckets]);
  const entryAt = new Int32Array(counts[buckets]);
  const entryCopies = new Uint16Array(counts[buckets]);
  const wideItem = new Int32Array(wide);
  const wideAt = new Int32Array(wide);
  const wideCopies = new Uint16Array(wide);
  wide = 0;
  for (let p = 0; p < pieces; ++p) {
    if (bucket[p] === -1) {
      wideItem[wide] = pieceItem[p];
      wideAt[wide] = pieceAt[p];
      wideCopies[wide++] = copies[p];
    } else if (bucket[p] >= 0) {
      const slot = counts[bucket[p]]++;
      entryItem[slot] = pieceItem[p];
      entryAt[slot] = pieceAt[p];
      entryCopies[slot] = copies[p];
    }
  }
  return {
    others: new Int32Array(others), paints: new Int32Array(paints),
    bucketStart, entryItem, entryAt, entryCopies, wideItem, wideAt, wideCopies,
  };
}

// The notes-pane pieces that may show between picture x `left` and `right`,
// as [item, at, copies] in the scene's order, those of an item drawn as
// often together.
export function piecesIn(scene, left, right) {
  const { bucketStart, entryItem, entryAt, entryCopies, wideItem, wideAt, wideCopies } = scene.index;
  const buckets = bucketStart.length - 1;
  const found = [];
  // A piece starts at most a bucket to the left of where it shows.
  const from = Math.max(Math.floor(left / BUCKET) - 1, 0);
  const to = Math.min(Math.floor(right / BUCKET), buckets - 1);
  for (let b = from; b <= to; ++b) {
    for (let e = bucketStart[b]; e < bucketStart[b + 1]; ++e) found.push([entryItem[e], entryAt[e], entryCopies[e]]);
  }
  for (let e = 0; e < wideItem.length; ++e) {
    const [start, end] = extentOf(scene, wideItem[e], wideAt[e]);
    if (start <= right && end >= left) found.push([wideItem[e], wideAt[e], wideCopies[e]]);
  }
  return found.sort((a, b) => a[0] - b[0] || a[2] - b[2] || a[1] - b[1]);
}
