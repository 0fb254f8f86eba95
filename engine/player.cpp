// The host interface on a player object: each call casts the host's memory to
// the engine's state and acts on that alone.
#include <string.h>

#include "internal.h"
#include "trsengine.h"

static_assert(sizeof(playstate) <= sizeof(trs_player), "TRS_PLAYER_BYTES holds a state");
static_assert(alignof(playstate) <= alignof(trs_player), "a player is aligned for a state");

namespace {

playstate *state(trs_player *p) { return reinterpret_cast<playstate *>(p); }
const playstate *state(const trs_player *p) { return reinterpret_cast<const playstate *>(p); }

bool loaded(const playstate *st) { return trs_ismagic(st->hdr.magic); }

// A start with the song clock places the pass on its subsong's timeline.
bool startat(playstate *st, uint32_t order) {
#if TRS_CLOCK
    return clockstart(st, order);
#else
    return startsong(st, order);
#endif
}

// Pattern number of order o, read as the sequencer reads it: the byte past the
// list stays a defined read for a restart equal to ordnum.
uint32_t patternof(const playstate *st, uint32_t o) {
    if (o > TRS_MAXORDERS) return 0;
    const uint8_t *hb = reinterpret_cast<const uint8_t *>(&st->hdr);
    return hb[offsetof(trsheader, orders) + o];
}

// Largest magnitude among the points the channel plays next, in 16-bit units:
// up to VU_POINTS of them, never past the boundary ahead.
constexpr int32_t VU_POINTS = 256;
int32_t peakahead(const chanstate *c) {
    int32_t pos = c->smp.jumppos != -1 ? c->smp.jumppos : c->smp.pos;
    bool back = (c->mix.flags & TRS_SMP_BACKWARDS) != 0;
    int32_t from, to;  // half-open range of point indices
    if (back) {
        if (pos < c->smp.loopend) return 0;
        to = pos + 1;
        from = to - VU_POINTS < c->smp.loopend ? c->smp.loopend : to - VU_POINTS;
    } else {
        if (pos < 0 || pos >= c->smp.loopend) return 0;
        from = pos;
        to = c->smp.loopend - pos > VU_POINTS ? pos + VU_POINTS : c->smp.loopend;
    }
    int32_t peak = 0;
    bool is16 = (c->mix.flags & TRS_SMP_16BIT) != 0;
    for (int32_t i = from; i < to; i++) {
        int32_t v;
        if (is16) {
            int16_t w;
            memcpy(&w, c->ptr.data + 2 * static_cast<size_t>(i), sizeof w);
            v = w;
        } else {
            v = static_cast<int8_t>(c->ptr.data[i]) * 256;
        }
        if (v < 0) v = -v;
        if (v > peak) peak = v;
    }
    return peak;
}

}  // namespace

extern "C" {

int trs_load(trs_player *p, uint8_t *image, size_t len) {
    if (p == nullptr || image == nullptr) return TRS_EINVAL;
    playstate *st = state(p);
    memset(st, 0, sizeof *st);
    st->mix.master = 64;
    st->host.repeat = -1;
    // An extension record the load may read lies within the bytes too (no
    // image that holds a pattern and an instrument is shorter).
    if (len < TRS_FIXEDSIZE + sizeof(trsextension) || !trs_ismagic(image)) return TRS_EFORMAT;
    // The loader decodes the sample areas in place: they must lie inside the
    // bytes given, whatever else the check will find.
    trsheader h;
    memcpy(&h, image, sizeof h);
    uint64_t end = uint64_t{h.smpofs} + h.smp8len + 2 * uint64_t{h.smp16len};
    if (end > len) return TRS_EFORMAT;
    loadimage(st, image);
    return TRS_OK;
}

int trs_start(trs_player *p, uint32_t order) {
    if (p == nullptr) return TRS_EINVAL;
    playstate *st = state(p);
    if (!loaded(st)) return TRS_ESTATE;
    // A fresh start begins with a tick, whatever an earlier song left over.
    uint32_t rest = st->loop.tickrest;
    st->loop.tickrest = 0;
    st->host.flowonly = 0;  // a scratch player of trs_duration plays as any other
    if (!startat(st, order)) {
        st->loop.tickrest = rest;
        return TRS_ESTATE;
    }
    return TRS_OK;
}

void trs_stop(trs_player *p) {
    if (p == nullptr) return;
    state(p)->host.playing = 0;
    state(p)->host.paused = 0;
}

void trs_pause(trs_player *p) {
    if (p != nullptr && state(p)->host.playing != 0) state(p)->host.paused = 1;
}

void trs_resume(trs_player *p) {
    if (p != nullptr) state(p)->host.paused = 0;
}

int trs_seek(trs_player *p, uint32_t order, uint32_t row) {
    if (p == nullptr) return TRS_EINVAL;
    playstate *st = state(p);
    if (st->host.playing == 0) return TRS_ESTATE;
#if TRS_CLOCK
    settimeline(st, order, row);  // before the fields below: it walks on the state
#endif
    // An order at or past the count plays from restart, as a jump there would.
    st->seq.nextorder = order < st->hdr.ordnum ? order : st->hdr.ordnum;
    st->seq.nextrow = row;
    st->seq.patdelay = 0;
    st->seq.tick = static_cast<uint8_t>(st->seq.speed - 1);
    st->loop.tickrest = 0;  // the row is read on the next frame
#if !TRS_CLOCK
    memset(st->seen, 0, sizeof st->seen);  // the pass begins anew where the seek lands
#endif
    return TRS_OK;
}

void trs_set_volume(trs_player *p, uint8_t vol) {
    if (p != nullptr) state(p)->mix.master = vol > 127 ? 127 : vol;
}

void trs_set_ramping(trs_player *p, int on) {
#if TRS_NO_RAMP
    (void)p;  // an engine built without the ramp plays unramped whatever the host asks
    (void)on;
#else
    if (p != nullptr) setramping(state(p), on != 0);
#endif
}

#if TRS_RATES
int trs_set_rate(trs_player *p, uint32_t hz) {
    if (p == nullptr || hz < TRS_RATE_MIN || hz > TRS_RATE_MAX) return TRS_EINVAL;
    playstate *st = state(p);
    if (!loaded(st)) return TRS_ESTATE;
    // A tick, a step and a ramp under way are counted in frames of the rate
    // they began at: the rate changes only between songs.
    if (st->host.playing != 0) return TRS_ESTATE;
    st->rate.hz = hz;
    // 44100 / hz in 2^-24, rounded: 2^24 exactly at 44100.
    st->rate.stepscale = static_cast<uint32_t>(((uint64_t{BASE_RATE} << STEPSCALE_FRACBITS) + hz / 2) / hz);
    return TRS_OK;
}
#endif

void trs_set_repeat(trs_player *p, int32_t count) {
    if (p != nullptr) state(p)->host.repeat = count < 0 ? -1 : count;
}

uint32_t trs_render(trs_player *p, uint32_t frames, int32_t *dest) {
    if (dest == nullptr) return 0;
    return renderframes(p == nullptr ? nullptr : state(p), frames, dest);
}

uint32_t trs_render16(trs_player *p, uint32_t frames, int16_t *dest) {
    if (dest == nullptr) return 0;
#if !TRS_SMALL_ENGINE
    return renderframes16(p == nullptr ? nullptr : state(p), frames, dest);
#else
    constexpr uint32_t SLICE = 256;  // frames mixed at a time on the stack
    int32_t mix[2 * SLICE];
    uint32_t song = 0;
    while (frames != 0) {
        uint32_t n = frames < SLICE ? frames : SLICE;
        song += trs_render(p, n, mix);
        for (uint32_t i = 0; i < 2 * n; i++) {
            int32_t v = mix[i];
            *dest++ = static_cast<int16_t>(v > TRS_CLIP16 ? TRS_CLIP16 : v < -TRS_CLIP16 ? -TRS_CLIP16 : v);
        }
        frames -= n;
    }
    return song;
#endif
}

#if !TRS_SMALL_ENGINE
const char *trs_mixer_path(void) { return mixerpath(); }
#endif

void trs_get_status(const trs_player *p, trs_status *out) {
    if (out == nullptr) return;
    memset(out, 0, sizeof *out);
    if (p == nullptr) return;
    const playstate *st = state(p);
    // A song started past its last order holds that index until its first
    // tick moves it to the restart order: the status names the order that plays.
    uint32_t order = st->seq.order < st->hdr.ordnum ? st->seq.order : st->hdr.restart;
    out->order = order;
    out->row = st->seq.row;
    out->pattern = patternof(st, order);
    out->rows = st->seq.patrows;
    out->orders = st->hdr.ordnum;
    out->channels = st->hdr.channels;
    out->speed = st->seq.speed;
    out->tempo = st->seq.tempo;
    out->frame = st->host.frame;
#if TRS_CLOCK
    out->position = st->clock.songpos;  // without the clock: 0
#endif
    out->sync = st->seq.syncval;
    out->playing = st->host.playing;  // 0 or 1
    out->paused = st->host.paused;
    out->ended = st->host.ended;
    out->faithful = static_cast<uint8_t>((st->hdr.flags & TRS_FLAG_FAITHFUL) / TRS_FLAG_FAITHFUL);
    out->volume = st->mix.master;
}

uint8_t trs_get_sync(const trs_player *p) { return p == nullptr ? 0 : state(p)->seq.syncval; }

uint16_t trs_get_pos(const trs_player *p) {
    if (p == nullptr) return 0;
    const playstate *st = state(p);
    return static_cast<uint16_t>(((st->seq.order & 0xFF) << 8) | (st->seq.row & 0xFF));
}

int trs_get_channel(const trs_player *p, uint32_t ch, trs_channel *out) {
    if (p == nullptr || out == nullptr || ch >= TRS_CHANNELS) return TRS_EINVAL;
    const playstate *st = state(p);
    const chanstate *c = &st->chans[ch];
    memset(out, 0, sizeof *out);
    bool muted = (st->host.muted >> ch) & 1u;
    out->muted = muted;
    out->instrument = c->cmd.ins;
    out->pan = c->pan.cur;
    if (st->host.playing == 0 || c->mix.active == 0) return TRS_OK;
    out->active = 1;
    out->note = c->cmd.note;
    // The tick's volume is 0..128 at the song's own master volume: halved, held at 64.
    out->volume = static_cast<uint8_t>(c->vol.out / 2 > 64 ? 64 : c->vol.out / 2);
    if (!muted) {
        // Peak 0..32768 times the mixer volume 0..128 (more above master 64), to 0..255.
        uint32_t level = static_cast<uint32_t>(peakahead(c)) * c->mix.vol >> 14;
        out->level = static_cast<uint8_t>(level > 255 ? 255 : level);
    }
    return TRS_OK;
}

int trs_mute(trs_player *p, uint32_t ch, int muted) {
    if (p == nullptr || ch >= TRS_CHANNELS) return TRS_EINVAL;
    playstate *st = state(p);
    uint32_t bit = 1u << ch;
    st->host.muted = muted != 0 ? st->host.muted | bit : st->host.muted & ~bit;
    // At once, not only from the next tick: the tick's volume is in vol.out.
    chanstate *c = &st->chans[ch];
#if TRS_CLOCK
    c->mix.vol = muted != 0 ? 0 : static_cast<uint16_t>(c->vol.out * (64u - st->chanatten[ch]) >> 6);
#else
    c->mix.vol = muted != 0 ? 0 : c->vol.out;
#endif
    return TRS_OK;
}

int trs_duration(const trs_player *p, uint32_t order, trs_player *scratch, trs_length *out) {
    if (p == nullptr || scratch == nullptr || out == nullptr || p == scratch) return TRS_EINVAL;
    memset(out, 0, sizeof *out);
    playstate *st = state(scratch);
    memcpy(st, state(p), sizeof *st);
    st->loop.tickrest = 0;
    if (!startat(st, order)) return TRS_ESTATE;  // not loaded, or not playable
    st->host.repeat = 0;
    // The song's flow depends on the commands that move it alone, not on what
    // the channels sound: such ticks without the mixer give the render's length.
    st->host.flowonly = 1;
    uint64_t frames = 0;
    const uint64_t limit = durationlimit(st);
    while (frames < limit) {
        if (!steptick(st)) {
            out->loops = 1;
            out->looporder = st->seq.order;
            out->looprow = st->seq.row;
            break;
        }
        frames += st->loop.tickrest >> TICK_FRACBITS;
        st->loop.tickrest &= (1u << TICK_FRACBITS) - 1;
    }
    out->frames = frames < limit ? frames : limit;
    return TRS_OK;
}

}  // extern "C"
