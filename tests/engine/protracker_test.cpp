// The ProTracker rule set, by what it plays: chosen for MOD images, periods
// stepped at the PAL clock, slides without memory and within ProTracker's
// periods, its arpeggio, pattern break, speed, vblank timing and F00.
#include <gtest/gtest.h>
#include <string.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "check.h"
#include "convert.h"
#include "internal.h"
#include "modbuild.h"
#include "protracker.h"
#include "trsengine.h"
#include "xmbuild.h"

namespace {

using modtest::modcell;

// A MOD of one looped sample whose channel 0 holds the given cells from row 0.
std::vector<uint8_t> modimage(const std::vector<modcell> &rows, uint8_t speed = 0) {
    modtest::modsong m;
    m.samples.push_back(modtest::square("lead", 32));
    m.samples[0].looplen = 32;
    if (speed) m.patterns[0].set(0, 3, modcell{0, 0, 0xF, speed});
    for (size_t r = 0; r < rows.size(); r++) m.patterns[0].set(static_cast<int>(r), 0, rows[r]);
    std::vector<uint8_t> mod = modtest::buildmod(m);
    convresult c = convertmodule(mod.data(), mod.size(), convoptions{});
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(checkmodule(c.trs.data(), c.trs.size()), "");
    return c.trs;
}

struct run {
    std::vector<uint8_t> image;
    std::unique_ptr<playstate> st{new playstate()};
    explicit run(std::vector<uint8_t> img) : image(std::move(img)) {
        EXPECT_TRUE(loadimage(st.get(), image.data()));
        EXPECT_TRUE(startsong(st.get(), 0));
    }
    // The channel's tick pitch (engine periods) after each of n ticks.
    std::vector<int32_t> pitches(int n) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; i++) {
            playtick(st.get());
            v.push_back(st->chans[0].pitch.cur);
        }
        return v;
    }
};

TEST(ProTracker, ChosenForModImagesAndSteppedAtThePalClock) {
    run r(modimage({{428, 1, 0, 0}}));
    EXPECT_EQ(r.st->rules, &protrackerrules);
    r.pitches(1);
    // 3546895 Hz / 428 at 44100 frames a second, 24 fraction bits.
    EXPECT_EQ(r.st->chans[0].smp.step, static_cast<uint32_t>((21589849812ull + 3424) / 6848));
}

TEST(ProTracker, SlidesWithoutMemoryWithinItsPeriods) {
    const int32_t C2 = 428 * 16;
    struct {
        const char *what;
        std::vector<modcell> rows;
        std::vector<int32_t> pitch;  // after each tick at speed 3
    } cases[] = {
        {"1xx, then 100 slides by nothing",
         {{428, 1, 0x1, 4}, {0, 0, 0x1, 0}},
         {C2, C2 - 64, C2 - 128, C2 - 128, C2 - 128, C2 - 128}},
        {"2xx held at period 856", {{856, 1, 0x2, 0x80}}, {856 * 16, 856 * 16, 856 * 16}},
        {"1xx held at period 113", {{120, 1, 0x1, 0x10}}, {120 * 16, 113 * 16, 113 * 16}},
        {"E1x, then E10 by nothing",
         {{428, 1, 0xE, 0x12}, {0, 0, 0xE, 0x10}},
         {C2 - 32, C2 - 32, C2 - 32, C2 - 32, C2 - 32, C2 - 32}},
        {"arpeggio from the row's first tick",
         {{428, 1, 0x0, 0xC7}, {0, 0, 0x0, 0xC7}},
         {C2, C2 / 2, 285 * 16, C2, C2 / 2, 285 * 16}},
        {"arpeggio past B-3 reads on into finetune 1's C-1",
         {{113, 1, 0x0, 0x23}},
         {113 * 16, 850 * 16, 802 * 16}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        run r(modimage(t.rows, 3));
        EXPECT_EQ(r.pitches(static_cast<int>(t.pitch.size())), t.pitch);
    }
}

// ProTracker's table by its own rules: each row falls, an octave up halves a
// period (within the rounding), finetune -8 is finetune 0 a semitone down, and
// each row closes with 0; finetune 0's row is the converter's note grid.
TEST(ProTracker, PeriodTableByItsRules) {
    const uint16_t ft0[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    for (uint32_t f = 0; f < PT_FINETUNES; f++) {
        SCOPED_TRACE(f);
        const uint16_t *row = &ptperiods[f * PT_ROWLEN];
        EXPECT_EQ(row[PT_NOTES], 0);
        for (uint32_t k = 0; k + 1 < PT_NOTES; k++) EXPECT_GT(row[k], row[k + 1]);
        for (uint32_t k = 0; k + 12 < PT_NOTES; k++) EXPECT_LE(std::abs(2 * row[k + 12] - row[k]), 2);
        // a finetune step is an eighth of a semitone: the row lies between its neighbours
        if (f != 7 && f != 15) {
            for (uint32_t k = 0; k < PT_NOTES; k++) EXPECT_GE(row[k], ptperiods[(f + 1) * PT_ROWLEN + k]);
        }
    }
    for (uint32_t k = 0; k < PT_NOTES; k++) EXPECT_EQ(ptperiods[k], ft0[k]);
    for (uint32_t k = 1; k < PT_NOTES; k++) EXPECT_EQ(ptperiods[8 * PT_ROWLEN + k], ft0[k - 1]);
}

TEST(ProTracker, NotesFromItsPeriodTable) {
    // C-2 at finetune +1 and -1, A-3 at +7: the table's periods, not the formula's.
    struct {
        uint8_t finetune;
        uint16_t period;
        int32_t pitch;
    } cases[] = {{1, 428, 425 * 16}, {15, 428, 431 * 16}, {7, 127, 121 * 16}, {8, 856, 907 * 16}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.period);
        modtest::modsong m;
        m.samples.push_back(modtest::square("lead", 32));
        m.samples[0].looplen = 32;
        m.samples[0].finetune = t.finetune;
        m.patterns[0].set(0, 0, modcell{t.period, 1, 0, 0});
        std::vector<uint8_t> mod = modtest::buildmod(m);
        convresult c = convertmodule(mod.data(), mod.size(), convoptions{});
        ASSERT_TRUE(c.ok());
        run r(c.trs);
        EXPECT_EQ(r.pitches(1), std::vector<int32_t>{t.pitch});
    }
    // E5x without a note sets the finetune a later note without instrument number plays.
    run e5(modimage({{428, 1, 0, 0}, {0, 0, 0xE, 0x52}, {428, 0, 0, 0}}, 1));
    EXPECT_EQ(e5.pitches(3), (std::vector<int32_t>{428 * 16, 428 * 16, 422 * 16}));
    // An arpeggio onto the row's closing 0 holds the sample still.
    run a(modimage({{113, 1, 0x0, 0x10}}, 3));
    a.pitches(2);
    EXPECT_EQ(a.st->chans[0].smp.step, 0u);
    a.pitches(1);  // the note again
    EXPECT_NE(a.st->chans[0].smp.step, 0u);
}

TEST(ProTracker, SongFlow) {
    // Dxx past row 63 goes to row 0 of the next pattern.
    run b(modimage({{428, 1, 0xD, 0x70}}, 1));
    b.pitches(1);
    EXPECT_EQ(b.st->seq.nextorder, 1u);
    EXPECT_EQ(b.st->seq.nextrow, 0u);
    // Fxx from 0x20 is the tempo, unless the image plays in vblank timing.
    std::vector<uint8_t> img = modimage({{428, 1, 0xF, 0x40}});
    run cia(img);
    cia.pitches(1);
    EXPECT_EQ(cia.st->seq.tempo, 0x40u);
    EXPECT_EQ(cia.st->seq.speed, 6u);
    trsheader h;
    memcpy(&h, img.data(), sizeof h);
    h.flags = static_cast<uint16_t>(h.flags | TRS_FLAG_MODVBLANK);
    memcpy(img.data(), &h, sizeof h);
    run vbl(img);
    vbl.pitches(1);
    EXPECT_EQ(vbl.st->seq.tempo, 125u);
    EXPECT_EQ(vbl.st->seq.speed, 0x40u);
    // A tempo holds after its row's first tick, but from the first tick of
    // the first row a play reads, which has no tick before it.
    run t(modimage({{428, 1, 0xF, 0x40}, {0, 0, 0xF, 0x50}}, 2));
    const uint32_t tick40 = (44100u * 5u / 2u / 0x40) << TICK_FRACBITS;
    const uint32_t tick50 = (44100u * 5u / 2u / 0x50) << TICK_FRACBITS;
    std::vector<uint32_t> lengths;
    for (int i = 0; i < 4; i++) {
        steptick(t.st.get());
        lengths.push_back(ticklength(t.st.get()));
    }
    EXPECT_EQ(lengths, (std::vector<uint32_t>{tick40, tick40, tick40, tick50}));
    // E6x jumps within its pattern: the next one starts at row 0, not at the loop's row.
    run loop(modimage({{428, 1, 0, 0}, {}, {0, 0, 0xE, 0x60}, {0, 0, 0xE, 0x61}}, 1));
    loop.pitches(66);  // rows 0..3, 2, 3, then 4..63
    EXPECT_EQ(loop.st->seq.row, 63u);
    loop.pitches(1);
    EXPECT_EQ(loop.st->seq.row, 0u);
    // F00 stops the song: play goes on at its end.
    run stop(modimage({{428, 1, 0xF, 0x00}}));
    stop.pitches(1);
    EXPECT_EQ(stop.st->seq.nextorder, stop.st->hdr.ordnum);
}

// An instrument number alone: its volume at once, its sample where the playing loop turns.
TEST(ProTracker, InstrumentSwapAtTheLoopsEnd) {
    modtest::modsong m;
    m.samples = {modtest::square("one", 32), modtest::square("two", 32)};
    m.samples[0].looplen = 32;
    m.samples[1].looplen = 32;
    m.samples[1].volume = 20;
    m.patterns[0].set(0, 0, modcell{428, 1, 0, 0});
    m.patterns[0].set(1, 0, modcell{0, 2, 0, 0});
    std::vector<uint8_t> mod = modtest::buildmod(m);
    convresult c = convertmodule(mod.data(), mod.size(), convoptions{});
    ASSERT_TRUE(c.ok());
    run r(c.trs);
    std::vector<int32_t> mix(2 * 882 * 6);
    renderframes(r.st.get(), 882 * 6, mix.data());  // row 0: its loop of 64 points turns every 8 ms
    const uint8_t *first = r.st->chans[0].ptr.data;
    const int16_t finetune = r.st->chans[0].pitch.rel;
    EXPECT_EQ(r.st->chans[0].vol.base, 64);
    renderframes(r.st.get(), 882 * 2, mix.data());  // into row 1
    EXPECT_EQ(r.st->chans[0].vol.base, 20);
    EXPECT_NE(r.st->chans[0].ptr.data, first);
    EXPECT_EQ(r.st->chans[0].pitch.rel, finetune);
    EXPECT_EQ(r.st->chans[0].mix.active, 1);
}

// The host's stereo separation draws MOD channels to the centre; other modules keep their panning.
TEST(ProTracker, StereoSeparation) {
    auto render = [](std::vector<uint8_t> image, int percent) {
        auto p = std::make_unique<trs_player>();
        EXPECT_EQ(trs_load(p.get(), image.data(), image.size()), TRS_OK);
        if (percent >= 0) { EXPECT_EQ(trs_set_separation(p.get(), static_cast<uint32_t>(percent)), TRS_OK); }
        trs_start(p.get(), 0);
        std::vector<int32_t> out(2 * 4410);
        trs_render(p.get(), 4410, out.data());
        return out;
    };
    auto sidesapart = [](const std::vector<int32_t> &f) {
        int64_t d = 0;
        for (size_t i = 0; i < f.size(); i += 2) d += f[i] > f[i + 1] ? f[i] - f[i + 1] : f[i + 1] - f[i];
        return d;
    };
    const std::vector<uint8_t> mod = modimage({{428, 1, 0, 0}});
    const int64_t full = sidesapart(render(mod, -1));
    EXPECT_GT(full, 0);
    EXPECT_EQ(render(mod, 100), render(mod, -1));
    // The centre of pans 0..255 lies between two: mono leaves one part in 255 between the sides.
    EXPECT_LT(sidesapart(render(mod, 0)), full / 100);
    const int64_t half = sidesapart(render(mod, 50));
    EXPECT_GT(half, full / 3);
    EXPECT_LT(half, full * 2 / 3);
    trs_player p{};
    EXPECT_EQ(trs_set_separation(&p, 101), TRS_EINVAL);
    std::vector<uint8_t> x = xmtest::buildxm(xmtest::simplexm());
    convresult xm = convertmodule(x.data(), x.size(), convoptions{});
    ASSERT_TRUE(xm.ok());
    EXPECT_EQ(render(xm.trs, 0), render(xm.trs, -1));
}

}  // namespace
