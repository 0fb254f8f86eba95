// Test support for the effect tests: plays a small module tick by tick through
// playtick and records one value per tick, so that a case reads as
// (cells, speed, initial state) -> per-tick values.
#ifndef TRS_TESTS_FX_HARNESS_H
#define TRS_TESTS_FX_HARNESS_H

#include <gtest/gtest.h>

#include <vector>

#include "songrun.h"

namespace fxtest {

using trstest::cell;

constexpr uint8_t C4 = 49;  // pitch 0 in linear mode, period 6848 in Amiga mode

// One loaded and started module, with a few ticks at a time.
struct player : trstest::songrun {
    explicit player(const trstest::module &m) : songrun(m) {}
    chanstate &ch(int k = 0) { return st->chans[k]; }
    void ticks(int n) {
        for (int i = 0; i < n; i++) playtick(st.get());
    }
};

// A module at the given speed whose rows hold the given cells of channel 0
// (an all-zero cell leaves the row empty); further cells may be added.
inline trstest::module song(uint8_t speed, const std::vector<cell> &rows, bool linear = true,
                            bool faithful = false) {
    trstest::module m = trstest::simplemodule(2);
    m.initspeed = speed;
    m.flags = static_cast<uint16_t>((linear ? TRS_FLAG_LINEAR : 0) | (faithful ? TRS_FLAG_FAITHFUL : 0));
    for (uint32_t r = 0; r < rows.size(); r++) m.patterns[0].set(r, rows[r]);
    return m;
}

// What a case records after each tick.
typedef int (*probe)(playstate &st, chanstate &ch);
inline int lastingvol(playstate &, chanstate &ch) { return ch.vol.base; }
// The tick's volume before the per-tick scaling, which doubles it here
// (master and global volume 64, full fade level, no envelope).
inline int tickvol(playstate &, chanstate &ch) { return ch.mix.vol / 2; }
inline int tickpan(playstate &, chanstate &ch) { return ch.mix.pan; }
inline int tickpitch(playstate &, chanstate &ch) { return ch.pitch.cur; }
inline int lastingpitch(playstate &, chanstate &ch) { return ch.pitch.base; }
inline int globalvol(playstate &st, chanstate &) { return st.mix.global; }
// 1 on a tick that asked the mixer to restart the sample; the request is
// taken away here as the mixer would take it.
inline int restart(playstate &, chanstate &ch) {
    int r = ch.smp.jumppos == 0;
    ch.smp.jumppos = -1;
    return r;
}

// Row 0 starts C-4 with instrument 1 on channel 0 (volume 64, panning 128);
// init, if any, then changes the state, and rows 1.. hold the case's cells.
// want lists the probe's value after every tick of those rows.
struct tickcase {
    const char *name;
    uint8_t speed;
    std::vector<cell> rows;
    void (*init)(playstate &st, chanstate &ch);
    probe get;
    std::vector<int> want;
    bool linear = true;
    bool faithful = false;  // the tracker-faithful rules
};

inline std::vector<int> play(const tickcase &c) {
    std::vector<cell> rows{cell{0, C4, 1, 0, 0, 0}};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    player p(song(c.speed, rows, c.linear, c.faithful));
    p.ticks(c.speed);
    p.ch().smp.jumppos = -1;  // row 0's note start, taken as the mixer would
    if (c.init) c.init(*p.st, p.ch());
    std::vector<int> got;
    for (size_t i = 0; i < c.want.size(); i++) {
        playtick(p.st.get());
        got.push_back(c.get(*p.st, p.ch()));
    }
    return got;
}

inline void runcases(const std::vector<tickcase> &cases) {
    for (const tickcase &c : cases) EXPECT_EQ(play(c), c.want) << c.name;
}

}  // namespace fxtest

#endif
