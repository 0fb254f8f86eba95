// Clicks in a rendering: a second-difference spike |x[n] - 2x[n-1] + x[n-2]|
// above 6 times the RMS of the second difference over the 20 ms around it and
// above 2000 (16-bit units), on either side, counted at most once per 10 ms.
// `gain` scales the samples first (to match one player's level to another's).
#ifndef TRS_FIDELITY_CLICKS_H
#define TRS_FIDELITY_CLICKS_H

#include <stddef.h>
#include <stdint.h>

namespace trsjudge {

size_t countclicks(const int16_t *pcm, size_t frames, double gain = 1);

// The RMS of both sides together, for the level matching.
double rmsof(const int16_t *pcm, size_t frames);

}  // namespace trsjudge

#endif
