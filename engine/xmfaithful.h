// The tracker-faithful XM rule set as a value that other rule sets start
// from, as xmclassic() is: the classic tables with the tracker's own handlers
// where it plays an effect differently, its trigger, and an update that takes
// the stages in the tracker's order with its envelope rules and its fine step.
#ifndef TRS_ENGINE_XMFAITHFUL_H
#define TRS_ENGINE_XMFAITHFUL_H

#include "faithful.h"
#include "xmclassic.h"

constexpr ruledraft xmfaithful() {
    ruledraft r = xmclassic();
    r.pertick[TRS_FX_ARPEGGIO] = FN(arpeggiotickf);
    r.tick0[TRS_FX_PORTAUP] = FN(holdparam0f);
    r.pertick[TRS_FX_PORTAUP] = FN(takelater);
    r.tick0[TRS_FX_PORTADOWN] = FN(holdparam0f);
    r.pertick[TRS_FX_PORTADOWN] = FN(takelater);
    r.tick0[TRS_FX_TONEPORTA] = FN(toneporta0f);
    r.pertick[TRS_FX_TONEPORTA] = FN(toneportatickf);
    r.tick0[TRS_FX_VIBRATO] = FN(holdparam0f);
    r.pertick[TRS_FX_VIBRATO] = FN(takelater);
    r.tick0[TRS_FX_TONEPORTAVOL] = FN(holdparam0f);
    r.pertick[TRS_FX_TONEPORTAVOL] = FN(takelater);
    r.tick0[TRS_FX_VIBRATOVOL] = FN(holdparam0f);
    r.pertick[TRS_FX_VIBRATOVOL] = FN(takelater);
    r.tick0[TRS_FX_TREMOLO] = FN(holdparam0f);
    r.pertick[TRS_FX_TREMOLO] = FN(takelater);
    r.tick0[TRS_FX_VOLSLIDE] = FN(holdparam0f);
    r.pertick[TRS_FX_VOLSLIDE] = FN(takelater);
    r.tick0[TRS_FX_ENVPOS] = FN(envpos0f);
    r.pertick[TRS_FX_KEYOFF] = FN(keyofftickf);
    r.pertick[TRS_FX_PANSLIDE] = FN(panslidetickf);
    r.tick0[TRS_FX_MULTIRETRIG] = FN(multiretrig0f);
    r.pertick[TRS_FX_MULTIRETRIG] = FN(multiretrigtickf);
    r.tick0[TRS_FX_TREMOR] = FN(tremor0f);
    r.pertick[TRS_FX_TREMOR] = FN(tremortickf);
    r.tick0[TRS_FX_E + TRS_EX_VIBWAVE] = FN(vibwave0f);
    r.tick0[TRS_FX_E + TRS_EX_FINETUNE] = FN(finetune0f);
    r.tick0[TRS_FX_E + TRS_EX_PATLOOP] = FN(patloop0f);
    r.tick0[TRS_FX_FINEDELAY] = FN(finedelay0f);
    r.tick0[TRS_FX_E + TRS_EX_TREMWAVE] = FN(tremwave0f);
    r.tick0[TRS_FX_E + TRS_EX_RETRIG] = FN(retrig0f);
    r.pertick[TRS_FX_E + TRS_EX_RETRIG] = FN(retrigtickf);
    r.pertick[TRS_FX_E + TRS_EX_NOTEDELAY] = FN(notedelaytickf);
    r.voltick0[TRS_VC_VIBDEPTH] = FN(holdvol0f);
    r.volpertick[TRS_VC_VIBDEPTH] = FN(vcvibratotickf);
    r.voltick0[TRS_VC_SETPAN] = FN(vcsetpan0f);
    r.volpertick[TRS_VC_TONEPORTA] = FN(toneportatickf);
    r.set.row = rowfaithful;
    r.set.tickstart = tickstartfaithful;
    r.set.update = updatefaithful;
    r.set.slidepitch = slidepitchf;
    r.set.load = loadfaithful;
    // Pans p and 256 - p mirror, as in the tracker.
    r.set.panfull = 256;
    // The tracker ramps a volume or panning change, a note's start and the
    // cut of the note it replaces over 5 ms: 220 frames at 44100 (its own
    // recordings rise and fall in straight lines over that many).
    r.set.rampframes = 220;
    r.set.ticklength = wholeticklength;
    r.set.leaveorder = leaveorderfaithful;
    return r;
}

// The handlers of both XM rule sets, one list that both index.
inline constexpr rulepool xmpool = poolof(xmclassic(), xmfaithful());
extern const rulefns<xmpool.nrow, xmpool.ntick> xmfns;

#endif
