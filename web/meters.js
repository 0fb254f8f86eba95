// meters.js: the page's level meters, read as a mixer's: a dB scale, bars that
// rise at once and fall off slowly, a peak mark held for a moment, one strip a
// channel with its number below it, and the output's left and right beside.
// The strips wrap into as many rows as the width needs. Switched to scopes, each
// channel's strip shows its last waveform instead, from the engine's stems.

const FLOOR_DB = -48;              // the bottom of the scale
const TICKS = [0, -12, -24, -36];  // dB marks on the scale
const FALL_DB = 24;                // fall-off of the bars, dB per second
const HOLD_MS = 900;               // a peak mark stays this long before it falls
const PEAK_FALL_DB = 16;
const SCOPE_FULL = 8192;           // a scope's full height: one channel's share of the mix is a fraction of it
const STRIP_MIN = 14;              // narrowest strip in px, its two-digit number still legible
const STRIP_GAP = 3;
const FIXED_W = 16 + 12 + 72 + 32; // the box's padding, the gap, the output pair, a row's scale

// 0..1 on the scale from a linear amplitude (1 = full scale).
export function scaled(amp) {
  if (!(amp > 0)) return 0;
  const db = 20 * Math.log10(Math.min(amp, 1));
  return db <= FLOOR_DB ? 0 : 1 - db / FLOOR_DB;
}

function makeScale() {
  const s = document.createElement('div');
  s.className = 'scale';
  for (const db of TICKS) {
    const t = document.createElement('span');
    t.textContent = db === 0 ? '0 dB' : String(db);
    t.style.bottom = `${(1 - db / FLOOR_DB) * 100}%`;
    s.appendChild(t);
  }
  return s;
}

function makeStrip(label, title) {
  const m = document.createElement('div');
  m.className = 'strip';
  m.title = title;
  const bar = document.createElement('div');
  bar.className = 'bar';
  bar.innerHTML = '<i class="cover"></i><i class="peak"></i><canvas class="scope" width="40" height="92"></canvas>';
  const l = document.createElement('span');
  l.className = 'label';
  l.textContent = label;
  m.append(bar, l);
  return { el: m, cover: bar.children[0], peak: bar.children[1], scope: bar.children[2], shown: 0, held: 0, heldAt: 0, target: 0 };
}

export class Meters {
  constructor(box, onmute) {
    this.box = box;
    this.onmute = onmute;
    this.strips = [];
    this.outs = [];
    this.perRow = 0;
    this.last = 0;
    new ResizeObserver(() => this.layout()).observe(box);
    const tick = (now) => { this.frame(now); requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  }

  build(channels) {
    this.strips = [];
    for (let c = 0; c < channels; c++) {
      const s = makeStrip(String(c + 1), `channel ${c + 1}: click to mute`);
      s.el.dataset.channel = c;
      s.el.addEventListener('click', () => this.onmute(c));
      this.strips.push(s);
    }
    this.outs = ['L', 'R'].map((n) => makeStrip(n, n === 'L' ? 'output, left' : 'output, right'));
    this.perRow = 0;
    this.layout();
  }

  setMuted(c, on) {
    const s = this.strips[c];
    if (s) s.el.classList.toggle('muted', on);
  }

  // Rows of strips, each with its scale, and the output pair to the right.
  layout() {
    const n = this.strips.length;
    if (!n) { this.box.textContent = ''; return; }
    const width = this.box.clientWidth - FIXED_W;
    let per = Math.max(1, Math.min(n, Math.floor((width + STRIP_GAP) / (STRIP_MIN + STRIP_GAP))));
    const rows = Math.ceil(n / per);
    per = Math.ceil(n / rows);
    if (per === this.perRow) return;
    this.perRow = per;
    this.box.textContent = '';
    this.box.dataset.rows = rows;
    const chans = document.createElement('div');
    chans.className = 'chans';
    for (let r = 0; r < rows; r++) {
      const row = document.createElement('div');
      row.className = 'mrow';
      row.style.setProperty('--per', per);
      row.appendChild(makeScale());
      for (const s of this.strips.slice(r * per, (r + 1) * per)) row.appendChild(s.el);
      chans.appendChild(row);
    }
    const out = document.createElement('div');
    out.className = 'mrow outs';
    out.style.setProperty('--per', 2);
    out.appendChild(makeScale());
    for (const s of this.outs) out.appendChild(s.el);
    this.box.append(chans, out);
  }

  // Channel levels 0..255 from the engine, the output's peaks 0..1.
  set(levels, left, right) {
    for (let c = 0; c < this.strips.length; c++) this.strips[c].target = scaled((levels[c] ?? 0) / 255);
    if (this.outs.length) { this.outs[0].target = scaled(left); this.outs[1].target = scaled(right); }
  }

  silence() { this.set([], 0, 0); }

  // Scopes in place of the bars (the output pair stays a meter).
  setScopes(on) { this.box.classList.toggle('scopes', on); }

  // Each channel's last waveform (Int16Array), drawn across its strip.
  drawScopes(waves) {
    for (let c = 0; c < this.strips.length; c++) {
      const s = this.strips[c], w = waves[c], cv = s.scope, g = cv.getContext('2d');
      g.clearRect(0, 0, cv.width, cv.height);
      if (!w || !w.length) { s.el.dataset.scope = 0; continue; }
      let most = 0;
      g.strokeStyle = '#5fd38d';
      g.lineWidth = 1.5;
      g.beginPath();
      for (let j = 0; j < w.length; j++) {
        const x = (j / (w.length - 1 || 1)) * cv.width;
        const y = cv.height / 2 - Math.max(-1, Math.min(1, w[j] / SCOPE_FULL)) * (cv.height / 2);
        if (j) g.lineTo(x, y); else g.moveTo(x, y);
        most = Math.max(most, Math.abs(w[j]));
      }
      g.stroke();
      s.el.dataset.scope = most;
    }
  }

  frame(now) {
    const dt = this.last ? Math.min(0.25, (now - this.last) / 1000) : 0;
    this.last = now;
    const fall = (FALL_DB / -FLOOR_DB) * dt, pfall = (PEAK_FALL_DB / -FLOOR_DB) * dt;
    for (const s of [...this.strips, ...this.outs]) {
      s.shown = s.target >= s.shown ? s.target : Math.max(s.target, s.shown - fall);
      if (s.shown >= s.held) { s.held = s.shown; s.heldAt = now; }
      else if (now - s.heldAt > HOLD_MS) s.held = Math.max(s.shown, s.held - pfall);
      s.cover.style.height = `${((1 - s.shown) * 100).toFixed(1)}%`;
      s.peak.style.bottom = `${(s.held * 100).toFixed(1)}%`;
      s.peak.style.opacity = s.held > 0.01 ? 1 : 0;
      s.el.dataset.level = s.shown.toFixed(2);
    }
  }
}
