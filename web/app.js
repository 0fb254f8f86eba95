// app.js: the page around trsplayer.js: a dropped or chosen file is loaded and
// played; the status line, the meters and the controls follow the player.
import { TrsPlayer, RATE } from './trsplayer.js';

const $ = (id) => document.getElementById(id);
const clock = (s) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;
let player = null;
let info = null;
let paused = false;

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

function buildMeters(n) {
  const box = $('meters');
  box.textContent = '';
  for (let c = 0; c < n; c++) {
    const m = document.createElement('div');
    m.className = 'meter';
    m.innerHTML = `<i style="height:0"></i><span>${c + 1}</span>`;
    m.addEventListener('click', () => {
      const on = !m.classList.contains('muted');
      m.classList.toggle('muted', on);
      player.mute(c, on);
    });
    box.appendChild(m);
  }
}

function showStatus(s) {
  const t = s.frame / RATE;
  $('time').textContent = `${clock(t)} / ${clock(info.seconds)}`;
  $('order').textContent = `${s.order}/${s.orders}`;
  $('pattern').textContent = s.pattern;
  $('row').textContent = s.row;
  $('speed').textContent = s.speed;
  $('tempo').textContent = s.tempo;
  const bars = $('meters').children;
  for (let c = 0; c < bars.length && c < s.levels.length; c++)
    bars[c].firstChild.style.height = `${(s.levels[c] * 100 / 255).toFixed(0)}%`;
  document.body.dataset.order = s.order;
  document.body.dataset.row = s.row;
  document.body.dataset.frames = s.frame;
  document.body.dataset.peak = s.peak;
}

async function open(file) {
  showMessage('');
  try {
    if (!player) {
      player = await TrsPlayer.create();
      player.addEventListener('status', (e) => showStatus(e.detail));
      player.addEventListener('ended', () => { $('play').textContent = 'Play'; document.body.dataset.ended = '1'; });
      player.addEventListener('error', (e) => showMessage(e.detail));
    }
    info = await player.load(new Uint8Array(await file.arrayBuffer()), { name: file.name });
  } catch (err) {
    $('player').hidden = true;
    showMessage(`${file.name}: ${err.message}`);
    document.body.dataset.state = 'refused';
    return;
  }
  $('title').textContent = info.title || file.name;
  $('mode').textContent = info.faithful ? 'tracker-faithful' : 'classic';
  $('player').hidden = false;
  if (info.warnings.length) showMessage(info.warnings.join('\n'));
  buildMeters(info.channels);
  player.setLoop($('loop').checked);
  await player.play(0);
  paused = false;
  $('play').textContent = 'Pause';
  document.body.dataset.state = 'playing';
  delete document.body.dataset.ended;
}

$('file').addEventListener('change', (e) => { if (e.target.files[0]) open(e.target.files[0]); });
const drop = $('drop');
drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files[0]) open(e.dataTransfer.files[0]);
});

$('play').addEventListener('click', async () => {
  if (!player || !info) return;
  if (!player.node) { await player.play(0); paused = false; }
  else if (paused) { player.resume(); paused = false; }
  else { player.pause(); paused = true; }
  $('play').textContent = paused ? 'Play' : 'Pause';
  document.body.dataset.state = paused ? 'paused' : 'playing';
});
const step = (d) => {
  const s = player && player.status;
  if (s) player.seek(Math.max(0, Math.min(s.orders - 1, s.order + d)), 0);
};
$('prev').addEventListener('click', () => step(-1));
$('next').addEventListener('click', () => step(1));
$('stop').addEventListener('click', () => {
  if (!player) return;
  player.stop();
  $('play').textContent = 'Play';
  document.body.dataset.state = 'stopped';
});
$('volume').addEventListener('input', (e) => player && player.setVolume(Number(e.target.value)));
$('loop').addEventListener('change', (e) => player && player.setLoop(e.target.checked));
