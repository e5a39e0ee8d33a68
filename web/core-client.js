// The page's way to the core, which runs in its own thread
// (web/core-worker.js): one function for each thing the page asks, each
// answering with a promise. The core works synchronously, so work that cannot
// stop itself is cancelled by ending the thread and starting another, which
// is given the language and the open song again.

// Why a call did not answer: the page cancelled it.
export class Cancelled extends Error {
  constructor() {
    super('cancelled');
    this.name = 'Cancelled';
  }
}

// Above this much memory (bytes) the core's thread is started afresh before
// another song opens: WebAssembly's memory grows but is never given back.
const FRESH_ABOVE = 256 * 1024 * 1024;

export class CoreClient {
  #url;              // the worker's module
  #worker = null;    // the core's thread
  #pending = new Map();  // id -> {resolve, reject, onProgress, stops}: calls not yet answered
  #nextId = 0;       // the next call's id
  #language = null;  // [catalogue, language] as last given to start()
  #song = null;      // [file, name] of the song the core has open
  #memory = 0;       // the core's memory in bytes, as it last told

  constructor(url = new URL('./core-worker.js', import.meta.url)) {
    this.#url = url;
    this.#spawn();
  }

  // Sets the core's language from catalogue bytes (null: the original
  // texts); the page's texts and the settings' boxes, {id, kind}.
  start(catalogue, language) {
    this.#language = [catalogue, language];
    return this.#call('start', [catalogue, language]);
  }

  // Opens the song in `file` (a Blob, read in the core's thread): what Open
  // shows, or {error}. A song that does not open leaves the one open before.
  async openSong(file, name) {
    if (this.#memory > FRESH_ABOVE) {
      this.#song = null;
      this.#restart();
    }
    const info = await this.#call('openSong', [file, name]);
    if (!info.error) this.#song = [file, name];
    return info;
  }

  // What the editor shows of `text` once stored.
  storedEditorText(text) {
    return this.#call('storedEditorText', [text]);
  }

  // What the editor warns of in `text` as the voice lines of instrument
  // `index`: the lines it ignores or completes, naming the instrument.
  editorWarnings(index, text) {
    return this.#call('editorWarnings', [index, text]);
  }

  // Converts the open song as `choices` ask, with the loss summary and the
  // box at fault (`box`) when it refuses; stops playback.
  convert(choices) {
    return this.#call('convert', [choices], { stops: true });
  }

  // The lines of group `group` of the last conversion's losses; the
  // conversion gives each group's title and how many lines it has.
  lossLines(group) {
    return this.#call('lossLines', [group]);
  }

  // The last conversion's picture: {scene} with its index, or {error}.
  picture() {
    return this.#call('picture', [], { stops: true });
  }

  settingsText(choices) {
    return this.#call('settingsText', [choices]);
  }

  readSettings(text, name) {
    return this.#call('readSettings', [text, name]);
  }

  // Plays the last conversion from bar `fromBar` at `rate` Hz into `port`,
  // whose other end the audio worklet holds: {rowsPerSecond} or {error}.
  play(port, fromBar, rate) {
    return this.#call('play', [port, fromBar, rate], { transfer: [port] });
  }

  stopPlaying() {
    return this.#call('stopPlaying', []);
  }

  // The last conversion as a WAV file at `rate` Hz: {wav} (a Blob), {error},
  // or {cancelled}; `onProgress(fraction)` hears how far it has got.
  wav(rate, onProgress) {
    return this.#call('wav', [rate], { onProgress });
  }

  // Stops the long work under way. Work the core cannot stop (a conversion,
  // the picture) ends with its thread, whose calls all fail with Cancelled;
  // a WAV render stops at its next slice.
  cancel() {
    if ([...this.#pending.values()].some(({ stops }) => stops)) this.#restart();
    else this.#worker.postMessage({ call: 'cancel' });
  }

  #spawn() {
    this.#worker = new Worker(this.#url, { type: 'module' });
    this.#worker.onmessage = ({ data }) => this.#answer(data);
    // A thread that cannot even start (its module not found) fails every call.
    this.#worker.onerror = (event) => {
      event.preventDefault();
      this.#failAll(new Error(event.message || 'the core did not start'));
    };
  }

  #restart() {
    this.#worker.terminate();
    this.#failAll(new Cancelled());
    this.#memory = 0;
    this.#spawn();
    if (this.#language) this.#call('start', this.#language).catch(() => {});
    if (this.#song) this.#call('openSong', this.#song).catch(() => {});
  }

  #failAll(error) {
    const pending = [...this.#pending.values()];
    this.#pending.clear();
    for (const { reject } of pending) reject(error);
  }

  #answer({ id, value, error, progress, memory, broken }) {
    const call = this.#pending.get(id);
    if (!call) return;
    if (progress !== undefined) {
      call.onProgress?.(progress);
      return;
    }
    this.#pending.delete(id);
    if (memory !== undefined) this.#memory = memory;
    if (error === undefined) {
      call.resolve(value);
      return;
    }
    call.reject(new Error(error));
    if (broken) this.#restart();
  }

  #call(call, args, { transfer = [], onProgress, stops = false } = {}) {
    const id = this.#nextId++;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, onProgress, stops });
      this.#worker.postMessage({ id, call, args }, transfer);
    });
  }
}
