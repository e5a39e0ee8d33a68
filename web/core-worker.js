// The core's own thread: the page's calls (web/core-client.js) run here, one
// after the other, so that however long the core works the page keeps
// drawing and answering. Playback is fed from here straight to the audio
// worklet, so it goes on while the page is busy.
import createChirpomat from './chirpomat-core.mjs';
import { textMeasure } from './picture.js';
import { sceneIndex } from './scene-index.js';

const AHEAD = 44100;        // samples kept queued beyond those played
const PLAY_BLOCK = 8192;    // samples rendered at a time for playback
const WAV_BLOCK = 65536;    // samples rendered at a time for a WAV file
const WAV_SLICE_MS = 40;    // how long the WAV render runs before it lets playback and Cancel in

const ready = createChirpomat();
const held = {
  song: null,        // the core's Song the page has open
  playing: null,     // {player, port, fed, done}: the core's Player feeding the worklet through `port`
  cancelled: false,  // the page asked the running WAV render to stop
  lossLines: [],     // the lines of each group of the last conversion's losses
};

// Lets the messages queued for this worker in (a feed request, a cancel)
// before the work goes on.
const nextTurn = () => new Promise((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    channel.port1.close();
    resolve();
  };
  channel.port2.postMessage(null);
});

function feed(playing, upTo) {
  while (playing.fed < upTo && !playing.done) {
    const samples = playing.player.render(PLAY_BLOCK);
    const count = samples.length;
    playing.fed += count;
    if (count > 0) playing.port.postMessage({ samples }, [samples.buffer]);
    if (count < PLAY_BLOCK) {
      playing.done = true;
      playing.port.postMessage({ end: true });
    }
  }
}

function stopPlaying() {
  const { playing } = held;
  held.playing = null;
  if (!playing) return;
  playing.port.onmessage = null;
  playing.port.close();
  playing.player.delete();
}

function wavHeader(count, rate) {
  const bytes = new Uint8Array(44);
  const view = new DataView(bytes.buffer);
  const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF'); view.setUint32(4, 36 + count * 2, true); text(8, 'WAVE');
  text(12, 'fmt '); view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
  view.setUint32(24, rate, true); view.setUint32(28, rate * 2, true);
  view.setUint16(32, 2, true); view.setUint16(34, 16, true);
  text(36, 'data'); view.setUint32(40, count * 2, true);
  return bytes;
}

// The typed arrays' buffers in `scene`, to hand over rather than copy.
function buffersOf(scene) {
  return [scene.colours, scene.numbers, ...Object.values(scene.items), ...Object.values(scene.index)]
    .filter((value) => ArrayBuffer.isView(value)).map((array) => array.buffer);
}

// Each call the page makes, by name: its answer, and the buffers it hands over.
const calls = {
  start(core, catalogue, language) {
    if (catalogue) core.useCatalogue(catalogue, language);
    return { value: { texts: core.pageTexts(), boxes: core.settingBoxes() } };
  },

  async openSong(core, file, name) {
    const song = new core.Song(new Uint8Array(await file.arrayBuffer()), name);
    const error = song.error();
    const info = error ? { error } : song.info();
    if (info.error) {
      song.delete();
      return { value: info };
    }
    stopPlaying();
    held.song?.delete();
    held.song = song;
    return { value: info };
  },

  storedEditorText: (core, text) => ({ value: core.storedEditorText(text) }),

  editorWarnings: (core, index, text) => ({ value: core.editorWarnings(index, text) }),

  // The report's big parts stay here or go as a Blob: a huge song loses
  // millions of notes, too many for the page to take in at once.
  convert(core, choices) {
    stopPlaying();
    held.lossLines = [];
    const result = held.song.convert(choices);
    if (result.error) return { value: result };
    result.json = new Blob([result.json], { type: 'application/json' });
    held.lossLines = result.losses.map(({ lines }) => lines);
    result.losses = result.losses.map(({ title, keptBar, lines }) => ({ title, keptBar, lineCount: lines.length }));
    return { value: result, transfer: [result.asm.buffer] };
  },

  lossLines: (core, group) => ({ value: held.lossLines[group] ?? [] }),

  picture() {
    // Measured as the page's canvas writes: the same fonts are found here.
    const made = held.song.picture(textMeasure(new OffscreenCanvas(1, 1)));
    if (made.error) return { value: made };
    made.scene.index = sceneIndex(made.scene);
    return { value: made, transfer: buffersOf(made.scene) };
  },

  settingsText: (core, choices) => ({ value: held.song.settingsText(choices) }),

  readSettings: (core, text, name) => ({ value: held.song.readSettings(text, name) }),

  play(core, port, fromBar, rate) {
    stopPlaying();
    const made = held.song.player(fromBar, rate);
    if (made.error) {
      port.close();
      return { value: made };
    }
    const playing = { player: made.player, port, fed: 0, done: false };
    held.playing = playing;
    port.onmessage = ({ data }) => {
      if (held.playing === playing && data.played !== undefined) feed(playing, data.played + AHEAD);
    };
    feed(playing, AHEAD);
    return { value: { rowsPerSecond: made.player.rowsPerSecond() } };
  },

  stopPlaying() {
    stopPlaying();
    return { value: null };
  },

  // The whole render as a 16-bit mono WAV file, rendered a slice at a time
  // so that playback is fed and Cancel heard in between.
  async wav(core, rate, progress) {
    const made = held.song.player(0, rate);
    if (made.error) return { value: made };
    const { player } = made;
    held.cancelled = false;
    try {
      const total = Math.max(player.totalSamples(), 1);
      const blocks = [];
      let count = 0;
      let sliceStart = performance.now();
      for (;;) {
        const samples = player.render(WAV_BLOCK);
        blocks.push(samples);
        count += samples.length;
        if (samples.length < WAV_BLOCK) break;
        if (performance.now() - sliceStart > WAV_SLICE_MS) {
          progress(count / total);
          await nextTurn();
          if (held.cancelled) return { value: { cancelled: true } };
          sliceStart = performance.now();
        }
      }
      const wav = new Blob([wavHeader(count, player.sampleRate()), ...blocks], { type: 'audio/wav' });
      return { value: { wav } };
    } finally {
      player.delete();
    }
  },
};

self.onmessage = async ({ data: { id, call, args } }) => {
  if (call === 'cancel') {
    held.cancelled = true;
    return;
  }
  try {
    const core = await ready;
    const progress = (done) => self.postMessage({ id, progress: done });
    const { value, transfer = [] } = await calls[call](core, ...args, progress);
    self.postMessage({ id, value, memory: core.HEAP8?.length }, transfer);
  } catch (error) {
    // After the core aborts, as when it runs out of memory, it is of no more use.
    self.postMessage({ id, error: String(error?.message ?? error), broken: error instanceof WebAssembly.RuntimeError });
  }
};
