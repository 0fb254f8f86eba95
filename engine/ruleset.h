// A rule set: how one tracker plays a module, as one record of function
// pointers and values. The load picks it from the image's header and keeps a
// pointer to it in the state; the sequencer, the handlers and the update call
// through it and never ask which tracker they serve. Each rule set's tables
// are complete: a difference between two trackers is a different entry.
#ifndef TRS_ENGINE_RULESET_H
#define TRS_ENGINE_RULESET_H

#include <stdint.h>

#include "state.h"
#include "engine.h"

extern "C" {

// One channel's cell as the row tick plays it: the five values of the pattern
// (note 0 none, 1..96, 97 key off; instrument byte; the whole volume byte,
// whose high nibble is the volume-column command; effect; parameter, for Ex
// the low digit only), then what the trigger makes of them: whether a tone
// portamento takes the note as its target, and whether the row releases the
// note (a key-off note then reads as no note). Lives on the sequencer's stack.
struct rowcell {
    uint8_t note, ins, vol, fx, param;
    uint8_t toneporta, keyoff;
};

// Row-tick handlers act on the cell they are given; per-tick handlers and the
// update's stages on the channel alone.
typedef void (*rowhandler)(playstate *st, chanstate *ch, const rowcell *c);
typedef void (*tickhandler)(playstate *st, chanstate *ch);

constexpr int FX_EFFECTS = TRS_MAXEFFECT + 1;  // effect numbers 0..51
constexpr int VC_COMMANDS = 16;                // volume-column commands, the byte's high nibble

struct ruleset {
    // Effect n on the row tick, after the trigger; its per-tick step on every
    // tick (the row tick too, which each step tells by newrow), before the update.
    rowhandler tick0[FX_EFFECTS];
    tickhandler pertick[FX_EFFECTS];
    // The volume column's commands, the same way; tick 0 runs before the effect's.
    rowhandler voltick0[VC_COMMANDS];
    tickhandler volpertick[VC_COMMANDS];
    // One channel's cell on the row tick: note and instrument, then the row's
    // commands in the rule set's order.
    void (*row)(playstate *st, chanstate *ch, rowcell *c);
    // The start of every tick, before any command: each served channel's
    // values for the tick from its lasting ones.
    void (*tickstart)(playstate *st);
    // The per-tick update of a channel after the commands: the tick's volume,
    // panning and pitch to the mixer's volume, panning and step, as stages in
    // the rule set's order (updatestages below).
    tickhandler update;
    // A slide of the channel's pitch by d (negative: up) under the tracker's
    // bounds, for every portamento but the tone portamento.
    void (*slidepitch)(playstate *st, chanstate *ch, int32_t d);
    // The rule set's own part of a load, once the header copy is in place.
    void (*load)(playstate *st);
    // The mixer's panning: left gain panfull - pan, right gain pan (pan 0..255).
    uint16_t panfull;
    // Frames over which the mixer ramps every change of a channel's gains,
    // fading a new note in and the voice it cuts off out, at 44100 frames per
    // second (the same time at any other rate); 0: the gains step at once.
    uint8_t rampframes;
    // What the song forgets when play moves to another order, before it
    // moves: the pattern loops' counts and start rows, the loop's start row
    // for the next pattern.
    void (*leaveorder)(playstate *st);
    // The length of a tick at the state's tempo, in 1/256 frames (TICK_FRACBITS).
    uint32_t (*ticklength)(const playstate *st);
};

// The rule sets; the load picks the one a module's header asks for (control.cpp).
extern const ruleset xmclassicrules;
extern const ruleset xmfaithfulrules;
extern const ruleset protrackerrules;  // left out by TRS_NO_MOD_RULES
extern const ruleset s3mrules;         // left out by TRS_NO_S3M_RULES

}  // extern "C"

// An update made of the given stages, run in their order: one function per
// rule set, so that a tick calls each stage directly.
template <tickhandler... STAGES>
void updatestages(playstate *st, chanstate *ch) {
    (STAGES(st, ch), ...);
}

#endif
