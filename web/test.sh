#!/usr/bin/env bash
# make web-test: builds the WebAssembly modules, renders reference WAVs of the
# first seconds of a few corpus songs with the desktop trsrender, serves the
# page on loopback and drives it in headless Chromium (web/test/webtest.mjs).
# Usage: web/test.sh BUILD_DIR TRSRENDER CORPUS
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$1 trsrender=$2 corpus=$3
site="$out/site"
rm -rf "$site"
mkdir -p "$site/songs"
"$top/web/build.sh" "$out"
cp "$out"/*.wasm "$out/sizes.json" "$top"/web/*.js "$top"/web/index.html "$top"/web/style.css "$site/"

# Songs: real ones with 8- and 16-bit samples, both frequency modes, many
# channels, every format; one also in the classic mode (trsrender -c), one at the highest
# master volume, so that clipping shows (trsrender -m 127), a MOD at half stereo
# separation (trsrender -w 50). Each at 44100 and at 48000
# frames per second (trsrender -f 48000), the rate of most contexts.
songs=(songs/milkytracker/theday.xm songs/milkytracker/milky.xm songs/libxmp/xyce-dans_la_rue.xm
  songs/raylib/spy_versus_spy.xm songs/libxmp/JUHO_-_Ihana_paiva.xm songs/libxmp/JUHO_-_Ihana_paiva.xm:classic
  songs/libxmp/roadblas.xm:loud s3m/songs/basket.s3m s3m/songs/mm2flash.s3m mod/songs/APATHY.MOD
  mod/songs/Crepequs.mod mod/songs/gidion_graveland.mod mod/songs/APATHY.MOD:sep50)
seconds=6
json="["
for entry in "${songs[@]}"; do
  s=${entry%%:*} mode=${entry#*:}
  [ "$mode" = "$entry" ] && mode=faithful
  src="$corpus/$s"
  [ -f "$src" ] || { echo "web-test: missing corpus song $src" >&2; exit 1; }
  name=$(basename "$s")
  cp "$src" "$site/songs/$name"
  flags=() vol=64 sep=100
  [ "$mode" = classic ] && flags=(-c)
  [ "$mode" = loud ] && flags=(-m 127) vol=127
  [ "$mode" = sep50 ] && flags=(-w 50) sep=50
  "$trsrender" -q "${flags[@]}" -s "$seconds" "$src" "$site/songs/$name.$mode.wav"
  "$trsrender" -q "${flags[@]}" -f 48000 -s "$seconds" "$src" "$site/songs/$name.$mode.48000.wav"
  json+="{\"name\":\"$name\",\"mode\":\"$mode\",\"file\":\"songs/$name\",\"ref\":\"songs/$name.$mode.wav\",\"frames\":$((seconds * 44100)),"
  json+="\"ref48\":\"songs/$name.$mode.48000.wav\",\"frames48\":$((seconds * 48000)),\"volume\":$vol,\"separation\":$sep},"
done
echo "${json%,}]" > "$site/songs.json"
# Played in the page only: the most channels a song can have, a song of
# two and a half seconds that ends, one with a song message and one of three
# subsongs.
cp "$corpus/songs/raylib/2t2m_spa.xm" "$corpus/tests/libxm/sample-ping-pong.xm" "$corpus/songs/raylib/mini1111.xm" \
  "$corpus/mod/songs/CV_BOSS.MOD" "$site/songs/"
# A song of three subsongs, and the desktop's list of them for the page's selector.
"$trsrender" -i "$corpus/mod/songs/CV_BOSS.MOD" >"$site/songs/CV_BOSS.MOD.subsongs.txt" 2>/dev/null

(cd "$top/web/test" && { [ -d node_modules/puppeteer-core ] && [ -d node_modules/chiptune3 ] ||
  npm ci --no-audit --no-fund --loglevel=error; })
# chiptune3 (libopenmpt in WebAssembly), the page's speed is measured against it.
cp -r "$top/web/test/node_modules/chiptune3" "$site/chiptune3"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$out/http.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null && break
  sleep 0.1
done
node "$top/web/test/webtest.mjs" "http://127.0.0.1:$port/index.html" "$site"
echo "web-test: screenshots in $site/: playing.png, refused.png, page-390.png, page-1280.png, held.png, scopes.png, subsongs.png"
