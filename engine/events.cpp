// The host's events: the render loop tells each tick's rows, orders, loops,
// note starts and releases (seen around the tick), the sync handler each
// sync command, and the end of the song, into the ring the host gave; a full
// ring counts what it could not hold.
#include <string.h>

#include "internal.h"
#include "trsengine.h"

namespace {

playstate *state(trs_player *p) { return reinterpret_cast<playstate *>(p); }

void push(playstate *st, trs_event e) {
    if (st->ev.count == st->ev.cap) {
        st->ev.lost++;
        return;
    }
    e.frame = st->clock.tickframe;
    trs_event *ring = static_cast<trs_event *>(st->ev.ring);
    uint32_t at = st->ev.head + st->ev.count;
    ring[at >= st->ev.cap ? at - st->ev.cap : at] = e;
    st->ev.count++;
}

trs_event where(const playstate *st, uint8_t type, uint32_t order, uint32_t row) {
    trs_event e{};
    e.type = type;
    uint32_t o = order < st->hdr.ordnum ? order : st->hdr.restart;
    const uint8_t *hb = reinterpret_cast<const uint8_t *>(&st->hdr);
    e.order = static_cast<uint16_t>(o);
    e.row = static_cast<uint16_t>(row);
    e.pattern = o <= TRS_MAXORDERS ? hb[offsetof(trsheader, orders) + o] : 0;
    return e;
}

}  // namespace

extern "C" {

void syncevent(playstate *st, const chanstate *ch, uint8_t value) {
    trs_event e{};
    e.type = TRS_EV_SYNC;
    e.channel = static_cast<uint8_t>(ch - st->chans);
    e.value = value;
    push(st, e);
}

void tickevents(playstate *st, uint32_t lastorder, uint32_t lastrow, uint32_t keysbefore) {
    if (st->seq.newrow != 0) {
        // Rows come first (the order before the first row after a start, a seek
        // or a jump, and whenever play moves to another), then what the row's
        // cells started; sync commands, told by their handler during the tick,
        // come before all of them.
        if (st->seq.order != lastorder || st->jump.ordertold != 0)
            push(st, where(st, TRS_EV_ORDER, st->seq.order, st->seq.row));
        else if (st->host.looping != 0 && st->seq.row <= lastrow)
            push(st, where(st, TRS_EV_LOOP, st->seq.order, st->seq.row));
        push(st, where(st, TRS_EV_ROW, st->seq.order, st->seq.row));
    }
    for (uint32_t k = 0; k < st->hdr.channels && k < TRS_MAXCHANNELS; k++) {
        chanstate *c = &st->chans[k];
        if (((keysbefore >> k) & 1u) != 0 && c->vol.keyon == 0) {
            trs_event e{};
            e.type = TRS_EV_RELEASE;
            e.channel = static_cast<uint8_t>(k);
            e.value = c->cmd.note;  // what was released
            e.instrument = c->cmd.ins;
            push(st, e);
        }
        if (c->started != 0) {
            c->started = 0;
            trs_event e{};
            e.type = TRS_EV_NOTE;
            e.channel = static_cast<uint8_t>(k);
            e.value = c->cmd.note;
            e.instrument = c->cmd.ins;
            e.volume = c->vol.base;
            push(st, e);
        }
    }
}

void endevent(playstate *st) { push(st, where(st, TRS_EV_END, st->seq.order, st->seq.row)); }

int trs_set_events(trs_player *p, trs_event *ring, uint32_t capacity) {
    if (p == nullptr) return TRS_EINVAL;
    playstate *st = state(p);
    if (ring == nullptr || capacity == 0) {
        ring = nullptr;
        capacity = 0;
    }
    st->ev.ring = ring;
    st->ev.cap = capacity;
    st->ev.head = st->ev.count = st->ev.lost = 0;
    for (chanstate &c : st->chans) c.started = 0;  // only what happens from now on
    return TRS_OK;
}

uint32_t trs_get_events(trs_player *p, trs_event *out, uint32_t max, uint32_t *lost) {
    if (lost != nullptr) *lost = 0;
    if (p == nullptr || out == nullptr) return 0;
    playstate *st = state(p);
    if (st->ev.ring == nullptr) return 0;
    const trs_event *ring = static_cast<const trs_event *>(st->ev.ring);
    uint32_t n = st->ev.count < max ? st->ev.count : max;
    for (uint32_t i = 0; i < n; i++) {
        out[i] = ring[st->ev.head];
        st->ev.head = st->ev.head + 1 == st->ev.cap ? 0 : st->ev.head + 1;
    }
    st->ev.count -= n;
    if (lost != nullptr) *lost = st->ev.lost;
    st->ev.lost = 0;
    return n;
}

}  // extern "C"
