// Row sequencer: row timing, pattern delay, order changes and restart, row
// skipping on breaks, and the per-row command fields.
#include <gtest/gtest.h>

#include "songrun.h"

namespace {

using trstest::cell;
using trstest::module;
using trstest::songrun;

// A pattern whose row r carries note base + r on channel ch, so lastnote tells
// which rows were decoded.
trstest::pattern numbered(uint32_t rows, uint8_t ch, uint8_t base) {
    trstest::pattern p;
    p.rows = rows;
    for (uint32_t r = 0; r < rows; r++) p.set(r, cell{ch, static_cast<uint8_t>(base + r), 1, 0, 0, 0});
    return p;
}

TEST(Sequencer, SpeedSixReadsRowsOnEverySixthTick) {
    module m = trstest::simplemodule(1);
    m.patterns[0] = numbered(16, 0, 1);
    songrun s(m);
    for (int t = 0; t < 48; t++) {
        playtick(s.st.get());
        SCOPED_TRACE(t);
        EXPECT_EQ(s.st->seq.newrow, t % 6 == 0 ? 1 : 0);
        EXPECT_EQ(s.st->seq.tick, t % 6);
        EXPECT_EQ(s.st->seq.row, static_cast<uint32_t>(t / 6));
        EXPECT_EQ(s.ch(0).cmd.note, t / 6 + 1);
    }
}

TEST(Sequencer, PatternDelayOfTwoHoldsTheRowForEighteenTicks) {
    module m = trstest::simplemodule(1);
    m.patterns[0] = numbered(4, 0, 1);
    songrun s(m);
    playtick(s.st.get());    // row 0
    s.st->seq.patdelay = 2;  // what a delay command on row 0 leaves
    s.ch(0).cmd.note = 99;   // a trigger in between would overwrite it
    int t = 1;
    for (; t < 18; t++) {
        playtick(s.st.get());
        SCOPED_TRACE(t);
        EXPECT_EQ(s.st->seq.newrow, 0);
        EXPECT_EQ(s.st->seq.tick, t % 6);
        EXPECT_EQ(s.ch(0).cmd.note, 99);
    }
    playtick(s.st.get());
    EXPECT_EQ(s.st->seq.newrow, 1);
    EXPECT_EQ(s.st->seq.row, 1u);
    EXPECT_EQ(s.ch(0).cmd.note, 2);
}

TEST(Sequencer, OrderChangesAndTheLoopState) {
    struct orderflow {
        const char *name;
        std::vector<uint8_t> orders;
        uint32_t restart;
        int ticks;            // ticks before the marked row read
        bool jumpback;        // a pattern loop back to row 0 of the same order
        uint32_t order, row;  // position after that read
        uint8_t note;         // note decoded on it
        bool loopzeroed;
    };
    const orderflow cases[] = {
        {"wrap to restart", {0, 1}, 1, 4, false, 1, 0, 11, true},
        {"single order repeats", {0}, 0, 2, false, 0, 0, 1, true},
        {"loop back in the same order", {0, 1}, 1, 1, true, 0, 0, 1, false},
    };
    for (const orderflow &c : cases) {
        SCOPED_TRACE(c.name);
        module m = trstest::simplemodule(2);
        m.initspeed = 1;
        m.orders = c.orders;
        m.restart = c.restart;
        m.patterns = {numbered(2, 0, 1), numbered(2, 0, 11)};
        songrun s(m);
        for (int t = 0; t < c.ticks; t++) playtick(s.st.get());
        for (int ch = 0; ch < 2; ch++) {
            s.ch(ch).patloop.count = 3;
            s.ch(ch).patloop.row = 1;
        }
        if (c.jumpback) {
            s.st->seq.nextorder = s.st->seq.order;
            s.st->seq.nextrow = 0;
        }
        playtick(s.st.get());
        EXPECT_EQ(s.st->seq.order, c.order);
        EXPECT_EQ(s.st->seq.row, c.row);
        EXPECT_EQ(s.ch(0).cmd.note, c.note);
        EXPECT_EQ(s.st->seq.nextorder, TRS_NONE32);
        for (int ch = 0; ch < 2; ch++) {
            EXPECT_EQ(s.ch(ch).patloop.count, c.loopzeroed ? 0 : 3);
            EXPECT_EQ(s.ch(ch).patloop.row, c.loopzeroed ? 0 : 1);
        }
    }
}

TEST(Sequencer, BreakTargetRowIsReachedBySkipping) {
    // Order 0 plays pattern 1 (8 rows), order 1 the 2-row pattern 0; a break
    // on the last order continues at order restart. Rows 0..4 of pattern 1
    // hold notes on channel 1 only, row 5 the note 6 on channel 0.
    struct breakcase {
        uint32_t target, row;
        uint8_t ch0note, ch1note;
    };
    const breakcase cases[] = {
        {5, 5, 6, 0},   // skipped rows trigger nothing
        {8, 0, 0, 50},  // past the pattern: row 0, nothing skipped
        {200, 0, 0, 50},
    };
    for (const breakcase &c : cases) {
        SCOPED_TRACE(c.target);
        module m = trstest::simplemodule(2);
        m.initspeed = 1;
        m.orders = {1, 0};
        trstest::pattern p1 = numbered(5, 1, 50);
        p1.rows = 8;
        p1.set(5, cell{0, 6, 1, 0, 0, 0});
        trstest::pattern p0;
        p0.rows = 2;
        m.patterns = {p0, p1};
        songrun s(m, true, 1);
        playtick(s.st.get());
        s.st->seq.nextorder = s.st->seq.order + 1;  // what a break leaves
        s.st->seq.nextrow = c.target;
        playtick(s.st.get());
        EXPECT_EQ(s.st->seq.order, 0u);
        EXPECT_EQ(s.st->seq.row, c.row);
        EXPECT_EQ(s.st->seq.nextrow, 0u);
        EXPECT_EQ(s.st->seq.patrows, 8u);
        EXPECT_EQ(s.ch(0).cmd.note, c.ch0note);
        EXPECT_EQ(s.ch(1).cmd.note, c.ch1note);
        playtick(s.st.get());
        EXPECT_EQ(s.st->seq.row, c.row + 1);
    }
}

TEST(Sequencer, RestartEqualToOrdnumPlaysTheEntryPastTheSong) {
    module m = trstest::simplemodule(1);
    m.initspeed = 1;
    m.restart = 1;
    m.patterns = {numbered(1, 0, 1), numbered(1, 0, 21)};
    std::vector<uint8_t> bytes = trstest::build(m);
    bytes[offsetof(trsheader, orders) + 1] = 1;
    songrun s(bytes);
    playtick(s.st.get());
    EXPECT_EQ(s.ch(0).cmd.note, 1);
    playtick(s.st.get());
    EXPECT_EQ(s.st->seq.order, 1u);
    EXPECT_EQ(s.ch(0).cmd.note, 21);
}

TEST(Sequencer, RowCommandsAreSetPerRowAndChannel) {
    module m = trstest::simplemodule(3);
    m.initspeed = 1;
    trstest::pattern &p = m.patterns[0];
    p.rows = 2;
    p.set(0, cell{0, 0, 0, 0x65, TRS_FX_VIBRATO, 0x11});
    p.set(0, cell{1, 0, 0, 0, TRS_FX_PORTAUP, 2});
    p.set(0, cell{2, 0, 0, 0x3F, 60, 0});  // no such effect: no per-tick command
    p.set(1, cell{0, 0, 0, 0, TRS_FX_VOLSLIDE, 0});
    songrun s(m);
    playtick(s.st.get());
    EXPECT_EQ(s.ch(0).cmd.fx, 4);
    EXPECT_EQ(s.ch(0).cmd.vol, 6);
    EXPECT_EQ(s.ch(1).cmd.fx, 1);
    EXPECT_EQ(s.ch(1).cmd.vol, 0);
    EXPECT_EQ(s.ch(2).cmd.fx, 255);
    EXPECT_EQ(s.ch(2).cmd.vol, 3);
    playtick(s.st.get());
    EXPECT_EQ(s.ch(0).cmd.fx, 10);
    EXPECT_EQ(s.ch(0).cmd.vol, 0);
    for (int ch = 1; ch < 3; ch++) {
        EXPECT_EQ(s.ch(ch).cmd.fx, 255);  // no cell: nothing of the last row runs on
        EXPECT_EQ(s.ch(ch).cmd.vol, 0);
    }
}

TEST(Sequencer, EveryTickStartsFromTheLastingValues) {
    module m = trstest::simplemodule(2);
    songrun s(m);
    playtick(s.st.get());
    chanstate &c = s.ch(1);  // no instrument record: the update passes values through
    c.vol.base = 40;
    c.vol.cur = 7;
    c.pan.base = 90;
    c.pan.cur = 3;
    c.pitch.base = -3072;
    c.pitch.cur = 5000;
    s.st->chans[2].vol.base = 40;
    playtick(s.st.get());
    EXPECT_EQ(c.mix.vol, 40);
    EXPECT_EQ(c.mix.pan, 90);
    EXPECT_EQ(c.smp.step, 388u << CLASSICSTEP_SHIFT);
    EXPECT_EQ(s.st->chans[2].mix.vol, 0);  // channels past the module's count are not served
}

}  // namespace
