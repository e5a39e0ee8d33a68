// The page: opens a song in the browser's memory, converts it with the core
// compiled to WebAssembly, shows and plays the result. Nothing leaves the page.
import createChirpomat from './chirpomat-core.mjs';
import { PictureView, textMeasure } from './picture.js';
import { ResultState } from './result-state.js';
import { canPickFiles, changedOnDisk, droppedHandle, pickSong } from './song-file.js';
import { SongMemory, contentHash } from './song-memory.js';

const $ = (id) => document.getElementById(id);
const SAMPLE_RATE = 44100;     // as `chirpomat render` renders by default
const BLOCK = 8192;            // samples rendered at a time
const AHEAD = SAMPLE_RATE;     // samples kept queued beyond those played

const state = {
  core: null,       // the WebAssembly module
  texts: {},        // the page's texts in the browser's language
  boxes: [],        // the settings' boxes, {id, kind}, as the core describes them
  song: null,       // the core's Song, while one is open
  songName: '',     // the file's name, as the report names it
  instruments: [],  // {index, name, notes, use, lines, template, row}
  chosen: -1,       // the instrument in the editor, as an index into `instruments`
  result: null,     // the last conversion
  playing: null,    // {context, node, player, fed, firstRow, rate, rowRate}
  picture: null,    // the PictureView that shows the last conversion's picture
  file: null,       // the song's File, as last read
  handle: null,     // its FileSystemFileHandle, where the browser gave one
  hash: '',         // its content's hash, half of its key in `memory`
  opening: 0,       // counts the songs chosen, so only the last one chosen opens
  warnings: new Map(),  // instrument index -> the editor's warnings of its lines
};
const memory = new SongMemory();
const shown = new ResultState();  // whether the result shown is current
// Settled once the core and the page's texts are there: a song chosen before
// waits for it.
let whenReady;
const ready = new Promise((resolve) => { whenReady = resolve; });

// Runs the async `work` from an event, showing what it throws instead of
// leaving it unhandled.
function guarded(work) {
  return (...given) => work(...given).catch((error) => showError(String(error?.message ?? error)));
}

function showError(text) {
  $('error').textContent = text;
  $('error').hidden = !text;
}

function note(text) {
  $('note').textContent = text;
}

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

const baseName = () => state.songName.replace(/\.[^.]*$/, '') || 'song';

// --- Language -------------------------------------------------------------

async function useLanguage(core) {
  const language = (navigator.language || 'en').toLowerCase().startsWith('ru') ? 'ru' : 'en';
  document.documentElement.lang = language;
  try {
    const response = await fetch(`locale/${language}.mo`);
    if (response.ok) core.useCatalogue(new Uint8Array(await response.arrayBuffer()), language);
  } catch {
    // Without a catalogue every text stays the original.
  }
  state.texts = core.pageTexts();
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = state.texts[element.dataset.text] ?? '';
  }
}

// --- Instruments and their editor -----------------------------------------

function instrumentRow(instrument) {
  return instrument.row ?? `${instrument.name}  -  ${instrument.notes}`;
}

function listInstruments() {
  const list = $('instruments');
  list.replaceChildren(...state.instruments.map((instrument, i) => {
    const option = new Option(`${instrument.index}: ${instrumentRow(instrument)}`, String(i));
    if (!instrument.use) option.className = 'off';
    return option;
  }));
  if (state.chosen >= 0) list.value = String(state.chosen);
}

// Stores the editor into its instrument as the window does: only the voice
// lines it keeps, and lines changed by hand are no longer the template's.
function storeEditor() {
  const instrument = state.instruments[state.chosen];
  if (!instrument) return;
  const typed = $('voice-lines').value;
  if (typed !== instrument.shown) {
    instrument.template = '';
    state.warnings.set(instrument.index, state.core.editorWarnings(instrument.index, typed));
    showWarnings();
  }
  instrument.lines = state.core.storedEditorText(typed);
  instrument.use = $('use').checked;
}

// What the editor did unasked to the lines typed, instrument by instrument.
function showWarnings() {
  $('editor-warnings').replaceChildren(...[...state.warnings.values()].flat().map((text) => {
    const item = document.createElement('li');
    item.textContent = text;
    return item;
  }));
}

function chooseInstrument(i) {
  storeEditor();
  state.chosen = i;
  const instrument = state.instruments[i];
  $('editor').disabled = !instrument;
  $('editor-title').textContent = instrument ? `${instrument.index}: ${instrument.name}` : '';
  $('voice-lines').value = instrument ? instrument.lines : '';
  if (instrument) instrument.shown = instrument.lines;
  $('use').checked = instrument ? instrument.use : false;
}

// --- The boxes -------------------------------------------------------------

// A setting's box as the core describes it ({id, kind}) shows `value`.
function showBox({ id, kind }, value) {
  if (kind === 'switch') {
    $(id).checked = value;
  } else if (kind === 'choice') {
    document.querySelector(`input[name="${id}"][value="${value}"]`).checked = true;
  } else {
    $(id).value = value;
    if (kind === 'range') $(`${id}-value`).value = value;
  }
}

// What a setting's box holds, as the core reads it.
function boxValue({ id, kind }) {
  if (kind === 'switch') return $(id).checked;
  if (kind === 'choice') return Number(document.querySelector(`input[name="${id}"]:checked`).value);
  if (kind === 'range') return Number($(id).value);
  return $(id).value.trim();
}

function showChoices(choices) {
  // The lines warned about are replaced.
  state.warnings.clear();
  showWarnings();
  $('step').value = choices.step;
  for (const box of state.boxes) showBox(box, choices[box.id]);
  for (const given of choices.instruments) {
    const instrument = state.instruments.find((item) => item.index === given.index);
    if (!instrument) continue;
    instrument.use = given.use;
    instrument.lines = given.lines;
    instrument.template = given.template;
  }
  const chosen = state.chosen;
  state.chosen = -1;
  chooseInstrument(chosen);
}

function choices() {
  storeEditor();
  const chosen = {
    step: $('step').value,
    instruments: state.instruments.map(({ index, use, lines, template }) => ({ index, use, lines, template })),
  };
  for (const box of state.boxes) chosen[box.id] = boxValue(box);
  return chosen;
}

// --- Opening ----------------------------------------------------------------

// Opens `file` (followed on disk through `handle` where there is one) with
// the choices the page keeps for it. A song chosen before the core is there
// opens once it is; of songs chosen in quick turn only the last opens.
async function openSong(file, handle = null) {
  const opening = ++state.opening;
  await ready;
  keepPendingChoices();
  const bytes = new Uint8Array(await file.arrayBuffer());
  const hash = await contentHash(bytes);
  if (opening !== state.opening) return;
  stop();
  showError('');
  note('');
  const song = new state.core.Song(bytes, file.name);
  const error = song.error();
  if (error) {
    song.delete();
    showError(error);
    return;
  }
  const info = song.info();
  if (info.error) {
    song.delete();
    showError(info.error);
    return;
  }
  state.song?.delete();
  state.song = song;
  state.songName = file.name;
  state.file = file;
  state.handle = handle;
  state.hash = hash;
  state.result = null;
  shown.clear();
  $('song-name').textContent = file.name;
  $('step').replaceChildren(...info.steps.map(({ step, speed }) => new Option(`${step} (${speed})`, String(step))));
  state.instruments = info.instruments.map((item) => ({ ...item, use: true, lines: '', template: '' }));
  state.chosen = state.instruments.length > 0 ? 0 : -1;
  listInstruments();
  showChoices(info.choices);
  const restored = restoreChoices(file.name, hash);
  note([...info.messages, ...(restored ? [state.texts.restored] : [])].join('\n'));
  $('convert').disabled = false;
  $('export-settings').disabled = false;
  memory.keepLastSong(file, handle);
}

// --- Remembering --------------------------------------------------------------

// Shows the choices kept for the song, or else the budget and directives of
// the last good conversion, as set.txt gives them to a song on the desktop.
// Whether the song's own were there to show.
function restoreChoices(name, hash) {
  const kept = memory.recall(name, hash);
  if (kept !== null) {
    const read = state.song.readSettings(kept, name);
    if (!read.error) {
      showChoices(read.choices);
      listInstruments();
      return true;
    }
  }
  const start = memory.start();
  if (start) {
    showBox({ id: 'budget', kind: 'text' }, start.budget);
    showBox({ id: 'directives', kind: 'choice' }, start.directives);
  }
  return false;
}

// Keeps the song's choices as its settings file says them; boxes that do not
// read yet leave the last good ones kept.
function keepChoices() {
  if (!state.song) return;
  const made = state.song.settingsText(choices());
  if (!made.error) memory.keep(state.songName, state.hash, made.text);
}

// Typing is kept a moment after it stops.
let keepSoon = 0;
function keepChoicesSoon() {
  clearTimeout(keepSoon);
  keepSoon = setTimeout(() => { keepSoon = 0; keepChoices(); }, 250);
}

// Keeps choices waiting to be kept now, before the song they belong to goes.
function keepPendingChoices() {
  if (!keepSoon) return;
  clearTimeout(keepSoon);
  keepSoon = 0;
  keepChoices();
}

// A change to the choices: the result no longer shows them, and they are kept.
function choicesChanged(event) {
  // Choosing another instrument to edit changes nothing.
  if (event?.target?.id === 'instruments') return;
  event?.target?.removeAttribute?.('aria-invalid');
  shown.markStale();
  keepChoicesSoon();
}

// Reads the song again when it changed on disk since it was read, keeping
// the choices shown, as the window does. Whether it did.
async function followSong(asking) {
  if (!state.handle || !state.song) return false;
  const changed = await changedOnDisk(state.handle, state.file, asking);
  if (!changed) return false;
  const made = state.song.settingsText(choices());
  await openSong(changed, state.handle);
  if (!made.error) {
    const read = state.song.readSettings(made.text, changed.name);
    if (!read.error) {
      showChoices(read.choices);
      listInstruments();
      keepChoices();
    }
  }
  note(state.texts.reread);
  return true;
}

// --- Converting -------------------------------------------------------------

function showLosses(groups) {
  const list = $('losses');
  list.replaceChildren(...groups.map((group) => {
    const item = document.createElement('li');
    const goTo = (keptBar) => () => scrollPictureTo(keptBar);
    if (group.lines.length === 0) {
      item.className = 'plain';
      item.textContent = group.title;
      if (group.keptBar !== undefined) {
        item.tabIndex = 0;
        item.addEventListener('click', goTo(group.keptBar));
      }
      return item;
    }
    const details = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = group.title;
    summary.addEventListener('click', goTo(group.keptBar));
    const lines = document.createElement('ul');
    lines.append(...group.lines.map((line) => {
      const entry = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = line.text;
      button.addEventListener('click', goTo(line.keptBar));
      entry.append(button);
      return entry;
    }));
    details.append(summary, lines);
    item.append(details);
    return item;
  }));
}

function scrollPictureTo(keptBar) {
  if (state.result) state.picture.revealBar(keptBar);
}

// Brings the outcome into view where it starts below the screen's edge, as
// on a phone, where it lies screens below Convert.
function revealResult() {
  const actions = document.querySelector('#result .actions').getBoundingClientRect();
  if (actions.bottom > window.innerHeight || $('result').getBoundingClientRect().top < 0) {
    $('result').scrollIntoView({ block: 'start' });
  }
}

async function convert() {
  if (!state.song) return;
  const reread = await followSong(true);
  stop();
  showError('');
  for (const box of document.querySelectorAll('[aria-invalid]')) box.removeAttribute('aria-invalid');
  const result = state.song.convert(choices());
  if (result.error) {
    failed(result.error, result.box);
    return;
  }
  clearTimeout(keepSoon);
  keepSoon = 0;
  keepChoices();
  memory.keepStart(boxValue({ id: 'budget', kind: 'text' }), boxValue({ id: 'directives', kind: 'choice' }));
  state.result = result;
  for (const count of result.counts) {
    const instrument = state.instruments.find((item) => item.index === count.index);
    if (instrument) instrument.row = count.row;
  }
  listInstruments();
  $('report').textContent = result.report.replaceAll('\r\n', '\n');
  $('loss-summary').textContent = result.lossSummary;
  note([...(reread ? [state.texts.reread] : []), ...result.messages].join('\n'));
  showLosses(result.losses);
  const picture = state.song.picture(textMeasure($('picture')));
  if (picture.error) {
    failed(picture.error);
    return;
  }
  state.picture.show(picture.scene);
  $('playhead').style.height = `${Math.ceil(state.picture.notesBottom())}px`;
  shown.showCurrent();
  $('play').disabled = false;
  revealResult();
}

// A Convert that failed leaves nothing to show, play or download; the box at
// fault, when one is, is marked and gets the focus.
function failed(error, boxId) {
  state.result = null;
  shown.clear();
  stop();
  showError(error);
  const box = boxId && (boxId === 'directives' ? document.querySelector('input[name=directives]') : $(boxId));
  if (box) {
    box.setAttribute('aria-invalid', 'true');
    box.focus();
  }
}

// --- Playing ----------------------------------------------------------------

function feed(playing, upTo) {
  while (playing.fed < upTo && !playing.done) {
    const samples = playing.player.render(BLOCK);
    // Counted before the samples go: handing them over empties the array.
    const count = samples.length;
    playing.fed += count;
    if (count > 0) playing.node.port.postMessage({ samples }, [samples.buffer]);
    if (count < BLOCK) {
      playing.done = true;
      playing.node.port.postMessage({ end: true });
    }
  }
}

function showPlayhead(playing, played) {
  const row = playing.firstRow + (played * playing.rowRate) / playing.rate;
  const head = $('playhead');
  head.hidden = false;
  const x = state.picture.xOfRow(row);
  head.style.left = `${x}px`;
  const frame = $('picture-frame');
  if (x < frame.scrollLeft || x > frame.scrollLeft + frame.clientWidth - 20) {
    frame.scrollLeft = Math.max(x - 40, 0);
  }
}

async function play() {
  if (!state.song?.converted()) return;
  stop();
  showError('');
  const made = state.song.player(0, SAMPLE_RATE);
  if (made.error) {
    showError(made.error);
    return;
  }
  let context;
  try {
    context = new AudioContext({ sampleRate: SAMPLE_RATE });
    await context.audioWorklet.addModule('player-worklet.js');
  } catch (error) {
    made.player.delete();
    context?.close();
    showError(`${state.texts['no-audio']}: ${error.message ?? error}`);
    return;
  }
  const node = new AudioWorkletNode(context, 'chirpomat-player', { numberOfInputs: 0, outputChannelCount: [1] });
  node.connect(context.destination);
  const playing = {
    context, node, player: made.player, fed: 0, done: false,
    firstRow: 0, rate: SAMPLE_RATE, rowRate: made.player.rowsPerSecond(),
  };
  state.playing = playing;
  node.port.onmessage = ({ data }) => {
    if (state.playing !== playing) return;
    showPlayhead(playing, data.played);
    feed(playing, data.played + AHEAD);
    if (data.ended) stop();
  };
  feed(playing, AHEAD);
  await context.resume();
  $('play').disabled = true;
  $('stop').disabled = false;
}

function stop() {
  const playing = state.playing;
  state.playing = null;
  if (playing) {
    playing.node.port.onmessage = null;
    playing.node.disconnect();
    playing.context.close();
    playing.player.delete();
  }
  $('playhead').hidden = true;
  $('play').disabled = !state.song?.converted();
  $('stop').disabled = true;
}

// The whole render as a 16-bit mono WAV file.
function wavOf(player) {
  const blocks = [];
  let count = 0;
  for (;;) {
    const samples = player.render(65536);
    blocks.push(samples);
    count += samples.length;
    if (samples.length < 65536) break;
  }
  const bytes = new Uint8Array(44 + count * 2);
  const view = new DataView(bytes.buffer);
  const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF'); view.setUint32(4, 36 + count * 2, true); text(8, 'WAVE');
  text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
  view.setUint32(24, player.sampleRate(), true); view.setUint32(28, player.sampleRate() * 2, true);
  view.setUint16(32, 2, true); view.setUint16(34, 16, true);
  text(36, 'data'); view.setUint32(40, count * 2, true);
  let at = 44;
  for (const block of blocks) {
    for (const sample of block) { view.setInt16(at, sample, true); at += 2; }
  }
  return bytes;
}

// --- Settings files ---------------------------------------------------------

async function importSettings(file) {
  if (!state.song) return;
  showError('');
  const read = state.song.readSettings(await file.text(), file.name);
  if (read.error) {
    showError(read.error);
    return;
  }
  showChoices(read.choices);
  listInstruments();
  choicesChanged();
  if (read.dropped.length > 0) note(`${file.name}: ${read.dropped.join(', ')}`);
}

function exportSettings() {
  if (!state.song) return;
  const made = state.song.settingsText(choices());
  if (made.error) {
    showError(made.error);
    return;
  }
  download(`${baseName()}.chirpomat`, made.text, 'application/toml');
}

// --- Wiring -----------------------------------------------------------------

function wire() {
  const chosen = (input) => {
    const [file] = input.files;
    if (file) guarded(openSong)(file);
    input.value = '';
  };
  $('song-file').addEventListener('change', (event) => chosen(event.target));
  // A song chosen before this script ran waits in the box.
  chosen($('song-file'));
  if (canPickFiles()) {
    // A song picked through a handle can be followed on disk.
    $('song-label').addEventListener('click', guarded(async (event) => {
      event.preventDefault();
      const picked = await pickSong();
      if (picked) await openSong(picked.file, picked.handle);
    }));
  }
  const zone = document.body;
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('song').classList.add('dragging');
  });
  zone.addEventListener('dragleave', () => $('song').classList.remove('dragging'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    $('song').classList.remove('dragging');
    const [file] = event.dataTransfer.files;
    const handle = droppedHandle(event);
    const opened = guarded(openSong);
    if (file) handle.then((given) => opened(file, given?.kind === 'file' ? given : null), () => opened(file));
  });
  $('controls').addEventListener('input', choicesChanged);
  $('controls').addEventListener('change', choicesChanged);
  window.addEventListener('pagehide', keepChoices);
  window.addEventListener('focus', guarded(() => followSong(false)));
  $('instruments').addEventListener('change', (event) => chooseInstrument(Number(event.target.value)));
  $('use').addEventListener('change', () => { storeEditor(); listInstruments(); });
  $('voice-lines').addEventListener('change', storeEditor);
  $('drums').addEventListener('change', () => { if (!$('drums').checked) $('drums-only').checked = false; });
  $('drums-only').addEventListener('change', () => { if ($('drums-only').checked) $('drums').checked = true; });
  $('convert').addEventListener('click', guarded(convert));
  $('play').addEventListener('click', play);
  $('stop').addEventListener('click', stop);
  $('download-asm').addEventListener('click', () => download('music.asm', state.result.asm, 'text/plain'));
  $('download-json').addEventListener('click', () =>
    download(`${baseName()}.json`, state.result.json, 'application/json'));
  $('download-wav').addEventListener('click', () => {
    const made = state.song.player(0, SAMPLE_RATE);
    if (made.error) {
      showError(made.error);
      return;
    }
    download(`${baseName()}.wav`, wavOf(made.player), 'audio/wav');
    made.player.delete();
  });
  $('settings-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) importSettings(file);
    event.target.value = '';
  });
  document.querySelector('label[for=settings-file]').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      $('settings-file').click();
    }
  });
  $('export-settings').addEventListener('click', exportSettings);
}

// The settings' boxes: Enter in a text box converts, a slider shows its value.
function wireBoxes() {
  for (const { id, kind } of state.boxes) {
    if (kind === 'text') {
      $(id).addEventListener('keydown', (event) => { if (event.key === 'Enter') guarded(convert)(); });
    } else if (kind === 'range') {
      $(id).addEventListener('input', () => { $(`${id}-value`).value = $(id).value; });
    }
  }
}

async function start() {
  wire();
  state.picture = new PictureView($('picture-frame'), $('picture-space'), $('picture'));
  state.core = await createChirpomat();
  state.boxes = state.core.settingBoxes();
  wireBoxes();
  await useLanguage(state.core);
  whenReady();
  // The song of the last visit, unless another was chosen while loading.
  const last = state.opening === 0 ? await memory.lastSong() : null;
  if (last && state.opening === 0) await guarded(openSong)(last.file, last.handle);
  $('page').setAttribute('aria-busy', 'false');
  document.body.dataset.ready = 'true';
}

start().catch((error) => showError(String(error?.message ?? error)));
