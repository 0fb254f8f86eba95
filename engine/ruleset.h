// A rule set: how one tracker plays a module, as one record of function
// pointers and values. The load picks it from the image's header and keeps a
// pointer to it in the state; the sequencer, the handlers and the update call
// through it and never ask which tracker they serve. Each rule set's tables
// are complete: a difference between two trackers is a different entry.
#ifndef TRS_ENGINE_RULESET_H
#define TRS_ENGINE_RULESET_H

#include <stddef.h>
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
    // The handlers the tables below name, each once (the XM rule sets share
    // one list); a table entry is an index into them, a byte where a pointer
    // would take eight.
    const rowhandler *rowfns;
    const tickhandler *tickfns;
    // Effect n on the row tick, after the trigger; its per-tick step on every
    // tick (the row tick too, which each step tells by newrow), before the update.
    uint8_t tick0[FX_EFFECTS];
    uint8_t pertick[FX_EFFECTS];
    // The volume column's commands, the same way; tick 0 runs before the effect's.
    uint8_t voltick0[VC_COMMANDS];
    uint8_t volpertick[VC_COMMANDS];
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

// The handlers a rule set's tables name.
inline rowhandler fxrow(const ruleset *rs, uint32_t fx) { return rs->rowfns[rs->tick0[fx]]; }
inline tickhandler fxtick(const ruleset *rs, uint32_t fx) { return rs->tickfns[rs->pertick[fx]]; }
inline rowhandler vcrow(const ruleset *rs, uint32_t vc) { return rs->rowfns[rs->voltick0[vc]]; }
inline tickhandler vctick(const ruleset *rs, uint32_t vc) { return rs->tickfns[rs->volpertick[vc]]; }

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

// A rule set as it is written, at compile time: its tables as handlers, the
// rest as the record has it; rulepool and compiled() turn it into the record.
// A table entry carries the handler's name, which tells two entries apart at
// compile time: builds that keep null checks (UBSan) cannot compare function
// pointers in a constant expression.
struct rowref {
    rowhandler fn;
    const char *name;
};
struct tickref {
    tickhandler fn;
    const char *name;
};
constexpr rowref handlerref(rowhandler fn, const char *name) { return {fn, name}; }
constexpr tickref handlerref(tickhandler fn, const char *name) { return {fn, name}; }
#define FN(f) handlerref(f, #f)

struct ruledraft {
    rowref tick0[FX_EFFECTS];
    tickref pertick[FX_EFFECTS];
    rowref voltick0[VC_COMMANDS];
    tickref volpertick[VC_COMMANDS];
    ruleset set;  // its tables are filled by compiled()
};

// Every handler of some drafts, each once, in the order first named.
constexpr int POOL_MAX = 2 * (FX_EFFECTS + VC_COMMANDS);
struct rulepool {
    rowref row[POOL_MAX];
    tickref tick[POOL_MAX];
    int nrow, ntick;
};

constexpr bool samename(const char *a, const char *b) {
    while (*a != 0 && *a == *b) a++, b++;
    return *a == *b;
}

template <typename R>
constexpr int poolindex(const R *refs, int n, const R &r) {
    for (int i = 0; i < n; i++)
        if (samename(refs[i].name, r.name)) return i;
    return -1;
}

template <typename R>
constexpr void pooladd(R *refs, int &n, const R &r) {
    if (poolindex(refs, n, r) < 0) refs[n++] = r;
}

constexpr void pooldraft(rulepool &p, const ruledraft &d) {
    for (int i = 0; i < FX_EFFECTS; i++) pooladd(p.row, p.nrow, d.tick0[i]);
    for (int i = 0; i < VC_COMMANDS; i++) pooladd(p.row, p.nrow, d.voltick0[i]);
    for (int i = 0; i < FX_EFFECTS; i++) pooladd(p.tick, p.ntick, d.pertick[i]);
    for (int i = 0; i < VC_COMMANDS; i++) pooladd(p.tick, p.ntick, d.volpertick[i]);
}

constexpr rulepool poolof(const ruledraft &a, const ruledraft &b) {
    rulepool p{};
    pooldraft(p, a);
    pooldraft(p, b);
    return p;
}

// The pool's handlers as the engine keeps them, no longer than they are.
template <int R, int T>
struct rulefns {
    rowhandler row[static_cast<size_t>(R)];
    tickhandler tick[static_cast<size_t>(T)];
};

template <int R, int T>
constexpr rulefns<R, T> fnsof(const rulepool &p) {
    static_assert(R < 256 && T < 256, "a table entry is a byte");
    rulefns<R, T> f{};
    for (int i = 0; i < R; i++) f.row[i] = p.row[i].fn;
    for (int i = 0; i < T; i++) f.tick[i] = p.tick[i].fn;
    return f;
}

// The record of a draft whose handlers are all in p, listed at rowfns and tickfns.
constexpr ruleset compiled(const ruledraft &d, const rulepool &p, const rowhandler *rowfns,
                           const tickhandler *tickfns) {
    ruleset r = d.set;
    r.rowfns = rowfns;
    r.tickfns = tickfns;
    for (int i = 0; i < FX_EFFECTS; i++) {
        r.tick0[i] = static_cast<uint8_t>(poolindex(p.row, p.nrow, d.tick0[i]));
        r.pertick[i] = static_cast<uint8_t>(poolindex(p.tick, p.ntick, d.pertick[i]));
    }
    for (int i = 0; i < VC_COMMANDS; i++) {
        r.voltick0[i] = static_cast<uint8_t>(poolindex(p.row, p.nrow, d.voltick0[i]));
        r.volpertick[i] = static_cast<uint8_t>(poolindex(p.tick, p.ntick, d.volpertick[i]));
    }
    return r;
}

#endif
