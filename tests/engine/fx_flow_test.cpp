// Note events and song flow played through playtick: key off, envelope
// position, retriggers, note cut and delay, jumps, breaks, loops, pattern
// delay, speed and tempo, sync values; and a dispatch sweep over every
// effect number and volume byte.
#include "fx.h"
#include "fx_harness.h"

namespace {

using namespace fxtest;

int newrow(playstate &st, chanstate &) { return st.seq.newrow; }
int speed(playstate &st, chanstate &) { return st.seq.speed; }
int tempo(playstate &st, chanstate &) { return static_cast<int>(st.seq.tempo); }
int sync(playstate &st, chanstate &) { return st.seq.syncval; }
// order * 256 + row, as the hosts read the position.
int pos(const playstate &st) { return static_cast<int>(((st.seq.order & 0xFF) << 8) | (st.seq.row & 0xFF)); }

TEST(FxFlow, PerTickValues) {
    std::vector<int> eighteen(19, 0);
    eighteen.front() = eighteen.back() = 1;
    runcases({
        {"K03 at speed 6 without volume envelope",
         6,
         {{0, 0, 0, 0, TRS_FX_KEYOFF, 3}},
         nullptr,
         tickvol,
         {64, 64, 64, 0, 0, 0}},
        {"K09 at speed 6 does nothing",
         6,
         {{0, 0, 0, 0, TRS_FX_KEYOFF, 9}},
         nullptr,
         tickvol,
         {64, 64, 64, 64, 64, 64}},
        {"R13 at speed 8 from 40: volume",
         8,
         {{0, C4, 1, 0x38, TRS_FX_MULTIRETRIG, 0x13}},
         nullptr,
         lastingvol,
         {40, 40, 40, 39, 39, 39, 39, 38}},
        {"R13 at speed 8: restarts on ticks 3 and 7",
         8,
         {{0, C4, 1, 0x38, TRS_FX_MULTIRETRIG, 0x13}},
         nullptr,
         restart,
         {1, 0, 0, 1, 0, 0, 0, 1}},
        {"R61 from 64", 2, {{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x61}}, nullptr, lastingvol, {64, 40}},
        {"RF1 from 40 holds at 64",
         2,
         {{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0xF1}},
         [](playstate &, chanstate &ch) { ch.vol.base = 40; },
         lastingvol,
         {40, 64}},
        {"R51 from 10 holds at 0",
         2,
         {{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x51}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {10, 0}},
        {"R81 keeps the volume",
         2,
         {{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x81}},
         [](playstate &, chanstate &ch) { ch.vol.base = 40; },
         lastingvol,
         {40, 40}},
        {"R10 restarts on every tick",
         3,
         {{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x10}},
         nullptr,
         lastingvol,
         {63, 62, 61}},
        {"R00 goes on with the running counter",
         2,
         {{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x02}, {0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0}},
         nullptr,
         restart,
         {0, 0, 1, 0}},
        {"E93 at speed 6",
         6,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_RETRIG, 3}},
         nullptr,
         restart,
         {1, 0, 0, 1, 0, 0}},
        {"EC2 at speed 6",
         6,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_NOTECUT, 2}},
         nullptr,
         tickvol,
         {64, 64, 0, 0, 0, 0}},
        {"EC0 cuts nothing", 3, {{0, 0, 0, 0, TRS_FX_E + TRS_EX_NOTECUT, 0}}, nullptr, tickvol, {64, 64, 64}},
        {"ED3 with a note starts it on tick 3",
         6,
         {{0, C4 + 12, 1, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 3}},
         nullptr,
         tickpitch,
         {0, 0, 0, -3072, -3072, -3072}},
        {"ED3 keeps the volume the channel had",
         6,
         {{0, C4 + 12, 1, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 3}},
         [](playstate &, chanstate &ch) { ch.vol.base = 20; },
         tickvol,
         {20, 20, 20, 20, 20, 20}},
        {"ED7 at speed 6 plays nothing",
         6,
         {{0, C4 + 12, 1, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 7}},
         nullptr,
         restart,
         {0, 0, 0, 0, 0, 0}},
        {"ED3 without a note plays the last note again",
         6,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 3}},
         nullptr,
         restart,
         {0, 0, 0, 1, 0, 0}},
        {"EE2 at speed 6 makes the row 18 ticks long",
         6,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATDELAY, 2}},
         nullptr,
         newrow,
         eighteen},
        {"F1F sets speed 31", 6, {{0, 0, 0, 0, TRS_FX_SPEEDTEMPO, 0x1F}}, nullptr, speed, {31}},
        {"F20 sets tempo 32", 6, {{0, 0, 0, 0, TRS_FX_SPEEDTEMPO, 0x20}}, nullptr, tempo, {32}},
        {"F00 keeps the speed", 6, {{0, 0, 0, 0, TRS_FX_SPEEDTEMPO, 0}}, nullptr, speed, {6}},
        {"F00 keeps the tempo", 6, {{0, 0, 0, 0, TRS_FX_SPEEDTEMPO, 0}}, nullptr, tempo, {125}},
        {"S12, EF5, W80 as the sync value",
         1,
         {{0, 0, 0, 0, TRS_FX_SYNCS, 0x12},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_SYNC, 5},
          {0, 0, 0, 0, TRS_FX_SYNCW, 0x80}},
         nullptr,
         sync,
         {0x12, 5, 0x80}},
    });
}

// Every volume code of Rxy, from a few volumes: 1..5 take 1, 2, 4, 8, 16 away,
// 9..13 add them, 6 and 7 take 5/8 and 1/2, 14 and 15 take 3/2 and 2, 0 and 8 keep.
TEST(FxFlow, RetriggerVolumeCodes) {
    const int from[] = {0, 1, 7, 40, 64};
    const int want[16][5] = {
        {0, 1, 7, 40, 64},    {-1, 0, 6, 39, 63},     {-2, -1, 5, 38, 62}, {-4, -3, 3, 36, 60},
        {-8, -7, -1, 32, 56}, {-16, -15, -9, 24, 48}, {0, 0, 4, 25, 40},   {0, 0, 3, 20, 32},
        {0, 1, 7, 40, 64},    {1, 2, 8, 41, 65},      {2, 3, 9, 42, 66},   {4, 5, 11, 44, 68},
        {8, 9, 15, 48, 72},   {16, 17, 23, 56, 80},   {0, 1, 10, 60, 96},  {0, 2, 14, 80, 128}};
    for (int x = 0; x < 16; x++)
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(retrigvolume(static_cast<uint8_t>(x), from[i]), want[x][i])
                << "code " << x << " from " << from[i];
}

// The note delay acts again on the same tick of every pattern-delay repeat.
TEST(FxFlow, NoteDelayRepeatsWithPatternDelay) {
    trstest::module m = song(6, {{0, C4, 1, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 2}});
    m.patterns[0].set(0, cell{1, 0, 0, 0, TRS_FX_E + TRS_EX_PATDELAY, 1});
    player p(m);
    p.ch().smp.jumppos = -1;  // the zeroed channel's request, taken as the mixer would
    std::vector<int> got;
    for (int i = 0; i < 12; i++) {
        playtick(p.st.get());
        got.push_back(restart(*p.st, p.ch()));
    }
    EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

// Which row the sequencer reads after a jump and a break on one row depends on
// which command runs last, in channel order.
TEST(FxFlow, JumpAndBreakInBothChannelOrders) {
    struct {
        cell ch0, ch1;
        uint16_t want;
    } cases[] = {
        {{0, 0, 0, 0, TRS_FX_POSJUMP, 5}, {1, 0, 0, 0, TRS_FX_PATBREAK, 0x10}, 0x050A},
        {{0, 0, 0, 0, TRS_FX_PATBREAK, 0x10}, {1, 0, 0, 0, TRS_FX_POSJUMP, 5}, 0x0500},
    };
    for (auto &c : cases) {
        trstest::module m = song(1, {});
        m.orders = {1, 0, 0, 0, 0, 0};
        m.patterns.push_back(trstest::pattern{});
        m.patterns[1].set(0, c.ch0);
        m.patterns[1].set(0, c.ch1);
        player p(m);
        p.ticks(2);
        EXPECT_EQ(pos(*p.st), c.want);
    }
}

TEST(FxFlow, BreakOnLastRowGoesToThatRowOfTheNextOrder) {
    trstest::module m = song(1, {});
    m.orders = {0, 1};
    m.patterns[0].rows = 4;
    m.patterns[0].set(3, cell{0, 0, 0, 0, TRS_FX_PATBREAK, 0x32});
    m.patterns.push_back(trstest::pattern{});
    player p(m);
    p.ticks(5);
    EXPECT_EQ(pos(*p.st), 0x0120);
}

// E60 on row 4 and E62 on row 7 play rows 4..7 three times; a further E62
// on row 9 then loops back to row 8, the row after the finished loop.
TEST(FxFlow, PatternLoop) {
    trstest::module m = song(1, {});
    m.patterns[0].set(4, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 0});
    m.patterns[0].set(7, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 2});
    m.patterns[0].set(9, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 2});
    player p(m);
    std::vector<int> rows;
    for (int i = 0; i < 23; i++) {
        playtick(p.st.get());
        rows.push_back(pos(*p.st) & 0xFF);
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 8, 9, 8, 9, 8, 9, 10}));
}

// Lxx walks both envelopes of the instrument; the per-tick update of the
// same tick then advances each by one tick unless it rests on its last point.
TEST(FxFlow, EnvelopePosition) {
    trstest::module m = song(1, {{0, C4, 1, 0, 0, 0},
                                 {0, 0, 0, 0, TRS_FX_ENVPOS, 0x0C},
                                 {0, 0, 0, 0, TRS_FX_ENVPOS, 0x10},
                                 {0, 0, 0, 0, TRS_FX_ENVPOS, 0x40}});
    m.instruments[0].volenv({{8, 64}, {8, 32}, {16, 48}, {0, 16}});
    m.instruments[0].panenv({{20, 32}, {4, 0}, {0, 64}});
    player p(m);
    p.ticks(1);
    struct {
        uint32_t vpos, vtick, ppos, ptick;
    } want[] = {{1, 5, 0, 13}, {2, 1, 0, 17}, {3, 0, 2, 0}};
    for (auto w : want) {
        p.ticks(1);
        EXPECT_EQ(p.ch().env.vpos, w.vpos);
        EXPECT_EQ(p.ch().env.vtick, w.vtick);
        EXPECT_EQ(p.ch().env.ppos, w.ppos);
        EXPECT_EQ(p.ch().env.ptick, w.ptick);
    }
}

// Every effect number and every volume byte, with a few parameters, on a
// channel with an instrument and on one that never had one: effects of 52
// and above run nothing, and nothing reads or writes out of bounds.
TEST(FxFlow, EveryEffectAndVolumeByteDispatchesSafely) {
    const uint8_t params[] = {0x00, 0x01, 0x0F, 0x10, 0x37, 0xFF};
    for (int v = 0; v < 256; v++) {
        for (uint8_t prm : params) {
            uint8_t b = static_cast<uint8_t>(v);
            trstest::module m = song(3, {{0, C4, 1, 0, 0, 0}, {0, C4, 1, b, b, prm}});
            m.patterns[0].set(1, cell{1, 0, 0, b, b, prm});
            m.patterns[0].rows = 256;  // every break target (at most 165) lies inside
            player p(m);
            p.ticks(4);
            int want = v < 52 && !(v == 0 && prm == 0) ? v : 255;
            for (int k = 0; k < 2; k++) {
                EXPECT_EQ(p.ch(k).cmd.fx, want) << v << " " << int(prm) << " channel " << k;
                EXPECT_EQ(p.ch(k).cmd.vol, v >> 4) << v;
            }
            p.ticks(8);
        }
    }
}

}  // namespace
