// Draws the picture of a conversion on a canvas as the programs draw it with
// cairo (src/picture/song_picture.cpp), from the content, layout and colours
// the core hands over.

const OCTAVE = 12;
const BAR_NUMBER_ROOM = 30;
const FONT = '10px "DejaVu Sans", sans-serif';

const rgb = ([r, g, b], alpha = 1) => `rgba(${r}, ${g}, ${b}, ${alpha})`;

function layoutOf(p) {
  const xOfRow = (row) => p.leftMargin + row * p.pixelsPerRow;
  const yOfPitch = (pitch) => {
    const clamped = Math.min(Math.max(pitch, p.lowPitch), p.highPitch);
    return p.topMargin + (p.highPitch - clamped) * p.pixelsPerSemitone;
  };
  return { xOfRow, yOfPitch, bottom: yOfPitch(p.lowPitch) + p.pixelsPerSemitone, top: yOfPitch(p.highPitch) };
}

// A span's box on whole pixels, at least one wide, as the programs place it.
function boxOf(l, p, first, end, pitch) {
  const left = Math.round(l.xOfRow(first));
  const right = Math.max(Math.round(l.xOfRow(end)), left + 1);
  const top = Math.round(l.yOfPitch(pitch));
  const bottom = Math.max(Math.round(l.yOfPitch(pitch) + p.pixelsPerSemitone), top + 1);
  return [left, top, right - left, bottom - top];
}

// The mark of a lost note in the shape the core names by number (MarkShape
// in src/state/loss_reasons.h), ringed in white; shape 0 has no mark.
function markLoss(cx, shape, x, y, size, colour) {
  const h = size / 2;
  cx.beginPath();
  switch (shape) {
    case 0:
      return;
    case 1: {
      const w = h / 2.5;
      const points = [[-h, -h + w], [-h + w, -h], [0, -w], [h - w, -h], [h, -h + w], [w, 0],
        [h, h - w], [h - w, h], [0, w], [-h + w, h], [-h, h - w], [-w, 0]];
      points.forEach(([dx, dy], i) => (i ? cx.lineTo(x + dx, y + dy) : cx.moveTo(x + dx, y + dy)));
      cx.closePath();
      break;
    }
    case 2:
      cx.rect(x - h, y - h, size, size);
      break;
    case 3:
      cx.moveTo(x - h, y - h); cx.lineTo(x + h, y - h); cx.lineTo(x, y + h); cx.closePath();
      break;
    case 4:
      cx.moveTo(x - h, y + h); cx.lineTo(x + h, y + h); cx.lineTo(x, y - h); cx.closePath();
      break;
    case 5:
      cx.moveTo(x, y - h); cx.lineTo(x + h, y); cx.lineTo(x, y + h); cx.lineTo(x - h, y); cx.closePath();
      break;
    default:
      cx.arc(x, y, h, 0, 2 * Math.PI);
  }
  cx.strokeStyle = '#fff';
  cx.lineWidth = 1.5;
  cx.stroke();
  cx.fillStyle = rgb(colour);
  cx.fill();
}

function drawBackground(cx, p, l) {
  cx.fillStyle = rgb(p.background);
  cx.fillRect(0, 0, p.width, p.height);
  cx.fillStyle = rgb(p.repeatShade);
  for (let bar = 0; bar < p.repeatOf.length; ++bar) {
    if (p.repeatOf[bar] < 0) continue;
    const left = l.xOfRow(bar * p.rowsPerBar);
    cx.fillRect(left, l.top, l.xOfRow((bar + 1) * p.rowsPerBar) - left, l.bottom - l.top);
  }
  const left = l.xOfRow(0);
  const right = l.xOfRow(p.rowCount);
  cx.lineWidth = 1;
  for (let pitch = p.lowPitch; pitch <= p.highPitch; pitch += OCTAVE) {
    const y = Math.round(l.yOfPitch(pitch) + p.pixelsPerSemitone) - 0.5;
    cx.strokeStyle = 'rgb(209, 209, 209)';
    cx.beginPath(); cx.moveTo(left, y); cx.lineTo(right, y); cx.stroke();
    cx.fillStyle = 'rgb(89, 89, 89)';
    cx.fillText(`C${Math.floor(pitch / OCTAVE) - 1}`, 6, y - 1);
  }
}

function drawBarLines(cx, p, l) {
  const barWidth = p.pixelsPerRow * p.rowsPerBar;
  let every = 1;
  for (const step of [1, 2, 4, 5, 10, 20, 50, 100, 200, 500, 1000]) {
    every = step;
    if (barWidth * step >= BAR_NUMBER_ROOM) break;
  }
  cx.lineWidth = 1;
  for (let bar = 0; bar <= p.bars; ++bar) {
    const x = Math.round(l.xOfRow(bar * p.rowsPerBar)) + 0.5;
    cx.strokeStyle = 'rgb(158, 158, 158)';
    cx.beginPath(); cx.moveTo(x, l.top); cx.lineTo(x, l.bottom); cx.stroke();
    if (bar === p.bars) break;
    const number = p.firstBarNumber + bar;
    if (number % every !== 0 && bar !== 0) continue;
    cx.fillStyle = 'rgb(51, 51, 51)';
    cx.fillText(String(number), x + 2, 12);
    const earlier = p.repeatOf[bar];
    if (earlier >= 0 && barWidth >= BAR_NUMBER_ROOM) {
      cx.fillStyle = 'rgb(89, 107, 153)';
      cx.fillText(`=${p.firstBarNumber + earlier}`, x + 2, 25);
    }
  }
}

function drawNotes(cx, p, l) {
  const spans = p.voiceSpans;
  for (let i = 0; i < spans.length; i += 4) {
    cx.fillStyle = rgb(p.voiceColours[spans[i + 3]]);
    cx.fillRect(...boxOf(l, p, spans[i], spans[i + 1], spans[i + 2]));
  }
  const asked = p.askedSpans;
  cx.strokeStyle = 'rgba(0, 0, 0, 0.45)';
  cx.lineWidth = 1;
  cx.beginPath();
  for (let i = 0; i < asked.length; i += 3) {
    const [x, y, w, h] = boxOf(l, p, asked[i], asked[i + 1], asked[i + 2]);
    cx.rect(x + 0.5, y + 0.5, Math.max(w - 1, 0), Math.max(h - 1, 0));
  }
  cx.stroke();
  const size = Math.max(7, p.pixelsPerSemitone * 1.6);
  const lost = p.losses;
  for (let i = 0; i < lost.length; i += 3) {
    markLoss(cx, lost[i + 2], l.xOfRow(lost[i] + 0.5),
      l.yOfPitch(lost[i + 1]) + p.pixelsPerSemitone / 2, size, p.lossColour);
  }
}

function drawCut(cx, p, l) {
  if (!p.cut) return;
  const left = l.xOfRow(p.cut.keptBar * p.rowsPerBar);
  const right = l.xOfRow(p.rowCount);
  cx.fillStyle = 'rgba(89, 89, 89, 0.5)';
  cx.fillRect(left, 0, Math.max(right - left, 0), l.bottom);
  cx.strokeStyle = 'rgb(26, 26, 26)';
  cx.lineWidth = 2;
  cx.beginPath(); cx.moveTo(left, 0); cx.lineTo(left, l.bottom); cx.stroke();
  cx.fillStyle = '#fff';
  cx.fillText(p.cut.text, left + 4, l.top + 12);
}

function drawLegend(cx, p) {
  const top = p.legendTop;
  let x = 6;
  let y = top + 14;
  cx.fillStyle = 'rgb(51, 51, 51)';
  cx.fillText(p.voicesLabel, x, y);
  x += 46;
  p.voiceColours.forEach((colour, voice) => {
    cx.fillStyle = rgb(colour);
    cx.fillRect(x, y - 9, 10, 10);
    cx.fillStyle = 'rgb(51, 51, 51)';
    const number = String(voice + 1);
    cx.fillText(number, x + 12, y);
    x += 16 + cx.measureText(number).width + 4;
  });
  x = 6;
  y = top + 36;
  cx.strokeStyle = 'rgba(0, 0, 0, 0.45)';
  cx.lineWidth = 1;
  cx.strokeRect(x + 0.5, y - 8.5, 16, 8);
  cx.fillStyle = 'rgb(51, 51, 51)';
  cx.fillText(p.askedLabel, x + 20, y);
  x += 20 + cx.measureText(p.askedLabel).width + 14;
  cx.fillStyle = rgb(p.repeatShade);
  cx.fillRect(x, y - 9, 16, 10);
  cx.fillStyle = 'rgb(51, 51, 51)';
  cx.fillText(p.repeatLabel, x + 20, y);
  x += 20 + cx.measureText(p.repeatLabel).width + 14;
  p.lossLegend.forEach(({ shape, label }) => {
    markLoss(cx, shape, x + 5, y - 4, 9, p.lossColour);
    cx.fillStyle = 'rgb(51, 51, 51)';
    cx.fillText(label, x + 13, y);
    x += 13 + cx.measureText(label).width + 14;
  });
}

// Draws picture `p` onto `canvas`, sized to it.
export function drawPicture(canvas, p) {
  canvas.width = Math.ceil(p.width);
  canvas.height = Math.ceil(p.height);
  const cx = canvas.getContext('2d');
  cx.font = FONT;
  const l = layoutOf(p);
  drawBackground(cx, p, l);
  drawBarLines(cx, p, l);
  drawNotes(cx, p, l);
  drawCut(cx, p, l);
  drawLegend(cx, p);
}

// Where row `row` (counted from the first bar drawn) lies across the picture.
export function xOfRow(p, row) {
  return layoutOf(p).xOfRow(row);
}
