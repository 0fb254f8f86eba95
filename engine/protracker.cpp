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

constexpr ruledraft protracker() {
    ruledraft r = xmfaithful();
    r.pertick[TRS_FX_ARPEGGIO] = FN(arpeggiotickpt);
    r.pertick[TRS_FX_VIBRATO] = FN(modulationtickpt);
    r.pertick[TRS_FX_TREMOLO] = FN(modulationtickpt);
    r.tick0[TRS_FX_PORTAUP] = FN(portaup0pt);
    r.pertick[TRS_FX_PORTAUP] = FN(portauptick);
    r.tick0[TRS_FX_PORTADOWN] = FN(portadown0pt);
    r.pertick[TRS_FX_PORTADOWN] = FN(portadowntick);
    r.tick0[TRS_FX_TONEPORTAVOL] = FN(volslide0pt);
    r.pertick[TRS_FX_TONEPORTAVOL] = FN(toneportavoltickpt);
    r.tick0[TRS_FX_VIBRATOVOL] = FN(volslide0pt);
    r.pertick[TRS_FX_VIBRATOVOL] = FN(vibratovoltickpt);
    r.tick0[TRS_FX_VOLSLIDE] = FN(volslide0pt);
    r.pertick[TRS_FX_VOLSLIDE] = FN(volslidetick);
    r.tick0[TRS_FX_PATBREAK] = FN(patbreak0pt);
    r.tick0[TRS_FX_POSJUMP] = FN(posjump0pt);
    r.tick0[TRS_FX_E + TRS_EX_PATDELAY] = FN(patdelay0pt);
    r.tick0[TRS_FX_E + TRS_EX_PATLOOP] = FN(patloop0pt);
    r.tick0[TRS_FX_SPEEDTEMPO] = FN(speedtempo0pt);
    r.tick0[TRS_FX_E + TRS_EX_FINEPORTAUP] = FN(fineportaup0pt);
    r.pertick[TRS_FX_E + TRS_EX_FINEPORTAUP] = FN(fineportauptickpt);
    r.tick0[TRS_FX_E + TRS_EX_FINEPORTADOWN] = FN(fineportadown0pt);
    r.pertick[TRS_FX_E + TRS_EX_FINEPORTADOWN] = FN(fineportadowntickpt);
    r.tick0[TRS_FX_E + TRS_EX_FINETUNE] = FN(finetune0pt);
    r.pertick[TRS_FX_E + TRS_EX_NOTEDELAY] = FN(notedelaytickpt);
    r.tick0[TRS_FX_E + TRS_EX_RETRIG] = FN(retrig0pt);
    r.pertick[TRS_FX_E + TRS_EX_RETRIG] = FN(retrigtickpt);
    r.tick0[TRS_FX_E + TRS_EX_FINEVOLUP] = FN(finevolup0pt);
    r.pertick[TRS_FX_E + TRS_EX_FINEVOLUP] = FN(finevoluptickpt);
    r.tick0[TRS_FX_E + TRS_EX_FINEVOLDOWN] = FN(finevoldown0pt);
    r.pertick[TRS_FX_E + TRS_EX_FINEVOLDOWN] = FN(finevoldowntickpt);
    // EFx inverts a loop in ProTracker: not played (no sync value either).
    r.tick0[TRS_FX_E + TRS_EX_SYNC] = FN(fxnone);
    r.set.row = rowpt;
    r.set.update = updatept;
    r.set.slidepitch = slidepitchpt;
    r.set.load = loadpt;
    r.set.ticklength = ptticklength;
    // The Amiga's channels are hard left or hard right: pans 0 and 255 mirror.
    r.set.panfull = 255;
    // The Amiga's channels step their volume at once.
    r.set.rampframes = 0;
    return r;
}

constexpr rulepool ptpool = poolof(protracker(), protracker());
const rulefns<ptpool.nrow, ptpool.ntick> ptfns = fnsof<ptpool.nrow, ptpool.ntick>(ptpool);

}  // namespace

extern "C" const ruleset protrackerrules = compiled(protracker(), ptpool, ptfns.row, ptfns.tick);
