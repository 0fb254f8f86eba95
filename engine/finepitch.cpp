// Fine pitch for the tracker-faithful mode: the exact exponential from two
// tables, the tracker's own Amiga note periods and mixer steps with 24
// fraction bits, so every note and every slide step plays within a small
// fraction of a cent of the rate of its pitch.
#include "faithful.h"

namespace {

// 2^-1/3072 as a 64-bit fraction, rounded: the ratio of one fine-table entry
// to the next, and 64 of them of one coarse-table entry to the next.
constexpr uint64_t FINE_RATIO = 0xfff136eb52fe508bull;

// The top 64 bits of the 128-bit product from 32-bit halves, less by at most
// 3: the low halves' product and the carries out of the middle are left out.
uint64_t mulhigh(uint64_t a, uint64_t b) {
    uint64_t ah = a >> 32, al = a & 0xFFFFFFFFu, bh = b >> 32, bl = b & 0xFFFFFFFFu;
    return ah * bh + (ah * bl >> 32) + (al * bh >> 32);
}

// The step of C-4 (8363 Hz at 44100 frames per second) with 24 + 8 fraction bits.
constexpr uint64_t C4STEP_X256 = 814485521u;
// Amiga: step = this / period, 24 fraction bits (8363 * 6848 * 2^24 / 44100).
constexpr uint64_t AMIGA_STEPNUM = 21787487699ull;

// round(base * 2^(-x/3072) / 2^drop) for base below 2^32; UINT64_MAX when the
// result would not fit the shift, 0 when it is below one unit.
uint64_t scaledexp(const playstate *st, uint64_t base, int32_t x, int drop) {
    // Pitches reach it above -49152 (the lowest a fold gives is -27647): counted
    // from sixteen octaves lower, they divide unsigned.
    uint32_t u = static_cast<uint32_t>(x) + 16 * OCTAVE;
    int32_t o = static_cast<int32_t>(u / OCTAVE) - 16;
    uint32_t r = u % OCTAVE;
    uint64_t m = (uint64_t{st->tab.expcoarse[r >> 6]} * st->tab.expfine[r & 63] + (1u << 30)) >> 31;  // Q31
    int shift = 31 + drop + o;
    if (shift >= 64) return 0;
    if (shift < 1) return UINT64_MAX;
    return (base * m + (uint64_t{1} << (shift - 1))) >> shift;
}

// The tracker's Amiga note periods at finetune 0 in its octave 2, in the units
// of the old four-octave period table (its C-4 is 428 there, 6848 here). Its
// octaves 3..6 halve them, truncating, but for the semitones (bit k) where its
// octave 5 (bits 0..11) and 6 (bits 16..27) round up instead.
const uint16_t amigaoctave2[12] = {1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907};
constexpr uint32_t AMIGA_ROUNDUP = 0x0A400190u;
constexpr int32_t AMIGA_TABLEOCT = 2;  // the tracker's octave of amigaoctave2
// Semitones reach amigaperiod within -128..223 (a note index 0..95 moved by a
// 16-bit relpitch): counted from eleven octaves lower, they divide unsigned.
constexpr uint32_t AMIGA_FROMOCT = 11;

// The period of semitone n (C-0 = 0) at finetune 0, times 16 here: octaves
// below the table double it; above octave 6 the tracker halves on in its own
// units (a quarter of ours), truncating.
int32_t amigaperiod(int32_t n) {
    uint32_t u = static_cast<uint32_t>(n) + 12 * AMIGA_FROMOCT;
    int32_t t = static_cast<int32_t>(u / 12 - AMIGA_FROMOCT) - AMIGA_TABLEOCT;
    uint32_t k = u % 12;
    int32_t v = amigaoctave2[k];
    if (t < 0) return (v * 16) << -t;
    if (t > 20) return 0;
    v >>= t < 3 ? t : 3;
    if (t >= 3) v += static_cast<int32_t>((AMIGA_ROUNDUP >> k) & 1);
    if (t < 4) return v * 16;
    v = (v >> 1) + static_cast<int32_t>((AMIGA_ROUNDUP >> (16 + k)) & 1);
    return 4 * ((v * 4) >> (t - 4));
}

uint32_t capstep(uint64_t s) { return s > FINE_MAXSTEP ? FINE_MAXSTEP : static_cast<uint32_t>(s); }

}  // namespace

extern "C" {

void buildexptables(playstate *st) {
    // 2^31 * 2^(-i/3072), rounded, for i below 48 * 64: the fine table holds
    // the first 64, the coarse one every 64th. The power is carried in 63
    // fraction bits; the products' shortfall, at most 3 units of those a step,
    // comes to under 2^12 of them, far below the rounding of every entry: the
    // closest to a tie is 0.0026 of an entry's unit (2^32 carried ones) away.
    uint64_t a = uint64_t{1} << 63;
    for (uint32_t i = 0; i < 48 * 64; i++) {
        uint32_t v = static_cast<uint32_t>((a + (uint64_t{1} << 31)) >> 32);
        if (i < 64) st->tab.expfine[i] = v;
        if (i % 64 == 0) st->tab.expcoarse[i / 64] = v;
        a = mulhigh(a, FINE_RATIO);
    }
}

int32_t finenotepitch(const playstate *st, uint32_t n, int16_t r) {
    // No 16-bit wrap here: a note pushed past the range by its sample stays out
    // of it, and the trigger ignores such notes as the tracker does.
    // The tracker looks notes up in sixteenths of a semitone: the finetune
    // part of r is floored to a multiple of 16 (the relative note part already is).
    int32_t v = static_cast<int32_t>(NOTE_C4) * SEMITONE - static_cast<int32_t>(n) * SEMITONE - (r & ~15);
    if (linearmode(st)) return v;
    // Amiga: the tracker's table, its sixteenths of a semitone taken on the
    // straight line from the note's period to the next one's. From semitone
    // -128 on, two neighbours lie at most 1536 << 13 apart: 15 times that fits.
    int32_t s16 = (static_cast<int32_t>(n) * SEMITONE + (r & ~15)) >> 4;
    int32_t p0 = amigaperiod(s16 >> 4), p1 = amigaperiod((s16 >> 4) + 1);
    return p0 - (((p0 - p1) * (s16 & 15)) >> 4);
}

int32_t faithfulslide(const playstate *st, int32_t x, int32_t d) {
    int32_t base = linearmode(st) ? FAITHFUL_LINEAR_BASE : 0;
    int32_t lo = linearmode(st) ? FAITHFUL_MINPERIOD : FAITHFUL_AMIGA_MINPERIOD;
    // The period in 16 bits (quarter units), read as a signed value by the bounds.
    int32_t u = static_cast<int32_t>(static_cast<uint32_t>(x + base + d) & (FAITHFUL_PERIODWRAP - 1));
    bool negative = u >= FAITHFUL_PERIODWRAP / 2;
    if (d < 0 && (negative || u < lo)) u = lo;
    if (d > 0 && !negative && u > FAITHFUL_MAXPERIOD) u = FAITHFUL_MAXPERIOD;
    return clamppitch(st, u - base);  // and within the bounds a module narrows
}

int32_t foldlinear(int32_t x) {
    // The lookup takes 9216 - period in 16 bits, in octaves of 768 and an
    // octave shift of 5 bits: octaves 15..46 and 47..78 stand for -17..14, and
    // at 85.33 octaves the 16 bits wrap. Quarter periods here.
    constexpr int32_t TOP = 4 * 9216, OCT = 4 * 768;
    int32_t inv = static_cast<int32_t>(static_cast<uint32_t>(TOP - FAITHFUL_LINEAR_BASE - x) &
                                       (FAITHFUL_PERIODWRAP - 1));
    inv %= 32 * OCT;
    if (inv >= 15 * OCT) inv -= 32 * OCT;
    return TOP - FAITHFUL_LINEAR_BASE - inv;
}

uint32_t finestep(const playstate *st, int32_t x) {
    if (linearmode(st)) return capstep(scaledexp(st, C4STEP_X256, x, 8));
    if (x <= 0) return 0;
    uint32_t p = static_cast<uint32_t>(x);
    return capstep((AMIGA_STEPNUM + p / 2) / p);
}

}  // extern "C"
