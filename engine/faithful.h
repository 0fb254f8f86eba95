// What the files of the tracker-faithful XM rule set share among themselves:
// its fine pitch, note grid and period bounds, its per-tick steps and the
// handlers it lists in its tables beside the classic ones it keeps.
#ifndef TRS_ENGINE_FAITHFUL_H
#define TRS_ENGINE_FAITHFUL_H

#include "fx.h"

extern "C" {

// Fine pitch of the faithful mode: exact to a small fraction of a cent.
int32_t finenotepitch(const playstate *st, uint32_t n, int16_t r);  // like notepitch, without the 16-bit wrap
uint32_t finestep(const playstate *st, int32_t x);                  // channel pitch -> step, 24 fraction bits
// The fine pitch's two tables of powers of 2, into the state.
void buildexptables(playstate *st);
// The tracker's note grid (arpeggio and glissando): the note index 0..95
// nearest to pitch x on the finetune grid of relpitch r, and the pitch of
// grid note a, held at the table's top entry past note 95.
uint32_t gridnote(const playstate *st, int32_t x, int16_t r);
int32_t gridpitch(const playstate *st, uint32_t a, int16_t r);
// The tone portamento's direction, fixed when its target is set.
enum { PORTA_NONE = 0, PORTA_DOWN = 1, PORTA_UP = 2 };
// Pitch counts as the tracker's 16-bit period does: one unit is a quarter
// period in either frequency mode (linear: pitch + 4 * 4608, Amiga: the pitch
// itself), periods wrap at 65536, slides stop at period 32000 and at period 1
// (Amiga: 0, where the note falls silent).
constexpr int32_t FAITHFUL_LINEAR_BASE = 4 * 4608;
constexpr int32_t FAITHFUL_PERIODWRAP = 4 * 65536;
constexpr int32_t FAITHFUL_MINPERIOD = 4 * 1;
constexpr int32_t FAITHFUL_AMIGA_MINPERIOD = 0;
constexpr int32_t FAITHFUL_MAXPERIOD = 4 * 32000;
// A slide of pitch x by d (negative: up) under the tracker's period bounds.
int32_t faithfulslide(const playstate *st, int32_t x, int32_t d);
// The linear pitch the tracker's frequency lookup makes of pitch x: the same
// for the periods it plays right, the equivalent one for periods that wrap.
int32_t foldlinear(int32_t x);
// The tick volume before the tick's commands: none of them has set a volume
// while vol.cur holds it (a setter writes 0..64).
constexpr uint8_t FAITHFUL_VOL_UNSET = 0xFF;

// Load-time tables: the constant-power pan gains in 1/65536 (left
// gain[256 - pan], right gain[pan]), and the ghost instrument (no sample, no
// envelopes) that a number naming no instrument plays.
void buildpanpower(uint16_t *gain);
// The tracker's level for those gains: 181/256, 1/sqrt(2) in eight bits.
constexpr uint32_t PANPOWER_LEVEL = 181;
void buildghost(trsinstr *r);

// The trigger and the row tick of one channel.
void triggerfaithful(playstate *st, chanstate *ch, rowcell *c);
void rowfaithful(playstate *st, chanstate *ch, rowcell *c);
bool hasvolumeenvelope(const trsinstr *r);
// The channel takes instrument r for a note without restarting its
// envelopes (their positions are held inside r's points).
void takeinstrument(chanstate *ch, const trsinstr *r);
// Rxy, E9x: the last note again.
void restartnote(playstate *st, chanstate *ch);

// The update, of the shared stages and its own: the values that last past
// their effect; the envelopes by the tracker's loop and sustain rules; the fine step.
void updatefaithful(playstate *st, chanstate *ch);
void tickstartfaithful(playstate *st);
void loadfaithful(playstate *st);
uint32_t wholeticklength(const playstate *st);
void leaveorderfaithful(playstate *st);

// Handlers of this rule set (fx_faithful.cpp), beside the classic ones it keeps.
void holdparam0f(playstate *st, chanstate *ch, const rowcell *c);  // 1xx 2xx 4xy 5xy 6xy 7xy Axy
void holdvol0f(playstate *st, chanstate *ch, const rowcell *c);    // volume column Bv
// Their per-tick step: the held parameter taken on the ticks after the row tick.
void takelater(playstate *st, chanstate *ch);
void slidepitchf(playstate *st, chanstate *ch, int32_t d);
void vibratotickf(playstate *st, chanstate *ch);
// The vibrato's and the tremolo's waveforms: 0..255 at place pos (fx_faithful.cpp).
uint32_t waveamp(uint32_t wave, uint32_t pos, uint32_t ramppos);
void tremolotickf(playstate *st, chanstate *ch);
void vcvibratotickf(playstate *st, chanstate *ch);
void arpeggiotickf(playstate *st, chanstate *ch);
void toneporta0f(playstate *st, chanstate *ch, const rowcell *c);
void toneportatickf(playstate *st, chanstate *ch);
void vibwave0f(playstate *st, chanstate *ch, const rowcell *c);
void tremwave0f(playstate *st, chanstate *ch, const rowcell *c);
void panslidetickf(playstate *st, chanstate *ch);
void vcsetpan0f(playstate *st, chanstate *ch, const rowcell *c);
void multiretrig0f(playstate *st, chanstate *ch, const rowcell *c);
void multiretrigtickf(playstate *st, chanstate *ch);
void tremor0f(playstate *st, chanstate *ch, const rowcell *c);
void tremortickf(playstate *st, chanstate *ch);
void retrig0f(playstate *st, chanstate *ch, const rowcell *c);
void retrigtickf(playstate *st, chanstate *ch);
void keyofftickf(playstate *st, chanstate *ch);
void envpos0f(playstate *st, chanstate *ch, const rowcell *c);
void finetune0f(playstate *st, chanstate *ch, const rowcell *c);
void notedelaytickf(playstate *st, chanstate *ch);
void patloop0f(playstate *st, chanstate *ch, const rowcell *c);
void finedelay0f(playstate *st, chanstate *ch, const rowcell *c);

}  // extern "C"

#endif
