// The seven original entry points, over the player calls: loadmodule selects
// the state that every other call then acts on. A host's playstate is the
// player's memory; the seven keep their old behaviour where it differs from
// the player calls (the tick rest that outlasts a load and a start, a start
// ignored while playing, a master volume stored as given).
#include "state.h"  // the fields these calls keep; hosts see a player's memory
#include "engine.h"
#include "trsengine.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

playstate *curstate = nullptr;

trs_player *player(playstate *st) { return reinterpret_cast<trs_player *>(st); }

}  // namespace

extern "C" {

bool loadmodule(playstate *st, uint8_t *image) {
    curstate = st;
    uint32_t rest = st->loop.tickrest;
    // The image's length is unknown here: the host has checked it.
    bool ok = trs_load(player(st), image, SIZE_MAX) == TRS_OK;
    st->loop.tickrest = rest;
    return ok;
}

void startplay(uint32_t n) {
    if (curstate == nullptr || curstate->host.playing != 0) return;
    uint32_t rest = curstate->loop.tickrest;
    if (trs_start(player(curstate), n) == TRS_OK) curstate->loop.tickrest = rest;
}

void stopplay(void) {
    if (curstate != nullptr) trs_stop(player(curstate));
}

void setmastervol(uint8_t v) {
    if (curstate != nullptr) curstate->mix.master = v;
}

uint8_t getsync(void) { return trs_get_sync(player(curstate)); }

uint16_t getpos(void) { return trs_get_pos(player(curstate)); }

void render(uint32_t n, int32_t *dest) {
    if (curstate == nullptr) {
        memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
        return;
    }
    trs_render(player(curstate), n, dest);
}

}  // extern "C"
