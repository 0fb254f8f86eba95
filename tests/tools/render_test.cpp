// The renderer's loop on built modules: exact frame counts, and the samples the
// player's render thread would send for the same song, whatever its slicing.
#include <gtest/gtest.h>

#include <vector>

#include "clipcopy.h"
#include "engine.h"
#include "renderrun.h"
#include "trsbuild.h"

namespace {

playstate st;

trstest::module twonotes() {
    trstest::module m = trstest::simplemodule(2);
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    m.patterns[0].set(8, trstest::cell{1, 56, 1, 0x28, 0, 0});
    m.patterns[0].set(40, trstest::cell{0, 97, 0, 0, 0, 0});
    return m;
}

std::vector<int16_t> renderall(trstest::image &img, uint64_t frames, bool toend) {
    static trs_player p;
    EXPECT_EQ(trs_load(&p, img.data(), img.size), TRS_OK);
    trs_start(&p, 0);
    std::vector<int16_t> out;
    renderrun(&p, frames, toend, [&](const int16_t *s, uint32_t n) {
        out.insert(out.end(), s, s + 2 * n);
        return true;
    });
    return out;
}

TEST(RenderRun, TimedRendersExactlyTheFramesAsked) {
    trstest::image img = trstest::exactcopy(trstest::build(twonotes()));
    for (uint64_t n : {0u, 1u, 4095u, 4096u, 4097u, 441000u})
        EXPECT_EQ(renderall(img, n, false).size(), 2 * n) << n;
}

TEST(RenderRun, SameSamplesAsThePlayersRenderCycles) {
    trstest::image img = trstest::exactcopy(trstest::build(twonotes()));
    const uint32_t frames = 3 * RATE;
    std::vector<int16_t> ours = renderall(img, frames, false);

    // The player's cycle: whole 32-byte units of the ring played since the
    // last cycle (about 1100 frames, sometimes none), rendered and clipped.
    st = playstate{};
    ASSERT_TRUE(loadmodule(&st, img.data()));
    startplay(0);
    std::vector<int32_t> mix(2 * 16384);
    std::vector<int16_t> played(2 * size_t{frames});
    uint32_t done = 0;
    for (uint32_t cycle = 0; done < frames; cycle++) {
        uint32_t bytes = cycle % 7 == 3 ? 0 : 32 * (136 + cycle % 5);
        uint32_t n = std::min(bytes / 4, frames - done);
        render(n, mix.data());
        clipcopy(mix.data(), &played[2 * size_t{done}], 4 * n);
        done += n;
    }
    EXPECT_EQ(ours, played);
}

}  // namespace
