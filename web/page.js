// The page: opens a song in the browser's memory, converts it with the core
// compiled to WebAssembly, shows and plays the result. Nothing leaves the page.
// The core runs in its own thread (web/core-client.js); this one only draws
// and answers the controls.
import { Cancelled, CoreClient } from './core-client.js';
import { PictureView } from './picture.js';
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
};

function showError(text) {
  $('error').textContent = text;
  $('error').hidden = !text;
}

function note(text) {
  $('note').textContent = text;
}

// An event's handler running `action`: what fails shows as the page's error;
// a call cancelled on purpose shows nothing.
const handle = (action) => (...args) => {
  Promise.resolve(action(...args)).catch((error) => {
    if (!(error instanceof Cancelled)) showError(String(error?.message ?? error));
  });
};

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
// lines it keeps, and lines changed by hand are no longer the template's.
// Until the core has read them, the instrument holds them as typed.
function storeEditor() {
  const instrument = state.instruments[state.chosen];
  if (!instrument) return Promise.resolve();
  const typed = $('voice-lines').value;
  if (typed !== instrument.shown) instrument.template = '';
  instrument.use = $('use').checked;
  if (typed !== instrument.lines) {
    instrument.lines = typed;
    instrument.storing = state.client.storedEditorText(typed).then((stored) => {
      if (instrument.lines === typed) instrument.lines = stored;
    });
  }
  return instrument.storing ?? Promise.resolve();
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

async function openSong(file) {
  stop();
  showError('');
  note('');
  // The user has moved on from what the page was doing.
  if (state.work.running) state.client.cancel();
  const info = await state.client.openSong(file, file.name);
  if (info.error) {
    showError(info.error);
    return;
  }
  state.opened = true;
  state.converted = false;
  state.songName = file.name;
  state.result = null;
  $('result').hidden = true;
  $('song-name').textContent = file.name;
  $('step').replaceChildren(...info.steps.map(({ step, speed }) => new Option(`${step} (${speed})`, String(step))));
  state.instruments = info.instruments.map((item) => ({ ...item, use: true, lines: '', template: '' }));
  state.chosen = state.instruments.length > 0 ? 0 : -1;
  listInstruments();
  showChoices(info.choices);
  note(info.messages.join('\n'));
  $('convert').disabled = false;
  $('export-settings').disabled = false;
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
    details.addEventListener('toggle', handle(async () => {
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
    }));
    details.append(summary, lines);
    item.append(details);
    return item;
  }));
}

function scrollPictureTo(keptBar) {
  if (state.result) state.picture.revealBar(keptBar);
}

async function convert() {
  if (!state.opened || state.work.running) return;
  showError('');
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
    $('result').hidden = true;
    return;
  } finally {
    $('convert').disabled = !state.opened;
  }
  if (result.error) {
    showError(result.error);
    return;
  }
  state.converted = true;
  state.result = result;
  for (const count of result.counts) {
    const instrument = state.instruments.find((item) => item.index === count.index);
    if (instrument) instrument.row = count.row;
  }
  listInstruments();
  $('report').textContent = result.report.replaceAll('\r\n', '\n');
  note(result.messages.join('\n'));
  showLosses(result.losses);
  if (picture.error) {
    showError(picture.error);
    return;
  }
  state.picture.show(picture.scene);
  $('playhead').style.height = `${Math.ceil(state.picture.notesBottom())}px`;
  $('result').hidden = false;
  $('play').disabled = false;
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
    $('download-wav').disabled = false;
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
  $('song-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) handle(openSong)(file);
    event.target.value = '';
  });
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
    if (file) handle(openSong)(file);
  });
  $('instruments').addEventListener('change', (event) => chooseInstrument(Number(event.target.value)));
  $('use').addEventListener('change', () => { storeEditor(); listInstruments(); });
  $('voice-lines').addEventListener('change', storeEditor);
  $('drums').addEventListener('change', () => { if (!$('drums').checked) $('drums-only').checked = false; });
  $('drums-only').addEventListener('change', () => { if ($('drums-only').checked) $('drums').checked = true; });
  $('convert').addEventListener('click', handle(convert));
  $('cancel').addEventListener('click', () => state.client.cancel());
  $('play').addEventListener('click', handle(play));
  $('stop').addEventListener('click', stop);
  $('download-asm').addEventListener('click', () => download('music.asm', state.result.asm, 'text/plain'));
  $('download-json').addEventListener('click', () =>
    download(`${baseName()}.json`, state.result.json, 'application/json'));
  $('download-wav').addEventListener('click', handle(saveWav));
  $('settings-file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) handle(importSettings)(file);
    event.target.value = '';
  });
  document.querySelector('label[for=settings-file]').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      $('settings-file').click();
    }
  });
  $('export-settings').addEventListener('click', handle(exportSettings));
}

// The settings' boxes: Enter in a text box converts, a slider shows its value.
function wireBoxes() {
  for (const { id, kind } of state.boxes) {
    if (kind === 'text') {
      $(id).addEventListener('keydown', (event) => { if (event.key === 'Enter') handle(convert)(); });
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
  $('page').setAttribute('aria-busy', 'false');
  document.body.dataset.ready = 'true';
}

start().catch((error) => showError(String(error?.message ?? error)));
