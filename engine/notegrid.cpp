// The tracker's note grid, for the faithful mode's arpeggio and glissando:
// both play whole semitones on the grid of the sample's finetune, found from
// the channel's pitch by the tracker's own rounding, with notes past the top
// of its table held at the table's last entry.
#include "faithful.h"

namespace {

// The grid of a finetune in sixteenths: relpitch modulo one semitone, as the
// note pitches take it.
constexpr int32_t GRIDMASK = (SEMITONE - 1) & ~15;
// The tracker's table ends on B-7 plus fifteen sixteenths.
constexpr uint32_t TOPNOTE = TRS_NOTES - 1;
constexpr int16_t TOPFINE = SEMITONE - 16;

}  // namespace

extern "C" {

uint32_t gridnote(const playstate *st, int32_t x, int16_t r) {
    int16_t half = static_cast<int16_t>((r & GRIDMASK) - SEMITONE / 2);
    // The highest note whose point half a semitone lower is still below x:
    // x rounds to the nearest note, a tie to the lower one. Larger = lower in
    // both modes, so the pitches fall as the note rises, and the search halves
    // the notes from 0 (also the answer for an x at or below that point).
    uint32_t lo = 0, hi = TRS_NOTES;
    while (hi - lo > 1) {
        uint32_t mid = (lo + hi) / 2;
        if (finenotepitch(st, mid, half) > x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

int32_t gridpitch(const playstate *st, uint32_t a, int16_t r) {
    if (a > TOPNOTE) return finenotepitch(st, TOPNOTE, TOPFINE);
    return finenotepitch(st, a, static_cast<int16_t>(r & GRIDMASK));
}

}  // extern "C"
