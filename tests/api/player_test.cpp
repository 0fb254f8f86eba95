// The player calls as a host uses them: slices, pause and resume, seek, the
// repeat count and the song's end, mute and the channel view, song length,
// 16-bit output and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "trsbuild.h"
#include "trsengine.h"

namespace {

using trstest::cell;

constexpr uint32_t ROWFRAMES = 6 * 882;  // speed 6 at tempo 125

// A loaded player on its own copy of the image.
struct hosted {
    trstest::image img;
    std::unique_ptr<trs_player> p = std::make_unique<trs_player>();
    explicit hosted(const trstest::module &m) : img(trstest::exactcopy(trstest::build(m))) {
        EXPECT_EQ(trs_load(p.get(), img.data(), img.size), TRS_OK);
    }
    trs_player *get() { return p.get(); }
    trs_status status() {
        trs_status s;
        trs_get_status(p.get(), &s);
        return s;
    }
};

// Two channels sounding from row 0 and several orders of distinct lengths:
// 8, 16 and 4 rows; restart 1.
trstest::module tune() {
    trstest::module m = trstest::simplemodule(2);
    m.orders = {0, 1, 2};
    m.restart = 1;
    m.patterns.resize(3);
    m.patterns[0].rows = 8;
    m.patterns[1].rows = 16;
    m.patterns[2].rows = 4;
    m.patterns[0].set(0, cell{0, 49, 1, 0, 0, 0});
    m.patterns[0].set(0, cell{1, 61, 1, 0, 0, 0});
    m.patterns[1].set(3, cell{0, 52, 1, 0, 0, 0});
    m.patterns[2].set(1, cell{1, 56, 1, 0, 0, 0});
    return m;
}

std::vector<int32_t> renderwhole(trs_player *p, uint32_t frames) {
    std::vector<int32_t> out(2 * size_t{frames});
    EXPECT_EQ(trs_render(p, frames, out.data()), frames);
    return out;
}

TEST(Player, SlicesAndPausesGiveTheUninterruptedFrames) {
    const uint32_t total = 30 * ROWFRAMES + 123;  // across order changes and the restart
    hosted whole(tune());
    trs_start(whole.get(), 0);
    std::vector<int32_t> ref = renderwhole(whole.get(), total);

    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        hosted h(tune());
        trs_start(h.get(), 0);
        std::mt19937 rng(seed);
        std::vector<int32_t> got, buf(2 * 3000);
        while (got.size() < ref.size()) {
            uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(rng() % 3000),
                                            static_cast<uint32_t>((ref.size() - got.size()) / 2));
            if (rng() % 4 == 0) {
                // Paused: silence, the frames counted, nothing moves.
                trs_pause(h.get());
                std::fill(buf.begin(), buf.end(), 0x5555);
                ASSERT_EQ(trs_render(h.get(), n, buf.data()), n);
                for (uint32_t i = 0; i < 2 * n; i++) ASSERT_EQ(buf[i], 0);
                EXPECT_EQ(h.status().paused, 1);
                trs_resume(h.get());
            }
            ASSERT_EQ(trs_render(h.get(), n, buf.data()), n);
            got.insert(got.end(), buf.begin(), buf.begin() + 2 * n);
        }
        ASSERT_EQ(got, ref);
        EXPECT_EQ(h.status().frame, total);
    }

    // The 16-bit render is the same frames, clipped, in any slices.
    // Both channels full scale on the left at master volume 127: loud enough to clip.
    trstest::module m = tune();
    m.instruments[0].samples[0].defpan = 0;
    for (int32_t &v : m.instruments[0].samples[0].points) v = v < 0 ? -128 : 127;
    hosted h16(m), loudref(m);
    trs_set_volume(h16.get(), 127);
    trs_set_volume(loudref.get(), 127);
    trs_start(h16.get(), 0);
    trs_start(loudref.get(), 0);
    std::vector<int32_t> loud = renderwhole(loudref.get(), total);
    std::vector<int16_t> got16(2 * size_t{total});
    for (uint32_t done = 0, n = 1; done < total; done += n, n = n * 3 % 1777 + 1) {
        n = std::min(n, total - done);
        ASSERT_EQ(trs_render16(h16.get(), n, &got16[2 * size_t{done}]), n);
    }
    bool clipped = false;
    for (size_t i = 0; i < loud.size(); i++) {
        int32_t want = loud[i] > TRS_CLIP16 ? TRS_CLIP16 : loud[i] < -TRS_CLIP16 ? -TRS_CLIP16 : loud[i];
        clipped |= want != loud[i];
        ASSERT_EQ(got16[i], want) << "sample " << i;
    }
    EXPECT_TRUE(clipped);
}

// The status tells where the song starts as soon as it is started, before
// any frame: past the order count that is the restart order.
TEST(Player, StatusRightAfterStart) {
    for (uint32_t order : {0u, 2u, 3u, 999u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(order);
        hosted h(tune());
        hosted ref(tune());
        ASSERT_EQ(trs_start(h.get(), order), TRS_OK);
        trs_status s = h.status();
        uint32_t want = order < 3 ? order : 1;
        EXPECT_EQ(s.order, want);
        EXPECT_EQ(s.row, 0u);
        EXPECT_EQ(s.pattern, want);
        // And it plays as a start at that order does.
        trs_start(ref.get(), want);
        EXPECT_EQ(renderwhole(h.get(), 20 * ROWFRAMES), renderwhole(ref.get(), 20 * ROWFRAMES));
    }
}

TEST(Player, SeekLandsOnTheOrderAndRow) {
    struct seekcase {
        uint32_t order, row;
        uint32_t wantorder, wantrow;
    } cases[] = {
        {1, 5, 1, 5}, {2, 3, 2, 3}, {0, 0, 0, 0}, {2, 10, 2, 0},  // past the pattern's end: row 0
        {7, 2, 1, 2},                                             // past the order count: the restart order
    };
    for (const seekcase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.order << ":" << c.row);
        hosted h(tune());
        trs_start(h.get(), 0);
        renderwhole(h.get(), 3 * ROWFRAMES + 100);  // inside row 3 of order 0
        ASSERT_EQ(trs_seek(h.get(), c.order, c.row), TRS_OK);
        renderwhole(h.get(), 1);
        EXPECT_EQ(trs_get_pos(h.get()), c.wantorder * 256 + c.wantrow);
        trs_status s = h.status();
        EXPECT_EQ(s.order, c.wantorder);
        EXPECT_EQ(s.row, c.wantrow);
        const uint32_t rows[] = {8, 16, 4};
        EXPECT_EQ(s.rows, rows[c.wantorder]);
        // The notes of before go on sounding.
        trs_channel ch;
        ASSERT_EQ(trs_get_channel(h.get(), 0, &ch), TRS_OK);
        EXPECT_EQ(ch.active, 1);
        // And the next row comes a row later.
        renderwhole(h.get(), ROWFRAMES);
        EXPECT_EQ(h.status().row, c.wantrow + 1 < rows[c.wantorder] ? c.wantrow + 1 : 0);
    }
    hosted stopped(tune());
    EXPECT_EQ(trs_seek(stopped.get(), 1, 0), TRS_ESTATE);
}

TEST(Player, RepeatCountEndsTheSongAndDurationMatches) {
    // Pass one: 8 + 16 + 4 rows; every later pass: 16 + 4 rows from restart 1.
    struct repeatcase {
        int32_t repeat;
        uint32_t rows;
    } cases[] = {{0, 28}, {1, 48}, {3, 88}};
    for (const repeatcase &c : cases) {
        SCOPED_TRACE(c.repeat);
        hosted h(tune());
        trs_set_repeat(h.get(), c.repeat);
        trs_start(h.get(), 0);
        std::vector<int32_t> buf(2 * 5000, 0x5555);
        uint64_t song = 0;
        uint32_t got;
        while ((got = trs_render(h.get(), 5000, buf.data())) == 5000) song += got;
        song += got;
        for (uint32_t i = 2 * got; i < buf.size(); i++) ASSERT_EQ(buf[i], 0) << "after the end";
        EXPECT_EQ(song, uint64_t{c.rows} * ROWFRAMES);
        trs_status s = h.status();
        EXPECT_EQ(s.ended, 1);
        EXPECT_EQ(s.playing, 0);
        EXPECT_EQ(s.frame, song);
        EXPECT_EQ(trs_render(h.get(), 10, buf.data()), 0u);
    }

    hosted h(tune());
    auto scratch = std::make_unique<trs_player>();
    trs_length len;
    ASSERT_EQ(trs_duration(h.get(), 0, scratch.get(), &len), TRS_OK);
    EXPECT_EQ(len.frames, 28u * ROWFRAMES);
    EXPECT_EQ(len.loops, 1);
    EXPECT_EQ(len.looporder, 1u);
    EXPECT_EQ(len.looprow, 0u);
    // From order 2 the song ends where its timeline ends: order 2's 4 rows, then
    // the restart, already played.
    ASSERT_EQ(trs_duration(h.get(), 2, scratch.get(), &len), TRS_OK);
    EXPECT_EQ(len.frames, 4u * ROWFRAMES);
    EXPECT_EQ(h.status().playing, 0);  // the player itself is untouched

    // A seek goes on along the timeline: from order 2 row 0 the pass has 4 rows left,
    // and so does a start there.
    trs_set_repeat(h.get(), 0);
    trs_start(h.get(), 0);
    renderwhole(h.get(), 2 * ROWFRAMES);
    trs_seek(h.get(), 2, 0);
    std::vector<int32_t> buf(2 * 30 * size_t{ROWFRAMES});
    EXPECT_EQ(trs_render(h.get(), 30 * ROWFRAMES, buf.data()), 4u * ROWFRAMES);
    trs_start(h.get(), 2);
    EXPECT_EQ(trs_render(h.get(), 30 * ROWFRAMES, buf.data()), 4u * ROWFRAMES);
}

TEST(Player, MutedChannelMixesNothing) {
    trstest::module without = tune();
    for (trstest::pattern &p : without.patterns)
        for (auto &row : p.cells)
            row.erase(std::remove_if(row.begin(), row.end(), [](const cell &c) { return c.ch == 1; }),
                      row.end());
    hosted a(tune()), b(without);
    trs_start(a.get(), 0);
    trs_start(b.get(), 0);
    ASSERT_EQ(trs_mute(a.get(), 1, 1), TRS_OK);
    EXPECT_EQ(renderwhole(a.get(), 5 * ROWFRAMES + 7), renderwhole(b.get(), 5 * ROWFRAMES + 7));

    trs_channel ch0, ch1;
    ASSERT_EQ(trs_get_channel(a.get(), 0, &ch0), TRS_OK);
    ASSERT_EQ(trs_get_channel(a.get(), 1, &ch1), TRS_OK);
    EXPECT_EQ(ch0.active, 1);
    EXPECT_EQ(ch0.note, 49);
    EXPECT_EQ(ch0.instrument, 1);
    EXPECT_EQ(ch0.volume, 64);
    EXPECT_EQ(ch0.muted, 0);
    EXPECT_GT(ch0.level, 0);
    EXPECT_EQ(ch1.active, 1);  // it goes on playing
    EXPECT_EQ(ch1.muted, 1);
    EXPECT_EQ(ch1.level, 0);

    // Unmuted it sounds again at once, and a muted song's start keeps the mute.
    trs_mute(a.get(), 1, 0);
    std::vector<int32_t> x = renderwhole(a.get(), 100), y = renderwhole(b.get(), 100);
    EXPECT_NE(x, y);
    trs_mute(a.get(), 1, 1);
    trs_start(a.get(), 0);
    trs_start(b.get(), 0);
    EXPECT_EQ(renderwhole(a.get(), 3000), renderwhole(b.get(), 3000));
    EXPECT_EQ(trs_mute(a.get(), 32, 1), TRS_EINVAL);
    EXPECT_EQ(trs_get_channel(a.get(), 32, &ch0), TRS_EINVAL);
}

TEST(Player, Refusals) {
    std::vector<uint8_t> good = trstest::build(tune());
    auto p = std::make_unique<trs_player>();
    auto scratch = std::make_unique<trs_player>();
    trs_length len;
    std::vector<int32_t> buf(2 * 100, 0x5555);

    EXPECT_EQ(trs_start(p.get(), 0), TRS_ESTATE);  // never loaded: all zero
    EXPECT_EQ(trs_duration(p.get(), 0, scratch.get(), &len), TRS_ESTATE);
    EXPECT_EQ(trs_render(p.get(), 100, buf.data()), 0u);
    for (int32_t v : buf) ASSERT_EQ(v, 0);

    struct loadcase {
        const char *name;
        size_t len;
        int byte;  // index to spoil, -1 none
        int want;
    } cases[] = {
        {"shorter than the fixed part", TRS_FIXEDSIZE - 1, -1, TRS_EFORMAT},
        {"sample data cut off", good.size() - 1, -1, TRS_EFORMAT},
        {"bad magic", good.size(), 2, TRS_EFORMAT},
        {"whole", good.size(), -1, TRS_OK},
    };
    for (const loadcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> v = good;
        if (c.byte >= 0) v[static_cast<size_t>(c.byte)] ^= 0x20;
        EXPECT_EQ(trs_load(p.get(), v.data(), c.len), c.want);
        EXPECT_EQ(trs_start(p.get(), 0), c.want == TRS_OK ? TRS_OK : TRS_ESTATE);
        trs_stop(p.get());
    }
    EXPECT_EQ(trs_load(nullptr, good.data(), good.size()), TRS_EINVAL);
    EXPECT_EQ(trs_load(p.get(), nullptr, good.size()), TRS_EINVAL);
    EXPECT_EQ(trs_duration(p.get(), 0, p.get(), &len), TRS_EINVAL);

    // Volume is held within 0..127; repeat below -1 means forever.
    trs_set_volume(p.get(), 200);
    trs_set_repeat(p.get(), -5);
    trs_status s;
    trs_get_status(p.get(), &s);
    EXPECT_EQ(s.volume, 127);
}

}  // namespace
