// What the files of the Scream Tracker 3 rule set share: its periods, its
// shared parameter memory, its row tick and the handlers its tables list.
// Pitch here is the tracker's own period (C-4 at 8363 Hz is 1712), kept in
// chanstate's pitch fields; the step stage turns it into the mixer's step.
#ifndef TRS_ENGINE_S3MRULES_H
#define TRS_ENGINE_S3MRULES_H

#include "fx.h"

extern "C" {

// The tracker's periods: a note is 8363 * 16 * (octave-0 period >> octave) / rate;
// slides are held below 32768, the output at 64 and above.
constexpr int32_t S3M_MAXPERIOD = 32767;
constexpr int32_t S3M_MINOUTPERIOD = 64;
// The Amiga's three octaves, where the song asks for them.
constexpr int32_t S3M_AMIGAMIN = 4 * 113;
constexpr int32_t S3M_AMIGAMAX = 4 * 856;
int32_t s3mperiod(uint32_t note, uint32_t c2spd);  // note 0..95 (C-0 = 0)

// A slide of the channel's period by d (negative: up) under the tracker's
// bounds; at period 0 the note falls silent.
void s3mslide(playstate *st, chanstate *ch, int32_t d);

// The row tick of one channel.
void s3mrow(playstate *st, chanstate *ch, rowcell *c);
// Starts the channel's current instrument again at the given point (Qxy, SDx).
void s3mrestart(playstate *st, chanstate *ch, int32_t start);
// A note's trigger for the delayed and the plain case.
void s3mtrigger(playstate *st, chanstate *ch, uint8_t note, uint8_t ins, bool toneporta, int32_t offset);
// A volume byte of the cell (0 none, else 0x10 + volume).
void s3msetvol(chanstate *ch, uint8_t vol);

// The handlers (s3mfx.cpp)
void s3mspeed0(playstate *st, chanstate *ch, const rowcell *c);      // Axx 1..31, Txx
void s3mspeedhigh0(playstate *st, chanstate *ch, const rowcell *c);  // Axx 32..255
void s3mvolslide0(playstate *st, chanstate *ch, const rowcell *c);   // Dxy
void s3mvolslidetick(playstate *st, chanstate *ch);
void s3mportadown0(playstate *st, chanstate *ch, const rowcell *c);  // Exx
void s3mportaup0(playstate *st, chanstate *ch, const rowcell *c);    // Fxx
void s3mportatick(playstate *st, chanstate *ch);
void s3mtoneporta0(playstate *st, chanstate *ch, const rowcell *c);  // Gxx
void s3mtoneportatick(playstate *st, chanstate *ch);
void s3mvibrato0(playstate *st, chanstate *ch, const rowcell *c);  // Hxy, Uxy
void s3mvibratotick(playstate *st, chanstate *ch);
void s3mtremor0(playstate *st, chanstate *ch, const rowcell *c);  // Ixy
void s3mtremortick(playstate *st, chanstate *ch);
void s3marpeggio0(playstate *st, chanstate *ch, const rowcell *c);  // Jxy
void s3marpeggiotick(playstate *st, chanstate *ch);
void s3mvibvol0(playstate *st, chanstate *ch, const rowcell *c);  // Kxy
void s3mvibvoltick(playstate *st, chanstate *ch);
void s3mportavol0(playstate *st, chanstate *ch, const rowcell *c);  // Lxy
void s3mportavoltick(playstate *st, chanstate *ch);
void s3mretrig0(playstate *st, chanstate *ch, const rowcell *c);  // Qxy
void s3mretrigtick(playstate *st, chanstate *ch);
void s3mtremolo0(playstate *st, chanstate *ch, const rowcell *c);  // Rxy
void s3mtremolotick(playstate *st, chanstate *ch);
void s3mglobalvol0(playstate *st, chanstate *ch, const rowcell *c);  // Vxx
void s3mpan0(playstate *st, chanstate *ch, const rowcell *c);        // Xxx (stored 0..255)
void s3msmem0(playstate *st, chanstate *ch, const rowcell *c);       // S00: the memory's S command
void s3mglissando0(playstate *st, chanstate *ch, const rowcell *c);  // S1x
void s3mfinetune0(playstate *st, chanstate *ch, const rowcell *c);   // S2x
void s3mvibwave0(playstate *st, chanstate *ch, const rowcell *c);    // S3x
void s3mtremwave0(playstate *st, chanstate *ch, const rowcell *c);   // S4x
void s3mpannibble0(playstate *st, chanstate *ch, const rowcell *c);  // S8x
void s3mcut0(playstate *st, chanstate *ch, const rowcell *c);        // SCx
void s3mcuttick(playstate *st, chanstate *ch);
void s3mdelaytick(playstate *st, chanstate *ch);                    // SDx
void s3mpatdelay0(playstate *st, chanstate *ch, const rowcell *c);  // SEx
void s3mloop0(playstate *st, chanstate *ch, const rowcell *c);      // SBx
void s3mvolcol0(playstate *st, chanstate *ch, const rowcell *c);    // the volume column: set volume

// The update's stages: the tick's volume to the mixer's scale, and the step.
void s3mvolstage(playstate *st, chanstate *ch);
void s3mstepstage(playstate *st, chanstate *ch);

}  // extern "C"

#endif
