// The scripted sound device: a backend for the output layer whose results,
// play cursors and lost buffers are given by the test, and which records
// every call. The cursor read waits for the test to hand over the next
// cursor, so the real render thread runs one cycle per step.
#ifndef TRS_TESTS_PLAYER_SCRIPTED_H
#define TRS_TESTS_PLAYER_SCRIPTED_H

#include <stdint.h>

#include <string>
#include <vector>

#include "soundapi.h"

namespace scripted {

struct lockcall {
    uint32_t offset, bytes, flags;
    dsresult result;
};

// A fresh device for the next soundinit: no failures, a ring of 0xAA bytes.
void reset();

// Makes one call fail: "create", "coop", "primary", "secondary", "setformat",
// "lock" (the first lock, at initialisation), "unlock" (the first) or "play".
void failat(const std::string &call, dsresult r = DSERR_GENERIC);

// The next cursor read returns r and, when r succeeds, this cursor.
void pushcursor(uint32_t cursor, dsresult r = DS_OK);
// The next lock of a render cycle returns r instead of locking.
void pushlockresult(dsresult r);
// From now on cursor reads do not wait: each one advances by step bytes, or,
// with lost, reports a lost buffer however often it is restored.
void freerun(uint32_t step = 0, bool lost = false);

// Waits (up to ms) until so many locks of render cycles have been unlocked, or
// so many restores made; false on time-out.
bool waitunlocks(size_t n, int ms = 5000);
bool waitrestores(int n, int ms = 5000);

std::vector<std::string> calls();    // every call in order, in a short text form
std::vector<lockcall> cyclelocks();  // the locks made after initialisation
int restores();
int releases(const std::string &object);  // "device", "primary" or "secondary"
const void *formatptr();                  // what setformat was given
uint8_t *ring();                          // the secondary buffer's 65536 bytes

}  // namespace scripted

#endif
