// The song's own clock: the position on the once-through timeline through
// starts, seeks and repeats, the frame of a row, the subsong a play from a
// later order ends with, and the status at the song's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "trsbuild.h"
#include "trsengine.h"

#if TRS_CLOCK

namespace {

using trstest::cell;

constexpr uint32_t RF = 6 * 882;  // frames per row: speed 6 at tempo 125

struct hosted {
    std::vector<uint8_t> img;
    std::unique_ptr<trs_player> p = std::make_unique<trs_player>();
    std::unique_ptr<trs_player> scratch = std::make_unique<trs_player>();
    explicit hosted(std::vector<uint8_t> bytes) : img(std::move(bytes)) {
        EXPECT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    }
    explicit hosted(const trstest::module &m) : hosted(trstest::build(m)) {}
    trs_player *get() { return p.get(); }
    trs_status status() {
        trs_status s;
        trs_get_status(p.get(), &s);
        return s;
    }
    uint64_t locate(uint32_t order, uint32_t row) {
        uint64_t f = ~uint64_t{0};
        EXPECT_EQ(trs_locate(p.get(), order, row, scratch.get(), &f), TRS_OK) << order << "," << row;
        return f;
    }
    uint64_t render(uint64_t frames) {  // in slices, as a host renders
        std::vector<int32_t> buf(2 * 4096);
        uint64_t song = 0;
        while (frames != 0) {
            uint32_t n = frames < 4096 ? static_cast<uint32_t>(frames) : 4096;
            song += trs_render(p.get(), n, buf.data());
            frames -= n;
        }
        return song;
    }
};

// Two subsongs: order 0 (8 rows) jumps back to itself; orders 1, 2, 3 (16, 4
// and 8 rows, restart 1) are the second, with sync commands on orders 1 and 3.
trstest::module twosongs() {
    trstest::module m = trstest::simplemodule(2);
    m.orders = {0, 1, 2, 3};
    m.restart = 1;
    m.patterns.resize(4);
    m.patterns[0].rows = 8;
    m.patterns[1].rows = 16;
    m.patterns[2].rows = 4;
    m.patterns[3].rows = 8;
    m.patterns[0].set(0, cell{0, 49, 1, 0, 0, 0});
    m.patterns[0].set(7, cell{1, 0, 0, 0, TRS_FX_POSJUMP, 0});
    m.patterns[1].set(0, cell{0, 52, 1, 0, TRS_FX_SYNCS, 0x11});
    m.patterns[3].set(5, cell{1, 56, 1, 0, TRS_FX_SYNCW, 0x22});
    return m;
}

TEST(Clock, FollowsTheTimelineThroughSeeksAndRepeats) {
    hosted h(twosongs());
    EXPECT_EQ(h.locate(0, 5), 5u * RF);
    EXPECT_EQ(h.locate(1, 0), 0u);  // the second subsong's own timeline
    EXPECT_EQ(h.locate(3, 2), (16u + 4 + 2) * RF);
    uint64_t f;
    EXPECT_EQ(trs_locate(h.get(), 4, 0, h.scratch.get(), &f), TRS_EINVAL);  // past the orders
    EXPECT_EQ(trs_locate(h.get(), 2, 4, h.scratch.get(), &f), TRS_EINVAL);  // past the pattern

    trs_start(h.get(), 1);
    EXPECT_EQ(h.status().position, 0u);
    h.render(3 * RF + 7);
    EXPECT_EQ(h.status().position, 3u * RF + 7);
    ASSERT_EQ(trs_seek(h.get(), 3, 2), TRS_OK);  // the clock moves with a seek, either way
    EXPECT_EQ(h.status().position, 22u * RF);
    h.render(RF + 1);
    EXPECT_EQ(h.status().position, 23u * RF + 1);
    EXPECT_EQ(h.status().row, 3u);
    ASSERT_EQ(trs_seek(h.get(), 1, 4), TRS_OK);
    EXPECT_EQ(h.status().position, 4u * RF);
    // Looping: at the repeat the clock goes back to the restart's frame.
    h.render((28u - 4) * RF);
    EXPECT_EQ(h.status().position, 28u * RF);
    h.render(1);
    EXPECT_EQ(h.status().position, 1u);
    EXPECT_EQ(h.status().order, 1u);
}

TEST(Clock, APlayFromAnOrderEndsWithItsSubsong) {
    hosted h(twosongs());
    trs_length len;
    // Order 2 lies on the second subsong: 4 + 8 rows left, then its restart repeats.
    ASSERT_EQ(trs_duration(h.get(), 2, h.scratch.get(), &len), TRS_OK);
    EXPECT_EQ(len.frames, 12u * RF);
    EXPECT_EQ(len.loops, 1);
    EXPECT_EQ(len.looporder, 1u);
    ASSERT_EQ(trs_duration(h.get(), 0, h.scratch.get(), &len), TRS_OK);
    EXPECT_EQ(len.frames, 8u * RF);  // the first subsong is order 0 alone

    trs_set_repeat(h.get(), 0);
    trs_start(h.get(), 2);
    EXPECT_EQ(h.status().position, 16u * RF);
    EXPECT_EQ(h.render(30 * RF), 12u * RF);
    EXPECT_EQ(h.status().position, 28u * RF);

    // A seek past the last order is the timeline's end.
    trs_start(h.get(), 1);
    h.render(RF);
    ASSERT_EQ(trs_seek(h.get(), 4, 0), TRS_OK);
    EXPECT_EQ(h.render(RF), 0u);
    EXPECT_EQ(h.status().ended, 1);
    // Seeks back and forth within a pass end it where the timeline ends.
    trs_start(h.get(), 1);
    h.render(20 * RF);
    ASSERT_EQ(trs_seek(h.get(), 1, 0), TRS_OK);
    EXPECT_EQ(h.render(40 * RF), 28u * RF);
}

TEST(Clock, TheEndedSongShowsItsLastRow) {
    hosted h(twosongs());
    trs_set_repeat(h.get(), 0);
    trs_start(h.get(), 1);
    EXPECT_EQ(h.render(40 * RF), 28u * RF);
    trs_status s = h.status();
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(s.order, 3u);
    EXPECT_EQ(s.row, 7u);
    EXPECT_EQ(s.rows, 8u);
    EXPECT_EQ(s.pattern, 3u);
    EXPECT_EQ(s.sync, 0x22);  // not the restart row's, which never played
    EXPECT_EQ(trs_get_sync(h.get()), 0x22);
    EXPECT_EQ(s.position, 28u * RF);
}

std::vector<uint8_t> converted(const std::string &name, bool classic) {
    std::vector<uint8_t> xm = trstest::readfile(std::string(TRS_CORPUS "/songs/") + name);
    if (xm.empty()) return {};
    convoptions o{};
    o.classic = classic;
    convresult cr = convertxm(xm.data(), xm.size(), o);
    return cr.ok() ? cr.trs : std::vector<uint8_t>{};
}

// On real songs: a row's frame is where an uninterrupted render reads it, and
// a seek there sets the clock to it.
TEST(Clock, RowFramesAreWhereTheRenderReadsThem) {
    for (const char *name : {"milkytracker/theday.xm", "libxmp/roadblas.xm"}) {
        for (bool classic : {false, true}) {
            SCOPED_TRACE(std::string(name) + (classic ? " classic" : ""));
            std::vector<uint8_t> img = converted(name, classic);
            TRS_NEED_CORPUS(!img.empty());
            hosted h(img);
            trs_status s0;
            trs_start(h.get(), 0);
            trs_get_status(h.get(), &s0);
            std::mt19937 rng(7);
            std::vector<std::pair<uint64_t, std::pair<uint32_t, uint32_t>>> rows;
            for (int k = 0; k < 12; k++) {
                uint32_t o = static_cast<uint32_t>(rng() % s0.orders), r = static_cast<uint32_t>(rng() % 16);
                uint64_t f;
                if (trs_locate(h.get(), o, r, h.scratch.get(), &f) == TRS_OK) rows.push_back({f, {o, r}});
            }
            ASSERT_GE(rows.size(), 4u);
            std::sort(rows.begin(), rows.end());
            uint64_t done = 0;
            for (auto &[f, at] : rows) {
                h.render(f + 1 - done);  // the row's first frame
                done = f + 1;
                trs_status s = h.status();
                EXPECT_EQ(s.order, at.first);
                EXPECT_EQ(s.row, at.second);
                EXPECT_EQ(s.position, f + 1);
            }
            for (auto &[f, at] : rows) {
                ASSERT_EQ(trs_seek(h.get(), at.first, at.second), TRS_OK);
                EXPECT_EQ(h.status().position, f);
            }
        }
    }
}

std::vector<uint8_t> convertedfile(const std::string &path, bool classic) {
    std::vector<uint8_t> bytes = trstest::readfile(std::string(TRS_CORPUS "/") + path);
    if (bytes.empty()) return {};
    convoptions o{};
    o.classic = classic;
    convresult cr = convertmodule(bytes.data(), bytes.size(), o);
    return cr.ok() ? cr.trs : std::vector<uint8_t>{};
}

// Seeking by frame gives, from any frame, exactly the frames of the render
// from the start: XM in both modes, MOD and S3M, ramped and unramped, through
// loops, note ends, the song's repeats and slices of every size.
TEST(Clock, SeekByFrameIsTheUninterruptedRender) {
    struct song {
        const char *path;
        bool classic;
        bool ramped;
    } songs[] = {
        {"songs/milkytracker/theday.xm", false, true},  {"songs/milkytracker/theday.xm", true, true},
        {"songs/milkytracker/theday.xm", false, false}, {"songs/libxmp/roadblas.xm", false, true},
        {"songs/libxmp/roadblas.xm", true, true},       {"mod/songs/CV_BOSS.MOD", false, true},
        {"mod/songs/1st_try.mod", false, true},         {"s3m/songs/ASSAULT.S3M", false, true},
        {"s3m/songs/inside_out.s3m", false, true},      {"s3m/songs/ASSAULT.S3M", false, false},
    };
    constexpr uint32_t SPAN = 40 * TRS_RATE, LOOK = 1500;
    std::mt19937 rng(26);
    int seeks = 0;
    for (const song &c : songs) {
        SCOPED_TRACE(std::string(c.path) + (c.classic ? " classic" : "") + (c.ramped ? "" : " unramped"));
        std::vector<uint8_t> img = convertedfile(c.path, c.classic);
        TRS_NEED_CORPUS(!img.empty());
        hosted whole(img), h(img);
        trs_set_ramping(whole.get(), c.ramped);
        trs_set_ramping(h.get(), c.ramped);
        trs_start(whole.get(), 0);
        std::vector<int32_t> ref(2 * size_t{SPAN});
        for (uint32_t done = 0; done < SPAN; done += 4096)
            trs_render(whole.get(), std::min<uint32_t>(4096, SPAN - done), &ref[2 * size_t{done}]);
        std::vector<int32_t> got(2 * size_t{LOOK});
        for (int k = 0; k < 125; k++, seeks++) {
            uint32_t f = static_cast<uint32_t>(rng() % (SPAN - LOOK));
            ASSERT_EQ(trs_seek_frame(h.get(), 0, f), TRS_OK);
            uint32_t first = 1 + static_cast<uint32_t>(rng() % (LOOK - 1));  // two slices
            trs_render(h.get(), first, got.data());
            trs_render(h.get(), LOOK - first, &got[2 * size_t{first}]);
            ASSERT_TRUE(std::equal(got.begin(), got.end(), ref.begin() + 2 * std::ptrdiff_t{f}))
                << "from frame " << f;
            EXPECT_EQ(h.status().frame, uint64_t{f} + LOOK);
        }
    }
    EXPECT_EQ(seeks, 125 * static_cast<int>(std::size(songs)));
}

// Past the end of a song played once, a seek by frame leaves it ended.
TEST(Clock, SeekByFramePastTheEndEndsTheSong) {
    hosted h(twosongs());
    trs_set_repeat(h.get(), 0);
    ASSERT_EQ(trs_seek_frame(h.get(), 1, 28u * RF - 10), TRS_OK);
    EXPECT_EQ(h.status().position, 28u * RF - 10);
    EXPECT_EQ(h.render(100), 10u);
    ASSERT_EQ(trs_seek_frame(h.get(), 1, 30u * RF), TRS_OK);
    trs_status s = h.status();
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(s.row, 7u);
    EXPECT_EQ(h.render(100), 0u);
    EXPECT_EQ(trs_seek_frame(nullptr, 0, 0), TRS_EINVAL);
}

TEST(Clock, JumpsWaitForTheirRow) {
    hosted h(twosongs());
    trs_start(h.get(), 1);
    h.render(2 * RF + 10);  // inside row 2 of order 1
    ASSERT_EQ(trs_jump(h.get(), 3, 4, TRS_JUMP_NEXTROW), TRS_OK);
    EXPECT_EQ(h.status().row, 2u);
    h.render(RF - 10);  // row 2 plays to its end
    EXPECT_EQ(h.status().order, 1u);
    h.render(1);
    EXPECT_EQ(h.status().order, 3u);
    EXPECT_EQ(h.status().row, 4u);
    EXPECT_EQ(h.status().position, h.locate(3, 4) + 1);

    trs_start(h.get(), 1);
    h.render(RF);
    ASSERT_EQ(trs_jump(h.get(), 3, 0, TRS_JUMP_PATTERNEND), TRS_OK);
    h.render(15 * RF);  // the 16 rows of order 1 play out
    EXPECT_EQ(h.status().order, 1u);
    EXPECT_EQ(h.status().row, 15u);
    h.render(1);
    EXPECT_EQ(h.status().order, 3u);
    EXPECT_EQ(h.status().row, 0u);
    EXPECT_EQ(trs_jump(h.get(), 0, 0, 3), TRS_EINVAL);
    trs_stop(h.get());
    EXPECT_EQ(trs_jump(h.get(), 0, 0, TRS_JUMP_NEXTROW), TRS_ESTATE);
}

TEST(Clock, SubsongsAndChannelVolume) {
    hosted h(twosongs());
    trs_subsong list[4];
    uint32_t n = 0;
    ASSERT_EQ(trs_subsongs(h.get(), h.scratch.get(), list, 4, &n), TRS_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(list[0].order, 0u);
    EXPECT_EQ(list[0].frames, 8u * RF);
    EXPECT_EQ(list[1].order, 1u);
    EXPECT_EQ(list[1].frames, 28u * RF);
    ASSERT_EQ(trs_subsongs(h.get(), h.scratch.get(), nullptr, 0, &n), TRS_OK);
    EXPECT_EQ(n, 2u);

    // Half the host's volume on the one sounding channel halves its frames
    // (the 8-bit points scale exactly); 64 is the song as it is.
    hosted full(twosongs());
    trs_start(full.get(), 1);
    trs_start(h.get(), 1);
    ASSERT_EQ(trs_set_channel_volume(h.get(), 0, 32), TRS_OK);
    std::vector<int32_t> a(2 * 2000), b(2 * 2000);
    trs_render(full.get(), 2000, a.data());
    trs_render(h.get(), 2000, b.data());
    bool sound = false;
    for (size_t i = 0; i < a.size(); i++) {
        sound |= a[i] != 0;
        EXPECT_LE(std::abs(b[i] * 2 - a[i]), 1) << i;
    }
    EXPECT_TRUE(sound);
    ASSERT_EQ(trs_set_channel_volume(h.get(), 0, 64), TRS_OK);
    trs_render(full.get(), 2000, a.data());
    trs_render(h.get(), 2000, b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(trs_set_channel_volume(h.get(), 0, 65), TRS_EINVAL);
    EXPECT_EQ(trs_set_channel_volume(h.get(), 32, 0), TRS_EINVAL);
}

// Stems: the mix is trs_render's, and the planes add up to it, sample for
// sample, in slices of any size; a muted channel's plane is silent.
TEST(Clock, StemsAddUpToTheRender) {
    for (const char *path :
         {"songs/milkytracker/theday.xm", "mod/songs/CV_BOSS.MOD", "s3m/songs/ASSAULT.S3M"}) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> img = convertedfile(path, false);
        TRS_NEED_CORPUS(!img.empty());
        hosted plain(img), stems(img);
        trs_mute(plain.get(), 1, 1);
        trs_mute(stems.get(), 1, 1);
        trs_start(plain.get(), 0);
        trs_start(stems.get(), 0);
        constexpr uint32_t N = 10 * TRS_RATE, SLICE = 777;
        std::vector<int32_t> want(2 * size_t{N}), mix(2 * size_t{N});
        std::vector<std::vector<int32_t>> planes(TRS_CHANNELS, std::vector<int32_t>(2 * size_t{N}, 7));
        for (uint32_t done = 0; done < N; done += 1000)
            trs_render(plain.get(), std::min<uint32_t>(1000, N - done), &want[2 * size_t{done}]);
        for (uint32_t done = 0; done < N; done += SLICE) {
            uint32_t n = std::min<uint32_t>(SLICE, N - done);
            int32_t *at[TRS_CHANNELS];
            for (uint32_t c = 0; c < TRS_CHANNELS; c++)
                at[c] = c == 3 ? nullptr : &planes[c][2 * size_t{done}];
            ASSERT_EQ(trs_render_stems(stems.get(), n, &mix[2 * size_t{done}], at), n);
        }
        ASSERT_EQ(mix, want);
        trs_start(stems.get(), 0);  // again with every plane
        int32_t *all[TRS_CHANNELS];
        for (uint32_t c = 0; c < TRS_CHANNELS; c++) all[c] = planes[c].data();
        for (uint32_t done = 0; done < N; done += SLICE) {
            uint32_t n = std::min<uint32_t>(SLICE, N - done);
            int32_t *at[TRS_CHANNELS];
            for (uint32_t c = 0; c < TRS_CHANNELS; c++) at[c] = all[c] + 2 * size_t{done};
            trs_render_stems(stems.get(), n, &mix[2 * size_t{done}], at);
        }
        ASSERT_EQ(mix, want);
        std::vector<bool> sounds(TRS_CHANNELS, false);
        for (size_t i = 0; i < mix.size(); i++) {
            int32_t sum = 0;
            for (uint32_t c = 0; c < TRS_CHANNELS; c++) sum += planes[c][i];
            ASSERT_EQ(sum, mix[i]) << i;
            ASSERT_EQ(planes[1][i], 0);
            for (uint32_t c = 0; c < TRS_CHANNELS; c++) sounds[c] = sounds[c] || planes[c][i] != 0;
        }
        EXPECT_GE(std::count(sounds.begin(), sounds.end(), true), 2);  // several channels apart
    }
}

}  // namespace

#endif
