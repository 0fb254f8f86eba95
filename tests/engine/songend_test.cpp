// The end of a pass on hand-set song positions: a row read again outside a
// pattern loop ends it, one read again inside a loop does not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../engine/internal.h"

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

}  // namespace
