// libxm's protracker-quirks.mod: each pair of channels plays the same music
// written two ways, the pair panned opposite, so channel 2k+1 rendered alone
// must equal channel 2k rendered alone with left and right swapped, frame for
// frame, for as long as the song plays once through.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "corpus.h"
#include "engine.h"
#include "inputfile.h"
#include "loadinput.h"
#include "renderrun.h"

namespace {

namespace fs = std::filesystem;

// The song once through with every channel but one muted.
std::vector<int16_t> alone(const std::vector<uint8_t> &image, uint32_t channel) {
    std::vector<uint8_t> copy = image;  // the engine decodes its image in place
    auto p = std::make_unique<trs_player>();
    trs_load(p.get(), copy.data(), copy.size());
    for (uint32_t k = 0; k < 4; k++) trs_mute(p.get(), k, k != channel);
    trs_start(p.get(), 0);
    std::vector<int16_t> pcm;
    renderrun(p.get(), uint64_t{120} * RATE, true, [&](const int16_t *s, uint32_t n) {
        pcm.insert(pcm.end(), s, s + 2 * size_t{n});
        return true;
    });
    return pcm;
}

TEST(LibxmModCases, ProTrackerQuirksPairsMirror) {
    const fs::path file = fs::path(TRS_CORPUS) / "mod/tests-libxm/protracker-quirks.mod";
    TRS_NEED_CORPUS(fs::is_regular_file(file));
    fileio::readresult rr = fileio::readwhole(file.string());
    ASSERT_TRUE(rr.ok());
    loadedinput in = loadinput(rr.bytes, convoptions{});
    ASSERT_EQ(in.error, "");
    bool sounds = false;  // channels 2 and 3 carry only the speed and tempo
    for (uint32_t pair = 0; pair < 2; pair++) {
        SCOPED_TRACE("channels " + std::to_string(2 * pair) + " and " + std::to_string(2 * pair + 1));
        std::vector<int16_t> a = alone(in.image, 2 * pair), b = alone(in.image, 2 * pair + 1);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_GT(a.size(), 2u * RATE);
        size_t differ = 0, first = a.size();
        for (size_t i = 0; i + 1 < a.size(); i += 2) {
            sounds |= a[i] != 0 || a[i + 1] != 0;
            if (a[i] != b[i + 1] || a[i + 1] != b[i]) {
                if (first == a.size()) first = i / 2;
                differ++;
            }
        }
        EXPECT_EQ(differ, 0u) << "first at frame " << first << " (" << static_cast<double>(first) / RATE
                              << " s)";
    }
    EXPECT_TRUE(sounds);
}

}  // namespace
