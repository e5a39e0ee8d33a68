// The page: opens a song in the browser's memory, converts it with the core
// compiled to WebAssembly, shows and plays the result. Nothing leaves the page.
// The core runs in its own thread (web/core-client.js); this one only draws
// and answers the controls.
import { Cancelled, CoreClient } from './core-client.js';
import { PictureView } from './picture.js';
import { ResultState } from './result-state.js';
import { canPickFiles, changedOnDisk, droppedHandle, pickSong } from './song-file.js';
import { SongMemory, contentHash } from './song-memory.js';
import { WorkStatus } from './work-status.js';

const $ = (id) => document.getElementById(id);
const SAMPLE_RATE = 44100;     // as `chirpomat render` renders by default

const state = {
  client: null,     // the core, in its own thread
  audio: null,      // the promise of an AudioContext with the player's worklet loaded
  work: null,       // the WorkStatus showing long work and its Cancel
  texts: {},        // the page's texts in the browser's language
  boxes: [],        // the settings' boxes, {id, kind}, as the core describes them
  opened: false,    // a song is open in the core
  converted: false, // the core holds a conversion to play and to save as WAV
  songName: '',     // the file's name, as the report names it
  instruments: [],  // {index, name, notes, use, lines, template, row}
  chosen: -1,       // the instrument in the editor, as an index into `instruments`
  result: null,     // the last conversion
  playing: null,    // {node, firstRow, rate, rowRate}
  picture: null,    // the PictureView that shows the last conversion's picture
  file: null,       // the song's File, as last read
  handle: null,     // its FileSystemFileHandle, where the browser gave one
  hash: '',         // its content's hash, half of its key in `memory`
  opening: 0,       // counts the songs chosen, so only the last one chosen opens
  switching: 0,     // how many songs the core is opening whose names the page does not show yet
  keeping: null,    // the promise of the choices being kept now, which a song opening waits for
  kept: null,       // {name, hash, text}: the settings text last kept, which closing the page keeps again
  warnings: new Map(),  // instrument index -> the editor's warnings of its lines
};
const memory = new SongMemory();
const shown = new ResultState();  // whether the result shown is current
// Settled once the core and the page's texts are there: a song chosen before
// waits for it.
let whenReady;
const ready = new Promise((resolve) => { whenReady = resolve; });

function showError(text) {
  $('error').textContent = text;
  $('error').hidden = !text;
}

function note(text) {
  $('note').textContent = text;
}

// Runs `work` from an event, showing what it throws as the page's error
// instead of leaving it unhandled; a call cancelled on purpose shows nothing.
function guarded(work) {
  const showFailure = (error) => {
    if (!(error instanceof Cancelled)) showError(String(error?.message ?? error));
  };
  return (...given) => {
    try {
      return Promise.resolve(work(...given)).catch(showFailure);
    } catch (error) {
      showFailure(error);
      return Promise.resolve();
    }
  };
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

async function useLanguage() {
  const language = (navigator.language || 'en').toLowerCase().startsWith('ru') ? 'ru' : 'en';
  document.documentElement.lang = language;
  let catalogue = null;
  try {
    const response = await fetch(`locale/${language}.mo`);
    if (response.ok) catalogue = new Uint8Array(await response.arrayBuffer());
  } catch {
    // Without a catalogue every text stays the original.
  }
  const { texts, boxes } = await state.client.start(catalogue, language);
  state.texts = texts;
  state.boxes = boxes;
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
// lines it keeps, and lines changed by hand are no longer the template's and
// get the editor's warnings. Until the core has read them, the instrument
// holds them as typed.
function storeEditor() {
  const instrument = state.instruments[state.chosen];
  if (!instrument) return Promise.resolve();
  const typed = $('voice-lines').value;
  const byHand = typed !== instrument.shown;
  if (byHand) instrument.template = '';
  instrument.use = $('use').checked;
  if (typed !== instrument.lines) {
    instrument.lines = typed;
    instrument.storing = Promise.all([
      state.client.storedEditorText(typed),
      byHand ? state.client.editorWarnings(instrument.index, typed) : null,
    ]).then(([stored, warnings]) => {
      // Lines typed since, or another song's instruments, make the answer late.
      if (instrument.lines !== typed || !state.instruments.includes(instrument)) return;
      instrument.lines = stored;
      if (warnings) {
        state.warnings.set(instrument.index, warnings);
        showWarnings();
      }
    }, () => {
      // A core thread ended by Cancel leaves the lines as typed, which the
      // conversion reads as the editor would have stored them.
    });
  }
  return instrument.storing ?? Promise.resolve();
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

async function choices() {
  storeEditor();
  await Promise.all(state.instruments.map((instrument) => instrument.storing));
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
  await keepPendingChoices();
  const bytes = new Uint8Array(await file.arrayBuffer());
  const hash = await contentHash(bytes);
  if (opening !== state.opening) return;
  stop();
  showError('');
  note('');
  // The user has moved on from what the page was doing.
  if (state.work.running) state.client.cancel();
  let info;
  let kept = null;
  state.switching += 1;
  try {
    info = await state.client.openSong(file, file.name);
    // Read before anything shows, so the song never shows choices it had not.
    if (!info.error) kept = await keptChoices(file.name, hash);
  } finally {
    state.switching -= 1;
  }
  if (opening !== state.opening) return;
  if (info.error) {
    showError(info.error);
    return;
  }
  state.opened = true;
  state.converted = false;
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
  restoreChoices(kept);
  note([...info.messages, ...(kept ? [state.texts.restored] : [])].join('\n'));
  $('convert').disabled = false;
  $('export-settings').disabled = false;
  memory.keepLastSong(file, handle);
}

// --- Remembering --------------------------------------------------------------

// The choices kept for the song `name` with content `hash`, as the core reads
// them for the song it has open; null where none are kept or they no longer read.
async function keptChoices(name, hash) {
  const kept = memory.recall(name, hash);
  if (kept === null) return null;
  const read = await state.client.readSettings(kept, name);
  return read.error ? null : read.choices;
}

// Shows the song's kept choices, or else the budget and directives of the
// last good conversion, as set.txt gives them to a song on the desktop.
function restoreChoices(kept) {
  if (kept) {
    showChoices(kept);
    listInstruments();
    return;
  }
  const start = memory.start();
  if (start) {
    showBox({ id: 'budget', kind: 'text' }, start.budget);
    showBox({ id: 'directives', kind: 'choice' }, start.directives);
  }
}

// Keeps the song's choices as its settings file says them; boxes that do not
// read yet leave the last good ones kept. The core makes the text, so
// choices read while it opens another song are not kept under this one.
function keepChoices() {
  if (!state.opened) return Promise.resolve();
  const { songName: name, hash } = state;
  const keeping = choices().then(async (chosen) => {
    if (state.switching > 0 || name !== state.songName || hash !== state.hash) return;
    const made = await state.client.settingsText(chosen);
    if (made.error) return;
    memory.keep(name, hash, made.text);
    state.kept = { name, hash, text: made.text };
  });
  state.keeping = keeping;
  return keeping;
}

// Typing is kept a moment after it stops.
let keepSoon = 0;
function keepChoicesSoon() {
  clearTimeout(keepSoon);
  keepSoon = setTimeout(() => { keepSoon = 0; guarded(keepChoices)(); }, 250);
}

// Keeps choices waiting to be kept now, before the song they belong to goes.
async function keepPendingChoices() {
  if (keepSoon) {
    clearTimeout(keepSoon);
    keepSoon = 0;
    keepChoices();
  }
  // What could not be kept is only forgotten.
  await state.keeping?.catch(() => {});
}

// The page is going and cannot wait for the core: the text last made is
// kept at once, and choices made since only if the core answers in time.
function keepAtClose() {
  if (state.kept) memory.keep(state.kept.name, state.kept.hash, state.kept.text);
  if (keepSoon) {
    clearTimeout(keepSoon);
    keepSoon = 0;
    keepChoices().catch(() => {});
  }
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
  if (!state.handle || !state.opened) return false;
  const changed = await changedOnDisk(state.handle, state.file, asking);
  if (!changed) return false;
  const made = await state.client.settingsText(await choices());
  await openSong(changed, state.handle);
  if (!made.error) {
    const read = await state.client.readSettings(made.text, changed.name);
    if (!read.error) {
      showChoices(read.choices);
      listInstruments();
      await keepChoices();
    }
  }
  note(state.texts.reread);
  return true;
}

// --- Converting -------------------------------------------------------------

// The losses as the window's list groups them; a group's lines are fetched
// from the core when it is opened, as a huge song has millions.
function showLosses(groups) {
  const list = $('losses');
  const goTo = (keptBar) => () => scrollPictureTo(keptBar);
  list.replaceChildren(...groups.map((group, index) => {
    const item = document.createElement('li');
    if (group.lineCount === 0) {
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
    details.addEventListener('toggle', guarded(async () => {
      if (!details.open || lines.childElementCount > 0) return;
      lines.append(...(await state.client.lossLines(index)).map((line) => {
        const entry = document.createElement('li');
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = line.text;
        button.addEventListener('click', goTo(line.keptBar));
        entry.append(button);
        return entry;
      }));
      // The lines came after the click brought the picture into view, and
      // pushed it down.
      if (group.keptBar !== undefined) scrollPictureTo(group.keptBar);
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
  if (!state.opened || state.work.running) return;
  const reread = await followSong(true);
  showError('');
  for (const box of document.querySelectorAll('[aria-invalid]')) box.removeAttribute('aria-invalid');
  const chosen = await choices();
  // The core lets go of its last conversion as it starts the next.
  state.converted = false;
  stop();
  $('convert').disabled = true;
  let result;
  let picture;
  try {
    [result, picture] = await state.work.run(state.texts.converting, async () => {
      const converted = await state.client.convert(chosen);
      return [converted, converted.error ? null : await state.client.picture()];
    });
  } catch (error) {
    if (!(error instanceof Cancelled)) throw error;
    state.result = null;
    shown.clear();
    return;
  } finally {
    $('convert').disabled = !state.opened;
  }
  if (result.error) {
    failed(result.error, result.box);
    return;
  }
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
  if (picture.error) {
    failed(picture.error);
    return;
  }
  state.converted = true;
  state.picture.show(picture.scene);
  $('playhead').style.height = `${Math.ceil(state.picture.notesBottom())}px`;
  shown.showCurrent();
  $('play').disabled = false;
  revealResult();
  // What converted well is kept at once, and its budget and directives
  // start a song never seen.
  memory.keepStart(chosen.budget, chosen.directives);
  clearTimeout(keepSoon);
  keepSoon = 0;
  await keepChoices();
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

// The AudioContext with the player's worklet, made as the page starts so
// that a page whose server has gone can still play; suspended while silent.
async function loadAudio() {
  const context = new AudioContext({ sampleRate: SAMPLE_RATE });
  try {
    await context.audioWorklet.addModule('player-worklet.js');
  } catch (error) {
    context.close();
    throw error;
  }
  return context;
}

// Plays the last conversion: the core renders in its thread and feeds the
// worklet straight, through a channel of their own.
async function play() {
  if (!state.converted) return;
  stop();
  showError('');
  let context;
  try {
    context = await state.audio;
  } catch (error) {
    showError(`${state.texts['no-audio']}: ${error.message ?? error}`);
    return;
  }
  const node = new AudioWorkletNode(context, 'chirpomat-player', { numberOfInputs: 0, outputChannelCount: [1] });
  node.connect(context.destination);
  const samples = new MessageChannel();
  node.port.postMessage({ feed: samples.port1 }, [samples.port1]);
  const playing = { node, firstRow: 0, rate: SAMPLE_RATE, rowRate: 0 };
  state.playing = playing;
  node.port.onmessage = ({ data }) => {
    if (state.playing !== playing) return;
    if (playing.rowRate) showPlayhead(playing, data.played);
    if (data.ended) stop();
  };
  $('play').disabled = true;
  $('stop').disabled = false;
  const made = await state.client.play(samples.port2, 0, SAMPLE_RATE);
  if (state.playing !== playing) return;
  if (made.error) {
    stop();
    showError(made.error);
    return;
  }
  playing.rowRate = made.rowsPerSecond;
  await context.resume();
}

function stop() {
  const playing = state.playing;
  state.playing = null;
  if (playing) {
    playing.node.port.onmessage = null;
    playing.node.disconnect();
    state.client.stopPlaying().catch(() => {});
    state.audio.then((context) => context.suspend(), () => {});
  }
  $('playhead').hidden = true;
  $('play').disabled = !state.converted;
  $('stop').disabled = true;
}

// Saves the whole render as a WAV file, made in the core's thread.
async function saveWav() {
  if (!state.converted || state.work.running) return;
  $('download-wav').disabled = true;
  let made;
  try {
    made = await state.work.run(state.texts['writing-wav'], (onProgress) => state.client.wav(SAMPLE_RATE, onProgress));
  } finally {
    // Settings changed meanwhile leave nothing current to save.
    $('download-wav').disabled = !shown.current;
  }
  if (made.error) showError(made.error);
  else if (made.wav) download(`${baseName()}.wav`, made.wav, 'audio/wav');
}

// --- Settings files ---------------------------------------------------------

async function importSettings(file) {
  if (!state.opened) return;
  showError('');
  const read = await state.client.readSettings(await file.text(), file.name);
  if (read.error) {
    showError(read.error);
    return;
  }
  showChoices(read.choices);
  listInstruments();
  choicesChanged();
  if (read.dropped.length > 0) note(`${file.name}: ${read.dropped.join(', ')}`);
}

async function exportSettings() {
  if (!state.opened) return;
  const made = await state.client.settingsText(await choices());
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
    const dropped = droppedHandle(event);
    const opened = guarded(openSong);
    if (file) dropped.then((given) => opened(file, given?.kind === 'file' ? given : null), () => opened(file));
  });
  $('controls').addEventListener('input', choicesChanged);
  $('controls').addEventListener('change', choicesChanged);
  window.addEventListener('pagehide', keepAtClose);
  window.addEventListener('focus', guarded(() => followSong(false)));
  $('instruments').addEventListener('change', (event) => chooseInstrument(Number(event.target.value)));
  $('use').addEventListener('change', () => { storeEditor(); listInstruments(); });
  $('voice-lines').addEventListener('change', storeEditor);
  $('drums').addEventListener('change', () => { if (!$('drums').checked) $('drums-only').checked = false; });
  $('drums-only').addEventListener('change', () => { if ($('drums-only').checked) $('drums').checked = true; });
  $('convert').addEventListener('click', guarded(convert));
  $('cancel').addEventListener('click', () => state.client.cancel());
  $('play').addEventListener('click', guarded(play));
  $('stop').addEventListener('click', stop);
  $('download-asm').addEventListener('click', () => download('music.asm', state.result.asm, 'text/plain'));
  $('download-json').addEventListener('click', () =>
    download(`${baseName()}.json`, state.result.json, 'application/json'));
  $('download-wav').addEventListener('click', guarded(saveWav));
  $('settings-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) guarded(importSettings)(file);
    event.target.value = '';
  });
  document.querySelector('label[for=settings-file]').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      $('settings-file').click();
    }
  });
  $('export-settings').addEventListener('click', guarded(exportSettings));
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
  state.client = new CoreClient();
  state.work = new WorkStatus($('work'), $('work-caption'), $('progress'));
  wire();
  state.picture = new PictureView($('picture-frame'), $('picture-space'), $('picture'));
  state.audio = loadAudio();
  // Heard of when Play is pressed, not before.
  state.audio.catch(() => {});
  await useLanguage();
  wireBoxes();
  whenReady();
  // The song of the last visit, once the core's thread has started, unless
  // another was chosen while loading.
  const last = state.opening === 0 ? await memory.lastSong() : null;
  if (last && state.opening === 0) await guarded(openSong)(last.file, last.handle);
  $('page').setAttribute('aria-busy', 'false');
  document.body.dataset.ready = 'true';
}

start().catch((error) => showError(String(error?.message ?? error)));
