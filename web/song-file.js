// Following the song on disk, as the window does, where the browser hands the
// page a file handle (File System Access); elsewhere choosing the file again
// is how a changed song comes back.

export const canPickFiles = () => typeof globalThis.showOpenFilePicker === 'function';

// The song the person picks, and its handle; null when they pick none.
export async function pickSong() {
  try {
    const [handle] = await globalThis.showOpenFilePicker({
      types: [{ description: 'MIDI', accept: { 'audio/midi': ['.mid', '.midi'] } }],
    });
    return { file: await handle.getFile(), handle };
  } catch (error) {
    if (error?.name === 'AbortError') return null;
    throw error;
  }
}

// The handle of a file dropped on the page, where the browser gives one. Must
// be asked for while the drop event is handled.
export function droppedHandle(event) {
  const [item] = event.dataTransfer?.items ?? [];
  return item?.getAsFileSystemHandle?.() ?? Promise.resolve(null);
}

// The file behind `handle` when it differs from `known` (a File), else null.
// `asking`: the person just acted, so the browser may ask them to let the page
// read it again; otherwise only a permission already given is used.
export async function changedOnDisk(handle, known, asking) {
  try {
    let permission = await handle.queryPermission?.({ mode: 'read' }) ?? 'granted';
    if (permission === 'prompt' && asking) permission = await handle.requestPermission({ mode: 'read' });
    if (permission !== 'granted') return null;
    const file = await handle.getFile();
    return file.lastModified !== known.lastModified || file.size !== known.size ? file : null;
  } catch {
    // Moved or deleted: the page keeps the song it has.
    return null;
  }
}
