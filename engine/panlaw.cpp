// The faithful mode's constant-power panning, for the songs the tracker saved:
// a side whose share of 256 is k gets round(16 * sqrt(k)) out of 256, exact
// where k is a square, so that a pan and a volume step can sound alike; the
// table holds it times 181/256 (in 1/65536, PANPOWER_SCALE): the tracker's
// level, 128/256 at the centre as the linear law gives there, not 181/256.
#include "faithful.h"

extern "C" void buildpanpower(uint16_t *gain) {
    // The largest m with (m - 1/2)^2 < 256 k, in integers: (2m - 1)^2 < 1024 k.
    // Never a tie, since 256 k is an integer; m only grows with k.
    uint32_t m = 0;
    for (uint32_t k = 0; k <= 256; k++) {
        while ((2 * m + 1) * (2 * m + 1) < 1024 * k) m++;
        gain[k] = static_cast<uint16_t>(m * PANPOWER_LEVEL);
    }
}
