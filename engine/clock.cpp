// The song's own clock: the once-through timeline of each subsong, walked
// without mixing (only the commands that move the song run), gives where a
// start or a seek lands on it and which rows that pass has played already,
// so that a play from any order ends where its subsong's timeline ends.
// The walks run on the state itself and put back what play moves.
#include <string.h>

#include "internal.h"
#include "trsengine.h"

namespace {

constexpr uint32_t ANYROW = 0xFFFFFFFFu;   // a walk that stops at any row of its order
constexpr uint32_t NOWHERE = 0xFFFFFFFFu;  // a walk to the timeline's end

struct walkend {
    uint64_t frame;  // where the walk stopped, in frames from its start
    bool found;      // stopped at the row asked for (else at the timeline's end or the limit)
    bool limit;      // ran to the length functions' 4 hours without an end
};

// Plays the timeline from order `start` in ticks that only move the song,
// until the first read of (order, row) or the timeline's end. Every order
// read is marked in `visited` when given. The state must be loaded and playable.
walkend walk(playstate *st, uint32_t start, uint32_t order, uint32_t row, uint8_t *visited) {
    st->loop.tickrest = 0;
    startsong(st, start);
    st->host.repeat = 0;
    st->host.flowonly = 1;
    walkend w{0, false, false};
    const uint64_t limit = durationlimit(st);
    while (w.frame < limit) {
        if (!steptick(st)) return w;
        if (st->seq.newrow != 0) {
            if (visited != nullptr && st->seq.order <= TRS_MAXORDERS)
                visited[st->seq.order >> 3] =
                    static_cast<uint8_t>(visited[st->seq.order >> 3] | 1u << (st->seq.order & 7));
            if (st->seq.order == order && (row == ANYROW || st->seq.row == row)) {
                w.found = true;
                return w;
            }
        }
        w.frame += st->loop.tickrest >> TICK_FRACBITS;
        st->loop.tickrest &= (1u << TICK_FRACBITS) - 1;
    }
    w.limit = true;
    return w;
}

// The first order of the subsong that plays `order`: the subsongs begin at
// order 0 and then at each order no earlier subsong reached.
uint32_t subsongof(playstate *st, uint32_t order) {
    uint8_t visited[(TRS_MAXORDERS + 1 + 7) / 8] = {};
    for (uint32_t s = 0; s < st->hdr.ordnum; s++) {
        if ((static_cast<uint32_t>(visited[s >> 3]) >> (s & 7)) & 1u) continue;
        if (walk(st, s, order, ANYROW, visited).found) return s;
    }
    return order;
}

uint32_t rowsof(const playstate *st, uint32_t order) {
    const uint8_t *hb = reinterpret_cast<const uint8_t *>(&st->hdr);
    uint32_t rows;
    memcpy(&rows, st->pataddr[hb[offsetof(trsheader, orders) + order]], sizeof rows);
    return rows;
}

}  // namespace

extern "C" {

void settimeline(playstate *st, uint32_t order, uint32_t row) {
    // What play moves, kept aside while the walks use the state.
    uint8_t front[offsetof(playstate, hdr)];
    uint8_t back[offsetof(playstate, tab) - offsetof(playstate, patptr)];
    memcpy(front, st, sizeof front);
    memcpy(back, &st->patptr, sizeof back);

    bool pastend = order >= st->hdr.ordnum;
    uint32_t target = pastend ? st->hdr.restart : order;
    if (!pastend && row >= rowsof(st, target)) row = 0;
    uint32_t s = subsongof(st, target);
    walkend end = walk(st, s, NOWHERE, 0, nullptr);
    uint64_t loopframe = 0;
    if (!end.limit) loopframe = walk(st, s, st->seq.order, st->seq.row, nullptr).frame;
    uint64_t at;
    if (pastend) {
        at = walk(st, s, NOWHERE, 0, nullptr).frame;  // every row of the pass played
    } else {
        walkend w = walk(st, s, target, row, nullptr);
        // A row the timeline never reads: the place where its order is first played.
        if (!w.found) w = walk(st, s, target, ANYROW, nullptr);
        at = w.frame;
        if (w.found) {
            // The row is read again by the play that follows: not yet played.
            uint32_t key = st->seq.order * TRS_MAXROWS + st->seq.row;
            st->seen[key >> 3] = static_cast<uint8_t>(st->seen[key >> 3] & ~(1u << (key & 7)));
        }
    }

    memcpy(st, front, sizeof front);
    memcpy(&st->patptr, back, sizeof back);
    st->clock.songpos = at;
    st->clock.loopframe = loopframe;
    st->jump.when = 0;       // a start or a seek drops a jump still waiting
    st->jump.ordertold = 1;  // the first row read from here tells its order
}

bool clockstart(playstate *st, uint32_t n) {
    if (!startsong(st, n)) return false;
    settimeline(st, n < st->hdr.ordnum ? n : st->hdr.restart, 0);
    return true;
}

void timedjump(playstate *st) {
    // Only a tick that reads a row, and for the pattern's end only the row
    // after its last one or one a break or jump sends play to.
    if (st->seq.tick + 1u != st->seq.speed || st->seq.patdelay != 0) return;
    if (st->jump.when == TRS_JUMP_PATTERNEND && st->seq.nextorder == TRS_NONE32 &&
        st->seq.row + 1 < st->seq.patrows)
        return;
    st->jump.when = 0;
    settimeline(st, st->jump.order, st->jump.row);
    st->seq.nextorder = st->jump.order < st->hdr.ordnum ? st->jump.order : st->hdr.ordnum;
    st->seq.nextrow = st->jump.row;
}

int trs_jump(trs_player *p, uint32_t order, uint32_t row, int when) {
    if (p == nullptr || when < TRS_JUMP_NOW || when > TRS_JUMP_PATTERNEND) return TRS_EINVAL;
    playstate *st = reinterpret_cast<playstate *>(p);
    if (when == TRS_JUMP_NOW) return trs_seek(p, order, row);
    if (st->host.playing == 0) return TRS_ESTATE;
    st->jump.when = static_cast<uint8_t>(when);
    st->jump.order = order;
    st->jump.row = row;
    return TRS_OK;
}

int trs_set_channel_volume(trs_player *p, uint32_t ch, uint8_t volume) {
    if (p == nullptr || ch >= TRS_CHANNELS || volume > 64) return TRS_EINVAL;
    playstate *st = reinterpret_cast<playstate *>(p);
    st->chanatten[ch] = static_cast<uint8_t>(64 - volume);
    // From the next frame, not the next tick: the tick's volume is in vol.out.
    chanstate *c = &st->chans[ch];
    if (((st->host.muted >> ch) & 1u) == 0)
        c->mix.vol = static_cast<uint16_t>(c->vol.out * uint32_t{volume} >> 6);
    return TRS_OK;
}

int trs_subsongs(const trs_player *p, trs_player *scratch, trs_subsong *list, uint32_t max, uint32_t *count) {
    if (p == nullptr || scratch == nullptr || count == nullptr || p == scratch ||
        (list == nullptr && max != 0))
        return TRS_EINVAL;
    *count = 0;
    playstate *st = reinterpret_cast<playstate *>(scratch);
    memcpy(st, p, sizeof *st);
    if (!startsong(st, 0)) return TRS_ESTATE;
    uint8_t visited[(TRS_MAXORDERS + 1 + 7) / 8] = {};
    for (uint32_t s = 0; s < st->hdr.ordnum; s++) {
        if ((static_cast<uint32_t>(visited[s >> 3]) >> (s & 7)) & 1u) continue;
        walkend w = walk(st, s, NOWHERE, 0, visited);
        if (*count < max) list[*count] = trs_subsong{s, w.frame};
        ++*count;
    }
    return TRS_OK;
}

int trs_locate(const trs_player *p, uint32_t order, uint32_t row, trs_player *scratch, uint64_t *frame) {
    if (p == nullptr || scratch == nullptr || frame == nullptr || p == scratch) return TRS_EINVAL;
    playstate *st = reinterpret_cast<playstate *>(scratch);
    memcpy(st, p, sizeof *st);
    if (!startsong(st, 0)) return TRS_ESTATE;  // not loaded, or not playable
    if (order >= st->hdr.ordnum || row >= rowsof(st, order)) return TRS_EINVAL;
    walkend w = walk(st, subsongof(st, order), order, row, nullptr);
    if (!w.found) return TRS_EINVAL;
    *frame = w.frame;
    return TRS_OK;
}

}  // extern "C"
