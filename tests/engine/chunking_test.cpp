// Property: the rendered frames do not depend on how the host slices its
// render calls. A small song with forward, ping-pong and unlooped samples of
// both widths, envelopes, autovibrato and a fractional tick length is rendered
// in one call and in many calls of random sizes (0 included).
#include <gtest/gtest.h>

#include <random>

#include "songrun.h"

namespace {

using trstest::cell;
using trstest::makesample;
using trstest::module;
using trstest::songrun;

module loopsong() {
    module m;
    m.channels = 4;
    m.initspeed = 3;
    m.inittempo = 137;  // 206014.6 / 256 frames per tick: the sub-frame rest accumulates
    std::vector<int32_t> saw8, wave16, burst;
    for (int i = 0; i < 37; i++) saw8.push_back(i * 7 - 127);
    for (int i = 0; i < 53; i++) wave16.push_back((i * 2477) % 65536 - 32768);
    for (int i = 0; i < 300; i++) burst.push_back((i % 5) * 40 - 90);

    trstest::instrument a;  // 8-bit forward loop, autovibrato with sweep
    a.samples.push_back(makesample(saw8, false, TRS_SMP_LOOP, 5, 37));
    a.rec.avtype = 1;
    a.rec.avsweep = 9;
    a.rec.avdepth = 12;
    a.rec.avrate = 23;
    trstest::instrument b;  // 16-bit ping-pong ending on the last point, looping volume envelope
    b.samples.push_back(makesample(wave16, true, TRS_SMP_LOOP | TRS_SMP_PINGPONG, 11, 53));
    b.volenv({{3, 64}, {5, 20}, {0, 50}}, 255, 0, 2);
    b.panenv({{7, 0}, {0, 64}});
    b.rec.fadeout = 3000;
    trstest::instrument c;  // 8-bit unlooped, ends mid-tick
    c.samples.push_back(makesample(burst));
    trstest::instrument d;  // 16-bit forward loop of one point, high pitch
    d.samples.push_back(makesample({9000, -9000, 12000}, true, TRS_SMP_LOOP, 2, 3));
    m.instruments = {a, b, c, d};

    trstest::pattern &p = m.patterns[0];
    p.rows = 12;
    p.set(0, cell{0, 49, 1, 0, 0, 0});
    p.set(0, cell{1, 37, 2, 0, 0, 0});
    p.set(0, cell{2, 73, 3, 0, 0, 0});
    p.set(0, cell{3, 85, 4, 0, 0, 0});
    p.set(3, cell{2, 61, 3, 0, TRS_FX_OFFSET, 1});
    p.set(4, cell{0, 56, 0, 0, 0, 0});
    p.set(6, cell{1, 97, 0, 0, 0, 0});
    p.set(7, cell{2, 40, 3, 0, 0, 0});
    p.set(9, cell{0, 30, 1, 0, 0, 0});
    p.set(10, cell{3, 20, 4, 0, 0, 0});
    return m;
}

// In both rule sets: the faithful one adds fine steps, whose fractions take any value.
class Chunking : public ::testing::TestWithParam<bool> {};

TEST_P(Chunking, OutputDoesNotDependOnCallSizes) {
    const uint32_t total = 40000;  // about a second and a row wrap
    module m = loopsong();
    if (GetParam()) m.flags = static_cast<uint16_t>(m.flags | TRS_FLAG_FAITHFUL);
    songrun whole(m);
    std::vector<int32_t> ref(2 * total);
    renderframes(whole.st.get(), total, ref.data());
    bool sounded = false;
    for (int32_t v : ref) sounded |= v != 0;
    ASSERT_TRUE(sounded);

    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        songrun sliced(m);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<uint32_t> size(0, 1500);
        std::vector<int32_t> out(2 * total, 0x5555);
        uint32_t done = 0;
        while (done < total) {
            uint32_t n = std::min(size(rng), total - done);
            renderframes(sliced.st.get(), n, out.data() + 2 * done);
            done += n;
        }
        ASSERT_EQ(out, ref);
        for (int i = 0; i < 4; i++) {
            const chanstate &a = sliced.st->chans[i], &b = whole.st->chans[i];
            EXPECT_EQ(a.mix.active, b.mix.active);
            EXPECT_EQ(a.smp.pos, b.smp.pos);
            EXPECT_EQ(a.smp.frac, b.smp.frac);
            EXPECT_EQ(a.mix.flags, b.mix.flags);
            EXPECT_EQ(a.smp.loopend, b.smp.loopend);
        }
        EXPECT_EQ(sliced.st->loop.tickrest, whole.st->loop.tickrest);
        EXPECT_EQ(sliced.st->seq.row, whole.st->seq.row);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, Chunking, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "faithful" : "classic");
                         });

}  // namespace
