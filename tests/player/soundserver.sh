# Sourced by the tests that hear a program's real output: a private PulseAudio
# server with a null sink, and a recorder on its monitor.
#   soundserver_start WORK   environment in WORK/run, server log in WORK/pa.log; the sink
#                            and the recorder run at $SOUND_RATE frames per second (44100)
#   recorder_start FILE      records the sink's monitor into a WAV file
#   recorder_stop            ends the recording (its WAV header completed)
#   soundserver_stop         ends the server (continued first, if stopped)
# Sets $server and $recorder to the processes' ids ("" when not running).
server="" recorder=""

soundserver_start() {
  export XDG_RUNTIME_DIR=$1/run HOME=$1/run
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  unset PULSE_SERVER PULSE_SINK DISPLAY
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --realtime=no --high-priority=no \
    --load="module-null-sink sink_name=capture rate=${SOUND_RATE:-44100} channels=2 format=s16le" \
    --load=module-native-protocol-unix </dev/null >"$1/pa.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

recorder_start() {
  parec -d capture.monitor --latency-msec=20 --rate="${SOUND_RATE:-44100}" --channels=2 --format=s16le \
    --file-format=wav "$1" </dev/null 2>"$1.log" &
  recorder=$!
  # An idle null sink renders ahead, and a stream started at once stalls: let both pass.
  sleep 2.2
}

recorder_stop() {
  [ -n "$recorder" ] || return 0
  kill -INT "$recorder" 2>/dev/null
  wait "$recorder" 2>/dev/null
  recorder=""
}

soundserver_stop() {
  recorder_stop
  [ -n "$server" ] || return 0
  kill -CONT "$server" 2>/dev/null
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  server=""
}
