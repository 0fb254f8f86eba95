#!/usr/bin/env python3
"""Generates "Paper Lanterns", the song the player carries, as an XM file.

Everything is integer arithmetic (sine table from an integer series, seeded
xorshift noise, fixed-point envelopes), so the output is the same byte for byte
on every machine and Python version.

Usage: makesong.py [output.xm]   (default: theme.xm beside this script)
"""

import os
import struct
import sys

# ---------------------------------------------------------------------------
# Integer synthesis helpers

SINE_BITS = 12
SINE_SIZE = 1 << SINE_BITS          # entries per full turn
SINE_AMP = 32767


def make_sine():
    """Full-turn sine table, amplitude SINE_AMP, from a fixed-point Taylor series."""
    one = 1 << 64
    # pi to 40 decimals, scaled to the fixed point
    pi = 31415926535897932384626433832795028841971 * one // 10 ** 40
    table = []
    for k in range(SINE_SIZE):
        x = 2 * pi * k // SINE_SIZE
        if x > pi:
            x -= 2 * pi                 # the series converges fastest on -pi..pi
        term = x
        total = x
        n = 1
        while term != 0:
            term = -term * x // one * x // one // ((2 * n) * (2 * n + 1))
            total += term
            n += 1
        table.append((total * SINE_AMP + one // 2) // one)
    return table


SINE = make_sine()


def sine_at(phase):
    """Sine of a 32-bit phase (a full turn is 2^32), linearly interpolated."""
    phase &= 0xFFFFFFFF
    i = phase >> (32 - SINE_BITS)
    frac = (phase >> (16 - SINE_BITS)) & 0xFFFF
    a = SINE[i]
    b = SINE[(i + 1) & (SINE_SIZE - 1)]
    return a + (((b - a) * frac) >> 16)


class Noise:
    """Seeded xorshift32: the same stream on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        """Next value, -32768..32767."""
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return (x >> 16) - 32768


def decay_factor(tau_ms, rate):
    """Per-point multiplier (16 fractional bits) that falls to 1/e in tau_ms."""
    points = tau_ms * rate // 1000
    return 65536 - (65536 + points // 2) // points


def scale_to(values, peak):
    """Scales so the largest magnitude becomes peak (rounded, integer)."""
    top = max(abs(v) for v in values) or 1
    return [(2 * v * peak + top) // (2 * top) for v in values]


def band_saw(phase, harmonics):
    """Band-limited sawtooth: sum of sin(h*x)/h for h = 1..harmonics."""
    total = 0
    for h in range(1, harmonics + 1):
        total += sine_at(h * phase) * (65536 // h)
    return total >> 16


def band_square(phase, harmonics):
    """Band-limited square: odd harmonics up to the given one, 1/h each."""
    total = 0
    for h in range(1, harmonics + 1, 2):
        total += sine_at(h * phase) * (65536 // h)
    return total >> 16


def cycles(period, brightness, wave):
    """One cycle of `period` points per brightness value, back to back."""
    out = []
    for harmonics in brightness:
        for i in range(period):
            out.append(wave((i << 32) // period, harmonics))
    return out


# ---------------------------------------------------------------------------
# The instruments' samples

DRUM_RATE = 16726       # C-4 with relative note +12
HAT_RATE = 33452        # C-4 with relative note +24


def kick():
    """Sine whose pitch falls from ~165 Hz to 45 Hz, with a noise click."""
    n = DRUM_RATE * 34 // 100
    noise = Noise(0x4B1C)
    sweep = 120 << 16                       # Hz above the floor, 16 fractional bits
    sweep_dec = decay_factor(35, DRUM_RATE)
    amp = 1 << 16
    amp_dec = decay_factor(140, DRUM_RATE)
    phase = 0
    out = []
    for i in range(n):
        freq = (45 << 16) + sweep
        phase += freq * 65536 // DRUM_RATE
        v = sine_at(phase) * amp >> 16
        if i < 48:
            v += noise.next() * (48 - i) // 96
        out.append(v)
        sweep = sweep * sweep_dec >> 16
        if i > DRUM_RATE // 50:             # 20 ms at full level, then the tail
            amp = amp * amp_dec >> 16
    return scale_to(out, 124)


def snare():
    """Two short tones for the body and a longer band of noise for the rattle."""
    n = DRUM_RATE // 4
    noise = Noise(0x5EED)
    tone_amp = 1 << 16
    tone_dec = decay_factor(28, DRUM_RATE)
    noise_amp = 1 << 16
    noise_dec = decay_factor(60, DRUM_RATE)
    p1 = p2 = 0
    prev = 0
    out = []
    for _ in range(n):
        p1 += (185 << 32) // DRUM_RATE
        p2 += (330 << 32) // DRUM_RATE
        tone = (sine_at(p1) + sine_at(p2) // 2) * tone_amp >> 16
        raw = noise.next()
        smooth = (raw + prev) // 2            # take the fizz off the top
        prev = raw
        out.append(tone * 2 // 3 + (smooth * noise_amp >> 16))
        tone_amp = tone_amp * tone_dec >> 16
        noise_amp = noise_amp * noise_dec >> 16
    return scale_to(out, 120)


def hat(seed, tau_ms, ms):
    """High-passed noise with an exponential fall."""
    n = HAT_RATE * ms // 1000
    noise = Noise(seed)
    amp = 1 << 16
    dec = decay_factor(tau_ms, HAT_RATE)
    prev = 0
    out = []
    for _ in range(n):
        raw = noise.next()
        out.append((raw - prev) * amp >> 17)
        prev = raw
        amp = amp * dec >> 16
    return scale_to(out, 110)


def crash_loop():
    """Steady bright noise; the instrument's envelope makes the decay."""
    noise = Noise(0xC4A5)
    prev = 0
    out = []
    for _ in range(6000):
        raw = noise.next()
        out.append((raw - prev // 2) // 2)
        prev = raw
    return scale_to(out, 100)


def bass():
    """Saw plus sub sine, bright for the first cycles; the last cycle loops."""
    def wave(phase, harmonics):
        return band_saw(phase, harmonics) + sine_at(phase) // 2
    return scale_to(cycles(128, [28, 24, 20, 17, 14, 12, 11, 10, 9], wave), 25000)


def pad():
    """Three detuned saws and a soft octave: a chorus that a ping-pong loop keeps alive."""
    n = 12000
    base = 1 << 25                          # one cycle per 128 points
    incs = [base, base + base * 7 // 1000, base - base * 6 // 1000]
    phases = [0, 0x40000000, 0x90000000]
    octave = 0
    out = []
    for _ in range(n):
        v = 0
        for k in range(3):
            v += band_saw(phases[k], 12)
            phases[k] += incs[k]
        v += sine_at(octave) // 3
        octave += 2 * base + base // 500
        out.append(v)
    return scale_to(out, 18000)


def pluck():
    """Band-limited square that mellows over its first cycles."""
    return scale_to(cycles(64, [25, 19, 15, 13, 11, 9, 9], band_square), 76)


def lead():
    """Half saw, half square, one looped cycle after a brighter start."""
    def wave(phase, harmonics):
        return band_saw(phase, harmonics) + band_square(phase, harmonics // 2 + 1)
    return scale_to(cycles(64, [18, 15, 13, 12], wave), 22000)


# ---------------------------------------------------------------------------
# XM records

def xm_sample(data, bits, vol, pan, relnote, finetune=0, loop=0, loopstart=0,
              looplen=0, name=""):
    """A sample: points, 8 or 16 bits, loop 0 none / 1 forward / 2 ping-pong,
    loop start and length counted in points."""
    return dict(data=data, bits=bits, vol=vol, pan=pan, relnote=relnote,
                finetune=finetune, loop=loop, loopstart=loopstart,
                looplen=looplen, name=name)


def xm_instrument(name, samples, keymap=None, venv=None, vsus=None,
                  vloop=None, penv=None, psus=None, ploop=None, fadeout=0,
                  vibrato=(0, 0, 0, 0)):
    """An instrument; envelopes are lists of (tick, value 0..64), vibrato is
    (type, sweep, depth, rate)."""
    return dict(name=name, samples=samples, keymap=keymap or [0] * 96,
                venv=venv, vsus=vsus, vloop=vloop, penv=penv, psus=psus,
                ploop=ploop, fadeout=fadeout, vibrato=vibrato)


def text(s, size):
    b = s.encode("ascii")
    return b[:size] + bytes(size - min(len(b), size))


def envelope_bytes(points):
    out = b""
    for tick, value in points or []:
        out += struct.pack("<HH", tick, value)
    return out + bytes(48 - len(out))


def envelope_type(points, sustain, loop):
    if not points:
        return 0
    return 1 | (2 if sustain is not None else 0) | (4 if loop is not None else 0)


def sample_bytes(s):
    """Delta-coded data, as the format stores it."""
    prev = 0
    out = bytearray()
    if s["bits"] == 16:
        for v in s["data"]:
            out += struct.pack("<h", ((v - prev + 32768) & 0xFFFF) - 32768)
            prev = v
    else:
        for v in s["data"]:
            out.append((v - prev) & 0xFF)
            prev = v
    return bytes(out)


def write_instrument(ins):
    samples = ins["samples"]
    venv, penv = ins["venv"], ins["penv"]
    vloop = ins["vloop"] or (0, 0)
    ploop = ins["ploop"] or (0, 0)
    vibtype, sweep, depth, rate = ins["vibrato"]
    out = struct.pack("<I", 243) + text(ins["name"], 22) + struct.pack("<BH", 0, len(samples))
    out += struct.pack("<I", 40) + bytes(ins["keymap"])
    out += envelope_bytes(venv) + envelope_bytes(penv)
    out += struct.pack("<8B", len(venv or []), len(penv or []),
                       ins["vsus"] or 0, vloop[0], vloop[1],
                       ins["psus"] or 0, ploop[0], ploop[1])
    out += struct.pack("<2B", envelope_type(venv, ins["vsus"], ins["vloop"]),
                       envelope_type(penv, ins["psus"], ins["ploop"]))
    out += struct.pack("<4BHH", vibtype, sweep, depth, rate, ins["fadeout"], 0)
    assert len(out) == 243
    width = 0
    for s in samples:
        width = s["bits"] // 8
        out += struct.pack("<III", len(s["data"]) * width, s["loopstart"] * width,
                           s["looplen"] * width)
        out += struct.pack("<BbBBbB", s["vol"], s["finetune"],
                           s["loop"] | (0x10 if width == 2 else 0), s["pan"],
                           s["relnote"], 0)
        out += text(s["name"], 22)
    for s in samples:
        out += sample_bytes(s)
    return out


# ---------------------------------------------------------------------------
# Patterns

NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
KEYOFF = 97


def note(name):
    """'C-4' -> 49, '===' -> key off."""
    if name == "===":
        return KEYOFF
    return int(name[2]) * 12 + NOTE_NAMES.index(name[:2]) + 1


def transpose(name, semis):
    n = note(name) - 1 + semis
    return NOTE_NAMES[n % 12] + str(n // 12)


def effect(code):
    """'E93' -> (14, 0x93); 'F7D' -> (15, 0x7D): the digits as a tracker shows them."""
    return int(code[0], 36), int(code[1:], 16)


# volume-column bytes
def V(vol):          # set volume 0..64
    return 0x10 + vol


def VSLIDEDN(x):
    return 0x60 + x


def VPAN(x):         # panning x * 17
    return 0xC0 + x


def VPORTA(x):       # tone portamento speed x * 16
    return 0xF0 + x


class Pattern:
    def __init__(self, rows, channels):
        self.rows = rows
        self.cells = [[[0, 0, 0, 0, 0] for _ in range(channels)] for _ in range(rows)]

    def put(self, row, ch, n=None, ins=None, vol=None, fx=None):
        if row >= self.rows:
            return
        cell = self.cells[row][ch]
        if n is not None:
            cell[0] = note(n) if isinstance(n, str) else n
        if ins is not None:
            cell[1] = ins
        if vol is not None:
            cell[2] = vol
        if fx is not None:
            cell[3], cell[4] = effect(fx)

    def clear(self, row, ch):
        if row < self.rows:
            self.cells[row][ch] = [0, 0, 0, 0, 0]

    def packed(self):
        out = bytearray()
        for row in self.cells:
            for cell in row:
                mask = 0
                for bit, value in enumerate(cell):
                    if value:
                        mask |= 1 << bit
                if mask == 0x1F:
                    out += bytes(cell)                  # all five: the plain form is shorter
                else:
                    out.append(0x80 | mask)
                    out += bytes(v for v in cell if v)
        return struct.pack("<IBHH", 9, 0, self.rows, len(out)) + bytes(out)


def write_xm(title, channels, speed, tempo, orders, restart, patterns, instruments):
    head = b"Extended Module: " + text(title, 20) + b"\x1a" + text("makesong.py", 20)
    head += struct.pack("<H", 0x0104)
    head += struct.pack("<IHHHHHHHH", 276, len(orders), restart, channels,
                        len(patterns), len(instruments), 1, speed, tempo)
    head += bytes(orders) + bytes(256 - len(orders))
    assert len(head) == 336
    out = bytearray(head)
    for p in patterns:
        out += p.packed()
    for ins in instruments:
        out += write_instrument(ins)
    return bytes(out)


# ---------------------------------------------------------------------------
# The song: A minor, 125 BPM, 16 rows to the bar, four bars to the pattern.

CHANNELS = 12
KICK, SNARE, HAT, BASS, PAD1, PAD2, PAD3, ARP, LEAD, ECHO, CRASH, PERC = range(CHANNELS)
PADS = (PAD1, PAD2, PAD3)

I_KICK, I_SNARE, I_HATS, I_CRASH, I_BASS, I_PAD, I_PLUCK, I_LEAD = range(1, 9)

# name: bass root, pad voicing, arpeggio root and its 0xy intervals
CHORDS = {
    "Am": ("A-1", ("A-3", "C-4", "E-4"), "A-4", "037"),
    "F": ("F-1", ("A-3", "C-4", "F-4"), "F-4", "047"),
    "C": ("C-2", ("G-3", "C-4", "E-4"), "C-5", "047"),
    "G": ("G-1", ("G-3", "B-3", "D-4"), "G-4", "047"),
    "E": ("E-1", ("G#3", "B-3", "E-4"), "E-4", "047"),
    "Dm": ("D-2", ("A-3", "D-4", "F-4"), "D-5", "037"),
    "Em": ("E-1", ("G-3", "B-3", "E-4"), "E-4", "037"),
}

PAD_PANS = (VPAN(4), VPAN(8), VPAN(11))


def pads(p, bar, chord, glide=False, length=16):
    """One chord on the three pad voices; a glide slides there from the last chord."""
    for voice, ch in enumerate(PADS):
        n = CHORDS[chord][1][voice]
        if glide:
            p.put(bar * 16, ch, n, vol=VPORTA(3))
        else:
            p.put(bar * 16, ch, n, I_PAD, PAD_PANS[voice])
    if length < 16:
        for ch in PADS:
            p.put(bar * 16 + length, ch, "===")


def bassline(p, bar, chord, style="groove"):
    root = CHORDS[chord][0]
    r = bar * 16
    if style == "long":
        p.put(r, BASS, root, I_BASS)
        p.put(r + 8, BASS, root, I_BASS)
        p.put(r + 14, BASS, "===")
        return
    if style == "pedal":                       # staccato eighths on the root
        for i in range(0, 16, 2):
            p.put(r + i, BASS, root, I_BASS, fx="EC2")
        return
    steps = [(0, 0), (3, 0), (6, 12), (8, 0), (10, 7), (12, 12), (14, 7)]
    for row, semis in steps:
        p.put(r + row, BASS, transpose(root, semis), I_BASS,
              fx="EC3" if semis == 12 else None)


def arp_chord(p, bar, chord, accent=V(48), soft=V(32)):
    """Pluck on every eighth, the chord spun by the arpeggio command."""
    _, _, root, intervals = CHORDS[chord]
    for i in range(0, 16, 2):
        p.put(bar * 16 + i, ARP, root, I_PLUCK, accent if i % 4 == 0 else soft,
              fx=intervals)


def arp_broken(p, bar, chord):
    """Broken chord in eighths an octave above the pads, cut short for bounce."""
    voicing = CHORDS[chord][1]
    order = [0, 2, 1, 2, 0, 2, 1, 2]
    for k, i in enumerate(range(0, 16, 2)):
        n = transpose(voicing[order[k]], 12)
        p.put(bar * 16 + i, ARP, n, I_PLUCK, V(42) if k % 2 == 0 else V(29), fx="EC4")


def drums(p, bar, fill=None, kick_extra=(), hats=True):
    r = bar * 16
    for row in (0, 8) + tuple(kick_extra):
        p.put(r + row, KICK, "C-4", I_KICK)
    p.put(r + 4, SNARE, "C-4", I_SNARE)
    p.put(r + 12, SNARE, "C-4", I_SNARE)
    if bar % 2 == 1:
        # a ghost from the middle of the sample, and a flam before the backbeat
        p.put(r + 10, SNARE, "C-4", I_SNARE, V(22), fx="908")
        p.put(r + 11, SNARE, "C-4", I_SNARE, V(19), fx="ED4")
    if hats:
        for i in range(0, 16, 2):
            p.put(r + i, HAT, "C-4", I_HATS, V(48) if i % 4 == 0 else V(32))
        p.put(r + 7, HAT, "C-4", I_HATS, V(16))
        if bar % 2 == 1:
            p.put(r + 14, HAT, "C-5", I_HATS, V(38))    # open hat into the next bar
        else:
            p.put(r + 15, HAT, "C-4", I_HATS, V(19), fx="E93")


def tom_fill(p, bar):
    """Falling toms on the last half bar: the kick drum pitched up and bent down."""
    r = bar * 16
    for i, n in zip((8, 10, 12, 14), ("D-5", "A-4", "F-4", "C-4")):
        p.put(r + i, PERC, n, I_KICK, V(58), fx="20C")
        p.put(r + i + 1, PERC, fx="200")
    for row in range(8, 16):
        p.clear(r + row, KICK)                 # the fill owns the low end
    p.put(r + 14, SNARE, "C-4", I_SNARE, fx="E93")
    p.put(r + 15, SNARE, "C-4", I_SNARE, V(64), fx="E92")


def crash(p, row, vol=None):
    p.put(row, CRASH, "C-4", I_CRASH, vol)


def melody(p, ch, start, phrase, ins=I_LEAD, vol=None, plain=False, pan=None):
    """Writes a phrase such as "E-5:6 D-5:2 A-4:8~".

    After the length: ~ vibrato on the held part, / tone portamento into the
    note, \\ a fall at its end, ^ a scoop up into it, * the last note's fade.
    A rest '---' keys the previous note off. `plain` drops the ornaments (the
    echo voice plays the notes only).
    """
    row = start
    for token in phrase.split():
        name, rest = token.split(":")
        length = int("".join(c for c in rest if c.isdigit()))
        marks = "" if plain else "".join(c for c in rest if not c.isdigit())
        if name == "---":
            p.put(row, ch, "===")
        elif "/" in marks:
            p.put(row, ch, name, vol=vol, fx="328")
            for k in range(1, min(length, 4)):
                p.put(row + k, ch, fx="300")
        else:
            if "^" in marks:
                # start a fourth below and bend up: 5 ticks of 1 semitone land exactly
                p.put(row, ch, transpose(name, -5), ins, vol, fx="110")
            else:
                p.put(row, ch, name, ins, vol, fx=pan)
        if "~" in marks and length >= 6:
            p.put(row + 3, ch, fx="446")
            for k in range(4, length - (4 if "\\" in marks else 0)):
                p.put(row + k, ch, fx="400")
        if "\\" in marks:
            for k in range(length - 4, length):
                p.put(row + k, ch, vol=VSLIDEDN(3), fx="208")
        if "*" in marks:
            for k in range(4, length):
                p.put(row + k, ch, fx="602")
        row += length


def lead_part(p, phrase, echo=True):
    melody(p, LEAD, 0, phrase)
    if echo:
        # the echo answers three rows late, softer and to the right
        melody(p, ECHO, 3, phrase, vol=V(29), plain=True, pan="8D0")


PHRASE_A1 = ("E-5:6 D-5:2 C-5:4 B-4:2 C-5:2  A-4:8~ C-5:4 F-5:4 "
             "E-5:6 D-5:2 E-5:4 G-5:4/  D-5:12~ ---:4")
PHRASE_A2 = ("E-5:4 A-5:4 G-5:2 E-5:2 C-5:4  F-5:6 E-5:2 D-5:4 C-5:4 "
             "E-5:4 G-5:4 C-6:6/ B-5:2  G-5:4 D-5:2 B-4:10~\\")
PHRASE_A2_END = ("E-5:4 A-5:4 G-5:2 E-5:2 C-5:4  F-5:6 E-5:2 D-5:4 C-5:4 "
                 "E-5:4 G-5:4 C-6:6/ B-5:2  G-5:4 B-5:4 D-6:6~ B-5:2")
PHRASE_B1 = ("C-5:4 F-5:4 A-5:8~  G-5:2 A-5:2 B-5:4 D-6:8~ "
             "B-5:6 G-5:2 E-5:8~  A-5:4 G-5:2 E-5:2 C-5:8~\\")
PHRASE_B2 = ("D-5:4 F-5:4 A-5:6/ G-5:2  F-5:4 G-5:4 B-5:4 D-6:4 "
             "E-6:12~ D-6:2 B-5:2  G#5:8~ E-5:4 B-4:4")
PHRASE_OUTRO = ("E-5:8~ C-5:8~  A-4:8~ C-5:4 B-4:4  A-4:4 F-4:4 G#4:4 B-4:4  A-4:16*")

PROGRESSION_A = ("Am", "F", "C", "G")


def section_a(p, phrase, echo, with_crash):
    if with_crash:
        crash(p, 0)
    for bar, chord in enumerate(PROGRESSION_A):
        pads(p, bar, chord)
        bassline(p, bar, chord)
        arp_broken(p, bar, chord)
        drums(p, bar, kick_extra=(10,) if bar % 2 else ())
    # the bass drops an octave into the last chord
    p.put(46, BASS, "G-2", I_BASS)
    p.put(48, BASS, "G-1", ins=0, fx="340")
    lead_part(p, phrase, echo)


def pattern_intro():
    p = Pattern(64, CHANNELS)
    p.put(0, KICK, fx="F06")
    p.put(0, SNARE, fx="F7D")
    # fade the whole mix in over the first bar
    p.put(0, PERC, fx="G08")
    for row in range(1, 13):
        p.put(row, PERC, fx="H10")
    for bar, chord in enumerate(PROGRESSION_A):
        pads(p, bar, chord)
        arp_chord(p, bar, chord, V(35), V(22))
    for bar in (2, 3):
        for i in range(0, 16, 2):
            p.put(bar * 16 + i, HAT, "C-4", I_HATS, V(35) if i % 4 == 0 else V(19))
        p.put(bar * 16, KICK, "C-4", I_KICK, V(52))
        p.put(bar * 16 + 8, KICK, "C-4", I_KICK, V(52))
    bassline(p, 3, "G", "long")
    # snare build: retriggered every three ticks, louder each time
    p.put(56, SNARE, "C-4", I_SNARE, V(19), fx="RA3")
    for row in range(57, 64):
        p.put(row, SNARE, fx="R00")
    return p


def pattern_groove():
    p = Pattern(64, CHANNELS)
    crash(p, 0, V(48))
    for bar, chord in enumerate(PROGRESSION_A):
        pads(p, bar, chord)
        bassline(p, bar, chord, "groove" if bar else "long")
        arp_chord(p, bar, chord)
        drums(p, bar, kick_extra=(10,) if bar == 1 else ())
    tom_fill(p, 3)
    for row in range(56, 64):
        p.put(row, HAT, fx="E92" if row % 2 == 0 else None)
    return p


def pattern_a1():
    p = Pattern(64, CHANNELS)
    p.put(0, KICK, fx="F06")                   # back to normal speed after the break
    section_a(p, PHRASE_A1, echo=False, with_crash=True)
    return p


def pattern_a2(phrase):
    p = Pattern(64, CHANNELS)
    section_a(p, phrase, echo=True, with_crash=False)
    return p


def pattern_b1():
    p = Pattern(64, CHANNELS)
    crash(p, 0)
    progression = ("F", "G", "Em", "Am")
    for bar, chord in enumerate(progression):
        pads(p, bar, chord, glide=bar > 0)
        bassline(p, bar, chord)
        arp_chord(p, bar, chord, V(42), V(26))
        drums(p, bar, kick_extra=(6, 10) if bar == 3 else (10,))
    # the outer pad voices drift apart and back while the chords glide
    for row in range(64):
        toward = row < 32
        p.put(row, PAD1, fx="P01" if toward else "P10")
        p.put(row, PAD3, fx="P10" if toward else "P01")
    lead_part(p, PHRASE_B1)
    return p


def pattern_b2():
    p = Pattern(64, CHANNELS)
    progression = ("Dm", "G", "E", "E")
    for bar, chord in enumerate(progression):
        pads(p, bar, chord)
        bassline(p, bar, chord)
        arp_chord(p, bar, chord, V(42), V(26))
        drums(p, bar, kick_extra=(10,))
    # a shimmering tremolo on the pads
    for ch in PADS:
        p.put(0, ch, fx="7C3")
        for row in range(1, 64):
            p.put(row, ch, fx="700")
    tom_fill(p, 3)
    lead_part(p, PHRASE_B2)
    return p


def pattern_break():
    """Drums and a pedal bass: bar one plays twice, then a fill that doubles speed."""
    p = Pattern(64, CHANNELS)
    crash(p, 0, V(54))
    p.put(2, CRASH, fx="EC1")                   # choke it
    for ch in PADS:
        p.put(0, ch, "===")
    p.put(0, LEAD, "===")
    p.put(0, ECHO, "===")
    p.put(0, PERC, fx="E60")
    p.put(15, PERC, fx="E61")
    for bar in range(3):
        r = bar * 16
        for row in (0, 6, 10):
            p.put(r + row, KICK, "C-4", I_KICK)
        p.put(r + 4, SNARE, "C-4", I_SNARE)
        p.put(r + 12, SNARE, "C-4", I_SNARE)
        for i in range(0, 16, 2):
            p.put(r + i, HAT, "C-4", I_HATS, V(38) if i % 4 == 0 else V(22),
                  fx="E93" if i in (6, 14) else None)
        bassline(p, bar, "Am", "pedal")
        for i in (0, 3, 6, 10):
            p.put(r + i, ARP, "E-5" if i == 6 else "A-4", I_PLUCK, V(38), fx="EC2")
    # a dive at the end of each pedal bar
    p.put(14, BASS, "A-2", I_BASS, fx="230")
    p.put(15, BASS, fx="230")
    # the second bar answers with a lead call
    melody(p, LEAD, 16, "E-5:2 G-5:2 A-5:4^ G-5:2 E-5:2 D-5:2 E-5:2")
    # the fill: the last half bar runs at twice the row rate
    for row in range(40, 48):
        p.clear(row, HAT)
        p.clear(row, KICK)
        p.put(row, SNARE, "C-4", I_SNARE, V(26 + (row - 40) * 5))
    p.put(40, KICK, fx="F03")
    for i, n in zip((40, 42, 44, 46), ("E-5", "C-5", "A-4", "E-4")):
        p.put(i, PERC, n, I_KICK, V(54), fx="218")
    p.put(47, PERC, fx="D00")
    return p


def pattern_outro():
    p = Pattern(64, CHANNELS)
    crash(p, 0, V(45))
    pads(p, 0, "Am")
    pads(p, 1, "F")
    pads(p, 2, "Dm", length=8)
    for ch, n in zip(PADS, CHORDS["E"][1]):
        p.put(40, ch, n, I_PAD, PAD_PANS[PADS.index(ch)])
    pads(p, 3, "Am", length=12)
    for bar, chord in enumerate(("Am", "F", "Dm", "Am")):
        bassline(p, bar, chord, "long")
    p.put(40, BASS, "E-1", I_BASS)
    for bar in range(2):
        drums(p, bar)
    p.put(32, KICK, "C-4", I_KICK)
    p.put(48, KICK, "C-4", I_KICK, V(56))
    p.put(32, HAT, "C-5", I_HATS, V(26), fx="EC4")
    for bar, chord in enumerate(("Am", "F")):
        arp_chord(p, bar, chord, V(29), V(19))
    melody(p, LEAD, 0, PHRASE_OUTRO)
    # slow down over the last two bars and fade the mix away
    for k, row in enumerate(range(32, 64, 4)):
        p.put(row, PERC, fx="F%02X" % (0x78 - 5 * k))
    for row in range(56, 63):
        p.put(row, CRASH, fx="H02")
    p.put(63, PERC, fx="B00")
    return p


def make_song():
    patterns = [
        pattern_intro(),            # 0
        pattern_groove(),           # 1
        pattern_a1(),               # 2
        pattern_a2(PHRASE_A2),      # 3
        pattern_b1(),               # 4
        pattern_b2(),               # 5
        pattern_break(),            # 6
        pattern_a2(PHRASE_A2_END),  # 7
        pattern_outro(),            # 8
    ]
    orders = [0, 1, 2, 3, 4, 5, 6, 2, 7, 8]

    hats = list(range(96))
    hat_map = [0 if n < note("C-5") - 1 else 1 for n in hats]
    instruments = [
        xm_instrument("kick", [xm_sample(kick(), 8, 64, 128, 12, name="kick")]),
        xm_instrument("snare", [xm_sample(snare(), 8, 58, 120, 12, name="snare")]),
        xm_instrument("hats", [
            xm_sample(hat(0x1A7, 14, 80), 8, 58, 168, 24, name="closed hat"),
            xm_sample(hat(0x2B8, 110, 320), 8, 58, 168, 12, name="open hat"),
        ], keymap=hat_map),
        xm_instrument("crash", [xm_sample(crash_loop(), 8, 38, 128, 19, loop=1,
                                          loopstart=0, looplen=6000, name="crash")],
                      venv=[(0, 64), (4, 46), (30, 22), (90, 8), (160, 0)],
                      penv=[(0, 24), (50, 40), (160, 36)], fadeout=0x400),
        xm_instrument("bass", [xm_sample(bass(), 16, 61, 128, 24, loop=1,
                                         loopstart=8 * 128, looplen=128, name="bass")],
                      venv=[(0, 64), (6, 50), (24, 40)], vsus=2, fadeout=0x600),
        xm_instrument("pad", [xm_sample(pad(), 16, 38, 128, 24, loop=2,
                                        loopstart=256, looplen=12000 - 256, name="pad")],
                      venv=[(0, 0), (14, 52), (40, 44)], vsus=2,
                      penv=[(0, 32), (48, 22), (96, 42), (144, 32)], ploop=(0, 3),
                      fadeout=0x180, vibrato=(0, 80, 2, 5)),
        xm_instrument("pluck", [xm_sample(pluck(), 8, 45, 96, 12, loop=1,
                                          loopstart=6 * 64, looplen=64, name="pluck")],
                      venv=[(0, 64), (3, 44), (12, 26), (36, 10), (80, 0)]),
        xm_instrument("lead", [xm_sample(lead(), 16, 64, 128, 12, loop=1,
                                         loopstart=3 * 64, looplen=64, name="lead")],
                      venv=[(0, 48), (2, 64), (12, 50)], vsus=2, fadeout=0x300,
                      vibrato=(0, 60, 6, 11)),
    ]
    return write_xm("Paper Lanterns", CHANNELS, 6, 125, orders, 0, patterns, instruments)


def main(argv):
    path = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "theme.xm")
    data = make_song()
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
