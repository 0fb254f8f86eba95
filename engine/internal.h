// What the engine's parts share among themselves: the fixed-point formats, the
// pitch helpers and the entry points of each part, each acting on the state
// it is given.
#ifndef TRS_ENGINE_INTERNAL_H
#define TRS_ENGINE_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "ruleset.h"

// The mixer, the envelopes and the effects rely on arithmetic right shifts.
static_assert((-3 >> 1) == -2, "right shifts of negative values must floor");

// The state's layout rule that keeps the small engine small: the records
// reached on every tick lie within a one-byte displacement of their record.
static_assert(offsetof(chanstate, env.stop) < 128, "a channel's per-tick records within 127 bytes");
static_assert(offsetof(chanstate, smp) == 0 && sizeof(sampleplace) % 4 == 0 && sizeof(pitchchain) % 4 == 0 &&
                  sizeof(tonestate) % 4 == 0 && sizeof(portastate) % 4 == 0 && sizeof(mixplay) % 2 == 0 &&
                  sizeof(volchain) % 2 == 0,
              "the channel's wide records come first and leave no padding before the bytes");
static_assert(offsetof(playstate, rules) < 128, "the state's frequent fields within 127 bytes");
static_assert(offsetof(playstate, hdr) + offsetof(trsheader, maxpitch) < 128,
              "the header fields every tick reads within 127 bytes");

extern "C" {

// Loading and starting: loadimage is loadmodule without selecting a state, on a
// cleared state (trs_load clears it first);
// startsong refuses (false, state unchanged) a failed load or an initial tempo of 0.
bool loadimage(playstate *st, uint8_t *image);
bool startsong(playstate *st, uint32_t n);

// Writes exactly n frames at dest and returns how many are the song's: fewer
// when the last counted pass ends in them. A null, stopped or paused state
// gives silence and moves nothing (a paused one counts its frames).
uint32_t renderframes(playstate *st, uint32_t n, int32_t *dest);
#if !TRS_SMALL_ENGINE
// The same frames as 16-bit samples held within -TRS_CLIP16..TRS_CLIP16,
// clipped by the mixer as it writes them (the small engine's trs_render16
// clips a 32-bit render instead).
uint32_t renderframes16(playstate *st, uint32_t n, int16_t *dest);
#endif

// One tick with the pass bookkeeping, and the tick's length added to loop.tickrest;
// false (nothing added) when the tick read the row that ends the last pass.
bool steptick(playstate *st);
// After a row read: true when it repeats an (order, row) of this pass outside
// a pattern loop; the row is remembered.
bool rowrepeats(playstate *st);
// Forgets the pass's rows but the current one, which begins the next pass.
void newpass(playstate *st);

// The song clock (clock.cpp, left out of an engine built without TRS_CLOCK):
// settimeline puts a playing state's pass and clock where the once-through
// timeline of the subsong holding `order` first reads (order, row), as if it
// had played there (an order at or past the count: the timeline's end);
// clockstart is startsong with the pass and the clock of that timeline.
void settimeline(playstate *st, uint32_t order, uint32_t row);
bool clockstart(playstate *st, uint32_t n);
// The host's events (events.cpp): a sync command on a channel now; after a
// tick that a ring sees, what it did (rows, orders, loops, notes, releases,
// given the keys held before it); the song's end.
void syncevent(playstate *st, const chanstate *ch, uint8_t value);
void tickevents(playstate *st, uint32_t lastorder, uint32_t lastrow, uint32_t keysbefore);
void endevent(playstate *st);
// A host's jump that waits for the next row or the pattern's end (clock.cpp):
// made when the coming tick reads that row.
void timedjump(playstate *st);

}  // extern "C"

// The render loop's part of the clock: the timeline moves with the frames, and
// the row that ends the song, read but never played, leaves the status (row,
// order, sync) at the last row played. Nothing without the clock.
struct playedrow {
#if TRS_CLOCK
    uint32_t order, row, rows, keys = 0, told = 0, lost = 0;
    uint8_t sync;
    explicit playedrow(const playstate *st)
        : order(st->seq.order), row(st->seq.row), rows(st->seq.patrows), sync(st->seq.syncval) {}
    void putback(playstate *st) const {
        st->seq.order = order;
        st->seq.row = row;
        st->seq.patrows = rows;
        st->seq.syncval = sync;
        if (st->ev.ring == nullptr) return;
        st->ev.count = told;  // nor what that row's cells did
        st->ev.lost = lost;
        endevent(st);
    }
    // Around a tick that `done` frames of this call precede: a host's jump
    // that waits for this tick's row, and the events.
    void beforetick(playstate *st, uint32_t done) {
        if (st->jump.when != 0) timedjump(st);
        if (st->ev.ring == nullptr) return;
        st->clock.tickframe = st->host.frame + done;
        told = st->ev.count;
        lost = st->ev.lost;
        for (uint32_t k = 0; k < TRS_MAXCHANNELS; k++) keys |= uint32_t{st->chans[k].vol.keyon != 0} << k;
    }
    void aftertick(playstate *st) const {
        if (st->ev.ring != nullptr) tickevents(st, order, row, keys);
        if (st->seq.newrow != 0) st->jump.ordertold = 0;
    }
#else
    explicit playedrow(const playstate *) {}
    void putback(playstate *) const {}
    void beforetick(playstate *, uint32_t) {}
    void aftertick(playstate *) const {}
#endif
};
inline void clockadvance(playstate *st, uint32_t k) {
#if TRS_CLOCK
    st->clock.songpos += k;
#else
    (void)st;
    (void)k;
#endif
}

extern "C" {

// Channel step: 32-bit unsigned, points per output frame with 24 fraction bits.
constexpr int STEP_FRACBITS = 24;
// The classic pitch-to-step conversion gives 1/1024 point; the channel step
// holds that value shifted up, so classic steps are exact and fine ones fit.
constexpr int CLASSICSTEP_FRACBITS = 10;
constexpr int CLASSICSTEP_SHIFT = STEP_FRACBITS - CLASSICSTEP_FRACBITS;
// Tick length: 1/256 frame units; the classic tick is floor(1411200000 / (tempo * 50)).
constexpr int TICK_FRACBITS = 8;
constexpr uint32_t TICK_NUMERATOR = 1411200000u;
// The rate every rule set's figures are given at (tick lengths, steps, ramp
// lengths), and the output rate a state renders at: the host's (trs_set_rate)
// in an engine built with TRS_RATES, else always that one.
constexpr uint32_t BASE_RATE = 44100;
#if !defined(TRS_RATES)
#define TRS_RATES 0
#endif
inline uint32_t outrate(const playstate *st) {
#if TRS_RATES
    return st->rate.hz;
#else
    (void)st;
    return BASE_RATE;
#endif
}
// 4 hours of frames: how far the length functions look.
inline uint64_t durationlimit(const playstate *st) { return uint64_t{outrate(st)} * 3600 * 4; }
// A step given at 44100 frames per second at the output rate: stepscale is
// exactly 2^24 at 44100, so there the step stays as it is, bit for bit.
constexpr int STEPSCALE_FRACBITS = 24;
// The length of a tick at the state's tempo, in those units, as the rule set
// counts it: what the render loop adds to loop.tickrest after each tick.
inline uint32_t ticklength(const playstate *st) { return st->rules->ticklength(st); }
// The constant-power pan gains are 1/65536 (PANPOWER_SHIFT finer than the
// linear law's 1/256): the mixer shifts their products back.
constexpr int PANPOWER_SHIFT = 8;
// Fade level: 15 fraction bits, 32768 = full.
constexpr int FADE_FRACBITS = 15;
constexpr uint16_t FADE_FULL = 1u << FADE_FRACBITS;
// Master volume and global volume: 64 = the song's level (6 fraction bits).
constexpr int MASTERVOL_FRACBITS = 6;
constexpr int GLOBALVOL_FRACBITS = 6;
// Envelope values: volume 0..64 with 64 = full; panning 0..64 with 32 = centre,
// the offset from the centre moving the panning by a 32nd of its distance to the edge.
constexpr int ENVVOL_FRACBITS = 6;
constexpr int ENVPAN_CENTRE = 32;
constexpr int ENVPAN_FRACBITS = 5;

// Waveform tables: 256 positions a cycle, values -64..64.
constexpr int WAVE_POINTS = 256;
// Speed and depth digits of 4xy, 7xy and of the volume column's Av, Bv are
// stored times 4.
constexpr int MOD_DIGITSCALE = 4;
// Modulation depths (the depth digit times 4) scale a waveform value into:
// 1/256 semitone or period units for vibrato (depth 15: +-480), volume steps
// for tremolo (depth 15: +-60); the autovibrato depth (0..255) by 1/16.
constexpr int VIBRATO_SHIFT = 3;
constexpr int TREMOLO_SHIFT = 6;
constexpr int AUTOVIB_SHIFT = 4;

// Linear pitch: 1/256 semitone, 3072 to the octave; pitch 0 is note index 48
// (C-4) with relpitch 0, each lower note index one semitone lower.
constexpr int32_t SEMITONE = 256;
constexpr int32_t OCTAVE = 12 * SEMITONE;
constexpr uint32_t NOTE_C4 = 48;
// The pitch tables: 2^-k as 15-bit fractions (32768 = 1), one per hexadecimal
// digit of the argument; pitchtab4096 holds the top digit scaled to the result.
constexpr int PITCHTAB_FRACBITS = 15;
// Frequency value to classic step (1/1024 point per frame): x 14 / 494, so the
// C-4 value 6848 gives 194.
constexpr uint32_t FREQ_STEPMUL = 14;
constexpr uint32_t FREQ_STEPDIV = 494;
// Amiga period to classic step: 1329006 / period (C-4's 6848 gives 194); a
// period below 100 is taken as the step itself, so no division by 0.
constexpr uint32_t PERIOD_STEPNUM = 1329006;
constexpr uint32_t PERIOD_MINDIVISOR = 100;

// Volume steps 0..64 and panning 0 left .. 255 right; a panning digit 0..15
// spreads over 0..255 in steps of 17.
constexpr int VOL_MAX = 64;
constexpr int PAN_MAX = 255;
constexpr int PAN_NIBBLE = 17;

// The digits x and y of an effect parameter xy.
static inline uint8_t hidigit(uint8_t p) { return static_cast<uint8_t>(p >> 4); }
static inline uint8_t lodigit(uint8_t p) { return static_cast<uint8_t>(p & 15); }

// v held within 0..hi (hi at most 255).
static inline uint8_t clampto(int v, int hi) { return static_cast<uint8_t>(v < 0 ? 0 : v > hi ? hi : v); }

// Linear frequencies (pitch in 1/256 semitone) rather than Amiga periods.
static inline bool linearmode(const playstate *st) { return (st->hdr.flags & TRS_FLAG_LINEAR) != 0; }

// Pitch helpers: pure functions of their arguments and of the header copy.
int32_t notepitch(const playstate *st, uint32_t n,
                  int16_t r);                          // note index 0..95 -> pitch in the module's mode
uint32_t pitchtofreq(int32_t x);                       // 6848 * 2^(-x/3072), from four digit tables
int32_t clamppitch(const playstate *st, int32_t x);    // within minpitch..maxpitch
uint16_t pitchtostep(const playstate *st, int32_t x);  // channel pitch -> classic step, 1/1024 point
extern const uint16_t pitchtab1[16];
extern const uint16_t pitchtab16[16];
extern const uint16_t pitchtab256[16];  // semitones; also the Amiga arpeggio
extern const uint32_t pitchtab4096[16];

// The largest step any rule set hands the mixer: the classic 16-bit maximum.
constexpr uint32_t FINE_MAXSTEP = 0xFFFEu << CLASSICSTEP_SHIFT;

// Render loop and mixer.
int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest);
// Turns the volume ramp off (the gains step at once) or back on, where the
// channels are now: nothing fading, no ramp running.
void setramping(playstate *st, bool on);
#if !TRS_SMALL_ENGINE
// mixchunk's frames, clipped to 16 bits on the way out.
int16_t *mixchunk16(playstate *st, uint32_t n, int16_t *dest);
// The mixing loops mixchunk runs on this processor, as trs_mixer_path names them.
const char *mixerpath(void);
#endif

// Row sequencer: one tick.
void playtick(playstate *st);

// The row's commands after the trigger: the volume column's tick-0 handler
// (unless volcol is false: a rule set that holds it back), then the effect's.
// Both set the channel's commands for the later ticks.
void rowcommands(playstate *st, chanstate *ch, const rowcell *c, bool volcol);

// The classic note and instrument trigger for one channel; retrig (a note
// delay's start) keeps the volume and panning the row set.
void triggernote(playstate *st, chanstate *ch, rowcell *c, bool retrig);
// The steps the triggers share: the cell's release and tone-portamento flags
// (a key-off note becomes no note); a sample's start with its loop and, with an
// instrument byte, its defaults; the start point a 9xx asks for (remembered);
// and the restart of fade, autovibrato and both envelopes.
void triggerflags(rowcell *c);
void startsample(const playstate *st, chanstate *ch, const trsinstr *r, const trssample *s, bool insbyte);
int32_t offsetstart(chanstate *ch, const rowcell *c);
// An instrument byte's default volume and (unless the module fixes it) panning.
void takedefaults(const playstate *st, chanstate *ch);
void restartenvelopes(chanstate *ch);
void rewindenvelopes(chanstate *ch);  // both envelopes to their first point, their stop marks cleared

// The sample headers of an instrument follow its record directly.
static inline const trssample *sampleheader(const trsinstr *r, uint32_t i) {
    return reinterpret_cast<const trssample *>(reinterpret_cast<const uint8_t *>(r) + TRS_INSTRSIZE +
                                               TRS_SAMPLESIZE * i);
}

// Per-tick update: the loaded rule set's, vol.cur/pan.cur/pitch.cur ->
// mix.vol/mix.pan/smp.step (the stages it shares with others in stages.h).
inline void updatechannel(playstate *st, chanstate *ch) {
    st->rules->update(st, ch);
#if TRS_RATES
    uint64_t s = (uint64_t{ch->smp.step} * st->rate.stepscale + (1u << (STEPSCALE_FRACBITS - 1))) >>
                 STEPSCALE_FRACBITS;
    ch->smp.step = s > FINE_MAXSTEP ? FINE_MAXSTEP : static_cast<uint32_t>(s);
#endif
}
void updateclassic(playstate *st, chanstate *ch);  // the classic rule set's

}  // extern "C"

// One envelope's fields of an instrument record, for the per-tick update;
// stopped marks an envelope that Lxx left past its end. The channel's place
// in it (point index and ticks in its segment) is passed beside it.
struct envview {
    const envpoint *pts;
    uint8_t last, sustain, loopstart, loopend;
    bool stopped;
};
// Takes an envelope's value for this tick and moves the place on by one tick.
typedef int32_t (*envstepper)(const envview &e, uint32_t &pos, uint16_t &tick, uint8_t keyon);
// Both envelopes of the channel's instrument by the given step: the volume
// one scales the tick's volume, the panning one moves the tick's panning
// toward an edge of 0..255, or with ENVS_PANFULL256 of 0..256 (the rule set's
// panfull). Bits 0 and 1 of stopped: the volume and the panning envelope
// stopped (envview).
constexpr uint8_t ENVS_PANFULL256 = 0x80;
void envelopes(chanstate *ch, const trsinstr *r, envstepper step, uint8_t stopped);
// The step inside a segment every rule set shares: the value between the point
// at the position and the next, and (if move) one tick on, to the next point at its end.
int32_t envsegment(const envview &e, uint32_t &pos, uint16_t &tick, bool move);

#endif
