// The faithful mixer's volume ramp, on a channel that plays a constant level:
// gains move in a straight line (over the rule set's ramp from silence, over
// a frame per 64 of the change between sounding gains, or over the whole tick
// for a change the rule set spreads so), a restart fades the
// old voice out beside the new one fading in, a stop fades out, and the host's
// switch gives the steps unramped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "mixchannel.h"
#include "ruleset.h"
#include "songrun.h"

namespace {

using trstest::makesample;
using trstest::module;
using trstest::songrun;

constexpr int32_t LEVEL = 16384;

// Two looped 16-bit samples of a constant level, +LEVEL and -LEVEL.
module levels() {
    module m = trstest::simplemodule(1);
    m.flags = static_cast<uint16_t>(m.flags | TRS_FLAG_FAITHFUL);
    trstest::instrument ins;
    ins.samples.push_back(makesample(std::vector<int32_t>(64, LEVEL), true, TRS_SMP_LOOP, 0, 64));
    ins.samples.push_back(makesample(std::vector<int32_t>(64, -LEVEL), true, TRS_SMP_LOOP, 0, 64));
    m.instruments = {ins};
    return m;
}

// The left side of n frames, mixed in two calls cut at `cut`.
std::vector<int32_t> left(songrun &s, uint32_t n, uint32_t cut = 0) {
    std::vector<int32_t> f(2 * size_t{n}), l(n);
    if (cut != 0) mixchunk(s.st.get(), cut, f.data());
    mixchunk(s.st.get(), n - cut, f.data() + 2 * size_t{cut});
    for (uint32_t i = 0; i < n; i++) l[i] = f[2 * i];
    return l;
}

// Frames 0..R-1 move from `from` to `to` in even steps, then stay at `to`.
void expectline(const std::vector<int32_t> &l, int32_t from, int32_t to, uint32_t R) {
    for (uint32_t i = 0; i < l.size(); i++) {
        int32_t want = i < R ? static_cast<int32_t>(from + (int64_t{to} - from) * (i + 1) / R) : to;
        EXPECT_LE(std::abs(l[i] - want), 2) << "frame " << i << ": " << l[i] << " for " << want;
    }
}

TEST(VolumeRamp, GainsMoveOverTheRampRestartsCrossfadeStopsFadeOut) {
    songrun s(levels(), false);
    const uint32_t R = s.st->rules->rampframes;
    ASSERT_EQ(R, 220u);  // 5 ms at 44100
    const int32_t full = (LEVEL * 64 * 128) >> 16;
    s.sound(0, 0, 64);
    expectline(left(s, 300), 0, full, R);  // a new note fades in
    s.ch(0).mix.vol = 32;
    // A volume step between two sounding gains: a frame per 64 of the gain's
    // change (4096 here), the call cut inside the ramp.
    expectline(left(s, 300, 37), full, full / 2, 64);
    // A change the rule set spreads over the tick (an envelope's step, a
    // slide's) moves until the next tick begins, however the calls cut it.
    s.st->seq.tempo = 125;  // as a start sets it
    const uint32_t T = ticklength(s.st.get()) >> TICK_FRACBITS;
    ASSERT_EQ(T, 882u);  // tempo 125
    s.ch(0).mix.tickramp = 1;
    s.ch(0).mix.vol = 16;
    expectline(left(s, T + 100, 300), full / 2, full / 4, T);
    s.ch(0).mix.tickramp = 0;
    s.ch(0).mix.vol = 32;
    expectline(left(s, 300), full / 4, full / 2, 32);  // quick again: by the size of the change
    // A restart on the other sample: the old voice fades out as the new fades in.
    s.sound(0, 1, 32);
    expectline(left(s, 300), full / 2, -full / 2, R);
    s.ch(0).mix.active = 0;  // cut
    expectline(left(s, 300), -full / 2, 0, R);
    EXPECT_EQ(s.st->ramps[0].tailleft, 0);
}

TEST(VolumeRamp, SwitchedOffTheGainsStepAtOnce) {
    songrun s(levels(), false);
    setramping(s.st.get(), false);
    const int32_t full = (LEVEL * 64 * 128) >> 16;
    s.sound(0, 0, 64);
    expectline(left(s, 50), full, full, 1);
    s.ch(0).mix.vol = 32;
    expectline(left(s, 50), full / 2, full / 2, 1);
    // On again where it is: no ramp from a stale gain, the next change ramps.
    setramping(s.st.get(), true);
    expectline(left(s, 50), full / 2, full / 2, 1);
    s.ch(0).mix.vol = 64;
    expectline(left(s, 300), full / 2, full, 64);
}

// The line the ramp's runs take gives rampgain's gains, for any pair of
// gains, any ramp length and any place (the 32-bit split of the step's
// products must give the 64-bit products' gains).
TEST(VolumeRamp, TheRunsLineHoldsTheRampsGains) {
    std::mt19937 rng(2025);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    const uint16_t edges[] = {0, 1, 63, 64, 65, 32767, 32768, 65279, 65280};
    for (int trial = 0; trial < 4000; trial++) {
        auto gain = [&]() {
            return rng() % 3 == 0 ? edges[rng() % 9] : static_cast<uint16_t>(rng() % 65281);
        };
        const uint16_t from[2] = {gain(), gain()}, to[2] = {gain(), gain()};
        // Up to a tick's frames at the slowest tempo and the highest rate.
        const uint32_t R = 1 + below(255), whole = trial % 4 == 0 ? 1 + below(15000) : 0;
        const uint32_t L = whole != 0 ? whole : ramplength(from, to, R);
        const ramp r = rampof(from, to, R, 0, whole);
        const rampline line = lineof(r);
        for (int k = 0; k < 2; k++)
            for (uint32_t i = 0; i < L + 8; i++)
                ASSERT_EQ(linegain(line, k, i + 1), static_cast<uint32_t>(rampgain(r, k, i)))
                    << "side " << k << ", " << from[k] << " to " << to[k] << " over " << R << ", frame " << i;
    }
}

}  // namespace
