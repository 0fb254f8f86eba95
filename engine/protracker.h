// What the files of the ProTracker rule set share among themselves: its
// handlers, listed in its record beside the faithful XM ones it keeps.
#ifndef TRS_ENGINE_PROTRACKER_H
#define TRS_ENGINE_PROTRACKER_H

#include "xmfaithful.h"

extern "C" {

// ProTracker's period table (protracker_periods.cpp): PT_FINETUNES rows of
// PT_NOTES periods and a closing 0, then what reads past the last row.
constexpr uint32_t PT_FINETUNES = 16, PT_NOTES = 36, PT_ROWLEN = PT_NOTES + 1, PT_PASTEND = 15;
constexpr int32_t PT_FIRSTNOTE = 36;   // the engine's note (from 0) of ProTracker's C-1
constexpr int32_t PT_PERIODUNIT = 16;  // the engine's pitch: sixteenths of a period
extern const uint16_t ptperiods[PT_FINETUNES * PT_ROWLEN + PT_PASTEND];
// The pitch of note n (from 0) at relpitch r: ProTracker's period for its
// three octaves, the faithful formula for the notes of the PC trackers past them.
int32_t ptnotepitch(const playstate *st, uint32_t n, int16_t r);

// 1xx, 2xx, Axy and the slides of 5xy, 6xy, E1x, E2x, EAx, EBx: no memory,
// a parameter of 0 slides by nothing.
void portaup0pt(playstate *st, chanstate *ch, const rowcell *c);
void portadown0pt(playstate *st, chanstate *ch, const rowcell *c);
void volslide0pt(playstate *st, chanstate *ch, const rowcell *c);
void fineportaup0pt(playstate *st, chanstate *ch, const rowcell *c);
void fineportadown0pt(playstate *st, chanstate *ch, const rowcell *c);
void finevolup0pt(playstate *st, chanstate *ch, const rowcell *c);
void finevoldown0pt(playstate *st, chanstate *ch, const rowcell *c);
// E1x, E2x, EAx, EBx again on the first tick of a row delay's repeat.
void fineportauptickpt(playstate *st, chanstate *ch);
void fineportadowntickpt(playstate *st, chanstate *ch);
void finevoluptickpt(playstate *st, chanstate *ch);
void finevoldowntickpt(playstate *st, chanstate *ch);
// The row tick: the faithful trigger, ProTracker's volume for an instrument
// number alone, then the row's commands.
void rowpt(playstate *st, chanstate *ch, rowcell *c);
// The sample swap an instrument number alone asked for, once the playing loop turns.
void swapsamplept(playstate *st, chanstate *ch);
// EDx: the faithful note delay, which also ends the swap an instrument beside it asked for.
void notedelaytickpt(playstate *st, chanstate *ch);
// 4xy, 7xy: the faithful vibrato and tremolo but for the row's first tick.
void modulationtickpt(playstate *st, chanstate *ch);
// 5xy, 6xy: the faithful tone portamento and vibrato, with that slide.
void toneportavoltickpt(playstate *st, chanstate *ch);
void vibratovoltickpt(playstate *st, chanstate *ch);
// 0xy: the note, x and y in turn from the row's first tick.
void arpeggiotickpt(playstate *st, chanstate *ch);
// E9x: a restart on every tick the digit divides, the row's first tick
// only without a note; E90 does nothing.
void retrig0pt(playstate *st, chanstate *ch, const rowcell *c);
void retrigtickpt(playstate *st, chanstate *ch);
// Dxx: two decimal digits, a row past the pattern's 64 is row 0.
void patbreak0pt(playstate *st, chanstate *ch, const rowcell *c);
// Bxx, EEx: with a row delay on the row, the jump lands a row later.
// E6x: the faithful loop, but the next pattern starts at its row 0.
void patloop0pt(playstate *st, chanstate *ch, const rowcell *c);
void posjump0pt(playstate *st, chanstate *ch, const rowcell *c);
void patdelay0pt(playstate *st, chanstate *ch, const rowcell *c);
// Fxx: 00 stops the song; from 0x20 the tempo, unless the song plays in vblank timing.
void speedtempo0pt(playstate *st, chanstate *ch, const rowcell *c);
// E5x: the finetune as a signed digit (8..F are -8..-1).
void finetune0pt(playstate *st, chanstate *ch, const rowcell *c);

// The slide of the pitch within the module's period bounds, and the step of
// a period at the Amiga's PAL clock.
void slidepitchpt(playstate *st, chanstate *ch, int32_t d);
void ptstepstage(playstate *st, chanstate *ch);
void updatept(playstate *st, chanstate *ch);
void loadpt(playstate *st);
uint32_t ptticklength(const playstate *st);

}  // extern "C"

#endif
