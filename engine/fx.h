// The effect handlers the rule sets list, grouped by the file that holds them,
// and the per-tick steps that several table entries share. Row-tick handlers
// (named ...0) take the cell they act on; per-tick ones the channel alone.
#ifndef TRS_ENGINE_FX_H
#define TRS_ENGINE_FX_H

#include "internal.h"

extern "C" {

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

// volcolumn.cpp: the volume column, and the entries that do nothing
void fxnone(playstate *st, chanstate *ch, const rowcell *c);
void ticknone(playstate *st, chanstate *ch);
void vcsetvol0(playstate *st, chanstate *ch, const rowcell *c);      // 1v..5v set volume
void vcslide0(playstate *st, chanstate *ch, const rowcell *c);       // 6v, 7v, Dv, Ev: the slide amount
void vcfine0(playstate *st, chanstate *ch, const rowcell *c);        // 8v, 9v fine volume
void vcvibspeed0(playstate *st, chanstate *ch, const rowcell *c);    // Av vibrato speed
void vcvibdepth0(playstate *st, chanstate *ch, const rowcell *c);    // Bv vibrato depth
void vcsetpan0(playstate *st, chanstate *ch, const rowcell *c);      // Cv set panning
void vcportaspeed0(playstate *st, chanstate *ch, const rowcell *c);  // Fv tone portamento
void vcslidetick(playstate *st, chanstate *ch);                      // 6v, 7v, Dv, Ev

// Pxy: the classic rules' step, right by a lone low digit, else left by the high one.
static inline int panslidestep(uint8_t mem) {
    uint8_t hi = hidigit(mem);
    return hi == 0 ? mem : -hi;
}

// fx_pitch.cpp
void arpeggio0(playstate *st, chanstate *ch, const rowcell *c);  // 0xy
void arpeggiotick(playstate *st, chanstate *ch);
void portaup0(playstate *st, chanstate *ch, const rowcell *c);  // 1xx
void portauptick(playstate *st, chanstate *ch);
void portadown0(playstate *st, chanstate *ch, const rowcell *c);  // 2xx
void portadowntick(playstate *st, chanstate *ch);
void toneporta0(playstate *st, chanstate *ch, const rowcell *c);  // 3xx
// Glissando: the period nearest to p among the 96 notes of the sample; out of
// line, so that toneportatick needs few registers.
int32_t nearestperiod(const playstate *st, int32_t p, int16_t relpitch);
void vibrato0(playstate *st, chanstate *ch, const rowcell *c);  // 4xy
void toneportavoltick(playstate *st, chanstate *ch);            // 5xy
void vibratovoltick(playstate *st, chanstate *ch);              // 6xy
// The classic slide of the pitch by d, within the module's bounds.
void slidepitchclassic(playstate *st, chanstate *ch, int32_t d);
void xfineporta0(playstate *st, chanstate *ch, const rowcell *c);     // X1y, X2y
void fineportaup0(playstate *st, chanstate *ch, const rowcell *c);    // E1x
void fineportadown0(playstate *st, chanstate *ch, const rowcell *c);  // E2x
void glissando0(playstate *st, chanstate *ch, const rowcell *c);      // E3x
void vibwave0(playstate *st, chanstate *ch, const rowcell *c);        // E4x

// fx_volume.cpp
void tremolo0(playstate *st, chanstate *ch, const rowcell *c);  // 7xy
void tremolotick(playstate *st, chanstate *ch);
void setpan0(playstate *st, chanstate *ch, const rowcell *c);        // 8xx
void volslide0(playstate *st, chanstate *ch, const rowcell *c);      // Axy, and the slide of 5xy, 6xy
void setvol0(playstate *st, chanstate *ch, const rowcell *c);        // Cxx
void setglobalvol0(playstate *st, chanstate *ch, const rowcell *c);  // Gxx
void gvolslide0(playstate *st, chanstate *ch, const rowcell *c);     // Hxy
void gvolslidetick(playstate *st, chanstate *ch);
void panslide0(playstate *st, chanstate *ch, const rowcell *c);  // Pxy
void panslidetick(playstate *st, chanstate *ch);
void tremor0(playstate *st, chanstate *ch, const rowcell *c);  // Txy
void tremortick(playstate *st, chanstate *ch);
void tremwave0(playstate *st, chanstate *ch, const rowcell *c);      // E7x
void setpannibble0(playstate *st, chanstate *ch, const rowcell *c);  // E8x
void finevolup0(playstate *st, chanstate *ch, const rowcell *c);     // EAx
void finevoldown0(playstate *st, chanstate *ch, const rowcell *c);   // EBx

// fx_flow.cpp
int retrigvolume(uint8_t x, int v);  // Rxy: the volume after a restart by code x
// Lxx: an envelope's point and tick t ticks from its start; true past its last point.
// Out of line, as its two uses inlined cost more than the calls.
bool envwalk(const envpoint *pts, uint8_t last, uint32_t t, uint32_t *pos, uint16_t *tk);

// fx_flow.cpp
void fxtick0(playstate *st, chanstate *ch, const rowcell *c);  // Kxx, E9x, ECx, EDx: the shared tick argument
void keyofftick(playstate *st, chanstate *ch);                 // Kxx
void envpos0(playstate *st, chanstate *ch, const rowcell *c);  // Lxx
// Lxx's walk, the panning envelope's gated by the volume envelope's sustain
// point when gate is 0xFF (0: both always move).
void envposwalk(playstate *st, chanstate *ch, const rowcell *c, uint8_t gate);
void multiretrig0(playstate *st, chanstate *ch, const rowcell *c);  // Rxy
void multiretrigtick(playstate *st, chanstate *ch);
void posjump0(playstate *st, chanstate *ch, const rowcell *c);     // Bxx
void patbreak0(playstate *st, chanstate *ch, const rowcell *c);    // Dxx
void speedtempo0(playstate *st, chanstate *ch, const rowcell *c);  // Fxx
void sync0(playstate *st, chanstate *ch, const rowcell *c);        // Sxx, Wxx, EFx
void patloop0(playstate *st, chanstate *ch, const rowcell *c);     // E6x
void retrigtick(playstate *st, chanstate *ch);                     // E9x
void notecuttick(playstate *st, chanstate *ch);                    // ECx
void notedelaytick(playstate *st, chanstate *ch);                  // EDx
void patdelay0(playstate *st, chanstate *ch, const rowcell *c);    // EEx

}  // extern "C"

#endif
