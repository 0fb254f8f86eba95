// The faithful rule set's own stages of the per-tick update: the values that
// last past their effect (tremolo's volume until a volume command, tremor's
// silence until the volume changes, a glissando's note until the pitch moves),
// the tracker's envelope rules (with envelopes that Lxx stopped), and the fine
// step of the period the tracker's lookup plays.
#include "faithful.h"
#include "stages.h"

// A point is reached on the tick its position names. Reaching the loop end
// goes to the loop start at once, whose value sounds on that tick, unless the
// note is released and the sustain point is the loop end (the note then leaves
// the loop); a held note rests on the sustain point, but one that is also the
// loop end loops. An envelope stopped past its end rests on its last point.
static int32_t envtickfaithful(const envview &e, uint32_t &pos, uint16_t &tick, uint8_t keyon) {
    // The position never passes the last point here: this mode takes every
    // instrument through takeinstrument, which holds it inside the new points.
    if (e.stopped) return e.pts[pos].value;
    if (tick == 0) {
        bool looped = e.loopend != TRS_NOSAMPLE && pos == e.loopend && !(keyon == 0 && pos == e.sustain);
        if (looped) pos = e.loopstart;  // within the points: the module check holds it there
        if (keyon == 1 && pos == e.sustain) return e.pts[pos].value;
    }
    const envpoint &p = e.pts[pos];
    if (pos == e.last) {
        tick = 0;
        return p.value;
    }
    return envsegment(e, pos, tick, true);
}

extern "C" {

static void heldstage(playstate *st, chanstate *ch) {
#if !TRS_NO_RAMP
    // The tracker ramps a change of the gains over the whole tick, unless a
    // command set the volume on the row tick, or a tremor, note cut or key-off
    // on a later one: those, like a note's start, ramp quickly.
    uint8_t fx = ch->cmd.fx;
    ch->mix.tickramp =
        ch->vol.cur == FAITHFUL_VOL_UNSET || (st->seq.newrow == 0 && fx != TRS_FX_TREMOR &&
                                              fx != TRS_FX_E + TRS_EX_NOTECUT && fx != TRS_FX_KEYOFF);
#else
    (void)st;
#endif
    // A tick on which no command set the volume plays what tremolo left, or
    // the lasting volume; any other volume ends tremolo's.
    if (ch->vol.cur == FAITHFUL_VOL_UNSET)
        ch->vol.cur = ch->trem.hold ? ch->trem.vol : ch->vol.base;
    else if (ch->vol.cur != ch->trem.vol)
        ch->trem.hold = 0;
    if (ch->tremor.mute) {
        if (ch->vol.base != ch->tremor.vol)
            ch->tremor.mute = 0;
        else
            ch->vol.cur = 0;
    }
    // A glissando's note plays on while no command moves the pitch: a slide
    // or a note changes the pitch, a modulation plays over it.
    if (ch->tone.held) {
        if (ch->pitch.base != ch->held.base)
            ch->tone.held = 0;
        else if (ch->pitch.cur == ch->pitch.base)
            ch->pitch.cur = ch->held.pitch;
        else if (ch->pitch.cur != ch->held.pitch)
            ch->tone.held = 0;
    }
    // What this tick plays, for a vibrato's next row tick to play on.
    ch->held.pitch = ch->pitch.cur;
}

static void faithfulenvstage(playstate *, chanstate *ch) {
    const trsinstr *r = ch->ptr.ins;
    if (r == nullptr) return;
    // A panning envelope that rests on its sustain point while the note is
    // held stays there for good: the tracker's release moves only the volume
    // envelope on (one released on the tick it arrives moves on).
    if (ch->vol.keyon != 0 && ch->env.ppos == r->psustain && ch->env.ptick == 0 && r->psustain != r->ploopend)
        ch->env.stop |= 2;
    envelopes(ch, r, envtickfaithful, static_cast<uint8_t>(ch->env.stop | ENVS_PANFULL256));
}

// The tracker's linear lookup plays periods to a sixteenth of a semitone (16
// units here), a half rounded toward the lower tone.
static void finestepstage(playstate *st, chanstate *ch) {
    ch->smp.step = finestep(st, linearmode(st) ? foldlinear((ch->pitch.cur + 8) & ~15) : ch->pitch.cur);
#ifndef TRS_SMALL_ENGINE
    // Linear period 0 (a channel's before its first note) plays no tone: the point
    // it starts on is held, by the smallest step (a step of 0 mixes nothing;
    // this one moves a point on in 2^24 frames).
    if (linearmode(st) && ch->pitch.base == -FAITHFUL_LINEAR_BASE) ch->smp.step = 1;
#endif
}

// What lasts past its effect first, then the fade, so that the tick of a
// release already sounds lower; the tracker's envelopes; the fine step.
void updatefaithful(playstate *st, chanstate *ch) {
    updatestages<heldstage, fadestage, scalestage, faithfulenvstage, autovibstage, mixvaluestage,
                 finestepstage>(st, ch);
}

}  // extern "C"
