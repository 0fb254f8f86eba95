// Pitch and frequency: note to pitch, the table-driven exponential, the pitch
// clamp and the pitch-to-step conversion for both frequency modes.
#include "internal.h"

extern "C" {

// 32768 * 2^(-i/3072), one table per hexadecimal digit of the argument.
const uint16_t pitchtab1[16] = {32768, 32761, 32753, 32746, 32738, 32731, 32724, 32716,
                                32709, 32702, 32694, 32687, 32679, 32672, 32665, 32657};
const uint16_t pitchtab16[16] = {32768, 32650, 32532, 32415, 32298, 32182, 32066, 31950,
                                 31835, 31720, 31606, 31492, 31379, 31266, 31153, 31041};
const uint16_t pitchtab256[16] = {32768, 30929, 29193, 27554, 26008, 24548, 23170, 21870,
                                  20643, 19484, 18390, 17358, 16384, 15464, 14596, 13777};
// 6848 * 2^((8 - i) * 4/3): the top digit, already scaled to the result.
const uint32_t pitchtab4096[16] = {11131415, 4417505, 1753088, 695713, 276094, 109568, 43482, 17256,
                                   6848,     2718,    1078,    428,    170,    67,     27,    11};

uint32_t pitchtofreq(int32_t x) {
    // Only the low 16 bits of x + 32768 count: arguments outside 16 bits wrap.
    uint32_t y = (static_cast<uint32_t>(x) + 32768u) & 0xFFFFu;
    uint64_t r = pitchtab4096[y >> 12];
    // Fixed order: each step truncates.
    r = (r * pitchtab256[(y >> 8) & 15]) >> PITCHTAB_FRACBITS;
    r = (r * pitchtab16[(y >> 4) & 15]) >> PITCHTAB_FRACBITS;
    r = (r * pitchtab1[y & 15]) >> PITCHTAB_FRACBITS;
    return static_cast<uint32_t>(r);
}

int32_t notepitch(const playstate *st, uint32_t n, int16_t r) {
    // 16-bit on purpose: a high note on a sample with a large relpitch wraps
    // around to a very low pitch.
    uint16_t u = static_cast<uint16_t>(NOTE_C4 * SEMITONE - (n * SEMITONE + static_cast<uint16_t>(r)));
    int32_t v = static_cast<int16_t>(u);
    return linearmode(st) ? v : static_cast<int32_t>(pitchtofreq(-v));
}

int32_t clamppitch(const playstate *st, int32_t x) {
    if (x <= st->hdr.minpitch) x = st->hdr.minpitch;
    if (x >= st->hdr.maxpitch) x = st->hdr.maxpitch;
    return x;
}

uint16_t pitchtostep(const playstate *st, int32_t x) {
    uint32_t s;
    if (linearmode(st)) {
        s = pitchtofreq(x) * FREQ_STEPMUL / FREQ_STEPDIV;  // the product stays below 2^32
    } else {
        uint32_t period = static_cast<uint32_t>(x);
        // Only an unclamped period can be below 100: pass it on, never divide by 0.
        s = period < PERIOD_MINDIVISOR ? period : PERIOD_STEPNUM / period;
    }
    return static_cast<uint16_t>(s & ~1u);
}

}  // extern "C"
