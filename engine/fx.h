// The effect handlers that fxtable lists, grouped by the file that holds them,
// and the per-tick steps that several table entries share.
#ifndef TRS_ENGINE_FX_H
#define TRS_ENGINE_FX_H

#include "internal.h"

extern "C" {

// Shared per-tick steps: vibratotick also serves 6xy and volume column Bv,
// toneportatick 5xy and volume column Fv, volslidetick 5xy, 6xy and Axy.
void vibratotick(chanstate *ch);
void toneportatick(chanstate *ch);
void volslidetick(chanstate *ch);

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
void arpeggio0(chanstate *ch);        // 0xy
void arpeggiotick(chanstate *ch);
void portaup0(chanstate *ch);         // 1xx
void portauptick(chanstate *ch);
void portadown0(chanstate *ch);       // 2xx
void portadowntick(chanstate *ch);
void toneporta0(chanstate *ch);       // 3xx
void vibrato0(chanstate *ch);         // 4xy
void toneportavoltick(chanstate *ch); // 5xy
void vibratovoltick(chanstate *ch);   // 6xy
void xfineporta0(chanstate *ch);      // X1y, X2y
void fineportaup0(chanstate *ch);     // E1x
void fineportadown0(chanstate *ch);   // E2x
void glissando0(chanstate *ch);       // E3x
void vibwave0(chanstate *ch);         // E4x

// fx_volume.cpp
void tremolo0(chanstate *ch);         // 7xy
void tremolotick(chanstate *ch);
void setpan0(chanstate *ch);          // 8xx
void volslide0(chanstate *ch);        // Axy, and the slide of 5xy, 6xy
void setvol0(chanstate *ch);          // Cxx
void setglobalvol0(chanstate *ch);    // Gxx
void gvolslide0(chanstate *ch);       // Hxy
void gvolslidetick(chanstate *ch);
void panslide0(chanstate *ch);        // Pxy
void panslidetick(chanstate *ch);
void tremor0(chanstate *ch);          // Txy
void tremortick(chanstate *ch);
void tremwave0(chanstate *ch);        // E7x
void setpannibble0(chanstate *ch);    // E8x
void finevolup0(chanstate *ch);       // EAx
void finevoldown0(chanstate *ch);     // EBx

// fx_flow.cpp
void fxtick0(chanstate *ch);          // Kxx, E9x, ECx, EDx: the shared tick argument
void keyofftick(chanstate *ch);       // Kxx
void envpos0(chanstate *ch);          // Lxx
void multiretrig0(chanstate *ch);     // Rxy
void multiretrigtick(chanstate *ch);
void posjump0(chanstate *ch);         // Bxx
void patbreak0(chanstate *ch);        // Dxx
void speedtempo0(chanstate *ch);      // Fxx
void sync0(chanstate *ch);            // Sxx, Wxx, EFx
void patloop0(chanstate *ch);         // E6x
void retrigtick(chanstate *ch);       // E9x
void notecuttick(chanstate *ch);      // ECx
void notedelaytick(chanstate *ch);    // EDx
void patdelay0(chanstate *ch);        // EEx

}  // extern "C"

#endif
