// The stages of the per-tick update that the rule sets share, inline so that
// each rule set's update (updatestages) is one function. With an instrument:
// the tick's volume scaled by master, global and fade level to 0..128; the
// fade of a released note; the autovibrato. The mixer's volume and panning
// (muted channels mixing nothing), and the classic step.
#ifndef TRS_ENGINE_STAGES_H
#define TRS_ENGINE_STAGES_H

#include "internal.h"

// The small engine keeps one copy of each, in stages.cpp, called from each
// update (a plain function: an inline one kept out of line is a COMDAT copy,
// which the engine object's symbol hiding loses on Windows); the others inline
// them, so that an update is one function.
#if defined(TRS_SMALL_ENGINE) && !defined(TRS_STAGES_DEFINE)
extern "C" {
void scalestage(playstate *st, chanstate *ch);
void fadestage(playstate *st, chanstate *ch);
void autovibstage(playstate *st, chanstate *ch);
void mixvaluestage(playstate *st, chanstate *ch);
void classicstepstage(playstate *st, chanstate *ch);
}
#else
#if defined(TRS_SMALL_ENGINE)
#define TRS_STAGE
#else
#define TRS_STAGE inline
#endif

extern "C" {

// Volume scaling, 8-bit between the stages as the mix expects; the result is
// on the mixer's scale of 128 = full, twice the volume's 64.
TRS_STAGE void scalestage(playstate *st, chanstate *ch) {
    if (ch->ptr.ins == nullptr) {
        ch->vol.out = ch->vol.cur;  // no instrument, no sample: nothing sounds
        return;
    }
    uint32_t a = (uint32_t{ch->vol.cur} * st->mix.master >> MASTERVOL_FRACBITS) & 0xFF;
    uint32_t b = a * st->mix.global;
    ch->vol.out = static_cast<uint8_t>(b * ch->vol.fade >> (GLOBALVOL_FRACBITS + FADE_FRACBITS - 1));
}

// Fadeout of a released note.
TRS_STAGE void fadestage(playstate *, chanstate *ch) {
    const trsinstr *r = ch->ptr.ins;
    if (r != nullptr && ch->vol.keyon == 0)
        ch->vol.fade = ch->vol.fade > r->fadeout ? static_cast<uint16_t>(ch->vol.fade - r->fadeout) : 0;
}

// Autovibrato: waveform x depth / 16, wrapped to a signed byte, scaled by the sweep.
TRS_STAGE void autovibstage(playstate *st, chanstate *ch) {
    const trsinstr *r = ch->ptr.ins;
    if (r == nullptr) return;
    int32_t w = st->tab.waves[r->avtype * WAVE_POINTS + ch->pitch.avibpos];
    int32_t av = static_cast<int8_t>((w * static_cast<int8_t>(r->avdepth)) >> AUTOVIB_SHIFT);
    if (ch->pitch.avibsweep < r->avsweep) {
        av = av * ch->pitch.avibsweep / r->avsweep;
        ch->pitch.avibsweep++;
    }
    ch->pitch.cur = clamppitch(st, ch->pitch.cur - av);
    ch->pitch.avibpos = static_cast<uint8_t>(ch->pitch.avibpos + r->avrate);
}

TRS_STAGE void mixvaluestage(playstate *st, chanstate *ch) {
    // A muted channel moves on as ever but mixes nothing. The channel's number
    // from its byte offset in 32 bits: fewer bytes than a pointer difference.
    uint32_t k = static_cast<uint32_t>(reinterpret_cast<const uint8_t *>(ch) -
                                       reinterpret_cast<const uint8_t *>(st->chans)) /
                 static_cast<uint32_t>(sizeof *ch);
    bool muted = (st->host.muted >> k) & 1u;
#if TRS_CLOCK
    // The host's volume for the channel, 64 - chanatten: full unless it set one.
    ch->mix.vol = muted ? 0 : static_cast<uint16_t>(ch->vol.out * (64u - st->chanatten[k]) >> 6);
#else
    ch->mix.vol = muted ? 0 : ch->vol.out;
#endif
    ch->mix.pan = ch->pan.cur;
}

TRS_STAGE void classicstepstage(playstate *st, chanstate *ch) {
    ch->smp.step = uint32_t{pitchtostep(st, ch->pitch.cur)} << CLASSICSTEP_SHIFT;
}

}  // extern "C"

#endif  // the definitions

#endif
