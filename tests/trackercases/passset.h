// The pass set of a folder of tracker test modules: every case played by the
// engine once through (at most a minute) and judged from the output alone;
// the cases of the set must pass and no other may, so that a case that starts
// passing is added and the set only grows.
#ifndef TRS_TESTS_TRACKERCASES_PASSSET_H
#define TRS_TESTS_TRACKERCASES_PASSSET_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cases.h"
#include "engine.h"
#include "inputfile.h"
#include "loadinput.h"
#include "renderrun.h"

namespace trackercases {

// At most a minute of each case (PatLoop-Infinite loops for ever).
constexpr uint64_t CAP = uint64_t{60} * RATE;

inline std::vector<int16_t> renderonce(const std::vector<uint8_t> &bytes, bool classic, std::string &why) {
    convoptions opt;
    opt.classic = classic;
    loadedinput in = loadinput(bytes, opt);
    std::vector<int16_t> pcm;
    if (!in.error.empty()) {
        why = in.error;
        return pcm;
    }
    auto p = std::make_unique<trs_player>();
    trs_load(p.get(), in.image.data(), in.image.size());
    trs_start(p.get(), 0);
    renderrun(p.get(), CAP, true, [&](const int16_t *s, uint32_t n) {
        pcm.insert(pcm.end(), s, s + 2 * size_t{n});
        return true;
    });
    return pcm;
}

// Judges every case of the set in one mode against the cases it must pass.
inline void holdpassset(const trsjudge::caseset &set, bool classic, const std::set<std::string> &passing) {
    const std::filesystem::path dir = std::filesystem::path(TRS_CORPUS) / set.folder;
    for (const std::string &f : passing) EXPECT_NE(trsjudge::findcase(set, f), nullptr) << f << " is no case";
    size_t passed = 0;
    for (size_t i = 0; i < set.count; i++) {
        const trsjudge::testcase &c = set.cases[i];
        if (c.k == trsjudge::kind::unjudged) continue;
        fileio::readresult rr = fileio::readwhole((dir / c.file).string());
        ASSERT_TRUE(rr.ok()) << c.file << ": " << rr.cause;
        std::string why;
        std::vector<int16_t> pcm = renderonce(rr.bytes, classic, why);
        trsjudge::verdict v;
        if (why.empty())
            v = trsjudge::judgecase(set, c, rr.bytes, pcm.data(), pcm.size() / 2);
        else
            v.why = "refused: " + why;
        passed += v.pass;
        if (passing.count(c.file))
            EXPECT_TRUE(v.pass) << c.file << " (" << trsjudge::kindname(c.k)
                                << ") no longer passes: " << v.why;
        else
            EXPECT_FALSE(v.pass) << c.file << " (" << trsjudge::kindname(c.k)
                                 << ") passes now: add it to the set it must keep passing";
    }
    EXPECT_EQ(passed, passing.size());
}

}  // namespace trackercases

#endif
