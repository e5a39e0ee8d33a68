// Plays the core's samples as they come: blocks of 16-bit samples from the
// core's worker, queued and handed to the output one render quantum at a
// time. The page hands over the port they come through (`feed`); how far
// playback has got goes to the worker, which renders ahead of it, and to the
// page, which moves the playhead.
class ChirpomatPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];      // Int16Array blocks still to play
    this.at = 0;           // the next sample of the first block
    this.played = 0;       // samples played since the start
    this.ending = false;   // no block comes after the queued ones
    this.reported = 0;     // `played` when the page last heard of it
    this.feed = null;      // the port from the core's worker
    this.port.onmessage = ({ data }) => {
      if (!data.feed) return;
      this.feed = data.feed;
      this.feed.onmessage = (event) => {
        if (event.data.samples) this.blocks.push(event.data.samples);
        if (event.data.end) this.ending = true;
      };
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const n = Math.min(out.length - i, block.length - this.at);
      for (let k = 0; k < n; ++k) out[i + k] = block[this.at + k] / 32768;
      i += n;
      this.at += n;
      if (this.at === block.length) {
        this.blocks.shift();
        this.at = 0;
      }
    }
    out.fill(0, i);
    this.played += i;
    const drained = this.blocks.length === 0;
    if (this.played - this.reported >= 2048 || (drained && this.ending)) {
      this.reported = this.played;
      this.port.postMessage({ played: this.played, ended: drained && this.ending });
      this.feed?.postMessage({ played: this.played });
    }
    const ended = drained && this.ending;
    if (ended) this.feed?.close();
    return !ended;
  }
}

registerProcessor('chirpomat-player', ChirpomatPlayer);
