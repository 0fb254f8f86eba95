// The per-tick update's stages that the rule sets share: volume scaling and
// fadeout, the classic volume and panning envelopes, the autovibrato, and the
// mixer's final volume, panning and classic step; and the update itself,
// which runs the loaded rule set's stages in its order.
#include "stages.h"

namespace {

// Takes the envelope's value for this tick and moves it on by one tick.
// The result may leave 0..64 only when a carried tick count overshoots a short
// loop-start segment; callers take what they store modulo 256.
int32_t envtick(const envview &e, uint32_t &pos, uint16_t &tick, uint8_t keyon) {
    // Loop step: leaving the loop-end point goes to the loop start, keeping the
    // tick count, which then counts within the loop-start segment. A loop start
    // past the last point is held at the last point so the position stays
    // inside the envelope.
    if (pos == e.loopend && tick != 0) pos = e.loopstart <= e.last ? e.loopstart : e.last;
    const envpoint &p = e.pts[pos];
    bool hold = tick == 0 && keyon == 1 && pos == e.sustain;
    if (pos == e.last) {
        // A loop that ends on the last point still counts its ticks there, so
        // the loop step above takes it on the next tick.
        if (e.loopend == e.last && !hold) tick = static_cast<uint16_t>(tick + 1);
        return p.value;
    }
    return envsegment(e, pos, tick, !hold);
}

}  // namespace

int32_t envsegment(const envview &e, uint32_t &pos, uint16_t &tick, bool move) {
    const envpoint &p = e.pts[pos];
    const envpoint &nx = e.pts[pos + 1];
    // Values 0..64 (the module check) times a 16-bit tick: 23 bits with the
    // sign, so 32 bits hold it; the division truncates toward 0.
    int32_t v = p.value + (int32_t{nx.value} - p.value) * tick / p.delta;
    if (move) {
        tick = static_cast<uint16_t>(tick + 1);
        if (tick >= p.delta) {
            tick = 0;
            pos++;
        }
    }
    return v;
}

extern "C" {

static void classicenvstage(playstate *, chanstate *ch) {
    if (ch->ptr.ins != nullptr) envelopes(ch, ch->ptr.ins, envtick, 0);
}

// The classic update: the volume scaled, then the fade, the envelopes, the
// autovibrato; the mixer's values and the classic step.
void updateclassic(playstate *st, chanstate *ch) {
    updatestages<scalestage, fadestage, classicenvstage, autovibstage, mixvaluestage, classicstepstage>(st,
                                                                                                        ch);
}

}  // extern "C"

void envelopes(chanstate *ch, const trsinstr *r, envstepper step, uint8_t stopped) {
    envview venv{r->vpoints, r->vlast, r->vsustain, r->vloopstart, r->vloopend, (stopped & 1) != 0};
    // The products below stay within 31 bits: 23-bit values times 8 bits.
    int32_t vv = step(venv, ch->env.vpos, ch->env.vtick, ch->vol.keyon);
    ch->vol.out = static_cast<uint8_t>((vv * ch->vol.out) >> ENVVOL_FRACBITS);

    envview penv{r->ppoints, r->plast, r->psustain, r->ploopstart, r->ploopend, (stopped & 2) != 0};
    int32_t pv = step(penv, ch->env.ppos, ch->env.ptick, ch->vol.keyon);
    int32_t e = pv - ENVPAN_CENTRE;
    // Distance to the nearer edge of 0..full, full the rule set's panning scale
    // (255, or 256 with ENVS_PANFULL256 in stopped); 256 holds at 255.
    int32_t d = ch->pan.cur < 128 ? ch->pan.cur : 255 + (stopped >> 7) - ch->pan.cur;
    int32_t p = ch->pan.cur + ((e * d) >> ENVPAN_FRACBITS);  // floor: rounds down
    ch->pan.cur = static_cast<uint8_t>(p - (p >> 8));
}
