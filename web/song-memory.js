// What the page remembers between visits, as the desktop keeps NAME.chirpomat
// beside each song and set.txt beside the program: each song's settings file
// (the core's own text) under the song's name and content, the budget and
// directives the last good conversion used, and the last song itself.
// Storage the browser refuses (private windows, a full quota) only makes the
// page forget; it never stops it.

const SONGS = 'chirpomat.songs';   // [{name, hash, settings, at}], newest last
const START = 'chirpomat.start';   // {budget, directives}, as set.txt keeps them
const KEPT_SONGS = 200;            // the oldest are forgotten past this many
const DATABASE = 'chirpomat';
const LAST_SONG = 'last-song';     // the object store of the one last song

function readJson(storage, key, otherwise) {
  try {
    return JSON.parse(storage.getItem(key)) ?? otherwise;
  } catch {
    return otherwise;
  }
}

function writeJson(storage, key, value) {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // Forgetting is all a refused write costs.
  }
}

// FNV-1a, where the page has no SubtleCrypto (a page opened from a file).
function fnvHash(bytes) {
  let low = 0x811c9dc5;
  let high = 0x01000193;
  for (const byte of bytes) {
    low = Math.imul(low ^ byte, 0x01000193) >>> 0;
    high = Math.imul(high ^ low, 0x5bd1e995) >>> 0;
  }
  return `fnv-${high.toString(16)}${low.toString(16)}`;
}

// A name for the song's content: the same bytes give the same text.
export async function contentHash(bytes) {
  if (!globalThis.crypto?.subtle) return fnvHash(bytes);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(LAST_SONG);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Runs `use(store)` on the last song's store and waits for it to be done.
async function withLastSongStore(mode, use) {
  const database = await openDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = database.transaction(LAST_SONG, mode);
      const request = use(transaction.objectStore(LAST_SONG));
      transaction.oncomplete = () => resolve(request?.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    database.close();
  }
}

export class SongMemory {
  constructor(storage = globalThis.localStorage) {
    this.storage = storage;
  }

  // The settings file kept for the song `name` with content `hash`: its own,
  // or else the newest kept under its name, as a song saved again in the
  // sequencer is the same song to the person; null when there is none.
  recall(name, hash) {
    const songs = readJson(this.storage, SONGS, []);
    const same = songs.filter((song) => song.name === name);
    return (same.find((song) => song.hash === hash) ?? same.at(-1))?.settings ?? null;
  }

  keep(name, hash, settings) {
    const songs = readJson(this.storage, SONGS, [])
      .filter((song) => song.name !== name || song.hash !== hash);
    songs.push({ name, hash, settings, at: Date.now() });
    writeJson(this.storage, SONGS, songs.slice(-KEPT_SONGS));
  }

  // The budget (as typed) and directives of the last good conversion, which
  // a song with no settings of its own starts with; null before the first.
  start() {
    return readJson(this.storage, START, null);
  }

  keepStart(budget, directives) {
    writeJson(this.storage, START, { budget, directives });
  }

  // Keeps the song last opened, and the handle to follow it on disk where the
  // browser gives one and can keep it.
  async keepLastSong(file, handle) {
    try {
      const song = { name: file.name, bytes: new Blob([await file.arrayBuffer()]), lastModified: file.lastModified };
      try {
        await withLastSongStore('readwrite', (store) => store.put({ ...song, handle }, 'song'));
      } catch {
        // A handle the browser cannot keep leaves the song itself.
        await withLastSongStore('readwrite', (store) => store.put(song, 'song'));
      }
    } catch {
      // Forgetting is all it costs.
    }
  }

  // {file, handle} of the song last opened; null when none is kept.
  async lastSong() {
    try {
      const kept = await withLastSongStore('readonly', (store) => store.get('song'));
      if (!kept) return null;
      const file = new File([kept.bytes], kept.name, { lastModified: kept.lastModified });
      return { file, handle: kept.handle ?? null };
    } catch {
      return null;
    }
  }
}
