// Every input a fuzzer ever found, replayed through the target that found it
// (cases/convert-* through the converter, cases/checkplay-* through the check
// and the engine, cases/script-* through the scripted target), and built
// reproductions of the faults behind them. The
// asan-test build runs them under the sanitizers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check.h"
#include "engine.h"
#include "files.h"
#include "targets.h"
#include "trsbuild.h"

namespace {

TEST(FuzzRegression, EveryFoundInputStaysFixed) {
    const std::string dir = TRS_SOURCE_DIR "/tests/fuzz/cases";
    int replayed = 0;
    for (const std::string &path : trstest::findfiles(dir, "", false)) {
        std::string n = path.substr(path.find_last_of('/') + 1);
        bool convert = n.rfind("convert-", 0) == 0, checkplay = n.rfind("checkplay-", 0) == 0;
        bool script = n.rfind("script-", 0) == 0;
        if (!convert && !checkplay && !script) continue;
        std::vector<uint8_t> b = trstest::readfile(path);
        auto target = convert ? fuzzconvert : checkplay ? fuzzcheckplay : fuzzscript;
        EXPECT_EQ(target(b.data(), b.size()), "") << n;
        replayed++;
    }
    if (replayed == 0) GTEST_SKIP() << "no fuzz findings kept yet";
}

// A loop start above 2^31 and below nothing: as a signed position it lay below
// the loop end, so the loop was kept and the mixer ran far outside the sample
// (backwards after a ping-pong turn, or wrapped by a huge length). The sample
// plays unlooped to its loop end instead.
TEST(FuzzRegression, LoopStartAboveTwoToThe31PlaysUnlooped) {
    for (uint8_t loop : {uint8_t{TRS_SMP_LOOP}, uint8_t{TRS_SMP_LOOP | TRS_SMP_PINGPONG}}) {
        trstest::module m = trstest::simplemodule(1);
        trstest::sample &s = m.instruments[0].samples[0];
        s.loop = loop;
        s.loopstart = 0xA5000000u;
        s.loopend = 16;
        s.autoguard = false;  // no point at loopstart to copy
        m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
        std::vector<uint8_t> bytes = trstest::build(m);
        ASSERT_EQ(checkmodule(bytes.data(), bytes.size()), "");
        EXPECT_EQ(fuzzcheckplay(bytes.data(), bytes.size()), "");

        static playstate st;
        st = playstate{};
        trstest::image img = trstest::exactcopy(bytes);
        ASSERT_TRUE(loadmodule(&st, img.data()));
        startplay(0);
        std::vector<int32_t> mix(2 * 4410);
        render(4410, mix.data());
        EXPECT_EQ(st.chans[0].mix.active, 0) << "loop kind " << int{loop};
    }
}

// The scripted target builds its modules to pass the check: any bytes, long
// or short, must give one the check accepts and a script that plays the same
// however its renders are sliced.
TEST(FuzzRegression, ScriptTargetTakesAnyBytes) {
    for (uint32_t seed : {1u, 2u, 3u, 0xDEADu, 0xBEEFu}) {
        for (size_t size : {size_t{0}, size_t{17}, size_t{300}, size_t{4000}}) {
            std::vector<uint8_t> b(size);
            uint32_t x = seed;
            for (uint8_t &v : b) {
                x = x * 1664525u + 1013904223u;
                v = static_cast<uint8_t>(x >> 24);
            }
            EXPECT_EQ(fuzzscript(b.data(), b.size()), "") << "seed " << seed << ", " << size << " bytes";
        }
    }
}

}  // namespace
