// Rendering a song once through: where built songs end (end of the order list,
// restart, Bxx, a pattern loop that replays rows), the 30-minute bound, every
// XM of the corpus, and a corpus song sliced as the player slices it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clipcopy.h"
#include "corpus.h"
#include "loadinput.h"
#include "renderrun.h"
#include "toolrun.h"
#include "trsbuild.h"
#include "trsengine.h"

namespace {

using trstest::cell;

constexpr uint64_t ROWFRAMES = 6 * 882;  // speed 6 at tempo 125

// The once-through render, and what trs_duration says of the same song.
struct passresult {
    renderoutcome r;
    trs_length length;
};

passresult rendertoend(std::vector<uint8_t> image, uint64_t maxframes = MAXSONGFRAMES) {
    static trs_player p, scratch;
    passresult out{};
    EXPECT_EQ(trs_load(&p, image.data(), image.size()), TRS_OK);
    EXPECT_EQ(trs_duration(&p, 0, &scratch, &out.length), TRS_OK);
    EXPECT_EQ(trs_start(&p, 0), TRS_OK);
    out.r = renderrun(&p, maxframes, true, [](const int16_t *, uint32_t) { return true; });
    return out;
}

trstest::pattern rows(uint32_t n) {
    trstest::pattern p;
    p.rows = n;
    return p;
}

TEST(OnePass, EndsBeforeTheFirstRepeatedRow) {
    struct songcase {
        const char *name;
        std::vector<uint8_t> orders;
        uint32_t restart;
        std::function<void(trstest::module &)> edit;
        uint64_t rowsplayed;
    };
    const songcase cases[] = {
        {"end of the orders, restart 0", {0, 1}, 0, nullptr, 8},
        {"restart into the middle", {0, 1, 0}, 1, nullptr, 12},
        {"Bxx back to order 1",
         {0, 1, 1, 0},
         0,
         [](trstest::module &m) {
             m.patterns[1].set(2, cell{1, 0, 0, 0, TRS_FX_POSJUMP, 1});
         },
         7},
        // E60 on row 1, E62 on row 2: rows 1 and 2 play three times.
        {"pattern loop",
         {0},
         0,
         [](trstest::module &m) {
             m.patterns[0].set(1, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 0});
             m.patterns[0].set(2, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 2});
         },
         8},
        // The loop comes back to order 1 through restart: still the end.
        {"pattern loop, then restart",
         {0, 1},
         1,
         [](trstest::module &m) {
             m.patterns[1].set(0, cell{2, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 0});
             m.patterns[1].set(3, cell{2, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 1});
         },
         12},
    };
    for (const songcase &c : cases) {
        SCOPED_TRACE(c.name);
        trstest::module m = trstest::simplemodule(3);
        m.orders = c.orders;
        m.restart = c.restart;
        m.patterns = {rows(4), rows(4)};
        m.patterns[0].set(0, cell{0, 49, 1, 0, 0, 0});
        if (c.edit) c.edit(m);
        passresult p = rendertoend(trstest::build(m));
        EXPECT_FALSE(p.r.capped);
        EXPECT_EQ(p.r.frames, c.rowsplayed * ROWFRAMES);
        EXPECT_EQ(p.length.frames, p.r.frames);
        EXPECT_EQ(p.length.loops, 1);
    }
}

TEST(OnePass, StopsAtTheBoundWhenNothingRepeats) {
    // Speed 31, tempo 32 and a 15-fold delay on every row: 39 s per row, so 64
    // rows outlast half an hour.
    trstest::module m = trstest::simplemodule(1);
    m.patterns = {rows(64)};
    m.patterns[0].set(0, cell{0, 0, 0, 0, TRS_FX_SPEEDTEMPO, 31});
    for (uint32_t r = 0; r < 64; r++) m.patterns[0].set(r, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATDELAY, 15});
    m.initspeed = 31;
    m.inittempo = 32;
    passresult p = rendertoend(trstest::build(m));
    EXPECT_TRUE(p.r.capped);
    EXPECT_EQ(p.r.frames, MAXSONGFRAMES);
    EXPECT_EQ(p.length.frames, (64ull * 16 * 31 * (1411200000ull / (32 * 50))) >> 8);  // past the bound
    EXPECT_EQ(p.length.loops, 1);
}

TEST(OnePass, EveryCorpusSongEndsBeforeTheBound) {
    std::vector<std::string> files = trstest::findfiles(TRS_CORPUS "/songs", ".xm");
    for (const std::string &f : trstest::findfiles(TRS_CORPUS "/tests", ".xm")) files.push_back(f);
    TRS_NEED_CORPUS(!files.empty());
    int rendered = 0;
    for (const std::string &f : files) {
        loadedinput in = loadinput(trstest::readfile(f), convoptions{});
        if (!in.error.empty()) continue;  // refused by the converter: nothing to render
        // The song's length without mixing is exactly the rendered pass.
        passresult p = rendertoend(std::move(in.image));
        EXPECT_FALSE(p.r.capped) << f;
        EXPECT_GT(p.r.frames, 0u) << f;
        EXPECT_EQ(p.length.frames, p.r.frames) << f;
        EXPECT_EQ(p.length.loops, 1) << f;
        rendered++;
    }
    EXPECT_GT(rendered, 150);
}

TEST(OnePass, CorpusSongSlicedAsThePlayerDoes) {
    const char *song = TRS_CORPUS "/songs/milkytracker/theday.xm";
    TRS_NEED_CORPUS(access(song, R_OK) == 0);
    loadedinput in = loadinput(trstest::readfile(song), convoptions{});
    ASSERT_EQ(in.error, "");
    const uint32_t frames = 20 * RATE;
    static trs_player p;
    std::vector<uint8_t> image = in.image;
    ASSERT_EQ(trs_load(&p, image.data(), image.size()), TRS_OK);
    trs_start(&p, 0);
    std::vector<int16_t> ours;
    renderrun(&p, frames, true, [&](const int16_t *s, uint32_t n) {
        ours.insert(ours.end(), s, s + 2 * n);
        return true;
    });
    ASSERT_EQ(ours.size(), 2 * size_t{frames});  // the song is longer than this

    image = in.image;
    ASSERT_EQ(trs_load(&p, image.data(), image.size()), TRS_OK);
    trs_start(&p, 0);
    std::vector<int32_t> mix(2 * 16384);
    std::vector<int16_t> played(2 * size_t{frames});
    for (uint32_t done = 0, cycle = 0; done < frames; cycle++) {
        uint32_t n = std::min(cycle % 11 == 5 ? 0u : 8 * (135 + cycle % 7), frames - done);
        trs_render(&p, n, mix.data());
        clipcopy(mix.data(), &played[2 * size_t{done}], 4 * n);
        done += n;
    }
    EXPECT_EQ(ours, played);
}

}  // namespace
