// The end of a pass on hand-set song positions: a row read again outside a
// pattern loop ends it, one read again inside a loop does not; and, played,
// a loop count that play never takes again ends it too.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../engine/internal.h"
#include "songrun.h"

namespace {

// One tick as the detector sees it: the loop counter before the tick, then the
// position after it.
struct tickseen {
    uint8_t loopbefore;
    uint8_t newrow;
    uint32_t order, row;
    bool repeat;
};

TEST(SongEnd, RepeatsOutsideLoopsEndTheSong) {
    // Rows 4..7 of order 0 loop three times (E60 on 4, E62 on 7); the last
    // pass clears the counter on the very tick that reads row 7 again.
    const std::vector<tickseen> ticks = {
        {0, 1, 0, 4, false}, {0, 0, 0, 4, false},  // a tick without a row read repeats nothing
        {0, 1, 0, 5, false}, {0, 1, 0, 6, false}, {0, 1, 0, 7, false}, {1, 1, 0, 4, false},
        {1, 1, 0, 5, false}, {1, 1, 0, 6, false}, {1, 1, 0, 7, false}, {2, 1, 0, 4, false},
        {2, 1, 0, 5, false}, {2, 1, 0, 6, false}, {2, 1, 0, 7, false}, {0, 1, 0, 8, false},
        {0, 1, 1, 0, false}, {0, 1, 0, 4, true},  // Bxx back into the song: the end
    };
    auto st = std::make_unique<playstate>();
    for (size_t i = 0; i < ticks.size(); i++) {
        const tickseen &t = ticks[i];
        st->host.looping = t.loopbefore != 0;  // what the render loop sees before the tick
        st->seq.order = t.order;
        st->seq.row = t.row;
        // The render loop asks only after a tick that read a row.
        EXPECT_EQ(t.newrow != 0 && rowrepeats(st.get()), t.repeat) << "tick " << i;
    }
}

TEST(SongEnd, RowsFirstReadWhileALoopCountsAreNotYetRepeats) {
    // A loop on row 3 of order 1 jumps on to row 12, runs out into order 0 at
    // row 12 (where it began) and back, counting all the while; once it is
    // over, rows 12.. of order 1 are read for the first time outside it.
    const std::vector<tickseen> ticks = {
        {0, 1, 0, 12, false}, {0, 1, 1, 0, false}, {0, 1, 1, 3, false}, {2, 1, 1, 12, false},
        {2, 1, 0, 12, false}, {2, 1, 1, 0, false}, {2, 1, 1, 3, false}, {1, 1, 1, 12, false},
        {1, 1, 0, 12, false}, {1, 1, 1, 3, false}, {0, 1, 1, 4, false}, {0, 1, 1, 12, false},
        {0, 1, 0, 12, true},
    };
    auto st = std::make_unique<playstate>();
    for (size_t i = 0; i < ticks.size(); i++) {
        const tickseen &t = ticks[i];
        st->host.looping = t.loopbefore != 0;
        st->seq.order = t.order;
        st->seq.row = t.row;
        EXPECT_EQ(rowrepeats(st.get()), t.repeat) << "tick " << i;
    }
}

TEST(SongEnd, ALoopCountPlayNeverTakesAgainStillEnds) {
    // Row 1 of order 0 loops (E61) and breaks (D00) at once: play moves on to
    // order 1 with the count running, and the restart at order 1 never comes
    // back to it. After 65535 ticks of counting the rows count as repeats.
    trstest::module m = trstest::simplemodule(2);
    m.flags = TRS_FLAG_LINEAR | TRS_FLAG_FAITHFUL;
    m.initspeed = 1;
    m.patterns.resize(2);
    m.patterns[0].rows = m.patterns[1].rows = 4;
    m.orders = {0, 1};
    m.restart = 1;
    m.patterns[0].set(1, trstest::cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 1});
    m.patterns[0].set(1, trstest::cell{1, 0, 0, 0, TRS_FX_PATBREAK, 0});
    trstest::songrun r(m);
    r.st->host.repeat = 0;
    uint32_t ticks = 0;
    while (ticks < 100000 && steptick(r.st.get())) ticks++;
    EXPECT_EQ(r.ch(0).patloop.count, 1);
    EXPECT_GT(ticks, 65535u);
    EXPECT_LT(ticks, 65535u + 16);
}

}  // namespace
