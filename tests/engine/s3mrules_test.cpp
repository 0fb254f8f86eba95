// The Scream Tracker 3 rules where neither the tracker's test modules nor
// libxm's self-checks decide: the volume-0 optimisation, glissando, tick
// delays, the period bounds and the one memory, each by what a small S3M
// song plays, tick by tick.
#include <gtest/gtest.h>

#include "convert.h"
#include "s3mbuild.h"
#include "s3mrules.h"
#include "songrun.h"

namespace {

using s3mtest::s3mcell;
using s3mtest::s3mmod;
using trstest::songrun;

std::vector<uint8_t> image(const s3mmod &m) {
    std::vector<uint8_t> s3m = s3mtest::builds3m(m);
    convresult r = convertmodule(s3m.data(), s3m.size(), convoptions{});
    EXPECT_EQ(r.error, "");
    return r.trs;
}

// A song of one channel whose sample loops, speed 3.
s3mmod song(std::vector<s3mcell> cells) {
    s3mmod m = s3mtest::simples3m();
    m.channels = {0};
    m.speed = 3;
    m.samples[0].flags = 1;
    m.samples[0].loopstart = 0;
    m.samples[0].loopend = 32;
    m.patterns = {cells};
    return m;
}

void rows(songrun &r, int n) {
    for (int t = 0; t < n * r.st->seq.speed; t++) playtick(r.st.get());
}

TEST(S3mRules, VolumeZeroOptimisationStopsALoopedNote) {
    // Volume 0 from row 1 on: the note stops once it has stayed 0 for more than two rows.
    for (bool flag : {false, true}) {
        s3mmod m = song({s3mcell{0, 0, 0x40, 1, 64}, s3mcell{1, 0, 255, 0, 0}});
        if (flag) m.flags = 0x08;
        songrun r(image(m));
        rows(r, 3);
        EXPECT_TRUE(r.ch(0).mix.active) << flag;
        rows(r, 2);
        EXPECT_EQ(r.ch(0).mix.active != 0, !flag) << flag;
    }
}

TEST(S3mRules, GlissandoPlaysSemitones) {
    // C-4 sliding towards C-5 by G01: with S11 every tick plays a note's period.
    s3mmod m = song({s3mcell{0, 0, 0x40, 1, 255, 19, 0x11}, s3mcell{1, 0, 0x50, 0, 255, 7, 0x08}});
    for (int r = 2; r < 12; r++)
        m.patterns[0].push_back(s3mcell{static_cast<uint8_t>(r), 0, 255, 0, 255, 7, 0});
    songrun run(image(m));
    bool slid = false;
    for (int t = 0; t < 30; t++) {
        playtick(run.st.get());
        const chanstate &c = run.ch(0);
        bool onnote = false;
        for (uint32_t n = 0; n < TRS_NOTES; n++) onnote |= s3mperiod(n, c.s3m.c2spd) == c.pitch.cur;
        EXPECT_TRUE(onnote) << "tick " << t << ": " << c.pitch.cur;
        slid |= c.pitch.cur != s3mperiod(48, c.s3m.c2spd);
    }
    EXPECT_TRUE(slid);
}

TEST(S3mRules, TickDelaysAddUp) {
    // S62 and S63 on one row of speed 3: that row lasts 3 + 5 ticks; the next one 3.
    s3mmod m = song({s3mcell{0, 0, 255, 0, 255, 19, 0x62}});
    m.channels = {0, 8};
    m.patterns[0].push_back(s3mcell{0, 1, 255, 0, 255, 19, 0x63});
    songrun r(image(m));
    int ticks = 0;
    for (;;) {
        playtick(r.st.get());
        ticks++;
        if (r.st->seq.newrow && ticks > 1) break;
    }
    EXPECT_EQ(ticks, 1 + 3 + 5);  // the start's row tick, then the delayed row's ticks
    ticks = 0;
    do {
        playtick(r.st.get());
        ticks++;
    } while (!r.st->seq.newrow);
    EXPECT_EQ(ticks, 3);
}

TEST(S3mRules, PeriodsAndTheMemory) {
    // F with the fine forms from the memory, then a slide up to period 0, which stops the note.
    s3mmod m = song({s3mcell{0, 0, 0x40, 1, 255, 6, 0xF2}, s3mcell{1, 0, 255, 0, 255, 6, 0},
                     s3mcell{2, 0, 255, 0, 255, 6, 0xE3}, s3mcell{3, 0, 255, 0, 255, 6, 0x7F}});
    for (int r = 4; r < 20; r++)
        m.patterns[0].push_back(s3mcell{static_cast<uint8_t>(r), 0, 255, 0, 255, 6, 0});
    songrun run(image(m));
    const int32_t c4 = s3mperiod(48, 8363);
    EXPECT_EQ(c4, 1712);
    rows(run, 1);
    EXPECT_EQ(run.ch(0).pitch.base, c4 - 8);  // FF2: 4 x 2 once
    rows(run, 1);
    EXPECT_EQ(run.ch(0).pitch.base, c4 - 16);  // F00: FF2 again
    rows(run, 1);
    EXPECT_EQ(run.ch(0).pitch.base, c4 - 19);  // FE3: 3 once
    rows(run, 16);
    EXPECT_EQ(run.ch(0).pitch.base, 0);
    EXPECT_EQ(run.ch(0).mix.active, 0);
    EXPECT_EQ(run.ch(0).smp.step, 0u);
}

TEST(S3mRules, SlidesWithoutANoteStaySilent) {
    // Fine slides, then an arpeggio and a glissando portamento, before any note:
    // no period appears (and none is computed from a rate the channel lacks).
    s3mmod m = song({s3mcell{0, 0, 255, 0, 255, 5, 0xF4}, s3mcell{1, 0, 255, 0, 255, 10, 0x37},
                     s3mcell{2, 0, 255, 0, 255, 19, 0x11}, s3mcell{3, 0, 255, 0, 255, 7, 0x10}});
    songrun r(image(m));
    for (int t = 0; t < 12; t++) {
        playtick(r.st.get());
        EXPECT_EQ(r.ch(0).pitch.base, 0) << "tick " << t;
        EXPECT_EQ(r.ch(0).smp.step, 0u) << "tick " << t;
    }
}

}  // namespace
