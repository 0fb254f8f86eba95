// The once-through length of a MOD from its song flow, in either timing.
#include "modtiming.h"

#include <string.h>

namespace {

// Bounds the walk below: while a pattern loop is counting, rows already marked do not end it, so a
// song that never settles stops here.
constexpr double MOSTSECONDS = 30 * 60;

}  // namespace

// Walks the song row by row as a player would and adds up each row's time. With vblank set, every
// nonzero Fxx is a speed and the tempo stays 125.
double modseconds(const modflow &f, bool vblank) {
    unsigned speed = 6, tempo = 125;
    unsigned order = 0, row = 0;
    unsigned loopstart[32] = {}, loopcount[32] = {};
    std::vector<uint8_t> seen(static_cast<size_t>(f.songlen) * 64, 0);
    double seconds = 0;
    while (seconds < MOSTSECONDS) {
        if (order >= f.songlen) break;  // the song wraps: once through is over
        const unsigned pat = f.orders[order];
        if (pat >= f.fx.size()) break;
        uint8_t &mark = seen[order * 64 + row];
        bool looping = false;
        for (unsigned ch = 0; ch < f.channels && ch < 32; ch++) looping |= loopcount[ch] != 0;
        // A row met again means the song repeats, unless a pattern loop is replaying it on
        // purpose.
        if (mark && !looping) break;
        mark = 1;
        int jumporder = -1, breakrow = -1, looprow = -1;
        unsigned delay = 0;
        bool stop = false;
        for (unsigned ch = 0; ch < f.channels && ch < 32; ch++) {
            const uint16_t c = f.fx[pat][row * f.channels + ch];
            const unsigned fx = c >> 8, p = c & 0xFF;
            switch (fx) {
            case 0xB:
                jumporder = static_cast<int>(p);
                breakrow = -1;  // a break to its left is undone: the jump goes to row 0
                break;
            case 0xD:
                // The parameter is read as two decimal digits: 0x12 breaks to row 12, not 18.
                breakrow = static_cast<int>((p >> 4) * 10 + (p & 15));
                if (breakrow > 63) breakrow = 0;
                break;
            case 0xF:
                if (p == 0)
                    stop = true;
                else if (vblank || p < 0x20)
                    speed = p;
                else
                    tempo = p;
                break;
            case 0xE:
                if (p >> 4 == 0x6) {
                    const unsigned x = p & 15;
                    if (x == 0) {
                        loopstart[ch] = row;
                    } else if (loopcount[ch] == 0) {
                        loopcount[ch] = x;
                        looprow = static_cast<int>(loopstart[ch]);
                    } else if (--loopcount[ch] != 0) {
                        looprow = static_cast<int>(loopstart[ch]);
                    }
                } else if (p >> 4 == 0xE && delay == 0) {
                    delay = p & 15;
                }
                break;
            default: break;
            }
        }
        // A tick lasts 2.5 / tempo seconds: speed 6 at tempo 125 gives 0.12 s a row, and a delay
        // of 2 triples it.
        seconds += speed * (1.0 + delay) * 2.5 / tempo;
        if (stop) break;
        // A pattern loop outranks a jump or break on the same row.
        if (looprow >= 0) {
            row = static_cast<unsigned>(looprow);
        } else if (jumporder >= 0 || breakrow >= 0) {
            order = jumporder >= 0 ? static_cast<unsigned>(jumporder) : order + 1;
            row = breakrow >= 0 ? static_cast<unsigned>(breakrow) : 0;
            memset(loopstart, 0, sizeof loopstart);
        } else if (++row == 64) {
            row = 0;
            order++;
            memset(loopstart, 0, sizeof loopstart);
        }
    }
    return seconds;
}

bool playsinvblank(const modflow &f) {
    const double cia = modseconds(f, false);
    // The second walk runs only when the first reaches eight minutes.
    return cia >= 8 * 60 && modseconds(f, true) < cia;
}
