// What the engine's parts share among themselves: the current state, the
// fixed-point formats, the pitch helpers and the entry points of each part.
#ifndef TRS_ENGINE_INTERNAL_H
#define TRS_ENGINE_INTERNAL_H

#include <stdint.h>

#include "engine.h"

// The mixer, the envelopes and the effects rely on arithmetic right shifts.
static_assert((-3 >> 1) == -2, "right shifts of negative values must floor");

extern "C" {

// The state that loadmodule selected; every other entry point acts on it.
extern playstate *curstate;

// Channel step: 32-bit unsigned, points per output frame with 24 fraction bits.
constexpr int STEP_FRACBITS = 24;
// The classic pitch-to-step conversion gives 1/1024 point; the channel step
// holds that value shifted up, so classic steps are exact and fine ones fit.
constexpr int CLASSICSTEP_FRACBITS = 10;
constexpr int CLASSICSTEP_SHIFT = STEP_FRACBITS - CLASSICSTEP_FRACBITS;
// Tick length: 1/256 frame units; one tick is floor(1411200000 / (tempo * 50)).
constexpr int TICK_FRACBITS = 8;
constexpr uint32_t TICK_NUMERATOR = 1411200000u;
// Fade level: 32768 = full.
constexpr uint16_t FADE_FULL = 0x8000;

// Pitch helpers: pure functions of their arguments and of the header copy.
int32_t notepitch(uint32_t n, int16_t r);    // note index 0..95 -> pitch in the module's mode
uint32_t pitchtofreq(int32_t x);             // 6848 * 2^(-x/3072), from four digit tables
int32_t clamppitch(int32_t x);               // within minpitch..maxpitch
uint16_t pitchtostep(int32_t x);             // channel pitch -> classic step, 1/1024 point
extern const uint16_t pitchtab1[16];
extern const uint16_t pitchtab16[16];
extern const uint16_t pitchtab256[16];       // semitones; also the Amiga arpeggio
extern const uint32_t pitchtab4096[16];

// Render loop and mixer.
int32_t *mixchunk(uint32_t n, int32_t *dest);

// Row sequencer: one tick.
void playtick(void);

// Note and instrument trigger for one channel, inputs in the cell fields.
void triggernote(chanstate *ch);

// Per-tick update: curvol/curpan/curpitch -> finalvol/finalpan/step.
void updatechannel(chanstate *ch);

// Handler table: 0..51 tick-0 of effect n, 52..103 per-tick of effect n-52,
// 104..119 tick-0 of volume command n-104, 120..135 per-tick of n-120.
typedef void (*fxhandler)(chanstate *ch);
enum {
    FX_TICK0 = 0,
    FX_PERTICK = 52,
    FX_VOLTICK0 = 104,
    FX_VOLPERTICK = 120,
    FX_COUNT = 136
};
extern const fxhandler fxtable[];  // FX_COUNT entries; the definition counts them
void fxdispatch(uint32_t n, chanstate *ch);

}  // extern "C"

#endif
