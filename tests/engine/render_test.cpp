// Render loop: tick lengths by tempo, silence while stopped, empty calls and
// calls that end inside a tick.
#include <gtest/gtest.h>

#include <string.h>

#include "songrun.h"

namespace {

using trstest::module;
using trstest::songrun;

// A playing song on a looped sample, at the given tempo.
module tempomodule(uint8_t tempo) {
    module m = trstest::simplemodule(1);
    m.inittempo = tempo;
    m.initspeed = 2;  // the tick counter changes on every tick
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    return m;
}

// Frames of each of the first count ticks, rendering one frame per call.
std::vector<uint32_t> ticklengths(songrun &s, size_t count) {
    std::vector<uint32_t> lengths;
    int32_t frame[2];
    uint8_t last = s.st->seq.tick;
    uint32_t frames = 0;
    bool started = false;
    while (lengths.size() < count) {
        renderframes(s.st.get(), 1, frame);
        if (s.st->seq.tick != last) {
            if (started) lengths.push_back(frames);
            started = true;
            frames = 0;
            last = s.st->seq.tick;
        }
        frames++;
    }
    return lengths;
}

TEST(Render, TickLengthFollowsTheTempo) {
    struct tempocase {
        uint8_t tempo;
        std::vector<uint32_t> lengths;
    };
    const tempocase cases[] = {
        {125, {882, 882, 882, 882}},
        {150, {735, 735, 735}},
        {32, {3445, 3445, 3445, 3446, 3445}},
        {255, {432, 432, 433, 432, 432, 433}},
    };
    for (const tempocase &t : cases) {
        songrun s(tempomodule(t.tempo));
        EXPECT_EQ(ticklengths(s, t.lengths.size()), t.lengths) << int{t.tempo};
    }
    songrun s(tempomodule(255));
    uint64_t total = 0;
    for (uint32_t n : ticklengths(s, 256)) total += n;
    EXPECT_EQ(total, 110682u);
}

TEST(Render, StoppedOrEmptyCallsMoveNothing) {
    songrun s(tempomodule(125), false);
    std::vector<int32_t> buf(2 * 1000, 0x5555);
    renderframes(s.st.get(), 1000, buf.data());  // loaded, never started
    for (int32_t v : buf) ASSERT_EQ(v, 0);

    startsong(s.st.get(), 0);
    renderframes(s.st.get(), 1000, buf.data());
    auto snapshot = std::make_unique<playstate>();
    memcpy(snapshot.get(), s.st.get(), sizeof(playstate));
    renderframes(s.st.get(), 0, buf.data());
    EXPECT_EQ(memcmp(snapshot.get(), s.st.get(), sizeof(playstate)), 0);

    s.st->host.playing = 0;  // what a stop leaves
    memcpy(snapshot.get(), s.st.get(), sizeof(playstate));
    std::fill(buf.begin(), buf.end(), 0x5555);
    renderframes(s.st.get(), 1000, buf.data());
    for (int32_t v : buf) ASSERT_EQ(v, 0);
    EXPECT_EQ(memcmp(snapshot.get(), s.st.get(), sizeof(playstate)), 0);
}

TEST(Render, CallEndingInsideATickIsContinuedWithoutATick) {
    songrun s(tempomodule(125));
    std::vector<int32_t> buf(2 * 1000);
    renderframes(s.st.get(), 100, buf.data());
    uint8_t tick = s.st->seq.tick;
    EXPECT_EQ(s.st->loop.tickrest, (882u - 100u) * 256u);
    renderframes(s.st.get(), 700, buf.data());
    EXPECT_EQ(s.st->seq.tick, tick);
    EXPECT_EQ(s.st->loop.tickrest, 82u * 256u);
    renderframes(s.st.get(), 83, buf.data());
    EXPECT_NE(s.st->seq.tick, tick);
    EXPECT_EQ(s.st->loop.tickrest, 881u * 256u);
}

}  // namespace
