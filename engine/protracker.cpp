// The ProTracker rule set, for MOD images: the faithful XM rule set's tables
// with ProTracker's handlers where it plays an effect differently (slides
// without memory, its arpeggio, break, speed and finetune), slides held
// within the periods the module's tracker reaches, and every period played
// at the Amiga's PAL clock.
#include "protracker.h"

extern "C" {

namespace {

// The step of a period: 3546895 Hz (the PAL Amiga's clock, halved) * 16 / the
// engine's period (sixteenths of ProTracker's), per output frame, 24 fraction bits.
constexpr uint64_t PT_STEPNUM = 21589849812ull;

}  // namespace

void slidepitchpt(playstate *st, chanstate *ch, int32_t d) {
    ch->pitch.base = ch->pitch.cur = clamppitch(st, ch->pitch.base + d);
}

// The faithful update, whose step the PAL one then replaces: the same stages
// in the same order, at the cost of one division a channel a tick.
void updatept(playstate *st, chanstate *ch) {
    swapsamplept(st, ch);
    // The period the commands leave plays as it is: ProTracker bounds only its
    // slides, so a note's table period (907 at finetune -8) or a vibrato past
    // the bounds sounds, and period 0 (an arpeggio past the table) holds the
    // sample still, however the faithful stages bound the pitch.
    const int32_t period = ch->pitch.cur;
    updatefaithful(st, ch);
    ch->pitch.cur = period;
    ptstepstage(st, ch);
    // The host's stereo separation draws the panning towards the centre.
    if (st->opt.narrowing != 0) {
        int32_t d = static_cast<int32_t>(ch->mix.pan) - 128;
        ch->mix.pan = static_cast<uint8_t>(128 + d * (100 - st->opt.narrowing) / 100);
    }
}

void ptstepstage(playstate *, chanstate *ch) {
    if (ch->pitch.cur <= 0) {
        ch->smp.step = 0;
        return;
    }
    uint32_t p = static_cast<uint32_t>(ch->pitch.cur);
    uint64_t s = (PT_STEPNUM + p / 2) / p;
    ch->smp.step = s > FINE_MAXSTEP ? FINE_MAXSTEP : static_cast<uint32_t>(s);
}

uint32_t ptticklength(const playstate *st) {
    // A tempo Fxx sets takes effect after the row's first tick.
    bool held = st->seq.newrow != 0 && st->pt.setrow == st->seq.order * 256u + st->seq.row + 1u;
    return (outrate(st) * 5u / 2u / (held ? st->pt.oldtempo : st->seq.tempo)) << TICK_FRACBITS;
}

void loadpt(playstate *st) {
    // The module's own period bounds hold (the converter writes ProTracker's
    // or the wider ones of the PC trackers); the faithful tables serve the
    // handlers kept from that rule set.
    st->mix.powerpan = 0;
    buildpanpower(st->tab.panpower);
    buildghost(&st->tab.ghost);
    buildexptables(st);
}

}  // extern "C"

namespace {

constexpr ruleset protracker() {
    ruleset r = xmfaithful();
    r.pertick[TRS_FX_ARPEGGIO] = arpeggiotickpt;
    r.pertick[TRS_FX_VIBRATO] = modulationtickpt;
    r.pertick[TRS_FX_TREMOLO] = modulationtickpt;
    r.tick0[TRS_FX_PORTAUP] = portaup0pt;
    r.pertick[TRS_FX_PORTAUP] = portauptick;
    r.tick0[TRS_FX_PORTADOWN] = portadown0pt;
    r.pertick[TRS_FX_PORTADOWN] = portadowntick;
    r.tick0[TRS_FX_TONEPORTAVOL] = volslide0pt;
    r.pertick[TRS_FX_TONEPORTAVOL] = toneportavoltickpt;
    r.tick0[TRS_FX_VIBRATOVOL] = volslide0pt;
    r.pertick[TRS_FX_VIBRATOVOL] = vibratovoltickpt;
    r.tick0[TRS_FX_VOLSLIDE] = volslide0pt;
    r.pertick[TRS_FX_VOLSLIDE] = volslidetick;
    r.tick0[TRS_FX_PATBREAK] = patbreak0pt;
    r.tick0[TRS_FX_POSJUMP] = posjump0pt;
    r.tick0[TRS_FX_E + TRS_EX_PATDELAY] = patdelay0pt;
    r.tick0[TRS_FX_E + TRS_EX_PATLOOP] = patloop0pt;
    r.tick0[TRS_FX_SPEEDTEMPO] = speedtempo0pt;
    r.tick0[TRS_FX_E + TRS_EX_FINEPORTAUP] = fineportaup0pt;
    r.pertick[TRS_FX_E + TRS_EX_FINEPORTAUP] = fineportauptickpt;
    r.tick0[TRS_FX_E + TRS_EX_FINEPORTADOWN] = fineportadown0pt;
    r.pertick[TRS_FX_E + TRS_EX_FINEPORTADOWN] = fineportadowntickpt;
    r.tick0[TRS_FX_E + TRS_EX_FINETUNE] = finetune0pt;
    r.pertick[TRS_FX_E + TRS_EX_NOTEDELAY] = notedelaytickpt;
    r.tick0[TRS_FX_E + TRS_EX_RETRIG] = retrig0pt;
    r.pertick[TRS_FX_E + TRS_EX_RETRIG] = retrigtickpt;
    r.tick0[TRS_FX_E + TRS_EX_FINEVOLUP] = finevolup0pt;
    r.pertick[TRS_FX_E + TRS_EX_FINEVOLUP] = finevoluptickpt;
    r.tick0[TRS_FX_E + TRS_EX_FINEVOLDOWN] = finevoldown0pt;
    r.pertick[TRS_FX_E + TRS_EX_FINEVOLDOWN] = finevoldowntickpt;
    // EFx inverts a loop in ProTracker: not played (no sync value either).
    r.tick0[TRS_FX_E + TRS_EX_SYNC] = fxnone;
    r.row = rowpt;
    r.update = updatept;
    r.slidepitch = slidepitchpt;
    r.load = loadpt;
    r.ticklength = ptticklength;
    // The Amiga's channels are hard left or hard right: pans 0 and 255 mirror.
    r.panfull = 255;
    // The Amiga's channels step their volume at once.
    r.rampframes = 0;
    return r;
}

}  // namespace

extern "C" const ruleset protrackerrules = protracker();
