// trsplayer.js: XM and TRS songs in a page. The converter module turns the
// bytes into a TRS image that has passed the module check; an AudioWorklet
// runs the engine module at the AudioContext's own rate (no resampling), so
// the main thread never blocks.
//
//   import { TrsPlayer } from './trsplayer.js';
//   const player = await TrsPlayer.create();
//   const info = await player.load(bytes);      // throws TrsError with the reason
//   player.addEventListener('status', (e) => show(e.detail));
//   await player.play();
//
// Events: 'status' (position, time, meters; twenty times a second while
// playing), 'sync' (the song's sync value changed), 'songevent' (each of the
// engine's events, when it is heard: detail.kind 'row', 'order', 'sync',
// 'note', 'release', 'loop' or 'end', with its frame and fields), 'ended', 'held' (the
// browser holds the sound until a click or key: call unlock() from one).
// A song ended or stopped plays again from play(), restart(), or a seek.
import { TrsEngine, RATE, RATE_MIN, RATE_MAX } from './trsengine.js';
import { modtext } from './modtext.js';

export { RATE, RATE_MIN, RATE_MAX };

export class TrsError extends Error {}

// The device's own rate: what a context made without one runs at (asked once,
// of a context closed at once).
let devicerate = 0;
function deviceRate() {
  if (!devicerate) {
    const probe = new AudioContext();
    devicerate = probe.sampleRate;
    probe.close();
  }
  return devicerate;
}

const CLASSIC = 1;   // converter option bit: classic playback, as trsconv -c

// The desktop programs refuse sources above this size before reading them.
export const MAX_INPUT = 256 * 1024 * 1024;
export const MAX_INPUT_TEXT = '256 MiB';

function converterImports() {
  return {
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: { proc_exit: (code) => { throw new TrsError(`converter stopped (${code})`); } },
  };
}

// Whose rules play an image, from its header flags (0x1a, bits 8-9): 'MOD'
// or 'S3M', or '' for XM's (faithful or classic).
function rulesname(image) {
  const tracker = (image[0x1b] ?? 0) & 3;
  return tracker === 1 ? 'MOD' : tracker === 2 ? 'S3M' : '';
}

// The smallest module that uses a SIMD128 instruction: a browser that
// validates it runs the engine built with SIMD, others the scalar one.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
  0, 65, 0, 253, 15, 253, 98, 11]);
export const hasSimd = () => typeof WebAssembly.validate === 'function' && WebAssembly.validate(SIMD_PROBE);

export class TrsPlayer extends EventTarget {
  // base: where engine.wasm (engine-simd.wasm), converter.wasm and trsworklet.js are
  // served (default: beside this file). engine: 'simd' or 'scalar' to take that
  // module whatever the browser has (default: SIMD where the browser has it).
  // context: an AudioContext to play in (its rate within RATE_MIN..RATE_MAX);
  // by default one at the device's own rate.
  static async create({ base = new URL('.', import.meta.url), context = null, engine = '' } = {}) {
    const get = async (name) => {
      const r = await fetch(new URL(name, base));
      if (!r.ok) throw new TrsError(`cannot load ${name}: HTTP ${r.status}`);
      return new Uint8Array(await r.arrayBuffer());
    };
    const simd = engine ? engine === 'simd' : hasSimd();
    const [engineBytes, converterBytes] = await Promise.all([get(simd ? 'engine-simd.wasm' : 'engine.wasm'),
      get('converter.wasm')]);
    const p = new TrsPlayer();
    p.base = base;
    p.engineName = simd ? 'engine-simd.wasm' : 'engine.wasm';
    p.engineBytes = engineBytes;
    p.engineModule = await WebAssembly.compile(engineBytes);
    const conv = await WebAssembly.instantiate(await WebAssembly.compile(converterBytes), converterImports());
    p.conv = conv.exports;
    p.conv._initialize();
    p.context = context;
    return p;
  }

  constructor() {
    super();
    this.node = null;
    this.image = null;
    this.info = null;
    this.last = null;
    this.volume = 64;
    this.ramped = true;         // the faithful XM playback's volume ramp
    this.separation = 100;      // a MOD's stereo separation in percent
    this.repeat = 0;            // play once; -1 loops
    this.muted = new Set();
    this.lastsync = 0;
    this.timers = new Set();    // song events waiting for their audible time
  }

  // Module or TRS bytes -> { image, title, module, warnings }; throws TrsError when refused.
  prepare(bytes, { classic = false, pan = 0 } = {}) {
    const c = this.conv;
    const src = c.web_alloc(bytes.length);
    if (!src) throw new TrsError('out of memory');
    new Uint8Array(c.memory.buffer).set(bytes, src);
    const refused = c.web_prepare(src, bytes.length, (classic ? CLASSIC : 0) | ((pan & 15) << 4));
    c.web_free(src);
    const text = (ptr) => {
      const m = new Uint8Array(c.memory.buffer);
      let end = ptr;
      while (m[end] !== 0) end++;
      return new TextDecoder().decode(m.subarray(ptr, end));
    };
    const message = text(c.web_message());
    if (refused) throw new TrsError(message);
    const ptr = c.web_image();
    const image = new Uint8Array(c.memory.buffer, ptr, c.web_imagelen()).slice();
    const m = JSON.parse(text(c.web_info()));
    const module = {
      format: m.format ?? '', tracker: modtext(m.tracker), title: modtext(m.title),
      message: modtext(m.message, true).replace(/\s+$/, ''),
      instruments: (m.instruments ?? []).map((i) => ({ name: modtext(i.name), samples: i.samples.map((n) => modtext(n)) })),
    };
    // One warning a line; the last line's end starts no further one.
    return { image, title: module.title, module, warnings: message ? message.split('\n').filter((l) => l !== '') : [] };
  }

  // Frames per second the songs play at: the context's own rate (the device's,
  // when the player makes its context). Every frame count (info.frames,
  // status.frame and position) is at that rate.
  get rate() {
    if (!this.context) return Math.min(RATE_MAX, Math.max(RATE_MIN, deviceRate()));
    const rate = this.context.sampleRate;
    if (rate < RATE_MIN || rate > RATE_MAX) throw new TrsError(`the audio context runs at ${rate} Hz: the engine plays ${RATE_MIN}..${RATE_MAX}`);
    return rate;
  }

  // Prepares a song for play (stopping the one playing) and returns what is
  // known of it: title, once-through length, order and channel counts, mode,
  // and what the source says about itself (module: format, names, message).
  // A refused song leaves the one playing as it was.
  async load(bytes, options = {}) {
    if (bytes.length > MAX_INPUT || bytes.byteLength > MAX_INPUT) throw new TrsError(`larger than ${MAX_INPUT_TEXT}`);
    const prepared = this.prepare(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), options);
    const rate = this.rate;
    const probe = new TrsEngine(this.engineModule);
    if (probe.load(prepared.image) !== 0 || probe.setRate(rate) !== 0) throw new TrsError('the engine refused the module');
    const s = probe.status();
    const len = probe.duration(0);
    const subsongs = probe.subsongs();
    // Rows of each order's pattern, for a seek bar over (order, row): the
    // status after the first frame of a start there names the pattern's rows.
    const rows = [];
    for (let o = 0; o < s.orders; o++) {
      probe.start(o);
      probe.render(1);
      rows.push(probe.status().rows);
    }
    this.stop();
    this.muted.clear();   // a new song's channels all play
    this.image = prepared.image;
    this.info = {
      title: prepared.title || options.name || '',
      module: prepared.module,   // format, tracker, title, instruments [{ name, samples }], message
      warnings: prepared.warnings,
      rate,                      // frames per second of every frame count
      frames: len ? len.frames : 0,
      seconds: len ? len.frames / rate : 0,
      loops: len ? len.loops : false,
      orders: s.orders,
      subsongs,   // [{ order, frames }]: each subsong's first order and once-through length
      rows,
      channels: s.channels,
      faithful: s.faithful,
      rules: rulesname(prepared.image),
    };
    return this.info;
  }

  // Starts the loaded song at an order through the AudioWorklet.
  async play(order = 0) {
    if (!this.image) throw new TrsError('no song loaded');
    if (!this.context) {
      // At the device's own rate (the engine's nearest where the device's is
      // past its range, which the browser then resamples).
      this.context = new AudioContext({ sampleRate: this.rate });
      this.context.addEventListener('statechange', () => this.dispatchEvent(new Event('held')));
    }
    if (!this.workletReady) {
      await this.context.audioWorklet.addModule(new URL('trsworklet.js', this.base));
      this.workletReady = true;
    }
    this.stop();
    const node = new AudioWorkletNode(this.context, 'trs-player', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: {
        engine: this.engineBytes, image: this.image, order, repeat: this.repeat,
        volume: this.volume, ramped: this.ramped, separation: this.separation, muted: [...this.muted], seeked: this.seeks ?? 0, scopes: !!this.scopes,
      },
    });
    node.port.onmessage = (ev) => this.message(ev.data);
    node.connect(this.context.destination);
    this.node = node;
    // A browser that holds sound until the listener clicks keeps the promise
    // pending: never wait on it, or every later call waits too.
    if (this.context.state !== 'running') this.context.resume().catch(() => {});
  }

  // True while the browser holds the sound back (no click or key on the page
  // yet); unlock() from a click or key handler lets it play.
  get held() { return !!this.context && this.context.state !== 'running' && this.context.state !== 'closed'; }
  unlock() { return this.context ? this.context.resume() : Promise.resolve(); }

  message(m) {
    if (m.type === 'status') {
      this.last = m.status;
      this.dispatchEvent(new CustomEvent('status', { detail: m.status }));
      if (m.status.sync !== this.lastsync) {
        this.lastsync = m.status.sync;
        this.dispatchEvent(new CustomEvent('sync', { detail: m.status.sync }));
      }
    } else if (m.type === 'events') {
      for (const e of m.events) this.schedule(e);
    } else if (m.type === 'ended') {
      this.dispatchEvent(new Event('ended'));
    } else if (m.type === 'error') {
      this.dispatchEvent(new CustomEvent('error', { detail: `the engine refused the module (${m.code})` }));
    }
  }

  // Dispatches a song event ('songevent', detail { kind, frame, time, channel,
  // value, instrument, volume, order, row, pattern }) when it is heard: the
  // context time its frame is rendered at, mapped through the output's
  // timestamp (which holds the output latency) to the page's clock.
  schedule(e) {
    const ctx = this.context;
    let wait;
    const ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : null;
    if (ts && ts.performanceTime > 0) {
      wait = ts.performanceTime + (e.time - ts.contextTime) * 1000 - performance.now();
    } else {
      wait = (e.time - ctx.currentTime + (ctx.outputLatency || ctx.baseLatency || 0)) * 1000;
    }
    const fire = () => {
      this.timers.delete(timer);
      this.dispatchEvent(new CustomEvent('songevent', { detail: e }));
    };
    const timer = setTimeout(fire, Math.max(0, wait));
    this.timers.add(timer);
  }

  send(m) { if (this.node) this.node.port.postMessage(m); }
  pause() { this.send({ type: 'pause' }); }
  resume() { this.send({ type: 'resume' }); }
  // From an order again, after the end too; a stopped song starts anew.
  async restart(order = 0) {
    if (!this.node) return this.play(order);
    this.send({ type: 'start', order });
  }
  // Goes to a row; a song that has ended or been stopped plays again from there.
  // Seeks to `seconds` into the timeline of the subsong that begins at `order`
  // (0: the song from its start), exactly (the frames are those an
  // uninterrupted play from that order gives there); returns the seek's number.
  async seekTime(seconds, order = 0) {
    if (!this.node) await this.play(order);
    this.seeks = (this.seeks ?? 0) + 1;
    this.send({ type: 'seekframe', order, frame: Math.max(0, Math.round(seconds * this.rate)), id: this.seeks });
    return this.seeks;
  }

  // Returns the seek's number: statuses carry the number of the last seek
  // that has landed (seeked), so a display can ignore the ones from before it.
  async seek(order, row = 0) {
    if (!this.node) await this.play(order);
    this.seeks = (this.seeks ?? 0) + 1;
    this.send({ type: 'seek', order, row, id: this.seeks });
    return this.seeks;
  }
  // Scopes on: statuses carry each channel's last waveform (status.scopes,
  // Int16Array a channel), from the engine's stems.
  setScopes(on) { this.scopes = !!on; this.send({ type: 'scopes', on: this.scopes }); }
  setVolume(v) { this.volume = v; this.send({ type: 'volume', volume: v }); }
  // On by default; off plays the exact unramped mix (volume steps at once).
  setRamping(on) { this.ramped = !!on; this.send({ type: 'ramping', on: this.ramped }); }
  // A MOD's stereo separation, 0 (mono) .. 100 (hard left and right, the default).
  setSeparation(percent) {
    this.separation = Math.max(0, Math.min(100, Math.round(Number(percent) || 0)));
    this.send({ type: 'separation', percent: this.separation });
  }
  setLoop(on) { this.repeat = on ? -1 : 0; this.send({ type: 'repeat', count: this.repeat }); }
  mute(channel, on) {
    if (on) this.muted.add(channel); else this.muted.delete(channel);
    this.send({ type: 'mute', channel, on });
  }

  stop() {
    for (const t of this.timers) clearTimeout(t);   // a stopped song is not heard
    this.timers.clear();
    if (!this.node) return;
    this.node.port.onmessage = null;
    this.node.disconnect();
    this.node = null;
    this.last = null;
  }

  get status() { return this.last; }

  // The first `frames` frames of the loaded song as interleaved 16-bit
  // samples, clipped as the desktop players clip them, rendered at once on the
  // calling thread (for tests and exports), at `rate` frames per second
  // (44100 unless asked: trsrender's default; this.rate is the page's).
  // from: the first frame, as seekTime lands there.
  renderOffline(frames, { order = 0, repeat = 0, volume = 64, from = 0, ramped = this.ramped, rate = RATE,
    separation = this.separation } = {}) {
    if (!this.image) throw new TrsError('no song loaded');
    const e = new TrsEngine(this.engineModule);
    e.load(this.image);
    if (e.setRate(rate) !== 0) throw new TrsError(`no rendering at ${rate} Hz: the engine plays ${RATE_MIN}..${RATE_MAX}`);
    e.setRepeat(repeat);
    e.setVolume(volume);
    e.setRamping(ramped);
    e.setSeparation(separation);
    e.start(order);
    if (from) e.seekFrame(order, from);
    const out = new Int16Array(2 * frames);
    for (let at = 0; at < frames; ) {
      const n = Math.min(8192, frames - at);
      out.set(e.render(n).data, 2 * at);
      at += n;
    }
    return out;
  }
}
