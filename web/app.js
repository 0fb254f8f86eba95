// app.js: the page around trsplayer.js. Dropped or chosen files form a queue
// that plays one after the other; the status line, the seek bar, the meters,
// the controls and the keys follow the player. A file that is refused never
// takes the song that plays away from the listener.
import { TrsPlayer, MAX_INPUT, MAX_INPUT_TEXT } from './trsplayer.js';
import { Meters } from './meters.js';
import { Queue } from './queue.js';

const $ = (id) => document.getElementById(id);
const clock = (s) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;
const VOLUME_STEP = 8;
let player = null;
let info = null;        // the song playing (or last played), from player.load
let queue = new Queue();
// The seek bar counts tenths of a second of the song's timeline, whose frames
// are at the rate the song plays at (the context's).
const seekunit = () => info.rate / 10;
const SEEK_KEY_SECONDS = 5;    // arrows on the focused bar move this far
let paused = false;
let ended = false;
let holding = false;    // the seek bar's thumb is held down
let seekid = 0;         // the seek the position display waits for
let subsong = 0;        // the subsong chosen in the panel: the seek bar and the length are its
const meters = new Meters($('meters'), (c) => toggleMute(c));

function setState(state) { document.body.dataset.state = state; }

function clearMessages(kind) {
  for (const p of [...$('messages').children]) if (!kind || p.classList.contains(kind)) p.remove();
}

// kind 'error' (a file refused) or 'warning' (the song plays; something in it was mended)
function addMessage(kind, text) {
  const p = document.createElement('p');
  p.className = `message ${kind}`;
  if (kind === 'error') p.setAttribute('role', 'alert');
  p.textContent = text;
  $('messages').appendChild(p);
}

function showQueue() {
  $('queuebox').hidden = queue.length < 2;
  queue.render($('queue'), (i) => run(() => playEntry(i)));
}

// The information panel: what the file says about itself and what the engine found.
function showInfo() {
  const m = info.module;
  const facts = [
    ['title', m.title || '(none)'],
    ['file', info.name],
    ['format', m.format === 'TRS' ? 'TRS image' : m.format],
    ['tracker', m.tracker],
    ['channels', String(info.channels)],
    ['orders', String(info.orders)],
    ['length', `${clock(info.seconds)}${info.loops ? ', then it repeats' : ''}`],
    ['playback', playback()],
    ['output', `${info.rate} Hz`],   // the context's own rate, which the engine renders at
  ];
  const dl = $('facts');
  dl.textContent = '';
  for (const [k, v] of facts) {
    if (!v) continue;
    const dt = document.createElement('dt');
    dt.textContent = k;
    const dd = document.createElement('dd');
    dd.textContent = v;
    dd.dataset.fact = k;
    dl.append(dt, dd);
  }
  const list = $('instruments');
  list.textContent = '';
  for (const ins of m.instruments) {
    const li = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'iname';
    name.textContent = ins.name;
    li.appendChild(name);
    if (ins.samples.some((n) => n)) {
      const ul = document.createElement('ul');
      ul.className = 'snames';
      for (const n of ins.samples) {
        const s = document.createElement('li');
        s.textContent = n;
        ul.appendChild(s);
      }
      li.appendChild(ul);
    }
    list.appendChild(li);
  }
  $('instbox').hidden = m.instruments.length === 0;
  $('instcount').textContent = m.instruments.length ? `(${m.instruments.length})` : '';
  $('songmessage').textContent = m.message;
  $('msgbox').hidden = !m.message;
  $('side').hidden = false;
  $('page').classList.add('with-side');
}

async function ensurePlayer() {
  if (player) return;
  player = await TrsPlayer.create();
  player.addEventListener('status', (e) => showStatus(e.detail));
  player.addEventListener('ended', () => run(songEnded));
  player.addEventListener('error', (e) => addMessage('error', e.detail));
  player.addEventListener('held', showHeld);
  player.setScopes($('scopes').checked);
  player.setRamping($('ramp').checked);
  player.setSeparation(Number($('separation').value));
}

// Browsers may keep a page silent until it is clicked or a key is pressed
// (a dropped file is neither): say so, and let Play or any key start the sound.
function showHeld() {
  const held = player.held;
  $('held').hidden = !held;
  if (held && player.node) setState('held');
  else if (!held && document.body.dataset.state === 'held') setState(paused ? 'paused' : ended ? 'ended' : 'playing');
}

// Reads and prepares one queue entry; on success it becomes the song playing.
// Returns false when refused (the entry is marked, the message shown).
async function tryEntry(e) {
  // The player's own modules come first: a page that cannot fetch them refuses no file.
  await ensurePlayer();
  let loaded;
  try {
    if (e.file.size > MAX_INPUT) throw new Error(`cannot read ${e.name}: larger than ${MAX_INPUT_TEXT}`);
    let bytes;
    try {
      bytes = new Uint8Array(await e.file.arrayBuffer());
    } catch (err) {
      throw new Error(`cannot read ${e.name}: ${err.message}`);
    }
    loaded = await player.load(bytes, { name: e.name });
  } catch (err) {
    const read = err.message.startsWith(`cannot read ${e.name}: `);
    e.refused = read ? err.message.slice(`cannot read ${e.name}: `.length) : err.message;
    const msg = read ? err.message : `${e.name}: ${err.message}`;
    const playing = info && player && player.node && player.status && player.status.playing;
    addMessage('error', playing ? `${msg}\n${info.name} plays on` : msg);
    return false;
  }
  info = { ...loaded, name: e.name };
  e.title = loaded.title !== e.name ? loaded.title : '';
  clearMessages('warning');
  for (const w of info.warnings) addMessage('warning', `${e.name}: ${w}`);
  showSong();
  showInfo();
  await player.play(0);
  paused = ended = false;
  $('play').textContent = 'Pause';
  setState('playing');
  showHeld();
  return true;
}

const playback = () => (info.rules ? `${info.rules} rules` : info.faithful ? 'tracker-faithful' : 'classic');

function showSong() {
  $('title').textContent = info.title || info.name;
  document.title = `${info.title || info.name} · tarsle`;
  $('mode').textContent = playback();
  $('player').hidden = false;
  subsong = 0;
  $('seek').max = Math.max(1, Math.round(info.frames / seekunit()));
  $('seek').value = 0;
  Object.assign(document.body.dataset, { frames: 0, peak: 0, order: 0, row: 0, pos: 0, rate: info.rate, subsong: 0 });
  seekid = 0;
  $('order').textContent = `0/${info.orders}`;
  $('row').textContent = `0/${info.rows[0] ?? 0}`;
  $('time').textContent = `0:00 / ${clock(songSeconds())}`;
  showSubsongs();
  meters.build(info.channels);
  player.setLoop($('loop').checked);
}

// The chosen subsong: its first order and once-through length (the whole song
// when it has one).
const firstOrder = () => info.subsongs?.[subsong]?.order ?? 0;
const songSeconds = () => (info.subsongs?.[subsong]?.frames ?? info.frames) / info.rate;

// The panel's subsong selector, for a song of more than one.
function showSubsongs() {
  const sel = $('subsong');
  sel.replaceChildren();
  (info.subsongs ?? []).forEach((s, k) => {
    const o = document.createElement('option');
    o.value = String(k);
    o.textContent = `${k + 1}: order ${s.order}, ${clock(s.frames / info.rate)}`;
    o.dataset.order = s.order;
    o.dataset.frames = s.frames;
    sel.appendChild(o);
  });
  sel.value = '0';
  $('subbox').hidden = (info.subsongs ?? []).length < 2;
}

// Plays subsong k from its first order: the seek bar, the time and a play
// after the end are then its own.
async function chooseSubsong(k) {
  if (!info || !info.subsongs?.[k]) return;
  subsong = k;
  document.body.dataset.subsong = k;
  $('seek').max = Math.max(1, Math.round(songSeconds() * info.rate / seekunit()));
  $('seek').value = 0;
  $('time').textContent = `0:00 / ${clock(songSeconds())}`;
  // The panel's length is the subsong's too (the first one's is the song's from order 0).
  const len = document.querySelector('[data-fact=length]');
  if (len) len.textContent = k === 0 ? `${clock(info.seconds)}${info.loops ? ', then it repeats' : ''}` : `${clock(songSeconds())} (subsong ${k + 1})`;
  await seekTo(firstOrder(), 0);
}

// New files from the chooser or a drop: the first that loads starts a new
// queue; if none does, what was playing plays on.
async function openFiles(files) {
  if (!files.length) return;
  clearMessages();
  const q = Queue.of(files);
  for (const i of q.candidates(0, 1)) {
    if (await tryEntry(q.entries[i])) {
      q.current = i;
      queue = q;
      showQueue();
      return;
    }
  }
  if (!info) setState('refused');
  if (!queue.length) { queue = q; showQueue(); }
}

async function playEntry(i) {
  if (await tryEntry(queue.entries[i])) queue.current = i;
  showQueue();
}

// Next or previous playable file; false when there is none that way.
async function step(dir) {
  for (const i of queue.candidates(queue.current + dir, dir)) {
    if (await tryEntry(queue.entries[i])) {
      queue.current = i;
      showQueue();
      return true;
    }
    showQueue();
  }
  return false;
}

async function songEnded() {
  if (!$('loop').checked && (await step(1))) return;
  ended = true;
  $('play').textContent = 'Play';
  meters.silence();
  setState('ended');
  document.body.dataset.ended = '1';
}

// Calls on the player one at a time, in the order the listener made them.
let chain = Promise.resolve();
function run(fn) {
  chain = chain.then(fn).catch((err) => addMessage('error', String(err.message || err)));
  return chain;
}

// The time shown is the song's own clock: where on its once-through timeline it plays.
function showStatus(s) {
  // Until a seek has landed the statuses still tell the old position: the bar keeps the target.
  if (!holding && (s.seeked ?? 0) >= seekid) {
    $('time').textContent = `${clock(s.position / info.rate)} / ${clock(songSeconds())}`;
    $('order').textContent = `${s.order}/${s.orders}`;
    $('row').textContent = `${s.row}/${s.rows}`;
    $('seek').value = Math.round(s.position / seekunit());
    $('seek').setAttribute('aria-valuetext', `${clock(s.position / info.rate)}, order ${s.order} row ${s.row}`);
  }
  $('pattern').textContent = s.pattern;
  $('speed').textContent = s.speed;
  $('tempo').textContent = s.tempo;
  if (s.playing && !s.paused) meters.set(s.levels, s.peakl, s.peakr);
  else meters.silence();
  if (s.scopes) meters.drawScopes(s.scopes);
  const d = document.body.dataset;
  d.order = s.order;
  d.row = s.row;
  d.frames = s.frame;
  d.peak = s.peak;
  d.pos = s.position;
  d.ramped = s.ramped ? '1' : '0';
  d.separation = s.separation;
}

// To a row, or (order null) to the row playing at `row` seconds on the timeline.
async function seekTo(order, row) {
  if (!player || !info) { seekid = 0; return; }
  seekid = await (order === null ? player.seekTime(row, firstOrder()) : player.seek(order, row));
  if (ended || !paused) { paused = ended = false; $('play').textContent = 'Pause'; setState('playing'); }
  delete document.body.dataset.ended;
}

async function playPause() {
  if (!player || !info) return;
  if (player.held && player.node && !paused && !ended) return player.unlock();
  if (!player.node || ended) {
    await player.restart(firstOrder());
    paused = ended = false;
    delete document.body.dataset.ended;
  } else if (paused) { player.resume(); paused = false; }
  else { player.pause(); paused = true; }
  $('play').textContent = paused ? 'Play' : 'Pause';
  setState(paused ? 'paused' : 'playing');
}

function orderStep(d) {
  if (!info) return;
  const s = player.status;
  const at = s ? s.order : 0;
  seekTo(Math.max(0, Math.min(info.orders - 1, at + d)), 0);
}

function toggleMute(c) {
  if (!player || !info || c >= info.channels) return;
  const on = !player.muted.has(c);
  player.mute(c, on);
  meters.setMuted(c, on);
}

function setVolume(v) {
  v = Math.max(0, Math.min(127, v));
  $('volume').value = v;
  if (player) player.setVolume(v);
}

function stop() {
  if (!player) return;
  player.stop();
  paused = false;
  $('play').textContent = 'Play';
  meters.silence();
  setState('stopped');
}

$('file').addEventListener('change', (e) => {
  const files = [...e.target.files];
  e.target.value = '';   // the same file chosen again is a new choice
  run(() => openFiles(files));
});
const drop = $('drop');
drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  const files = [...e.dataTransfer.files];
  run(() => openFiles(files));
});
// A song dropped anywhere on the page goes to the drop zone, not to a new tab.
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  if (!drop.contains(e.target)) run(() => openFiles([...e.dataTransfer.files]));
});

$('play').addEventListener('click', () => {
  if (player && player.held) player.unlock();   // within the click itself, as browsers ask
  run(playPause);
});
$('held').addEventListener('click', () => player && player.unlock());
$('stop').addEventListener('click', () => run(stop));
$('prev').addEventListener('click', () => run(() => orderStep(-1)));
$('next').addEventListener('click', () => run(() => orderStep(1)));
$('prevfile').addEventListener('click', () => run(() => step(-1)));
$('nextfile').addEventListener('click', () => run(() => step(1)));
$('volume').addEventListener('input', (e) => setVolume(Number(e.target.value)));
$('loop').addEventListener('change', (e) => player && player.setLoop(e.target.checked));
function setScopes(on) {
  $('scopes').checked = on;
  meters.setScopes(on);
  if (player) player.setScopes(on);
}
$('scopes').addEventListener('change', (e) => setScopes(e.target.checked));
$('subsong').addEventListener('change', (e) => run(() => chooseSubsong(Number(e.target.value))));
// The volume ramp (tracker-faithful playback), or the exact unramped mix.
function setRamping(on) {
  $('ramp').checked = on;
  if (player) player.setRamping(on);
}
$('ramp').addEventListener('change', (e) => setRamping(e.target.checked));
// A MOD's stereo separation (the Amiga's hard left and right at 100 %).
function setSeparation(percent) {
  const p = Math.max(0, Math.min(100, percent));
  $('separation').value = p;
  $('separationvalue').textContent = `${p} %`;
  if (player) player.setSeparation(p);
}
$('separation').addEventListener('input', (e) => setSeparation(Number(e.target.value)));

const seek = $('seek');
seek.addEventListener('pointerdown', () => { holding = true; });
addEventListener('pointerup', () => { holding = false; });
addEventListener('pointercancel', () => { holding = false; });
const seekSeconds = () => Number(seek.value) / 10;
seek.addEventListener('input', () => {
  $('time').textContent = `${clock(seekSeconds())} / ${clock(songSeconds())}`;
});
seek.addEventListener('change', () => {
  seekid = Infinity;   // the bar keeps its place until this seek has a number and has landed
  const t = seekSeconds();
  run(() => seekTo(null, t));
});
// Arrows on the focused bar move by seconds (the bar's own step is a tenth).
seek.addEventListener('keydown', (e) => {
  if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight' || e.ctrlKey || e.metaKey || e.altKey) return;
  e.preventDefault();
  e.stopPropagation();
  const step = (e.key === 'ArrowRight' ? 1 : -1) * SEEK_KEY_SECONDS * 10;
  seek.value = Math.max(0, Math.min(Number(seek.max), Number(seek.value) + step));
  seek.dispatchEvent(new Event('input'));
  seek.dispatchEvent(new Event('change'));
});

// The keys of trsplay. Arrows and Home/End stay with a focused slider.
document.addEventListener('keydown', (e) => {
  if (player && player.held) player.unlock();   // a key lets a held page sound
  if (e.ctrlKey || e.metaKey || e.altKey || !info) return;
  const onSlider = e.target instanceof HTMLInputElement && e.target.type === 'range';
  const k = e.key;
  if (onSlider && /^(Arrow|Home|End|Page)/.test(k)) return;
  if (k === ' ') run(playPause);
  else if (k === 'ArrowRight') run(() => orderStep(1));
  else if (k === 'ArrowLeft') run(() => orderStep(-1));
  else if (k === 'n' || k === 'N') run(() => step(1));
  else if (k === 'p' || k === 'P') run(() => step(-1));
  else if (k === '+' || k === '=') setVolume(Number($('volume').value) + VOLUME_STEP);
  else if (k === '-') setVolume(Number($('volume').value) - VOLUME_STEP);
  else if (k >= '0' && k <= '9') toggleMute(k === '0' ? 9 : Number(k) - 1);
  else if (k === 's' || k === 'S') setScopes(!$('scopes').checked);
  else if (k === 'r' || k === 'R') setRamping(!$('ramp').checked);
  else if (k === 'l' || k === 'L') { $('loop').checked = !$('loop').checked; player.setLoop($('loop').checked); }
  else return;
  e.preventDefault();
});
