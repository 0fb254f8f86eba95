// The web player in headless Chromium: offline renders equal the desktop
// renderer's frames bit for bit, and fast, at 44100 and 48000; the worklet
// plays those frames at its context's rate; the modules keep within their byte
// limits; the page plays chosen and dropped songs through the AudioWorklet,
// with its buttons, keys and seek bar; refused files (a bad one, one above
// 256 MiB) leave the song playing; a queue passes over them; a song that ended
// plays again; meters read on a dB scale; at 360, 390 and 1280 px nothing
// overlaps; a browser that holds sound until a click is waited for, never
// blocking the controls. Leaves screenshots (playing, refused, page-390,
// page-1280, held).
// Usage: node webtest.mjs URL SITE_DIR
import { execFileSync } from 'node:child_process';
import { readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { modtext } from '../modtext.js';

const [url, site] = process.argv.slice(2);
const songs = JSON.parse(readFileSync(path.join(site, 'songs.json'), 'utf8'));
let passed = 0, failed = 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function check(name, ok, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

// A name field of a module's records: cut at a zero byte, without the spaces
// that pad it, shown as the page shows a module's bytes (modtext).
function namefield(buf, o, n) {
  let e = o;
  while (e < o + n && buf[e] !== 0) e++;
  while (e > o && buf[e - 1] === 32) e--;
  return modtext(buf.subarray(o, e).toString('latin1'));
}

// Title and instrument and sample names straight from an XM file's records.
function xmnames(buf) {
  const name = (o, n) => namefield(buf, o, n);
  const u16 = (o) => buf.readUInt16LE(o), u32 = (o) => buf.readUInt32LE(o);
  let at = 60 + u32(60);
  for (let p = u16(70); p > 0; p--) at += u32(at) + u16(at + 7);
  const instruments = [];
  for (let i = u16(72); i > 0 && at < buf.length; i--) {
    const size = u32(at), count = u16(at + 27), samples = [];
    const ins = { name: name(at + 4, 22), samples };
    at += size;
    let data = 0;
    for (let k = 0; k < count; k++, at += 40) { samples.push(name(at + 18, 22)); data += u32(at); }
    at += data;
    instruments.push(ins);
  }
  // A tracker's song message, in a "text" chunk right after the last sample's data.
  let message = '';
  if (at + 8 <= buf.length && buf.toString('latin1', at, at + 4) === 'text')
    message = modtext(buf.subarray(at + 8, at + 8 + u32(at + 4)).toString('latin1').split('\0')[0]
      .split(/\r\n|\r|\n/).join('\n'), true).replace(/\s+$/, '');
  return { title: name(17, 20), instruments, message };
}

// The same from an S3M file: its title and each instrument's sample name.
function s3mnames(buf) {
  const name = (o, n) => namefield(buf, o, n);
  const orders = buf.readUInt16LE(0x20), count = buf.readUInt16LE(0x22), instruments = [];
  for (let i = 0; i < count; i++) {
    const at = buf.readUInt16LE(0x60 + orders + 2 * i) * 16;
    instruments.push({ name: at && at + 0x50 <= buf.length ? name(at + 0x30, 28) : '', samples: [] });
  }
  return { title: name(0, 28), instruments };
}

// And from a MOD file: its title and sample names (15 samples without a signature at 1080).
function modnames(buf) {
  const name = (o, n) => namefield(buf, o, n);
  const sig = buf.subarray(1080, 1084).toString('latin1');
  const count = /^[\x20-\x7e]{4}$/.test(sig) ? 31 : 15, instruments = [];
  for (let i = 0; i < count; i++) instruments.push({ name: name(20 + 30 * i, 22), samples: [] });
  return { title: name(0, 20), instruments };
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}


// An XM song for the events' timing: two channels, speed 6 at 125 BPM (a row
// is 5292 frames), a short click (C-4 of a 32-point sample) with a sync command
// Wnn (1, 2, ...) on every eighth row from row 16, silence between.
function clicksong(clicks) {
  const rows = 8 * (clicks + 2), b = [];
  const u8 = (v) => b.push(v & 255), u16 = (v) => { u8(v); u8(v >> 8); };
  const u32 = (v) => { u16(v); u16(v >>> 16); }, text = (t, n) => { for (let i = 0; i < n; i++) u8(i < t.length ? t.charCodeAt(i) : 0); };
  text('Extended Module: ', 17); text('clicks', 20); u8(0x1a); text('webtest', 20); u16(0x0104);
  u32(276); u16(1); u16(0); u16(2); u16(1); u16(1); u16(1); u16(6); u16(125);
  for (let i = 0; i < 256; i++) u8(0);
  const data = [];
  for (let r = 0; r < rows; r++) {
    const click = r >= 16 && r % 8 === 0;
    data.push(...(click ? [49, 1, 0, 32, r / 8 - 1] : [0, 0, 0, 0, 0]), 0, 0, 0, 0, 0);
  }
  u32(9); u8(0); u16(rows); u16(data.length); b.push(...data);
  u32(263); text('click', 22); u8(0); u16(1); u32(40);
  for (let i = 0; i < 263 - 33; i++) u8(0);   // note map, envelopes, the rest: none
  const pts = [];
  for (let i = 0; i < 32; i++) pts.push(i < 24 ? (i % 2 ? -120 : 120) : 0);
  u32(pts.length); u32(0); u32(0); u8(64); u8(0); u8(0); u8(128); u8(0); u8(0); text('click', 22);
  let last = 0;
  for (const v of pts) { u8(v - last); last = v; }
  return Buffer.from(b);
}

const args = ['--autoplay-policy=no-user-gesture-required', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');   // Chromium will not start as root otherwise
const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args });
const timer = setTimeout(() => { console.log('FAIL web test timed out'); process.exit(1); }, 240000);

try {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewport({ width: 820, height: 620 });
  // Counts reads of any file above 256 MiB, which the page must refuse unread.
  await page.evaluateOnNewDocument(() => {
    window.bigReads = 0;
    const count = (proto, names) => {
      for (const n of names) {
        const f = proto[n];
        proto[n] = function (...a) { if ((a[0] instanceof Blob ? a[0] : this).size > 256 * 1024 * 1024) window.bigReads++; return f.apply(this, a); };
      }
    };
    count(Blob.prototype, ['arrayBuffer', 'text', 'stream', 'slice']);
    count(FileReader.prototype, ['readAsArrayBuffer', 'readAsText', 'readAsDataURL', 'readAsBinaryString']);
  });
  await page.goto(url, { waitUntil: 'load' });

  // 1. Offline renders against the desktop renderer's WAV data, from both
  // engine modules (the page itself takes the SIMD one where it validates).
  const chosen = await page.evaluate(async () => {
    const { TrsPlayer, hasSimd } = await import('./trsplayer.js');
    return { simd: hasSimd(), name: (await TrsPlayer.create()).engineName };
  });
  check('the page takes the SIMD engine where the browser has SIMD', chosen.simd && chosen.name === 'engine-simd.wasm',
    JSON.stringify(chosen));
  for (const engine of ['simd', 'scalar']) {
  const results = await page.evaluate(async (songs, engine) => {
    const { TrsPlayer } = await import('./trsplayer.js');
    const { TrsEngine } = await import('./trsengine.js');
    const p = await TrsPlayer.create({ engine });
    const out = [], path = new TrsEngine(p.engineModule).mixerPath();
    const differ = (a, b) => {
      if (a.length !== b.length) return Math.min(a.length, b.length);
      for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return i;
      return -1;
    };
    for (const s of songs) {
      const bytes = new Uint8Array(await (await fetch(s.file)).arrayBuffer());
      const ref = new Uint8Array(await (await fetch(s.ref)).arrayBuffer()).subarray(44);
      await p.load(bytes, { classic: s.mode === 'classic' });
      const pcm = new Uint8Array(p.renderOffline(s.frames, { volume: s.volume, separation: s.separation }).buffer);
      out.push({ name: `${s.name} (${s.mode})`, bytes: pcm.length, first: differ(pcm, ref) });
      // And at 48000, as trsrender -f 48000 renders it.
      const ref48 = new Uint8Array(await (await fetch(s.ref48)).arrayBuffer()).subarray(44);
      const pcm48 = new Uint8Array(p.renderOffline(s.frames48, { volume: s.volume, separation: s.separation, rate: 48000 }).buffer);
      out.push({ name: `${s.name} (${s.mode}) at 48000 Hz`, bytes: pcm48.length, first: differ(pcm48, ref48) });
      // From the middle, as a seek by time lands: the same frames as the render from the start.
      const from = s.frames >> 1, tail = new Uint8Array(p.renderOffline(s.frames - from, { volume: s.volume, separation: s.separation, from }).buffer);
      const want = ref.subarray(4 * from);
      let at = tail.length === want.length ? -1 : 0;
      for (let i = 0; at < 0 && i < tail.length; i++) if (tail[i] !== want[i]) at = i;
      out.push({ name: `${s.name} (${s.mode}) from frame ${from}`, bytes: tail.length, first: at });
    }
    // Speed: one minute of the first song, timed in the page.
    const bytes = new Uint8Array(await (await fetch(songs[0].file)).arrayBuffer());
    await p.load(bytes);
    const t0 = performance.now();
    p.renderOffline(60 * 44100, { repeat: -1 });
    const ms = performance.now() - t0;
    return { out, speed: 60000 / ms, path, name: p.engineName };
  }, songs, engine);
  const which = `${results.name} (${results.path} loops)`;
  check(`${which} mixes with the loops it was built with`, results.path === (engine === 'simd' ? 'wasm-simd128' : 'scalar'));
  for (const r of results.out)
    check(`${which}: offline render of ${r.name} equals the desktop render`, r.first < 0,
      r.first < 0 ? `${r.bytes} bytes` : `first difference at byte ${r.first}`);
  check(`${which} renders at least 100x real time in the page`, results.speed >= 100, `${results.speed.toFixed(0)}x`);
  }

  // The page plays at its context's own rate: the worklet's frames, heard
  // through an offline context at 44100 and at 48000, are the desktop's at that
  // rate bit for bit (no resampling anywhere).
  for (const rate of [44100, 48000]) {
    const r = await page.evaluate(async (s, rate) => {
      const { TrsPlayer } = await import('./trsplayer.js');
      const frames = 2 * rate;
      const ctx = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: rate });
      const p = await TrsPlayer.create({ context: ctx });
      const info = await p.load(new Uint8Array(await (await fetch(s.file)).arrayBuffer()));
      await p.play();
      const buf = await ctx.startRendering();
      const ref = new Int16Array((await (await fetch(rate === 48000 ? s.ref48 : s.ref)).arrayBuffer()).slice(44));
      const l = buf.getChannelData(0), rr = buf.getChannelData(1);
      let first = -1;
      for (let i = 0; i < frames && first < 0; i++)
        if (Math.round(l[i] * 32768) !== ref[2 * i] || Math.round(rr[i] * 32768) !== ref[2 * i + 1]) first = i;
      return { first, rate: info.rate, sound: l.some((v) => v !== 0), engine: p.engineName };
    }, songs[0], rate);
    check(`the page's worklet (${r.engine}) in a ${rate} Hz context plays the desktop's frames at ${rate}`,
      r.first < 0 && r.rate === rate && r.sound, r.first < 0 ? `${2 * rate} frames` : `first difference at frame ${r.first} (rate ${r.rate})`);
  }

  // Speed against chiptune3 (libopenmpt in WebAssembly) in the same page: each
  // corpus song once through, both in 128-frame calls as their worklets render,
  // fastest of three interleaved rounds per song; chiptune3 with its defaults
  // (the settings its API exposes) and play-once.
  const bench = await page.evaluate(async (files) => {
    const { TrsPlayer } = await import('./trsplayer.js');
    const { TrsEngine } = await import('./trsengine.js');
    const lib = await (await import('./chiptune3/libopenmpt.worklet.js')).default();
    const p = await TrsPlayer.create(), scalar = await TrsPlayer.create({ engine: 'scalar' });
    const cstr = (text) => {
      const at = lib._malloc(text.length + 1);
      for (let i = 0; i < text.length; i++) lib.HEAPU8[at + i] = text.charCodeAt(i);
      lib.HEAPU8[at + text.length] = 0;
      return at;
    };
    const version = lib.UTF8ToString(lib._openmpt_get_string(cstr('library_version')));
    const CALL = 128;
    const ours = async (bytes, player = p) => {
      await player.load(bytes);
      const e = new TrsEngine(player.engineModule);
      e.load(player.image);
      e.setRepeat(0);
      e.start(0);
      let frames = 0;
      const t0 = performance.now();
      for (let n = CALL; n === CALL; frames += n) n = e.render(CALL).frames;
      return { ms: performance.now() - t0, frames };
    };
    const left = lib._malloc(4 * CALL), right = lib._malloc(4 * CALL);
    const theirs = (bytes) => {
      // As chiptune3's worklet sets a module up (its defaults: repeatCount
      // -1 changed to 0 for once through, stereoSeparation 100,
      // interpolationFilter 0, Amiga resampler emulation a1200).
      const file = lib._malloc(bytes.length);
      lib.HEAPU8.set(bytes, file);
      const mod = lib._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0);
      lib._openmpt_module_ctl_set(mod, cstr('render.resampler.emulate_amiga'), cstr('1'));
      lib._openmpt_module_ctl_set(mod, cstr('render.resampler.emulate_amiga_type'), cstr('a1200'));
      lib._openmpt_module_set_repeat_count(mod, 0);
      lib._openmpt_module_set_render_param(mod, 2, 100);
      lib._openmpt_module_set_render_param(mod, 3, 0);
      let frames = 0;
      const t0 = performance.now();
      for (let n = CALL; n !== 0; frames += n) n = lib._openmpt_module_read_float_stereo(mod, 44100, CALL, left, right);
      const ms = performance.now() - t0;
      lib._openmpt_module_destroy(mod);
      lib._free(file);
      return { ms, frames };
    };
    const out = [];
    for (const f of files) {
      const bytes = new Uint8Array(await (await fetch(f)).arrayBuffer());
      let a = null, b = null, c = null;
      for (let round = 0; round < 3; round++) {
        const x = await ours(bytes), y = theirs(bytes), z = await ours(bytes, scalar);
        if (!a || x.ms < a.ms) a = x;
        if (!b || y.ms < b.ms) b = y;
        if (!c || z.ms < c.ms) c = z;
      }
      out.push({ file: f, ours: a, theirs: b, scalar: c });
    }
    return { version, path: new TrsEngine(p.engineModule).mixerPath(), out };
  }, [...new Set(songs.map((s) => s.file))]);
  // Per song the ratio of frames per second; over the songs their geometric
  // mean (one song that is slow for one player does not decide the figure).
  // The scalar module's figure is printed beside them.
  let logs = 0, scalarlogs = 0, worst = null;
  for (const r of bench.out) {
    const ratio = (r.theirs.ms / r.theirs.frames) / (r.ours.ms / r.ours.frames);
    const sratio = (r.theirs.ms / r.theirs.frames) / (r.scalar.ms / r.scalar.frames);
    console.log(`  speed ${path.basename(r.file)}: SIMD ${(r.ours.frames / r.ours.ms / 1000).toFixed(1)} Mframes/s`
      + ` (${r.ours.frames} frames), scalar ${(r.scalar.frames / r.scalar.ms / 1000).toFixed(1)},`
      + ` chiptune3 ${(r.theirs.frames / r.theirs.ms / 1000).toFixed(1)} (${r.theirs.frames} frames):`
      + ` ${ratio.toFixed(2)}x (scalar ${sratio.toFixed(2)}x)`);
    logs += Math.log(ratio);
    scalarlogs += Math.log(sratio);
    if (!worst || ratio < worst.ratio) worst = { ratio, name: path.basename(r.file) };
  }
  const mean = Math.exp(logs / bench.out.length);
  check(`the SIMD engine (${bench.path}) renders the corpus songs at least 3x as fast as chiptune3 0.8.4 `
    + `(libopenmpt ${bench.version}; repeatCount 0, stereoSeparation 100, interpolationFilter 0, Amiga emulation a1200,`
    + ' float output, 128 frames a call)', mean >= 3,
    `${mean.toFixed(2)}x (geometric mean of ${bench.out.length} songs; lowest ${worst.ratio.toFixed(2)}x, ${worst.name};`
    + ` the scalar module ${Math.exp(scalarlogs / bench.out.length).toFixed(2)}x)`);

  // 2. Each module within the byte limit the build states.
  const sizes = await page.evaluate(async () => {
    const limits = await (await fetch('sizes.json')).json();
    const out = [];
    for (const [name, l] of Object.entries(limits))
      out.push({ name, served: (await (await fetch(name)).arrayBuffer()).byteLength, ...l });
    return out;
  });
  for (const m of sizes)
    check(`${m.name} within its limit`, m.served === m.bytes && m.bytes <= m.limit, `${m.served} bytes, limit ${m.limit}`);

  // 3. The page plays a chosen file through the AudioWorklet.
  const data = () => page.evaluate(() => ({ ...document.body.dataset }));
  const until = (fn, arg, timeout = 5000) => page.waitForFunction(fn, { timeout }, arg).then(() => true, () => false);
  const frames = () => page.evaluate(() => Number(document.body.dataset.frames));
  const messages = () => page.evaluate(() => [...document.querySelectorAll('#messages .message')]
    .map((p) => ({ kind: p.classList.contains('error') ? 'error' : 'warning', text: p.textContent })));
  const song = (name) => path.join(site, 'songs', name);
  const input = await page.$('#file');
  await input.uploadFile(path.join(site, songs[0].file));
  const playing = await until(() => document.body.dataset.state === 'playing' && Number(document.body.dataset.frames || 0) > 44100
      && Number(document.body.dataset.peak || 0) > 0, null, 20000);
  check('the page plays a chosen song (frames rendered, not silent)', playing, JSON.stringify(await data()));
  const ownrate = await page.evaluate(() => new AudioContext().sampleRate);
  const shownrate = await page.$eval('[data-fact=output]', (d) => d.textContent);
  check('the page plays at its device\'s own rate (no rate forced on the context), and says so',
    Number((await data()).rate) === ownrate && shownrate === `${ownrate} Hz`, `page ${(await data()).rate}, device ${ownrate}, shown ${shownrate}`);
  await page.screenshot({ path: path.join(site, 'playing.png') });

  await page.click('#play');   // pause
  await until(() => document.body.dataset.state === 'paused');
  await sleep(300);
  const f1 = await frames();
  await sleep(700);
  const f2 = await frames();
  check('pause stops the song', f1 === f2, `${f1} then ${f2}`);
  await page.click('#play');   // resume
  check('resume goes on', await until((f) => Number(document.body.dataset.frames) > f + 4410, f2));

  const before = Number((await data()).order);
  await page.click('#next');
  const seeked = await until((o) => Number(document.body.dataset.order) === o + 1, before);
  check('next order seeks', seeked, `from ${before} to ${(await data()).order}`);

  // The information panel: the names the file holds, as it holds them.
  const panelMatches = async (want, format, channels) => {
    const panel = await page.evaluate(() => ({
      title: document.querySelector('[data-fact=title]').textContent,
      format: document.querySelector('[data-fact=format]').textContent,
      channels: document.querySelector('[data-fact=channels]').textContent,
      instruments: [...document.querySelectorAll('#instruments > li')].map((li) => ({
        name: li.querySelector('.iname').textContent,
        samples: [...li.querySelectorAll('.snames li')].map((s) => s.textContent),
      })),
    }));
    const same = panel.title === (want.title || '(none)') && panel.format === format && panel.channels === String(channels)
      && panel.instruments.length === want.instruments.length && want.instruments.every((w, i) => w.name === panel.instruments[i].name
        && (w.samples.every((n) => !n) ? panel.instruments[i].samples.length === 0
          : w.samples.join('|') === panel.instruments[i].samples.join('|')));
    return [same, `${panel.title}, ${panel.format}, ${panel.channels} channels, ${panel.instruments.length} instruments`
      + ` (file: ${want.title}, ${want.instruments.length}; first ${JSON.stringify(panel.instruments[0])} / ${JSON.stringify(want.instruments[0])})`];
  };
  check('the information panel names the title, format, channels, instruments and samples as the file does',
    ...await panelMatches(xmnames(readFileSync(path.join(site, songs[0].file))), 'XM', 8));

  // 4. The keys of trsplay.
  await page.focus('#play');   // space on a focused button must not press it as well
  await page.keyboard.press(' ');
  const kpaused = await until(() => document.body.dataset.state === 'paused');
  await page.keyboard.press(' ');
  const kplaying = await until(() => document.body.dataset.state === 'playing');
  check('space pauses and resumes', kpaused && kplaying);
  const o0 = Number((await data()).order);
  await page.keyboard.press('ArrowRight');
  const right = await until((o) => Number(document.body.dataset.order) === o + 1, o0);
  await page.keyboard.press('ArrowLeft');
  const left = await until((o) => Number(document.body.dataset.order) === o, o0);
  check('right and left step the order', right && left, `from ${o0} to ${(await data()).order}`);
  const muteState = () => page.evaluate(() => [...document.querySelectorAll('.strip[data-channel]')]
    .filter((s) => s.classList.contains('muted')).map((s) => Number(s.dataset.channel)).join(','));
  await page.keyboard.press('1');
  await page.keyboard.press('0');
  const muted = await muteState();
  await page.keyboard.press('1');
  await page.keyboard.press('0');
  check('1 and 0 mute channels 1 and 10 (and again unmute)', muted === '0' && (await muteState()) === '',
    `muted ${muted} then "${await muteState()}"`);
  await page.keyboard.press('-');
  const vdown = await page.$eval('#volume', (v) => Number(v.value));
  await page.keyboard.press('+');
  await page.keyboard.press('l');
  const looped = await page.$eval('#loop', (l) => l.checked);
  await page.keyboard.press('l');
  check('- and + step the volume, l loops', vdown === 56 && (await page.$eval('#volume', (v) => Number(v.value))) === 64
    && looped && !(await page.$eval('#loop', (l) => l.checked)), `volume ${vdown}, loop ${looped}`);
  // The ramp switch: r (or the box) turns the engine's volume ramp off and on, as its status reports.
  const ramped0 = await until(() => document.body.dataset.ramped === '1');
  await page.keyboard.press('r');
  const unramped = await until(() => document.body.dataset.ramped === '0' && !document.getElementById('ramp').checked);
  await page.click('#ramp');
  const reramped = await until(() => document.body.dataset.ramped === '1' && document.getElementById('ramp').checked);
  check('r and the ramp box switch the volume ramp off and on', ramped0 && unramped && reramped,
    `ramped ${ramped0}, off ${unramped}, on ${reramped}`);
  // The stereo slider hands a MOD's separation to the engine, as its status reports.
  const sep100 = await until(() => document.body.dataset.separation === '100');
  await page.$eval('#separation', (s) => { s.value = '40'; s.dispatchEvent(new Event('input')); });
  const sep40 = await until(() => document.body.dataset.separation === '40'
    && document.getElementById('separationvalue').textContent === '40 %');
  await page.$eval('#separation', (s) => { s.value = '100'; s.dispatchEvent(new Event('input')); });
  check('the stereo slider sets the separation the engine mixes a MOD with', sep100 && sep40,
    `100 ${sep100}, 40 ${sep40}`);

  // 5. The seek bar, dragged: the status lands within one row of the target.
  const bar = await (await page.$('#seek')).boundingBox();
  await page.mouse.move(bar.x + bar.width * 0.1, bar.y + bar.height / 2);
  await page.mouse.down();
  await page.mouse.move(bar.x + bar.width * 0.4, bar.y + bar.height / 2, { steps: 5 });
  await page.mouse.move(bar.x + bar.width * 0.62, bar.y + bar.height / 2, { steps: 5 });
  await page.mouse.up();
  // The bar counts tenths of a second of the song's timeline; the status's song clock must
  // land within one row of the target (a row: speed ticks of floor(rate * 5 / 2 / tempo) frames).
  const nearRow = (t) => {
    const d = document.body.dataset, speed = Number(document.getElementById('speed').textContent);
    const row = speed * Math.floor(Number(d.rate) * 5 / 2 / Number(document.getElementById('tempo').textContent));
    return Math.abs(Number(d.pos) - t) <= row;
  };
  const prate = Number((await data()).rate);
  const target = await page.$eval('#seek', (s, r) => Number(s.value) * r / 10, prate);
  const landed = await until(nearRow, target, 3000);
  const max = await page.$eval('#seek', (s, r) => Number(s.max) * r / 10, prate);
  const where = async () => `status at ${(await data()).pos} (order ${(await data()).order} row ${(await data()).row}), `
    + `shown ${await page.$eval('#time', (t) => t.textContent)}`;
  check('dragging the seek bar lands within one row of the target time', landed && target > max * 0.5,
    `target ${target} of ${max} frames, ${await where()}`);
  await page.focus('#seek');
  await page.keyboard.press('ArrowLeft');
  const back = await until(nearRow, target - 5 * prate, 3000);
  const clockShown = await page.$eval('#time', (t) => t.textContent.split(' / ')[0]);
  const want = `${Math.floor((target / prate - 5) / 60)}:${String(Math.floor((target / prate - 5) % 60)).padStart(2, '0')}`;
  check('left on the focused seek bar goes back five seconds; the time shown is the song clock', back
    && Math.abs(Number(clockShown.split(':')[0]) * 60 + Number(clockShown.split(':')[1]) - (target / prate - 5)) <= 1.5,
    `want about ${want}, ${await where()}`);
  await page.focus('#play');

  // 6. A refused file while a song plays: the song plays on with its controls.
  const bad = path.join(site, 'notasong.xm');
  writeFileSync(bad, 'This is a text file, not a module.\n');
  const title = await page.$eval('#title', (t) => t.textContent);
  await (await page.$('#file')).uploadFile(bad);
  await until(() => document.querySelector('#messages .error'));
  const fr = await frames();
  const goes = await until((f) => Number(document.body.dataset.frames) > f + 8820, fr);
  const m1 = await messages();
  const shown = await page.evaluate(() => !document.getElementById('player').hidden && document.body.dataset.state === 'playing');
  check('a refused file while playing: its reason, and the song plays on with its controls',
    goes && shown && m1.length === 1 && m1[0].kind === 'error' && /^notasong\.xm: .*not a module/.test(m1[0].text)
    && m1[0].text.includes(`${path.basename(songs[0].file)} plays on`) && (await page.$eval('#title', (t) => t.textContent)) === title,
    JSON.stringify(m1));
  await page.screenshot({ path: path.join(site, 'refused.png') });

  // 7. Above 256 MiB: refused before any of it is read (a sparse file, nothing on disk).
  const big = path.join(site, 'big.xm');
  execFileSync('truncate', ['-s', String(300 * 1024 * 1024), big]);
  await (await page.$('#file')).uploadFile(big);
  await until(() => /big\.xm/.test(document.getElementById('messages').textContent));
  const m2 = await messages();
  const reads = await page.evaluate(() => window.bigReads);
  check('a file above 256 MiB is refused unread, with the desktop message', reads === 0 && m2.length === 1
    && m2[0].text.startsWith('cannot read big.xm: larger than 256 MiB') && (await data()).state === 'playing',
    `${JSON.stringify(m2)}, ${reads} reads`);
  unlinkSync(big);

  // 8. Several files queue; n and p pass over a refused one, as trsplay does.
  await (await page.$('#file')).uploadFile(song('milky.xm'), bad, song('spy_versus_spy.xm'));
  const titleIs = (f) => until((f) => document.querySelector('#queue li.current')?.textContent.includes(f)
    && document.body.dataset.state === 'playing', f);
  const t1 = await titleIs('milky.xm');
  const queued = await page.$$eval('#queue li', (l) => l.length);
  await page.keyboard.press('n');
  const t2 = await titleIs('spy_versus_spy.xm');
  const marked = await page.$$eval('#queue li', (l) => l.map((li) => li.className).join(','));
  await page.keyboard.press('p');
  const t3 = await titleIs('milky.xm');
  check('three chosen files queue; n and p pass over the refused one', t1 && queued === 3 && t2 && t3
    && marked === ',refused,current', `queue ${queued} [${marked}], ${await page.$eval('#queue', (q) => q.textContent)}`);

  // 9. Dropped files queue too; a warning is styled apart from an error.
  await page.evaluate(async (names) => {
    const dt = new DataTransfer();
    for (const n of names) dt.items.add(new File([await (await fetch(`songs/${n}`)).arrayBuffer()], n));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, ['2t2m_spa.xm', 'JUHO_-_Ihana_paiva.xm', 'sample-ping-pong.xm']);
  const dropped = await until(() => document.querySelectorAll('#queue li').length === 3
    && document.querySelector('#queue li.current')?.textContent.includes('2t2m_spa.xm') && document.body.dataset.state === 'playing');
  check('dropped files queue and the first plays', dropped, await page.$eval('#queue', (q) => q.textContent));
  await page.click('#nextfile');
  await until(() => document.querySelector('#messages .warning'));
  const styles = await page.evaluate(() => {
    const w = document.querySelector('#messages .warning');
    const e = document.createElement('p');
    e.className = 'message error';
    document.getElementById('messages').appendChild(e);
    const r = [getComputedStyle(w).backgroundColor, getComputedStyle(e).backgroundColor, w.textContent,
      [...document.querySelectorAll('#messages .warning')].map((m) => m.textContent)];
    e.remove();
    return r;
  });
  // Each of the converter's lines a warning of its own, none empty.
  check('a warning shows in its own style, apart from errors', styles[0] !== styles[1]
    && /^JUHO_-_Ihana_paiva\.xm: warning: /.test(styles[2]) && styles[3].every((t) => /: warning: ./.test(t)),
  JSON.stringify(styles));

  // 10. A play-once song that ends: Play plays it again.
  await page.keyboard.press('n');
  const endedOnce = await until(() => document.body.dataset.state === 'ended', null, 10000);
  await page.click('#play');
  const again = await until(() => document.body.dataset.state === 'playing' && Number(document.body.dataset.frames) > 8820
    && Number(document.body.dataset.peak) > 0);
  const endedTwice = await until(() => document.body.dataset.state === 'ended', null, 10000);
  await page.keyboard.press('ArrowLeft');
  const byOrder = await until(() => document.body.dataset.state === 'playing' && Number(document.body.dataset.frames) > 4410);
  check('after the end Play plays the song again, and so does an order key', endedOnce && again && endedTwice && byOrder,
    JSON.stringify(await data()));

  // 11. Meters: a dB scale, bars that read, labels that do not cover them.
  await page.click('#prevfile');
  await page.click('#prevfile');
  await until(() => document.querySelector('#queue li.current')?.textContent.includes('2t2m_spa.xm')
    && Number(document.body.dataset.frames) > 88200, null, 10000);
  const levels = await page.$$eval('.strip', (s) => s.map((m) => Number(m.dataset.level)));
  const scale = await page.$$eval('.scale span', (s) => s.map((t) => t.textContent));
  check('meters read on a dB scale (32 strips and the output pair)', levels.length === 34
    && Math.max(...levels.slice(0, 32)) > 0.4 && levels[32] > 0.4 && scale.includes('0 dB') && scale.includes('-24'),
    `levels ${levels.join(' ')}`);

  // Scopes from the engine's stems, switched with s: non-empty while the song plays.
  await page.keyboard.press('s');
  const scoped = await until(() => document.getElementById('meters').classList.contains('scopes')
    && [...document.querySelectorAll('.strip[data-channel]')].some((m) => Number(m.dataset.scope) > 0), null, 5000);
  const scopes = await page.$$eval('.strip[data-channel]', (s) => s.map((m) => Number(m.dataset.scope || 0)));
  await page.screenshot({ path: path.join(site, 'scopes.png') });
  await page.keyboard.press('s');
  check('scopes (s) draw each channel\'s waveform from the stems while the song plays', scoped
    && scopes.filter((v) => v > 0).length >= 3, `peaks ${scopes.join(' ')}`);

  // 12. Layout from 360 px up: no two labels, meters or controls overlap, nothing off the page.
  for (const width of [360, 390, 1280]) {
    await page.setViewport({ width, height: 900 });
    await sleep(400);
    const r = await page.evaluate(() => {
      const sel = 'h1, .lead, .drop span, .message, h2, .status > span, #seek, .controls > button, .controls > label,'
        + '.scale span, .strip .bar, .strip .label, .keys, #queue button, #queue .why, .side h3, .facts dt, .facts dd, .names';
      const boxes = [...document.querySelectorAll(sel)].filter((e) => e.offsetParent !== null)
        .map((e) => ({ e, b: e.getBoundingClientRect() }));
      const name = (e) => `${e.tagName.toLowerCase()}${e.id ? '#' + e.id : ''}.${e.className}"${e.textContent.slice(0, 12)}"`;
      const hits = [];
      for (let i = 0; i < boxes.length; i++)
        for (let j = i + 1; j < boxes.length; j++) {
          const a = boxes[i].b, b = boxes[j].b;
          const w = Math.min(a.right, b.right) - Math.max(a.left, b.left), h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
          if (w > 0.5 && h > 0.5) hits.push(`${name(boxes[i].e)} / ${name(boxes[j].e)}`);
        }
      const off = boxes.filter(({ b }) => b.left < 0 || b.right > innerWidth + 0.5).map(({ e }) => name(e));
      return { n: boxes.length, hits, off, scroll: document.documentElement.scrollWidth, rows: document.getElementById('meters').dataset.rows };
    });
    check(`at ${width} px no labels, meters or controls overlap`, r.hits.length === 0 && r.off.length === 0 && r.scroll <= width,
      `${r.n} boxes, meter rows ${r.rows}; ${[...r.hits, ...r.off.map((o) => 'off the page: ' + o)].slice(0, 6).join('; ')}`);
    if (width !== 360) await page.screenshot({ path: path.join(site, `page-${width}.png`), fullPage: true });
  }

  // 13. An S3M module plays in the page, its names in the panel.
  const s3m = songs.find((x) => x.name.endsWith('.s3m'));
  await page.setViewport({ width: 1280, height: 900 });
  await (await page.$('#file')).uploadFile(path.join(site, s3m.file));
  const s3mplays = await until((n) => document.querySelector('[data-fact=file]')?.textContent === n && document.body.dataset.state === 'playing'
    && Number(document.body.dataset.frames) > 22050 && Number(document.body.dataset.peak) > 0, s3m.name, 10000);
  const s3mrules = await page.$eval('#mode', (m) => m.textContent);
  check(`an S3M module (${s3m.name}) plays in the page, by S3M rules`, s3mplays && s3mrules === 'S3M rules', `${s3mrules}, ${JSON.stringify(await data())}`);
  check('the panel names an S3M module\'s title and samples as the file does',
    ...await panelMatches(s3mnames(readFileSync(path.join(site, s3m.file))), 'S3M',
      await page.$eval('[data-fact=channels]', (c) => c.textContent)));

  // And MOD modules, with and without a signature.
  for (const mod of songs.filter((x) => /\.mod$/i.test(x.name)).slice(0, 2)) {
    await (await page.$('#file')).uploadFile(path.join(site, mod.file));
    const modplays = await until((n) => document.querySelector('[data-fact=file]')?.textContent === n
      && document.body.dataset.state === 'playing' && Number(document.body.dataset.frames) > 22050 && Number(document.body.dataset.peak) > 0,
    mod.name, 10000);
    const rules = await page.$eval('#mode', (m) => m.textContent);
    check(`a MOD module (${mod.name}) plays in the page, by MOD rules`, modplays && rules === 'MOD rules', `${rules}, ${JSON.stringify(await data())}`);
    check(`the panel names ${mod.name}'s title and samples as the file does`,
      ...await panelMatches(modnames(readFileSync(path.join(site, mod.file))), 'MOD',
        await page.$eval('[data-fact=channels]', (c) => c.textContent)));
  }

  // An XM with a song message: the panel shows it as the file holds it, beside its names.
  const msgsong = 'mini1111.xm', msgwant = xmnames(readFileSync(path.join(site, 'songs', msgsong)));
  await (await page.$('#file')).uploadFile(path.join(site, 'songs', msgsong));
  const msgplays = await until((n) => document.querySelector('[data-fact=file]')?.textContent === n
    && document.body.dataset.state === 'playing', msgsong, 10000);
  const msgshown = await page.evaluate(() => ({ text: document.getElementById('songmessage').textContent,
    hidden: document.getElementById('msgbox').hidden }));
  check(`the panel shows ${msgsong}'s song message as the file holds it`,
    msgplays && msgwant.message.split('\n').length > 10 && !msgshown.hidden && msgshown.text === msgwant.message,
    `${msgshown.hidden ? 'hidden' : 'shown'}: ${JSON.stringify(msgshown.text.slice(0, 60))} / file: ${JSON.stringify(msgwant.message.slice(0, 60))}`);
  check(`the panel names ${msgsong}'s title, instruments and samples as the file does`,
    ...await panelMatches(msgwant, 'XM', await page.$eval('[data-fact=channels]', (c) => c.textContent)));

  // Subsongs: the panel's selector lists the desktop's (trsrender -i), and the
  // one chosen plays from its first order, with its own length and seek bar.
  const subfile = 'CV_BOSS.MOD';
  const subwant = readFileSync(path.join(site, 'songs', `${subfile}.subsongs.txt`), 'utf8').split('\n')
    .map((l) => /subsong (\d+): order (\d+), (\d+):(\d+)\.(\d)/.exec(l)).filter(Boolean)
    .map((m) => ({ order: Number(m[2]), tenths: Number(m[3]) * 600 + Number(m[4]) * 10 + Number(m[5]) }));
  await (await page.$('#file')).uploadFile(path.join(site, 'songs', subfile));
  await until((n) => document.querySelector('[data-fact=file]')?.textContent === n && document.body.dataset.state === 'playing', subfile, 10000);
  const listed = await page.evaluate(() => ({ hidden: document.getElementById('subbox').hidden, rate: Number(document.body.dataset.rate),
    options: [...document.querySelectorAll('#subsong option')].map((o) => ({ order: Number(o.dataset.order), frames: Number(o.dataset.frames) })) }));
  // The same orders, and lengths within a tenth of a second of the desktop's at 44100 Hz (the page plays at the context's rate).
  check(`the panel's selector lists ${subfile}'s ${subwant.length} subsongs as trsrender -i does`,
    subwant.length === 3 && !listed.hidden && listed.options.length === subwant.length
      && subwant.every((w, i) => listed.options[i].order === w.order && Math.abs(listed.options[i].frames / (listed.rate / 10) - w.tenths) <= 1),
    `${JSON.stringify(listed)} / ${JSON.stringify(subwant)}`);
  const subrate = listed.rate || 44100;
  await page.select('#subsong', '2');
  const third = subwant[2] ?? { order: 0, tenths: 0 };
  const onthird = await until((o) => Number(document.body.dataset.order) >= o && document.body.dataset.subsong === '2'
    && document.body.dataset.state === 'playing' && Number(document.body.dataset.pos) < 3 * Number(document.body.dataset.rate), third.order, 10000);
  const subtime = await page.$eval('#time', (t) => t.textContent);
  const sublen = await page.$eval('[data-fact=length]', (d) => d.textContent);
  const lensecs = Math.floor(listed.options[2]?.frames / subrate);
  const wantlen = `${Math.floor(lensecs / 60)}:${String(lensecs % 60).padStart(2, '0')}`;
  check('choosing subsong 3 plays it from its first order, its length shown', onthird && subtime.endsWith(` / ${wantlen}`)
    && sublen === `${wantlen} (subsong 3)`, `${subtime}, panel ${sublen} (length ${wantlen}), ${JSON.stringify(await data())}`);
  await page.screenshot({ path: path.join(site, 'subsongs.png'), fullPage: true });
  // The seek bar now seeks in that subsong's time: 30 s into it, its length still shown.
  await page.$eval('#seek', (s) => { s.value = '300'; s.dispatchEvent(new Event('input')); s.dispatchEvent(new Event('change')); });
  const subseek = await until((len) => { const p = Number(document.body.dataset.pos), r = Number(document.body.dataset.rate);
    return p >= 30 * r && p < 31 * r && document.getElementById('time').textContent === `0:30 / ${len}`; }, wantlen, 10000);
  check('the seek bar seeks in the chosen subsong\'s time', subseek,
    `${await page.$eval('#time', (t) => t.textContent)}, ${JSON.stringify(await data())}`);

  // 14. A TRS image plays as it is; it carries no names, and the panel says only what it knows.
  await page.evaluate(async (file) => {
    const { TrsPlayer } = await import('./trsplayer.js');
    const p = await TrsPlayer.create();
    const image = p.prepare(new Uint8Array(await (await fetch(file)).arrayBuffer())).image;
    const dt = new DataTransfer();
    dt.items.add(new File([image], 'theday.trs'));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, songs[0].file);
  const trsplays = await until(() => document.querySelector('[data-fact=file]')?.textContent === 'theday.trs'
    && document.body.dataset.state === 'playing' && Number(document.body.dataset.frames) > 22050, null, 10000);
  const trsfacts = await page.evaluate(() => [document.getElementById('title').textContent,
    document.querySelector('[data-fact=format]').textContent, document.getElementById('instbox').hidden]);
  check('a TRS image plays, named by its file, the panel without names', trsplays
    && JSON.stringify(trsfacts) === '["theday.trs","TRS image",true]', JSON.stringify(trsfacts));


  // 16. Song events at their audible time: each sync event of a song whose
  // sync rows carry a click is dispatched within 20 ms of the moment its click
  // is heard, at 44100 and 48000 Hz (contexts created explicitly). The
  // context's output is recorded through a MediaStreamDestination, with a
  // marker tone started at a known context time before the song: it places
  // every recorded click on the context's timeline, which the output's
  // timestamp maps to the page's clock, latency included.
  for (const rate of [44100, 48000]) {
    const r = await page.evaluate(async (bytes, rate) => {
      const { TrsPlayer } = await import('./trsplayer.js');
      const ctx = new AudioContext({ sampleRate: rate });
      const p = await TrsPlayer.create({ context: ctx });
      await p.load(new Uint8Array(bytes));
      const syncs = [];
      p.addEventListener('songevent', (e) => { if (e.detail.kind === 'sync') syncs.push({ at: performance.now(), value: e.detail.value }); });
      await p.play();
      const dest = ctx.createMediaStreamDestination();
      p.node.connect(dest);
      const marker = ctx.createOscillator();
      marker.frequency.value = 3000;
      marker.connect(dest);
      const rec = new MediaRecorder(dest.stream), chunks = [];
      rec.ondataavailable = (e) => chunks.push(e.data);
      const started = new Promise((res) => { rec.onstart = res; });
      rec.start();
      await started;
      const mark = ctx.currentTime + 0.1;   // before the first click, at 1.92 s
      marker.start(mark);
      marker.stop(mark + 0.01);
      await new Promise((res) => p.addEventListener('ended', res, { once: true }));
      await new Promise((res) => setTimeout(res, 300));
      const ts = ctx.getOutputTimestamp();
      const stopped = new Promise((res) => { rec.onstop = res; });
      rec.stop();
      await stopped;
      const audio = await ctx.decodeAudioData(await new Blob(chunks).arrayBuffer());
      const x = audio.getChannelData(0), onsets = [];
      for (let i = 0, quiet = Infinity; i < x.length; i++) {
        if (Math.abs(x[i]) > 0.05) {
          if (quiet > audio.sampleRate / 20) onsets.push(i / audio.sampleRate);
          quiet = 0;
        } else quiet++;
      }
      p.stop();
      await ctx.close();
      // Onset k after the marker's: context time mark + (k - marker), heard at
      // the page time the output's timestamp gives for it.
      const heard = onsets.slice(1).map((t) => ts.performanceTime + (mark + t - onsets[0] - ts.contextTime) * 1000);
      return { syncs, heard };
    }, [...clicksong(6)], rate);
    const offs = r.syncs.map((s, i) => (r.heard[i] === undefined ? NaN : s.at - r.heard[i]));
    check(`each sync event within 20 ms of its click as heard (${rate} Hz)`, r.syncs.length === 6 && r.heard.length === 6
      && r.syncs.every((s, i) => s.value === i + 1) && offs.every((d) => Math.abs(d) <= 20),
      `${r.syncs.length} syncs, ${r.heard.length} clicks, event - click: ${offs.map((d) => d.toFixed(1)).join(' ')} ms`);
  }

  // (chiptune3's library logs its warnings about a song as errors: not the page's.)
  const own = errors.filter((e) => !e.startsWith('openmpt: '));
  check('no errors in the page', own.length === 0, own.join(' | '));

  // 15. A browser that holds sound until a click: a dropped song (no click) says so and
  // waits, and a click on Play starts it; nothing else waits on the held sound meanwhile.
  const strict = await puppeteer.launch({ executablePath: chromium(), headless: true,
    args: [...args.filter((a) => !a.startsWith('--autoplay-policy')), '--autoplay-policy=document-user-activation-required'] });
  try {
    const p2 = await strict.newPage();
    await p2.setViewport({ width: 390, height: 700 });
    // Dropped by the page's own script as it loads, and its states reported on the console:
    // nothing may be evaluated from here first, since evaluations count as the listener's gesture.
    await p2.evaluateOnNewDocument((n) => {
      addEventListener('load', async () => {
        new MutationObserver(() => console.log(`STATE ${document.body.dataset.state}`))
          .observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
        const dt = new DataTransfer();
        dt.items.add(new File([await (await fetch(n)).arrayBuffer()], 'theday.xm'));
        document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
      });
    }, songs[0].file);
    const settled = new Promise((resolve) => {
      const t = setTimeout(() => resolve('none'), 20000);
      p2.on('console', (m) => {
        const st = m.text().startsWith('STATE ') && m.text().slice(6);
        if (st === 'held' || st === 'playing' || st === 'refused') { clearTimeout(t); resolve(st); }
      });
    });
    await p2.goto(url, { waitUntil: 'load' });
    const first = await settled;
    const held = first === 'held' && await p2.evaluate(() => !document.getElementById('held').hidden);
    await p2.screenshot({ path: path.join(site, 'held.png') });
    // The controls still answer while the sound is held (nothing waits on it).
    await p2.evaluate(() => document.getElementById('stop').click());
    const answers = await p2.waitForFunction(() => document.body.dataset.state === 'stopped', { timeout: 5000 })
      .then(() => true, () => false);
    await p2.click('#play');
    const sounds = await p2.waitForFunction(() => document.body.dataset.state === 'playing' && Number(document.body.dataset.frames) > 22050
      && document.getElementById('held').hidden, { timeout: 10000 }).then(() => true, () => false);
    check('a song dropped before any click says the sound is held, and Play starts it', held && answers && sounds, `first ${first}, held ${held}, answers ${answers}, sounds ${sounds} ` +
      JSON.stringify(await p2.evaluate(() => ({ ...document.body.dataset, order: document.getElementById('order').textContent }))));
  } finally {
    await strict.close();
  }
} catch (err) {
  check('web test ran to the end', false, String(err && err.stack || err));
} finally {
  clearTimeout(timer);
  await browser.close();
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
