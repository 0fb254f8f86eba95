// Two players on two threads, each with its own corpus song, give exactly the
// frames each gives alone: nothing in the engine is shared between players.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "trsengine.h"

namespace {

std::vector<uint8_t> converted(const char *name) {
    std::vector<uint8_t> xm = trstest::readfile(std::string(TRS_CORPUS "/songs/") + name);
    if (xm.empty()) return {};
    convresult cr = convertxm(xm.data(), xm.size(), convoptions{});
    return cr.ok() ? cr.trs : std::vector<uint8_t>{};
}

// Frames of a song rendered in slices, with a pause and a seek on the way.
std::vector<int32_t> play(std::vector<uint8_t> image, uint32_t frames, uint32_t slice) {
    auto p = std::make_unique<trs_player>();
    std::vector<int32_t> out(2 * size_t{frames});
    if (trs_load(p.get(), image.data(), image.size()) != TRS_OK || trs_start(p.get(), 0) != TRS_OK) return {};
    for (uint32_t done = 0; done < frames;) {
        uint32_t n = std::min(slice, frames - done);
        trs_render(p.get(), n, &out[2 * size_t{done}]);
        done += n;
        if (done / slice == 40) trs_seek(p.get(), 1, 8);
    }
    return out;
}

TEST(Threads, TwoPlayersGiveTheFramesEachGivesAlone) {
    std::vector<uint8_t> a = converted("milkytracker/theday.xm"), b = converted("libxmp/roadblas.xm");
    TRS_NEED_CORPUS(!a.empty() && !b.empty());
    const uint32_t frames = 15 * TRS_RATE;
    std::vector<int32_t> alonea = play(a, frames, 1024), aloneb = play(b, frames, 700);
    ASSERT_FALSE(alonea.empty());
    ASSERT_FALSE(aloneb.empty());
    for (int round = 0; round < 3; round++) {
        std::vector<int32_t> ta, tb;
        std::thread x([&] { ta = play(a, frames, 1024); });
        std::thread y([&] { tb = play(b, frames, 700); });
        x.join();
        y.join();
        ASSERT_EQ(ta, alonea) << "round " << round;
        ASSERT_EQ(tb, aloneb) << "round " << round;
    }
}

}  // namespace
