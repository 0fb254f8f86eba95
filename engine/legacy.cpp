// The seven original entry points: loadmodule selects the state that every
// other call then acts on, for hosts written against that interface.
#include "engine.h"
#include "internal.h"

namespace {
playstate *curstate = nullptr;
}

extern "C" {

bool loadmodule(playstate *st, uint8_t *image) {
    curstate = st;
    return loadimage(st, image);
}

void startplay(uint32_t n) {
    if (curstate == nullptr || curstate->playing != 0) return;
    startsong(curstate, n);
}

void stopplay(void) {
    if (curstate != nullptr && curstate->playing != 0) curstate->playing--;
}

void setmastervol(uint8_t v) { curstate->mastervol = v; }

uint8_t getsync(void) { return curstate->syncval; }

uint16_t getpos(void) {
    return static_cast<uint16_t>(((curstate->order & 0xFF) << 8) | (curstate->row & 0xFF));
}

void render(uint32_t n, int32_t *dest) { renderframes(curstate, n, dest); }

}  // extern "C"
