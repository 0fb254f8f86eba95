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

constexpr ruledraft xmclassic() {
    ruledraft r{};
    // tick 0 of the effects
    r.tick0[0] = FN(arpeggio0);        // 0xy arpeggio
    r.tick0[1] = FN(portaup0);         // 1xx portamento up
    r.tick0[2] = FN(portadown0);       // 2xx portamento down
    r.tick0[3] = FN(toneporta0);       // 3xx tone portamento
    r.tick0[4] = FN(vibrato0);         // 4xy vibrato
    r.tick0[5] = FN(volslide0);        // 5xy tone portamento + volume slide
    r.tick0[6] = FN(volslide0);        // 6xy vibrato + volume slide
    r.tick0[7] = FN(tremolo0);         // 7xy tremolo
    r.tick0[8] = FN(setpan0);          // 8xx set panning
    r.tick0[9] = FN(fxnone);           // 9xx sample offset (the trigger applies it)
    r.tick0[10] = FN(volslide0);       // Axy volume slide
    r.tick0[11] = FN(posjump0);        // Bxx position jump
    r.tick0[12] = FN(setvol0);         // Cxx set volume
    r.tick0[13] = FN(patbreak0);       // Dxx pattern break
    r.tick0[14] = FN(fxnone);          // (E is split into 36..51)
    r.tick0[15] = FN(speedtempo0);     // Fxx set speed or tempo
    r.tick0[16] = FN(setglobalvol0);   // Gxx set global volume
    r.tick0[17] = FN(gvolslide0);      // Hxy global volume slide
    r.tick0[18] = FN(fxnone);          // I
    r.tick0[19] = FN(fxnone);          // J
    r.tick0[20] = FN(fxtick0);         // Kxx key off
    r.tick0[21] = FN(envpos0);         // Lxx set envelope position
    r.tick0[22] = FN(fxnone);          // M
    r.tick0[23] = FN(fxnone);          // N
    r.tick0[24] = FN(fxnone);          // O
    r.tick0[25] = FN(panslide0);       // Pxy panning slide
    r.tick0[26] = FN(fxnone);          // Q
    r.tick0[27] = FN(multiretrig0);    // Rxy multi retrigger
    r.tick0[28] = FN(sync0);           // Sxx sync value
    r.tick0[29] = FN(tremor0);         // Txy tremor
    r.tick0[30] = FN(fxnone);          // U
    r.tick0[31] = FN(fxnone);          // V
    r.tick0[32] = FN(sync0);           // Wxx sync value
    r.tick0[33] = FN(xfineporta0);     // Xxy extra fine portamento
    r.tick0[34] = FN(fxnone);          // Y
    r.tick0[35] = FN(fxnone);          // Z
    r.tick0[36] = FN(fxnone);          // E0x
    r.tick0[37] = FN(fineportaup0);    // E1x fine portamento up
    r.tick0[38] = FN(fineportadown0);  // E2x fine portamento down
    r.tick0[39] = FN(glissando0);      // E3x glissando control
    r.tick0[40] = FN(vibwave0);        // E4x vibrato waveform
    r.tick0[41] = FN(fxnone);          // E5x
    r.tick0[42] = FN(patloop0);        // E6x pattern loop
    r.tick0[43] = FN(tremwave0);       // E7x tremolo waveform
    r.tick0[44] = FN(setpannibble0);   // E8x set panning
    r.tick0[45] = FN(fxtick0);         // E9x retrigger
    r.tick0[46] = FN(finevolup0);      // EAx fine volume slide up
    r.tick0[47] = FN(finevoldown0);    // EBx fine volume slide down
    r.tick0[48] = FN(fxtick0);         // ECx note cut
    r.tick0[49] = FN(fxtick0);         // EDx note delay (the trigger holds the note back)
    r.tick0[50] = FN(patdelay0);       // EEx pattern delay
    r.tick0[51] = FN(sync0);           // EFx sync value
    // per tick of the effects
    r.pertick[0] = FN(arpeggiotick);      // 0xy arpeggio
    r.pertick[1] = FN(portauptick);       // 1xx portamento up
    r.pertick[2] = FN(portadowntick);     // 2xx portamento down
    r.pertick[3] = FN(toneportatick);     // 3xx tone portamento
    r.pertick[4] = FN(vibratotick);       // 4xy vibrato
    r.pertick[5] = FN(toneportavoltick);  // 5xy tone portamento + volume slide
    r.pertick[6] = FN(vibratovoltick);    // 6xy vibrato + volume slide
    r.pertick[7] = FN(tremolotick);       // 7xy tremolo
    r.pertick[8] = FN(ticknone);          // 8xx
    r.pertick[9] = FN(ticknone);          // 9xx
    r.pertick[10] = FN(volslidetick);     // Axy volume slide
    r.pertick[11] = FN(ticknone);         // Bxx
    r.pertick[12] = FN(ticknone);         // Cxx
    r.pertick[13] = FN(ticknone);         // Dxx
    r.pertick[14] = FN(ticknone);         // (E)
    r.pertick[15] = FN(ticknone);         // Fxx
    r.pertick[16] = FN(ticknone);         // Gxx
    r.pertick[17] = FN(gvolslidetick);    // Hxy global volume slide
    r.pertick[18] = FN(ticknone);         // I
    r.pertick[19] = FN(ticknone);         // J
    r.pertick[20] = FN(keyofftick);       // Kxx key off
    r.pertick[21] = FN(ticknone);         // Lxx
    r.pertick[22] = FN(ticknone);         // M
    r.pertick[23] = FN(ticknone);         // N
    r.pertick[24] = FN(ticknone);         // O
    r.pertick[25] = FN(panslidetick);     // Pxy panning slide
    r.pertick[26] = FN(ticknone);         // Q
    r.pertick[27] = FN(multiretrigtick);  // Rxy multi retrigger
    r.pertick[28] = FN(ticknone);         // Sxx
    r.pertick[29] = FN(tremortick);       // Txy tremor
    r.pertick[30] = FN(ticknone);         // U
    r.pertick[31] = FN(ticknone);         // V
    r.pertick[32] = FN(ticknone);         // Wxx
    r.pertick[33] = FN(ticknone);         // Xxy
    r.pertick[34] = FN(ticknone);         // Y
    r.pertick[35] = FN(ticknone);         // Z
    r.pertick[36] = FN(ticknone);         // E0x
    r.pertick[37] = FN(ticknone);         // E1x
    r.pertick[38] = FN(ticknone);         // E2x
    r.pertick[39] = FN(ticknone);         // E3x
    r.pertick[40] = FN(ticknone);         // E4x
    r.pertick[41] = FN(ticknone);         // E5x
    r.pertick[42] = FN(ticknone);         // E6x
    r.pertick[43] = FN(ticknone);         // E7x
    r.pertick[44] = FN(ticknone);         // E8x
    r.pertick[45] = FN(retrigtick);       // E9x retrigger
    r.pertick[46] = FN(ticknone);         // EAx
    r.pertick[47] = FN(ticknone);         // EBx
    r.pertick[48] = FN(notecuttick);      // ECx note cut
    r.pertick[49] = FN(notedelaytick);    // EDx note delay
    r.pertick[50] = FN(ticknone);         // EEx
    r.pertick[51] = FN(ticknone);         // EFx
    // tick 0 of the volume column (the byte's high nibble)
    r.voltick0[0] = FN(fxnone);          // 0x00..0x0F no command
    r.voltick0[1] = FN(vcsetvol0);       // 0x10..0x1F set volume 0..15
    r.voltick0[2] = FN(vcsetvol0);       // 0x20..0x2F set volume 16..31
    r.voltick0[3] = FN(vcsetvol0);       // 0x30..0x3F set volume 32..47
    r.voltick0[4] = FN(vcsetvol0);       // 0x40..0x4F set volume 48..63
    r.voltick0[5] = FN(vcsetvol0);       // 0x50..0x5F set volume 64
    r.voltick0[6] = FN(vcslide0);        // 0x6v volume slide down
    r.voltick0[7] = FN(vcslide0);        // 0x7v volume slide up
    r.voltick0[8] = FN(vcfine0);         // 0x8v fine volume down
    r.voltick0[9] = FN(vcfine0);         // 0x9v fine volume up
    r.voltick0[10] = FN(vcvibspeed0);    // 0xAv vibrato speed
    r.voltick0[11] = FN(vcvibdepth0);    // 0xBv vibrato depth
    r.voltick0[12] = FN(vcsetpan0);      // 0xCv set panning
    r.voltick0[13] = FN(vcslide0);       // 0xDv panning slide left
    r.voltick0[14] = FN(vcslide0);       // 0xEv panning slide right
    r.voltick0[15] = FN(vcportaspeed0);  // 0xFv tone portamento
    // per tick of the volume column
    r.volpertick[0] = FN(ticknone);        // 0x0v
    r.volpertick[1] = FN(ticknone);        // 0x1v
    r.volpertick[2] = FN(ticknone);        // 0x2v
    r.volpertick[3] = FN(ticknone);        // 0x3v
    r.volpertick[4] = FN(ticknone);        // 0x4v
    r.volpertick[5] = FN(ticknone);        // 0x5v
    r.volpertick[6] = FN(vcslidetick);     // 0x6v volume slide down
    r.volpertick[7] = FN(vcslidetick);     // 0x7v volume slide up
    r.volpertick[8] = FN(ticknone);        // 0x8v
    r.volpertick[9] = FN(ticknone);        // 0x9v
    r.volpertick[10] = FN(ticknone);       // 0xAv
    r.volpertick[11] = FN(vibratotick);    // 0xBv vibrato
    r.volpertick[12] = FN(ticknone);       // 0xCv
    r.volpertick[13] = FN(vcslidetick);    // 0xDv panning slide left
    r.volpertick[14] = FN(vcslidetick);    // 0xEv panning slide right
    r.volpertick[15] = FN(toneportatick);  // 0xFv tone portamento
    r.set.row = rowclassic;
    r.set.tickstart = tickstartclassic;
    r.set.update = updateclassic;
    r.set.slidepitch = slidepitchclassic;
    r.set.load = loadclassic;
    r.set.panfull = 255;
    r.set.ticklength = exactticklength;
    r.set.leaveorder = leaveorderclassic;
    return r;
}

#endif
