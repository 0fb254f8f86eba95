// The classic XM rule set as a value that other rule sets start from: each
// takes a copy at compile time and replaces the entries it plays differently,
// so every table is complete.
#ifndef TRS_ENGINE_XMCLASSIC_H
#define TRS_ENGINE_XMCLASSIC_H

#include "fx.h"

extern "C" {
void rowclassic(playstate *st, chanstate *ch, rowcell *c);
void tickstartclassic(playstate *st);
void loadclassic(playstate *st);
uint32_t exactticklength(const playstate *st);
void leaveorderclassic(playstate *st);
}

constexpr ruleset xmclassic() {
    ruleset r{};
    // tick 0 of the effects
    r.tick0[0] = arpeggio0;        // 0xy arpeggio
    r.tick0[1] = portaup0;         // 1xx portamento up
    r.tick0[2] = portadown0;       // 2xx portamento down
    r.tick0[3] = toneporta0;       // 3xx tone portamento
    r.tick0[4] = vibrato0;         // 4xy vibrato
    r.tick0[5] = volslide0;        // 5xy tone portamento + volume slide
    r.tick0[6] = volslide0;        // 6xy vibrato + volume slide
    r.tick0[7] = tremolo0;         // 7xy tremolo
    r.tick0[8] = setpan0;          // 8xx set panning
    r.tick0[9] = fxnone;           // 9xx sample offset (the trigger applies it)
    r.tick0[10] = volslide0;       // Axy volume slide
    r.tick0[11] = posjump0;        // Bxx position jump
    r.tick0[12] = setvol0;         // Cxx set volume
    r.tick0[13] = patbreak0;       // Dxx pattern break
    r.tick0[14] = fxnone;          // (E is split into 36..51)
    r.tick0[15] = speedtempo0;     // Fxx set speed or tempo
    r.tick0[16] = setglobalvol0;   // Gxx set global volume
    r.tick0[17] = gvolslide0;      // Hxy global volume slide
    r.tick0[18] = fxnone;          // I
    r.tick0[19] = fxnone;          // J
    r.tick0[20] = fxtick0;         // Kxx key off
    r.tick0[21] = envpos0;         // Lxx set envelope position
    r.tick0[22] = fxnone;          // M
    r.tick0[23] = fxnone;          // N
    r.tick0[24] = fxnone;          // O
    r.tick0[25] = panslide0;       // Pxy panning slide
    r.tick0[26] = fxnone;          // Q
    r.tick0[27] = multiretrig0;    // Rxy multi retrigger
    r.tick0[28] = sync0;           // Sxx sync value
    r.tick0[29] = tremor0;         // Txy tremor
    r.tick0[30] = fxnone;          // U
    r.tick0[31] = fxnone;          // V
    r.tick0[32] = sync0;           // Wxx sync value
    r.tick0[33] = xfineporta0;     // Xxy extra fine portamento
    r.tick0[34] = fxnone;          // Y
    r.tick0[35] = fxnone;          // Z
    r.tick0[36] = fxnone;          // E0x
    r.tick0[37] = fineportaup0;    // E1x fine portamento up
    r.tick0[38] = fineportadown0;  // E2x fine portamento down
    r.tick0[39] = glissando0;      // E3x glissando control
    r.tick0[40] = vibwave0;        // E4x vibrato waveform
    r.tick0[41] = fxnone;          // E5x
    r.tick0[42] = patloop0;        // E6x pattern loop
    r.tick0[43] = tremwave0;       // E7x tremolo waveform
    r.tick0[44] = setpannibble0;   // E8x set panning
    r.tick0[45] = fxtick0;         // E9x retrigger
    r.tick0[46] = finevolup0;      // EAx fine volume slide up
    r.tick0[47] = finevoldown0;    // EBx fine volume slide down
    r.tick0[48] = fxtick0;         // ECx note cut
    r.tick0[49] = fxtick0;         // EDx note delay (the trigger holds the note back)
    r.tick0[50] = patdelay0;       // EEx pattern delay
    r.tick0[51] = sync0;           // EFx sync value
    // per tick of the effects
    r.pertick[0] = arpeggiotick;      // 0xy arpeggio
    r.pertick[1] = portauptick;       // 1xx portamento up
    r.pertick[2] = portadowntick;     // 2xx portamento down
    r.pertick[3] = toneportatick;     // 3xx tone portamento
    r.pertick[4] = vibratotick;       // 4xy vibrato
    r.pertick[5] = toneportavoltick;  // 5xy tone portamento + volume slide
    r.pertick[6] = vibratovoltick;    // 6xy vibrato + volume slide
    r.pertick[7] = tremolotick;       // 7xy tremolo
    r.pertick[8] = ticknone;          // 8xx
    r.pertick[9] = ticknone;          // 9xx
    r.pertick[10] = volslidetick;     // Axy volume slide
    r.pertick[11] = ticknone;         // Bxx
    r.pertick[12] = ticknone;         // Cxx
    r.pertick[13] = ticknone;         // Dxx
    r.pertick[14] = ticknone;         // (E)
    r.pertick[15] = ticknone;         // Fxx
    r.pertick[16] = ticknone;         // Gxx
    r.pertick[17] = gvolslidetick;    // Hxy global volume slide
    r.pertick[18] = ticknone;         // I
    r.pertick[19] = ticknone;         // J
    r.pertick[20] = keyofftick;       // Kxx key off
    r.pertick[21] = ticknone;         // Lxx
    r.pertick[22] = ticknone;         // M
    r.pertick[23] = ticknone;         // N
    r.pertick[24] = ticknone;         // O
    r.pertick[25] = panslidetick;     // Pxy panning slide
    r.pertick[26] = ticknone;         // Q
    r.pertick[27] = multiretrigtick;  // Rxy multi retrigger
    r.pertick[28] = ticknone;         // Sxx
    r.pertick[29] = tremortick;       // Txy tremor
    r.pertick[30] = ticknone;         // U
    r.pertick[31] = ticknone;         // V
    r.pertick[32] = ticknone;         // Wxx
    r.pertick[33] = ticknone;         // Xxy
    r.pertick[34] = ticknone;         // Y
    r.pertick[35] = ticknone;         // Z
    r.pertick[36] = ticknone;         // E0x
    r.pertick[37] = ticknone;         // E1x
    r.pertick[38] = ticknone;         // E2x
    r.pertick[39] = ticknone;         // E3x
    r.pertick[40] = ticknone;         // E4x
    r.pertick[41] = ticknone;         // E5x
    r.pertick[42] = ticknone;         // E6x
    r.pertick[43] = ticknone;         // E7x
    r.pertick[44] = ticknone;         // E8x
    r.pertick[45] = retrigtick;       // E9x retrigger
    r.pertick[46] = ticknone;         // EAx
    r.pertick[47] = ticknone;         // EBx
    r.pertick[48] = notecuttick;      // ECx note cut
    r.pertick[49] = notedelaytick;    // EDx note delay
    r.pertick[50] = ticknone;         // EEx
    r.pertick[51] = ticknone;         // EFx
    // tick 0 of the volume column (the byte's high nibble)
    r.voltick0[0] = fxnone;          // 0x00..0x0F no command
    r.voltick0[1] = vcsetvol0;       // 0x10..0x1F set volume 0..15
    r.voltick0[2] = vcsetvol0;       // 0x20..0x2F set volume 16..31
    r.voltick0[3] = vcsetvol0;       // 0x30..0x3F set volume 32..47
    r.voltick0[4] = vcsetvol0;       // 0x40..0x4F set volume 48..63
    r.voltick0[5] = vcsetvol0;       // 0x50..0x5F set volume 64
    r.voltick0[6] = vcslide0;        // 0x6v volume slide down
    r.voltick0[7] = vcslide0;        // 0x7v volume slide up
    r.voltick0[8] = vcfine0;         // 0x8v fine volume down
    r.voltick0[9] = vcfine0;         // 0x9v fine volume up
    r.voltick0[10] = vcvibspeed0;    // 0xAv vibrato speed
    r.voltick0[11] = vcvibdepth0;    // 0xBv vibrato depth
    r.voltick0[12] = vcsetpan0;      // 0xCv set panning
    r.voltick0[13] = vcslide0;       // 0xDv panning slide left
    r.voltick0[14] = vcslide0;       // 0xEv panning slide right
    r.voltick0[15] = vcportaspeed0;  // 0xFv tone portamento
    // per tick of the volume column
    r.volpertick[0] = ticknone;        // 0x0v
    r.volpertick[1] = ticknone;        // 0x1v
    r.volpertick[2] = ticknone;        // 0x2v
    r.volpertick[3] = ticknone;        // 0x3v
    r.volpertick[4] = ticknone;        // 0x4v
    r.volpertick[5] = ticknone;        // 0x5v
    r.volpertick[6] = vcslidetick;     // 0x6v volume slide down
    r.volpertick[7] = vcslidetick;     // 0x7v volume slide up
    r.volpertick[8] = ticknone;        // 0x8v
    r.volpertick[9] = ticknone;        // 0x9v
    r.volpertick[10] = ticknone;       // 0xAv
    r.volpertick[11] = vibratotick;    // 0xBv vibrato
    r.volpertick[12] = ticknone;       // 0xCv
    r.volpertick[13] = vcslidetick;    // 0xDv panning slide left
    r.volpertick[14] = vcslidetick;    // 0xEv panning slide right
    r.volpertick[15] = toneportatick;  // 0xFv tone portamento
    r.row = rowclassic;
    r.tickstart = tickstartclassic;
    r.update = updateclassic;
    r.slidepitch = slidepitchclassic;
    r.load = loadclassic;
    r.panfull = 255;
    r.ticklength = exactticklength;
    r.leaveorder = leaveorderclassic;
    return r;
}

#endif
