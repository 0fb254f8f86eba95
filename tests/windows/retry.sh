#!/usr/bin/env bash
# Runs a real-time test once more when its first run fails. Under wine the
# device keeps only about 10 ms queued, so on a loaded machine a capture can
# take in a stretch of silence that the program never wrote; a wrong result
# fails both runs.
#   retry.sh COMMAND [ARGS...]   (77, skipped, is passed on at once)
set -u
"$@"
status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] && exit "$status"
echo "retrying once: a real-time capture can lose frames on a loaded machine"
exec "$@"
