// The web player in headless Chromium: offline renders equal the desktop
// renderer's frames bit for bit, and fast; the page plays a chosen song through
// the AudioWorklet, pauses, seeks; a refused file shows its reason. Leaves a
// screenshot of the page playing. Usage: node webtest.mjs URL SITE_DIR
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, site] = process.argv.slice(2);
const songs = JSON.parse(readFileSync(path.join(site, 'songs.json'), 'utf8'));
let passed = 0, failed = 0;

function check(name, ok, detail = '') {
  if (ok) passed++; else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('which', [name], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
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
  await page.goto(url, { waitUntil: 'load' });

  // 1. Offline renders against the desktop renderer's WAV data.
  const results = await page.evaluate(async (songs) => {
    const { TrsPlayer } = await import('./trsplayer.js');
    const p = await TrsPlayer.create();
    const out = [];
    for (const s of songs) {
      const bytes = new Uint8Array(await (await fetch(s.file)).arrayBuffer());
      const ref = new Uint8Array(await (await fetch(s.ref)).arrayBuffer()).subarray(44);
      await p.load(bytes, { classic: s.mode === 'classic' });
      const pcm = new Uint8Array(p.renderOffline(s.frames, { volume: s.volume }).buffer);
      let first = -1;
      if (pcm.length !== ref.length) first = Math.min(pcm.length, ref.length);
      else for (let i = 0; i < pcm.length; i++) if (pcm[i] !== ref[i]) { first = i; break; }
      out.push({ name: `${s.name} (${s.mode})`, bytes: pcm.length, first });
    }
    // Speed: one minute of the first song, timed in the page.
    const bytes = new Uint8Array(await (await fetch(songs[0].file)).arrayBuffer());
    await p.load(bytes);
    const t0 = performance.now();
    p.renderOffline(60 * 44100, { repeat: -1 });
    const ms = performance.now() - t0;
    return { out, speed: 60000 / ms };
  }, songs);
  for (const r of results.out)
    check(`offline render of ${r.name} equals the desktop render`, r.first < 0,
      r.first < 0 ? `${r.bytes} bytes` : `first difference at byte ${r.first}`);
  check('renders at least 100x real time in the page', results.speed >= 100, `${results.speed.toFixed(0)}x`);

  // 2. The page plays a chosen file through the AudioWorklet.
  const input = await page.$('#file');
  await input.uploadFile(path.join(site, songs[0].file));
  const playing = await page.waitForFunction(
    () => document.body.dataset.state === 'playing' && Number(document.body.dataset.frames || 0) > 44100
      && Number(document.body.dataset.peak || 0) > 0, { timeout: 20000 }).then(() => true, () => false);
  check('the page plays a chosen song (frames rendered, not silent)', playing,
    await page.evaluate(() => JSON.stringify(document.body.dataset)));
  await page.screenshot({ path: path.join(site, 'playing.png') });

  await page.click('#play');   // pause
  await page.waitForFunction(() => document.body.dataset.state === 'paused', { timeout: 5000 });
  await new Promise((r) => setTimeout(r, 300));
  const f1 = await page.evaluate(() => Number(document.body.dataset.frames));
  await new Promise((r) => setTimeout(r, 700));
  const f2 = await page.evaluate(() => Number(document.body.dataset.frames));
  check('pause stops the song', f1 === f2, `${f1} then ${f2}`);
  await page.click('#play');   // resume
  const resumed = await page.waitForFunction((f) => Number(document.body.dataset.frames) > f + 4410, { timeout: 5000 }, f2)
    .then(() => true, () => false);
  check('resume goes on', resumed);

  const before = await page.evaluate(() => Number(document.body.dataset.order));
  await page.click('#next');
  const seeked = await page.waitForFunction((o) => Number(document.body.dataset.order) === o + 1, { timeout: 5000 }, before)
    .then(() => true, () => false);
  check('next order seeks', seeked, `from ${before} to ${await page.evaluate(() => document.body.dataset.order)}`);

  // 3. A refused file shows its reason.
  const bad = path.join(site, 'notasong.xm');
  writeFileSync(bad, 'This is a text file, not a module.\n');
  await page.$('#file').then((h) => h.uploadFile(bad));
  const refused = await page.waitForFunction(() => document.body.dataset.state === 'refused', { timeout: 5000 })
    .then(() => true, () => false);
  const text = await page.evaluate(() => document.getElementById('message').textContent);
  check('a refused file shows its reason', refused && /notasong\.xm: .*not a module/.test(text), text);
  await page.screenshot({ path: path.join(site, 'refused.png') });

  check('no errors in the page', errors.length === 0, errors.join(' | '));
} catch (err) {
  check('web test ran to the end', false, String(err && err.stack || err));
} finally {
  clearTimeout(timer);
  await browser.close();
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
