// trsengine.js: the engine module's host API wrapped for JavaScript, used by
// the AudioWorklet that plays and by the main thread (song length, offline
// renders). The engine allocates nothing: this wrapper lays out its memory
// once above the module's heap start: two players (the second is the working
// memory of the length function), the records it reads back, a render buffer
// and the image, growing the memory to fit the image.

export const RATE = 44100;   // TRS_RATE: the engine's rate until setRate
export const RATE_MIN = 8000, RATE_MAX = 192000;   // the rates setRate takes (TRS_RATE_MIN, TRS_RATE_MAX)
const PLAYER_BYTES = 53248;   // TRS_PLAYER_BYTES in trsengine.h (web/build.sh holds them equal)
// Byte offsets of trs_status's fields (web/build.sh holds them to the header's).
const STATUS = {
  order: 0, row: 4, pattern: 8, rows: 12, orders: 16, channels: 20, speed: 24, tempo: 28,
  frame: 32, position: 40, sync: 48, playing: 49, paused: 50, ended: 51, faithful: 52, volume: 53,
};
// trs_event's layout (web/build.sh holds it to the header's), and the ring's slots.
const EVENT = {
  frame: 0, type: 8, channel: 9, value: 10, instrument: 11, volume: 12, order: 14, row: 16, pattern: 18,
  bytes: 24,
};
const EVENT_SLOTS = 256;
// trs_subsong's layout (web/build.sh holds it to the header's), and the most a song has.
const SUBSONG = { order: 0, frames: 8, bytes: 16 };
const MAX_SUBSONGS = 256;
// The kinds of event, by their TRS_EV_* number.
export const EVENT_KINDS = ['', 'row', 'order', 'sync', 'note', 'release', 'loop', 'end'];
const MAX_FRAMES = 8192;      // frames per render call through this wrapper
export const CHANNELS = 32;   // TRS_CHANNELS in trsengine.h
export const CLIP16 = 32500;  // TRS_CLIP16 in trsengine.h (web/build.sh holds them equal)
const STEM_FRAMES = 256;      // frames per stems render: a quantum or two
const PAGE = 65536;

const align = (n, a) => Math.ceil(n / a) * a;

export class TrsEngine {
  constructor(module) {
    this.inst = new WebAssembly.Instance(module, {});
    this.x = this.inst.exports;
    let top = align(this.x.__heap_base.value, 16);
    this.player = top; top += PLAYER_BYTES;
    this.scratch = top; top += PLAYER_BYTES;
    this.statusp = top; top += 64;
    this.chanp = top; top += 16;
    this.lenp = top; top += 32;
    this.buf = top; top += MAX_FRAMES * 8;
    this.planetab = top; top += CHANNELS * 4;
    this.planes = top; top += CHANNELS * STEM_FRAMES * 8;
    this.ring = top; top += EVENT_SLOTS * EVENT.bytes;
    this.taken = top; top += EVENT_SLOTS * EVENT.bytes;
    this.lostp = top; top += 8;
    this.subp = top; top += MAX_SUBSONGS * SUBSONG.bytes;
    this.countp = top; top += 8;
    this.imagep = align(top, 16);
    this.imagelen = 0;
    this.reserve(this.imagep);
  }

  reserve(end) {
    const have = this.x.memory.buffer.byteLength;
    if (end > have) this.x.memory.grow(Math.ceil((end - have) / PAGE));
  }

  get u8() { return new Uint8Array(this.x.memory.buffer); }

  // Copies a checked TRS image in and loads it; 0 or a negative TRS_E* code.
  load(image) {
    this.reserve(this.imagep + image.length);
    this.u8.set(image, this.imagep);
    this.imagelen = image.length;
    return this.x.trs_load(this.player, this.imagep, image.length);
  }

  start(order = 0) { return this.x.trs_start(this.player, order >>> 0); }
  stop() { this.x.trs_stop(this.player); }
  pause() { this.x.trs_pause(this.player); }
  resume() { this.x.trs_resume(this.player); }
  seek(order, row = 0) { return this.x.trs_seek(this.player, order >>> 0, row >>> 0); }
  setVolume(v) { this.x.trs_set_volume(this.player, Math.max(0, Math.min(127, v | 0))); }
  setRepeat(n) { this.x.trs_set_repeat(this.player, n | 0); }
  // Frames per second the loaded song renders at (44100 after every load; set
  // while stopped): ticks, pitch and the ramp as the tracker has them there.
  setRate(hz) { return this.x.trs_set_rate(this.player, hz >>> 0); }
  // The volume ramp of the faithful XM playback (on by default); off gives the exact unramped mix.
  setRamping(on) { this.x.trs_set_ramping(this.player, on ? 1 : 0); }
  mute(ch, on) { return this.x.trs_mute(this.player, ch >>> 0, on ? 1 : 0); }
  // A MOD's stereo separation, 0 (mono) .. 100 (the Amiga's hard left and
  // right, the default after every load); other modules keep their panning.
  setSeparation(percent) { return this.x.trs_set_separation(this.player, Math.max(0, Math.min(100, percent | 0))); }

  // Renders n frames (at most 8192) as 16-bit samples, clipped by the engine
  // as the desktop players clip; returns { frames: the song's frames among
  // them, data: Int16Array view of 2n values }. The view is valid until the
  // next call.
  render(n) {
    const frames = this.x.trs_render16(this.player, n, this.buf) >>> 0;
    return { frames, data: new Int16Array(this.x.memory.buffer, this.buf, 2 * n) };
  }

  // Which mixing loops the module runs: 'scalar' or 'wasm-simd128'.
  mixerPath() {
    const m = this.u8;
    let s = '';
    for (let at = this.x.trs_mixer_path(); m[at] !== 0; at++) s += String.fromCharCode(m[at]);
    return s;
  }

  // Renders n frames (at most 256) of the 32-bit mix and each channel's own
  // share of it (the shares add up to the mix bit for bit); returns
  // { frames, mix: Int32Array of 2n, planes: channels Int32Array views of 2n },
  // valid until the next call.
  renderStems(n, channels) {
    const v = new DataView(this.x.memory.buffer);
    for (let c = 0; c < CHANNELS; c++)
      v.setUint32(this.planetab + 4 * c, c < channels ? this.planes + c * STEM_FRAMES * 8 : 0, true);
    const frames = this.x.trs_render_stems(this.player, n, this.buf, this.planetab) >>> 0;
    const b = this.x.memory.buffer, planes = [];
    for (let c = 0; c < channels; c++) planes.push(new Int32Array(b, this.planes + c * STEM_FRAMES * 8, 2 * n));
    return { frames, mix: new Int32Array(b, this.buf, 2 * n), planes };
  }

  status() {
    const v = new DataView(this.x.memory.buffer);
    this.x.trs_get_status(this.player, this.statusp);
    const p = this.statusp, o = STATUS;
    const u32 = (f) => v.getUint32(p + o[f], true), u64 = (f) => Number(v.getBigUint64(p + o[f], true));
    const u8 = (f) => v.getUint8(p + o[f]);
    return {
      order: u32('order'), row: u32('row'), pattern: u32('pattern'), rows: u32('rows'), orders: u32('orders'),
      channels: u32('channels'), speed: u32('speed'), tempo: u32('tempo'),
      frame: u64('frame'), position: u64('position'),
      sync: u8('sync'), playing: u8('playing') === 1, paused: u8('paused') === 1,
      ended: u8('ended') === 1, faithful: u8('faithful') === 1, volume: u8('volume'),
    };
  }

  channel(ch) {
    this.x.trs_get_channel(this.player, ch >>> 0, this.chanp);
    const b = this.u8.subarray(this.chanp, this.chanp + 7);
    return { active: b[0] === 1, note: b[1], instrument: b[2], volume: b[3], pan: b[4], muted: b[5] === 1, level: b[6] };
  }

  // Meter levels (0..255) of the module's channels.
  levels(count) {
    const out = new Uint8Array(count);
    for (let c = 0; c < count; c++) {
      this.x.trs_get_channel(this.player, c, this.chanp);
      out[c] = this.u8[this.chanp + 6];
    }
    return out;
  }

  // The next frame rendered is frame `frame` of the render that start(order)
  // begins, exactly (computed without mixing).
  seekFrame(order, frame) { return this.x.trs_seek_frame(this.player, order >>> 0, BigInt(Math.max(0, Math.round(frame)))); }

  // Lets the engine report the song's events into a ring in its memory (a
  // load detaches it again).
  watchEvents() { return this.x.trs_set_events(this.player, this.ring, EVENT_SLOTS); }

  // The events reported since the last call, oldest first, each with its kind
  // and its frame (frames since the start), and how many a full ring lost.
  takeEvents() {
    const n = this.x.trs_get_events(this.player, this.taken, EVENT_SLOTS, this.lostp) >>> 0;
    const v = new DataView(this.x.memory.buffer);
    const events = [];
    for (let i = 0; i < n; i++) {
      const p = this.taken + i * EVENT.bytes, o = EVENT;
      events.push({
        kind: EVENT_KINDS[v.getUint8(p + o.type)] ?? '', frame: Number(v.getBigUint64(p + o.frame, true)),
        channel: v.getUint8(p + o.channel), value: v.getUint8(p + o.value),
        instrument: v.getUint8(p + o.instrument), volume: v.getUint8(p + o.volume),
        order: v.getUint16(p + o.order, true), row: v.getUint16(p + o.row, true),
        pattern: v.getUint16(p + o.pattern, true),
      });
    }
    return { events, lost: v.getUint32(this.lostp, true) };
  }

  // The loaded song's subsongs, each { order, frames }: its first order and
  // once-through length, without mixing.
  subsongs() {
    if (this.x.trs_subsongs(this.player, this.scratch, this.subp, MAX_SUBSONGS, this.countp) !== 0) return [];
    const v = new DataView(this.x.memory.buffer);
    const out = [];
    for (let i = 0; i < Math.min(MAX_SUBSONGS, v.getUint32(this.countp, true)); i++) {
      const p = this.subp + i * SUBSONG.bytes;
      out.push({ order: v.getUint32(p + SUBSONG.order, true), frames: Number(v.getBigUint64(p + SUBSONG.frames, true)) });
    }
    return out;
  }

  // Once-through length of the loaded song from `order`, without mixing.
  duration(order = 0) {
    const r = this.x.trs_duration(this.player, order >>> 0, this.scratch, this.lenp);
    if (r !== 0) return null;
    const v = new DataView(this.x.memory.buffer);
    return {
      frames: Number(v.getBigUint64(this.lenp, true)),
      loops: v.getUint8(this.lenp + 8) === 1,
      looporder: v.getUint32(this.lenp + 12, true),
      looprow: v.getUint32(this.lenp + 16, true),
    };
  }
}
