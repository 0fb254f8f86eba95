// The effect handlers that fxtable lists, grouped by the file that holds them,
// and the per-tick steps that several table entries share.
#ifndef TRS_ENGINE_FX_H
#define TRS_ENGINE_FX_H

#include "internal.h"

extern "C" {

// The tracker's sine for vibrato and tremolo: 32 steps a half cycle of floor(255 sin).
extern const uint8_t trackersine[32];

// Shared per-tick steps: vibratotick also serves 6xy and volume column Bv,
// toneportatick 5xy and volume column Fv, volslidetick 5xy, 6xy and Axy.
void vibratotick(playstate *st, chanstate *ch);
void toneportatick(playstate *st, chanstate *ch);
void volslidetick(playstate *st, chanstate *ch);

// 4xy, 7xy: a digit that is not 0 sets its memory, stored times 4.
static inline void speeddepth0(uint8_t param, uint8_t *speed, uint8_t *depth) {
    uint8_t x = hidigit(param), y = lodigit(param);
    if (y != 0) *depth = static_cast<uint8_t>(y * MOD_DIGITSCALE);
    if (x != 0) *speed = static_cast<uint8_t>(x * MOD_DIGITSCALE);
}

// Axy, Hxy: a set high digit slides up by it, else the low digit slides down.
static inline int slideby(uint8_t mem, int v) {
    uint8_t up = hidigit(mem);
    return up == 0 ? v - mem : v + up;
}

// fx_pitch.cpp
void arpeggio0(playstate *st, chanstate *ch);        // 0xy
void arpeggiotick(playstate *st, chanstate *ch);
void portaup0(playstate *st, chanstate *ch);         // 1xx
void portauptick(playstate *st, chanstate *ch);
void portadown0(playstate *st, chanstate *ch);       // 2xx
void portadowntick(playstate *st, chanstate *ch);
void toneporta0(playstate *st, chanstate *ch);       // 3xx
// Glissando: the period nearest to p among the 96 notes of the sample; out of
// line, so that toneportatick needs few registers.
int32_t nearestperiod(const playstate *st, int32_t p, int16_t relpitch);
void vibrato0(playstate *st, chanstate *ch);         // 4xy
void pitchvoltick(playstate *st, chanstate *ch);     // 5xy, 6xy: one body, the entry of each
constexpr fxhandler toneportavoltick = pitchvoltick; // 5xy
constexpr fxhandler vibratovoltick = pitchvoltick;   // 6xy
void xfineporta0(playstate *st, chanstate *ch);      // X1y, X2y
void fineportaup0(playstate *st, chanstate *ch);     // E1x
void fineportadown0(playstate *st, chanstate *ch);   // E2x
void glissando0(playstate *st, chanstate *ch);       // E3x
void vibwave0(playstate *st, chanstate *ch);         // E4x

// fx_volume.cpp
void tremolo0(playstate *st, chanstate *ch);         // 7xy
void tremolotick(playstate *st, chanstate *ch);
void setpan0(playstate *st, chanstate *ch);          // 8xx
void volslide0(playstate *st, chanstate *ch);        // Axy, and the slide of 5xy, 6xy
void setvol0(playstate *st, chanstate *ch);          // Cxx
void setglobalvol0(playstate *st, chanstate *ch);    // Gxx
void gvolslide0(playstate *st, chanstate *ch);       // Hxy
void gvolslidetick(playstate *st, chanstate *ch);
void panslide0(playstate *st, chanstate *ch);        // Pxy
void panslidetick(playstate *st, chanstate *ch);
void tremor0(playstate *st, chanstate *ch);          // Txy
void tremortick(playstate *st, chanstate *ch);
void tremwave0(playstate *st, chanstate *ch);        // E7x
void setpannibble0(playstate *st, chanstate *ch);    // E8x
void finevolup0(playstate *st, chanstate *ch);       // EAx
void finevoldown0(playstate *st, chanstate *ch);     // EBx

// fx_flow.cpp
int retrigvolume(uint8_t x, int v);   // Rxy: the volume after a restart by code x
// Lxx: an envelope's point and tick t ticks from its start; true past its last point.
// Out of line, as its two uses inlined cost more than the calls.
bool envwalk(const envpoint *pts, uint8_t last, uint32_t t, uint32_t *pos, uint16_t *tk);

// fx_faithful.cpp
void toneportatickf(playstate *st, chanstate *ch);   // 3xx, 5xy, Fv of the faithful mode
void restartnote(playstate *st, chanstate *ch);  // Rxy, E9x of the faithful mode: the last note again
void fxtick0(playstate *st, chanstate *ch);          // Kxx, E9x, ECx, EDx: the shared tick argument
void keyofftick(playstate *st, chanstate *ch);       // Kxx
void envpos0(playstate *st, chanstate *ch);          // Lxx
void multiretrig0(playstate *st, chanstate *ch);     // Rxy
void multiretrigtick(playstate *st, chanstate *ch);
void posjump0(playstate *st, chanstate *ch);         // Bxx
void patbreak0(playstate *st, chanstate *ch);        // Dxx
void speedtempo0(playstate *st, chanstate *ch);      // Fxx
void sync0(playstate *st, chanstate *ch);            // Sxx, Wxx, EFx
void patloop0(playstate *st, chanstate *ch);         // E6x
void retrigtick(playstate *st, chanstate *ch);       // E9x
void notecuttick(playstate *st, chanstate *ch);      // ECx
void notedelaytick(playstate *st, chanstate *ch);    // EDx
void patdelay0(playstate *st, chanstate *ch);        // EEx

}  // extern "C"

#endif
