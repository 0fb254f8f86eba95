#!/usr/bin/env python3
"""A recording of trsplay that was paused once, against trsrender's frames.

  pausecheck.py CAPTURE.wav REFERENCE.wav RATE

Both are aligned at their first non-zero frame. The recording must follow the
reference frame for frame, then may hold silence (the pause) and must go on
with exactly the frames that follow, for at least a second (RATE frames) on
each side of the pause.
"""
import struct
import sys


def frames(path):
    data = open(path, 'rb').read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        sys.exit(f'{path}: not a WAV file')
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if tag == b'data':
            body = data[at + 8:at + 8 + size] if size != 0xFFFFFFFF else data[at + 8:]
            n = len(body) // 4
            return list(struct.iter_unpack('<hh', body[:4 * n]))
        at += 8 + size + (size & 1)
    sys.exit(f'{path}: no data chunk')


def first_sound(f):
    return next((i for i, v in enumerate(f) if v != (0, 0)), None)


def main():
    cap, ref, need = frames(sys.argv[1]), frames(sys.argv[2]), int(sys.argv[3])
    c, r = first_sound(cap), first_sound(ref)
    if c is None or r is None:
        sys.exit('no sound in the recording or the reference')
    before = 0
    while c < len(cap) and r < len(ref) and cap[c] == ref[r]:
        c, r, before = c + 1, r + 1, before + 1
    if before < need:
        sys.exit(f'only {before} frames match before the pause (at least {need} needed)')
    gap = 0
    while c < len(cap) and cap[c] == (0, 0):
        c, gap = c + 1, gap + 1
    # The pause comes within a frame of where the song stood; the song's own
    # silent frames there may fall on either side of it.
    while r < len(ref) and ref[r] == (0, 0):
        r += 1
    after = 0
    while c < len(cap) and r < len(ref) and cap[c] == ref[r]:
        c, r, after = c + 1, r + 1, after + 1
    if gap < need // 10:
        sys.exit(f'no pause in the recording: {before} frames, then {gap} silent ones')
    if after < need:
        sys.exit(f'{before} frames match, then a pause of {gap} frames, but only {after} after it')
    print(f'{before} frames, a pause of {gap / need:.2f} s, then {after} frames continue the song')


main()
