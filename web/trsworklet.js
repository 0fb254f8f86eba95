// trsworklet.js: the AudioWorklet processor that plays a song. It owns its own
// instance of the engine module and renders the song's 16-bit frames (clipped
// by the engine as the desktop players clip) straight into the output, so the
// page's main thread never waits on audio. Commands arrive on the port; every
// twentieth of a second it posts the position and the meters, and with scopes
// on, each channel's last frames from the engine's stems.
import { TrsEngine, CLIP16 } from './trsengine.js';

// The engine renders at the context's own rate (sampleRate): nothing resamples.
const STATUS_FRAMES = Math.round(sampleRate / 20);
const SCOPE_POINTS = 64;   // a scope's points: every other frame of the quantum before a status

class TrsProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.engine = new TrsEngine(new WebAssembly.Module(o.engine));
    this.failed = this.engine.load(new Uint8Array(o.image));
    if (this.failed === 0) this.failed = this.engine.setRate(sampleRate);
    if (this.failed === 0) {
      this.engine.setRepeat(o.repeat ?? 0);
      this.engine.setVolume(o.volume ?? 64);
      this.ramped = o.ramped ?? true;
      this.engine.setRamping(this.ramped);
      this.separation = o.separation ?? 100;
      this.engine.setSeparation(this.separation);
      for (const ch of o.muted ?? []) this.engine.mute(ch, true);
      this.failed = this.engine.start(o.order ?? 0);
      this.engine.watchEvents();
    }
    this.channels = this.failed === 0 ? this.engine.status().channels : 0;
    this.rendered = 0;        // frames handed to the output, song or silence
    this.peak = 0;            // largest sample since the last status
    this.peakl = 0;           // and on each side, for the output meters
    this.peakr = 0;
    this.sincestatus = 0;
    this.endsent = false;
    this.postsoon = false;    // post the status after the next quantum
    this.scopes = !!o.scopes; // render the quantum before each status as stems
    this.scope = null;        // the channels' last waveforms, for the next status
    this.seekid = o.seeked ?? 0;   // the last seek asked for, and the last that has landed
    this.landed = this.seekid;
    this.port.onmessage = (ev) => this.command(ev.data);
    this.post();
  }

  command(m) {
    const e = this.engine;
    if (this.failed !== 0) return;
    switch (m.type) {
      case 'pause': e.pause(); break;
      case 'resume': e.resume(); break;
      case 'seek':
        // After the end (or a stop) the song plays again from where the seek lands.
        if (!e.status().playing) { e.start(m.order ?? 0); this.endsent = false; }
        e.seek(m.order, m.row ?? 0);
        this.postsoon = true;   // the landing row, as soon as it has been read
        this.seekid = m.id ?? 0;
        break;
      case 'seekframe':
      {
        const paused = e.status().paused;
        e.seekFrame(m.order ?? 0, m.frame);   // plays on from there, after the end or a stop too
        if (paused) e.pause();     // a paused song stays paused where it now is
      }
        this.endsent = false;
        this.postsoon = true;
        this.seekid = m.id ?? 0;
        break;
      case 'scopes': this.scopes = !!m.on; break;
      case 'stop': e.stop(); break;
      case 'volume': e.setVolume(m.volume); break;
      case 'mute': e.mute(m.channel, m.on); break;
      case 'repeat': e.setRepeat(m.count); break;
      case 'ramping': this.ramped = !!m.on; e.setRamping(this.ramped); break;
      case 'separation': this.separation = m.percent; e.setSeparation(this.separation); break;
      case 'start': e.start(m.order ?? 0); this.endsent = false; break;
    }
    this.post();
  }

  post() {
    if (this.failed !== 0) {
      this.port.postMessage({ type: 'error', code: this.failed });
      return;
    }
    const s = this.engine.status();
    s.rendered = this.rendered;
    s.peak = this.peak;
    s.seeked = this.landed;   // the last seek whose row has been read
    s.peakl = this.peakl;
    s.peakr = this.peakr;
    s.levels = this.engine.levels(this.channels);
    s.scopes = this.scope;
    s.ramped = this.ramped;   // what the engine mixes with, for the page to show
    s.separation = this.separation;
    this.scope = null;
    this.port.postMessage({ type: 'status', status: s });
    this.peak = this.peakl = this.peakr = 0;
    if (s.ended && !this.endsent) {
      this.endsent = true;
      this.port.postMessage({ type: 'ended' });
    }
  }

  // The events this quantum rendered, each with the context time at which its
  // frame is rendered (currentFrame is this quantum's first; the engine
  // renders at the context's rate, so song frames and output frames step together).
  postevents(first) {
    const { events, lost } = this.engine.takeEvents();
    if (events.length === 0 && lost === 0) return;
    for (const e of events) e.time = (currentFrame + (e.frame - first)) / sampleRate;
    this.port.postMessage({ type: 'events', events, lost });
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const n = out[0].length;
    if (this.failed !== 0) return true;
    // The quantum before a status, with scopes on, comes from the stems render:
    // its mix held to the clip bound is trs_render16's frames exactly.
    const first = this.engine.status().frame;   // the song frame this quantum begins at
    let data;
    if (this.scopes && this.sincestatus + n >= STATUS_FRAMES && n <= 256) {
      const r = this.engine.renderStems(n, this.channels);
      if (!this.clipbuf || this.clipbuf.length !== 2 * n) this.clipbuf = new Int16Array(2 * n);
      for (let i = 0; i < 2 * n; i++) this.clipbuf[i] = Math.max(-CLIP16, Math.min(CLIP16, r.mix[i]));
      data = this.clipbuf;
      const step = Math.max(1, Math.floor(n / SCOPE_POINTS));
      this.scope = r.planes.map((pl) => {
        const w = new Int16Array(Math.min(SCOPE_POINTS, n));
        for (let j = 0; j < w.length; j++) {
          const v = (pl[2 * j * step] + pl[2 * j * step + 1]) >> 1;
          w[j] = Math.max(-32768, Math.min(32767, v));
        }
        return w;
      });
    } else {
      data = this.engine.render(n).data;
    }
    this.postevents(first);
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    let peak = this.peak;
    for (let i = 0; i < n; i++) {
      const l = data[2 * i], r = data[2 * i + 1];
      left[i] = l / 32768;
      if (right) right[i] = r / 32768;
      const a = Math.max(Math.abs(l), Math.abs(r));
      if (a > peak) peak = a;
    }
    this.peak = peak;
    let pl = this.peakl, pr = this.peakr;
    for (let i = 0; i < n; i++) {
      const l = Math.abs(left[i]), r = right ? Math.abs(right[i]) : l;
      if (l > pl) pl = l;
      if (r > pr) pr = r;
    }
    this.peakl = pl;
    this.peakr = pr;
    this.rendered += n;
    this.sincestatus += n;
    // A seek lands on the first frame rendered after it; paused, on the first after the resume.
    const landing = this.postsoon && !this.engine.status().paused;
    if (landing) {
      this.landed = this.seekid;
      this.postsoon = false;
    }
    if (this.sincestatus >= STATUS_FRAMES || landing) {
      this.sincestatus = 0;
      this.post();
    }
    return true;
  }
}

registerProcessor('trs-player', TrsProcessor);
