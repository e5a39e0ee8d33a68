// Whether the result on the page is the conversion of the settings shown: a
// change after a Convert marks it stale, a failed Convert takes it away, and
// nothing is offered for download that does not match what the page shows.

const $ = (id) => document.getElementById(id);
const DOWNLOADS = ['download-asm', 'download-json', 'download-wav'];

export class ResultState {
  constructor() {
    this.state = 'none';  // 'none', 'current' or 'stale'
  }

  get current() {
    return this.state === 'current';
  }

  // A good conversion of the settings shown.
  showCurrent() {
    this.state = 'current';
    this.update();
  }

  // The settings changed after the conversion shown.
  markStale() {
    if (this.state !== 'current') return;
    this.state = 'stale';
    this.update();
  }

  // No conversion to show: a failed Convert, or another song.
  clear() {
    this.state = 'none';
    $('report').textContent = '';
    $('loss-summary').textContent = '';
    $('losses').replaceChildren();
    this.update();
  }

  update() {
    const section = $('result');
    section.hidden = this.state === 'none';
    section.classList.toggle('stale', this.state === 'stale');
    $('stale').hidden = this.state !== 'stale';
    // The last conversion still plays while it is shown, but its files no
    // longer match the settings.
    for (const id of DOWNLOADS) $(id).disabled = this.state !== 'current';
    if (this.state === 'none') $('play').disabled = true;
  }
}
