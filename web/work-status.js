// Long work on the page, shown while it runs: what it is, how far it has got
// (a bar that only moves while the core cannot tell) and Cancel, whose
// handling is the page's.
export class WorkStatus {
  constructor(box, caption, bar) {
    this.box = box;          // shown while work runs
    this.caption = caption;  // says what the work is
    this.bar = bar;          // the <progress>: a fraction done, or none while unknown
    this.running = false;    // work is under way
  }

  // Runs `work(onProgress)`, where `onProgress(fraction)` moves the bar,
  // showing `text` while it runs; what it gives.
  async run(text, work) {
    this.running = true;
    this.caption.textContent = text;
    this.bar.removeAttribute('value');
    this.box.hidden = false;
    try {
      return await work((fraction) => { this.bar.value = fraction; });
    } finally {
      this.running = false;
      this.box.hidden = true;
    }
  }
}
