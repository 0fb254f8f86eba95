// The tracker-faithful XM rule set as a value that other rule sets start
// from, as xmclassic() is: the classic tables with the tracker's own handlers
// where it plays an effect differently, its trigger, and an update that takes
// the stages in the tracker's order with its envelope rules and its fine step.
#ifndef TRS_ENGINE_XMFAITHFUL_H
#define TRS_ENGINE_XMFAITHFUL_H

#include "faithful.h"
#include "xmclassic.h"

constexpr ruleset xmfaithful() {
    ruleset r = xmclassic();
    r.pertick[TRS_FX_ARPEGGIO] = arpeggiotickf;
    r.tick0[TRS_FX_PORTAUP] = holdparam0f;
    r.pertick[TRS_FX_PORTAUP] = takelater;
    r.tick0[TRS_FX_PORTADOWN] = holdparam0f;
    r.pertick[TRS_FX_PORTADOWN] = takelater;
    r.tick0[TRS_FX_TONEPORTA] = toneporta0f;
    r.pertick[TRS_FX_TONEPORTA] = toneportatickf;
    r.tick0[TRS_FX_VIBRATO] = holdparam0f;
    r.pertick[TRS_FX_VIBRATO] = takelater;
    r.tick0[TRS_FX_TONEPORTAVOL] = holdparam0f;
    r.pertick[TRS_FX_TONEPORTAVOL] = takelater;
    r.tick0[TRS_FX_VIBRATOVOL] = holdparam0f;
    r.pertick[TRS_FX_VIBRATOVOL] = takelater;
    r.tick0[TRS_FX_TREMOLO] = holdparam0f;
    r.pertick[TRS_FX_TREMOLO] = takelater;
    r.tick0[TRS_FX_VOLSLIDE] = holdparam0f;
    r.pertick[TRS_FX_VOLSLIDE] = takelater;
    r.tick0[TRS_FX_ENVPOS] = envpos0f;
    r.pertick[TRS_FX_KEYOFF] = keyofftickf;
    r.pertick[TRS_FX_PANSLIDE] = panslidetickf;
    r.tick0[TRS_FX_MULTIRETRIG] = multiretrig0f;
    r.pertick[TRS_FX_MULTIRETRIG] = multiretrigtickf;
    r.tick0[TRS_FX_TREMOR] = tremor0f;
    r.pertick[TRS_FX_TREMOR] = tremortickf;
    r.tick0[TRS_FX_E + TRS_EX_VIBWAVE] = vibwave0f;
    r.tick0[TRS_FX_E + TRS_EX_FINETUNE] = finetune0f;
    r.tick0[TRS_FX_E + TRS_EX_PATLOOP] = patloop0f;
    r.tick0[TRS_FX_E + TRS_EX_TREMWAVE] = tremwave0f;
    r.tick0[TRS_FX_E + TRS_EX_RETRIG] = retrig0f;
    r.pertick[TRS_FX_E + TRS_EX_RETRIG] = retrigtickf;
    r.pertick[TRS_FX_E + TRS_EX_NOTEDELAY] = notedelaytickf;
    r.voltick0[TRS_VC_VIBDEPTH] = holdvol0f;
    r.volpertick[TRS_VC_VIBDEPTH] = vcvibratotickf;
    r.voltick0[TRS_VC_SETPAN] = vcsetpan0f;
    r.volpertick[TRS_VC_TONEPORTA] = toneportatickf;
    r.row = rowfaithful;
    r.tickstart = tickstartfaithful;
    r.update = updatefaithful;
    r.slidepitch = slidepitchf;
    r.load = loadfaithful;
    // Pans p and 256 - p mirror, as in the tracker.
    r.panfull = 256;
    // The tracker ramps a volume or panning change, a note's start and the
    // cut of the note it replaces over 5 ms: 220 frames at 44100 (its own
    // recordings rise and fall in straight lines over that many).
    r.rampframes = 220;
    r.ticklength = wholeticklength;
    r.leaveorder = leaveorderfaithful;
    return r;
}

#endif
