// Replays the core's scene of a conversion's picture (src/picture/
// picture_scene.h, handed over by src/web/page_picture.cpp) on the page's
// canvas. What goes where, in which colour, shape and words is the core's, as
// it is for the picture files and the window; this draws the part in view,
// sharp at the screen's pixel ratio, keeping the pitch axis and the legend in
// view while the notes scroll (a legend wider than the view scrolls too, as
// far as its end). The scene comes with its index (web/scene-index.js), made
// where the scene was.

import { piecesIn } from './scene-index.js';

const FRAME_SHARE_MS = 20;  // how long drawing the notes may take of one frame

const fontOf = ({ family, size }) => `${size}px "${family}", sans-serif`;

function colourOf(scene, index) {
  const [r, g, b, a] = scene.colours.subarray(4 * index, 4 * index + 4);
  return `rgba(${Math.round(r * 255)}, ${Math.round(g * 255)}, ${Math.round(b * 255)}, ${a})`;
}

// How wide `canvas` (on the page or off it) writes a text, for the core to
// lay the legend out by.
export function textMeasure(canvas) {
  const cx = canvas.getContext('2d');
  return (text, family, size) => {
    cx.font = fontOf({ family, size });
    return cx.measureText(text).width;
  };
}

// The outline of mark shape `shape` centred on (x, y), `size` across.
function traceMark(cx, scene, shape, x, y, size) {
  const h = size / 2;
  const { moveTo, lineTo, close, rectangle, circle } = scene.steps;
  for (const [step, a, b, c, d] of scene.markOutlines[shape]) {
    if (step === moveTo) cx.moveTo(x + a * h, y + b * h);
    else if (step === lineTo) cx.lineTo(x + a * h, y + b * h);
    else if (step === close) cx.closePath();
    else if (step === rectangle) cx.rect(x + a * h, y + b * h, c * h, d * h);
    else if (step === circle) { cx.moveTo(x + a * h + c * h, y + b * h); cx.arc(x + a * h, y + b * h, c * h, 0, 2 * Math.PI); }
  }
}

// Draws item `i` of `scene`; of a rectangles item, only the rectangles whose
// numbers start at `rects` (all of them when not given).
function drawItem(cx, scene, i, rects) {
  const { items, kinds, numbers: n } = scene;
  const first = items.first[i];
  const colour = colourOf(scene, items.colour[i]);
  cx.lineWidth = items.lineWidth[i];
  switch (items.kind[i]) {
    case kinds.fillRects:
    case kinds.strokeRects: {
      cx.beginPath();
      if (rects) {
        for (const at of rects) cx.rect(n[at], n[at + 1], n[at + 2], n[at + 3]);
      } else {
        for (let at = first; at < first + items.count[i]; at += 4) cx.rect(n[at], n[at + 1], n[at + 2], n[at + 3]);
      }
      if (items.kind[i] === kinds.fillRects) {
        cx.fillStyle = colour;
        cx.fill();
      } else {
        cx.strokeStyle = colour;
        cx.stroke();
      }
      break;
    }
    case kinds.line:
      cx.strokeStyle = colour;
      cx.beginPath();
      cx.moveTo(n[first], n[first + 1]);
      cx.lineTo(n[first + 2], n[first + 3]);
      cx.stroke();
      break;
    case kinds.text:
      cx.fillStyle = colour;
      cx.fillText(scene.texts[items.shapeOrText[i]], n[first], n[first + 1]);
      break;
    case kinds.mark: {
      const [x, y, size] = [n[first], n[first + 1], n[first + 2]];
      cx.beginPath();
      traceMark(cx, scene, items.shapeOrText[i], x, y, size);
      cx.strokeStyle = colourOf(scene, scene.markRing);
      cx.stroke();
      cx.fillStyle = colour;
      cx.fill();
      break;
    }
    default:
      break;
  }
}

// How far right the items of `pane` reach, with texts as wide as `cx` writes them.
function paneRight(cx, scene, pane) {
  const { items, kinds, numbers: n } = scene;
  let right = 0;
  for (let i = 0; i < items.length; ++i) {
    if (items.pane[i] !== pane) continue;
    const first = items.first[i];
    switch (items.kind[i]) {
      case kinds.fillRects:
      case kinds.strokeRects:
        for (let at = first; at < first + items.count[i]; at += 4) right = Math.max(right, n[at] + n[at + 2]);
        break;
      case kinds.line:
        right = Math.max(right, n[first], n[first + 2]);
        break;
      case kinds.text:
        right = Math.max(right, n[first] + cx.measureText(scene.texts[items.shapeOrText[i]]).width);
        break;
      case kinds.mark:
        right = Math.max(right, n[first] + n[first + 2]);
        break;
      default:
        break;
    }
  }
  return right;
}

// The picture in a scrolled frame: `space` gives the frame the picture's
// size to scroll over, and `canvas`, stuck to the frame's corner, shows the
// part in view.
export class PictureView {
  constructor(frame, space, canvas) {
    this.frame = frame;
    this.space = space;
    this.canvas = canvas;
    this.scene = null;
    this.pending = false;  // a redraw is asked for at the next frame
    this.drawing = 0;      // counts the drawings begun; an older one stops
    this.sliceSize = 1024; // how many pieces of the notes are drawn in one frame
    this.sliceStarted = 0; // when the last frame's share of the notes began
    this.legendRight = 0;  // how far right the legend reaches
    frame.addEventListener('scroll', () => this.redraw());
    new ResizeObserver(() => this.redraw()).observe(frame);
    this.followPixelRatio();
  }

  // Draws afresh, sharp, whenever the screen's pixel ratio changes: the
  // window moved to another screen, or the page zoomed.
  followPixelRatio() {
    const ratio = window.devicePixelRatio || 1;
    matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', () => {
      this.redraw();
      this.followPixelRatio();
    }, { once: true });
  }

  // Shows `scene` from its start.
  show(scene) {
    this.scene = scene;
    const cx = this.canvas.getContext('2d');
    cx.font = fontOf(scene.font);
    this.legendRight = paneRight(cx, scene, scene.panes.legend);
    this.space.style.width = `${Math.ceil(scene.geometry.width)}px`;
    this.space.style.height = `${Math.ceil(scene.geometry.height)}px`;
    this.frame.scrollLeft = 0;
    this.frame.scrollTop = 0;
    this.redraw();
  }

  // The left edge of row `row`, counted from the first bar drawn, across the picture.
  xOfRow(row) {
    const { notesLeft, pixelsPerRow } = this.scene.geometry;
    return notesLeft + row * pixelsPerRow;
  }

  // Where the notes end, above the legend.
  notesBottom() {
    return this.scene.geometry.notesBottom;
  }

  // Scrolls so that bar `keptBar` (from 0) starts near the left, and the
  // picture into view where it was off the screen, as on a phone: once the
  // page has laid out what the click opened, which may push it down.
  revealBar(keptBar) {
    if (!this.scene) return;
    this.frame.scrollLeft = Math.max(this.xOfRow(keptBar * this.scene.geometry.rowsPerBar) - 60, 0);
    requestAnimationFrame(() => this.frame.scrollIntoView({ block: 'nearest' }));
  }

  // Draws the part in view at the next frame, once however often asked; the
  // frame is busy until all of it is drawn.
  redraw() {
    if (this.pending || !this.scene) return;
    this.pending = true;
    this.frame.setAttribute('aria-busy', 'true');
    requestAnimationFrame(() => {
      this.pending = false;
      this.draw();
    });
  }

  draw() {
    const { scene, frame, canvas } = this;
    const g = scene.geometry;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.min(frame.clientWidth, Math.ceil(g.width));
    const height = Math.min(frame.clientHeight, Math.ceil(g.height));
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const cx = canvas.getContext('2d');
    cx.setTransform(ratio, 0, 0, ratio, 0, 0);
    cx.font = fontOf(scene.font);
    const left = frame.scrollLeft;
    const top = frame.scrollTop;
    // The legend keeps to the bottom of the view, as it is at the picture's bottom.
    const legendShift = Math.min(height - Math.ceil(g.height), 0);
    const legendTop = g.legendTop + legendShift;
    // A legend wider than the view, as on a phone, scrolls with the notes
    // until its end is in view.
    const legendLeft = Math.min(left, Math.max(Math.ceil(this.legendRight) + 6 - width, 0));
    const { panes } = scene;
    this.drawPane(cx, panes.pitchAxis, [0, 0, g.notesLeft, legendTop], [0, -top]);
    this.drawPane(cx, panes.legend, [0, legendTop, width, height - legendTop], [-legendLeft, legendShift]);
    const notes = [g.notesLeft, 0, width - g.notesLeft, legendTop];
    const pieces = piecesIn(scene, notes[0] + left, notes[0] + notes[2] + left);
    this.drawNotes(cx, notes, [-left, -top], pieces, 0, ++this.drawing);
  }

  // Draws the items of `pane` (not the notes) within view rectangle `clip`,
  // moved by `shift`, over what covers the whole picture.
  drawPane(cx, pane, clip, shift) {
    const { items, index } = this.scene;
    this.inPane(cx, clip, shift, () => {
      for (const i of index.others) {
        if (items.pane[i] === pane) drawItem(cx, this.scene, i);
      }
    });
  }

  // Draws the notes' `pieces` (web/scene-index.js) from the `from`-th on
  // within view rectangle `clip`, moved by `shift`: a frame's share at a
  // time, so that however many there are the page goes on answering. A later
  // drawing (`drawing`) ends an unfinished one.
  drawNotes(cx, clip, shift, pieces, from, drawing) {
    if (drawing !== this.drawing) return;
    const { scene } = this;
    const { items } = scene;
    const started = performance.now();
    // The canvas may draw what it is given after this returns, in the same
    // frame: how much goes in a frame is learnt from how long frames take.
    if (from > 0) {
      const frame = started - this.sliceStarted;
      if (frame > 2 * FRAME_SHARE_MS) this.sliceSize = Math.max(Math.floor(this.sliceSize / 2), 16);
      else if (frame < FRAME_SHARE_MS) this.sliceSize = Math.ceil(this.sliceSize * 1.5);
    }
    this.sliceStarted = started;
    const end = Math.min(from + this.sliceSize, pieces.length);
    let k = from;
    this.inPane(cx, clip, shift, () => {
      while (k < end && performance.now() - started < FRAME_SHARE_MS) {
        const [item, , copies] = pieces[k];
        const rects = [];
        for (; k < pieces.length && pieces[k][0] === item && pieces[k][2] === copies; ++k) rects.push(pieces[k][1]);
        // What `copies` layers of a see-through colour make, in one.
        const alpha = scene.colours[4 * items.colour[item] + 3];
        cx.globalAlpha = copies > 1 && alpha < 1 ? (1 - (1 - alpha) ** copies) / alpha : 1;
        drawItem(cx, scene, item, rects);
      }
    }, from === 0);
    if (k < pieces.length) requestAnimationFrame(() => this.drawNotes(cx, clip, shift, pieces, k, drawing));
    else if (!this.pending) this.frame.setAttribute('aria-busy', 'false');
  }

  // Runs `draw` clipped to view rectangle `clip` and moved by `[dx, dy]`,
  // over what covers the whole picture unless `paint` is false.
  inPane(cx, clip, [dx, dy], draw, paint = true) {
    const { scene } = this;
    cx.save();
    cx.beginPath();
    cx.rect(...clip);
    cx.clip();
    for (const i of paint ? scene.index.paints : []) {
      cx.fillStyle = colourOf(scene, scene.items.colour[i]);
      cx.fillRect(...clip);
    }
    cx.translate(dx, dy);
    draw();
    cx.restore();
  }
}
