// Loading and control: magic, header copy, relocation, delta decoding, the
// waveform tables, start and stop.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "internal.h"
#include "songrun.h"
#include "trsbuild.h"
#include "trsengine.h"

namespace {

using bytes = std::vector<uint8_t>;

playstate st, other;

trsheader header(const bytes &v) {
    trsheader h;
    memcpy(&h, v.data(), sizeof h);
    return h;
}

// Both widths, wrapping differences, several samples per area.
trstest::module areamodule(uint16_t flags) {
    trstest::module m = trstest::simplemodule();
    m.flags = flags;
    trstest::instrument i;
    trstest::sample a, b, c;
    a.points = {127, -128, 127, 0, -1};
    b.is16 = true;
    b.points = {32767, -32768, 32767, 0, -1, 12345};
    c.is16 = true;
    c.points = {-32768, 1, 2};
    i.samples = {a, b, c};
    m.instruments.push_back(i);
    return m;
}

TEST(Load, BadMagicLeavesAnEmptyStoppedState) {
    bytes good = trstest::build(trstest::simplemodule());
    ASSERT_TRUE(loadmodule(&st, good.data()));
    startplay(0);
    setmastervol(20);
    ASSERT_EQ(st.host.playing, 1);
    for (size_t k = 0; k < 4; k++) {
        bytes bad = good;
        bad[k] ^= 0x40;
        EXPECT_FALSE(loadmodule(&st, bad.data())) << "byte " << k;
        EXPECT_EQ(st.host.playing, 0);
        EXPECT_EQ(st.mix.master, 64);
        EXPECT_EQ(getpos(), 0);
        EXPECT_EQ(+st.hdr.ordnum, 0u);
        EXPECT_EQ(+st.hdr.inittempo, 0);
        startplay(0);  // refused: nothing to play
        EXPECT_EQ(st.host.playing, 0);
        std::vector<int32_t> out(2 * 300, 77);
        render(300, out.data());
        EXPECT_EQ(out, std::vector<int32_t>(2 * 300, 0));
    }
}

TEST(Load, CopiesTheFixedPartAndRelocatesEveryEntry) {
    bytes v = trstest::build(areamodule(TRS_FLAG_LINEAR));
    memset(&st, 0x5A, offsetof(playstate, chans));  // leftovers of an earlier song
    ASSERT_TRUE(loadmodule(&st, v.data()));
    EXPECT_EQ(memcmp(&st.hdr, v.data(), TRS_FIXEDSIZE), 0);
    // Global fields zeroed but for mastervol.
    EXPECT_EQ(st.mix.global, 0);
    EXPECT_EQ(st.mix.master, 64);
    EXPECT_EQ(st.seq.patdelay, 0);
    EXPECT_EQ(st.patptr, nullptr);
    EXPECT_EQ(st.seq.nextorder, 0u);
    EXPECT_EQ(st.seq.tempo, 0u);
    const trsheader h = header(v);
    for (int i = 0; i < TRS_MAXINSTR; i++)
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(st.insaddr[i]), v.data() + h.instab[i]);
    for (int i = 0; i < TRS_MAXPATTERNS; i++) EXPECT_EQ(st.pataddr[i], v.data() + h.pattab[i]);
    for (int i = 0; i < TRS_MAXSAMPLES; i++) EXPECT_EQ(st.smpaddr[i], v.data() + h.smptab[i]);
    // An absent entry addresses the image itself.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(st.insaddr[100]), v.data());
    EXPECT_EQ(st.smpaddr[2047], v.data());
    // Without the delta flag the data is used as stored.
    EXPECT_EQ(st.smpaddr[0][1], static_cast<uint8_t>(-100));
    EXPECT_EQ(memcmp(v.data(), trstest::build(areamodule(TRS_FLAG_LINEAR)).data(), v.size()), 0);
}

TEST(Load, DeltaDataDecodesInPlaceOnce) {
    bytes plain = trstest::build(areamodule(TRS_FLAG_LINEAR));
    bytes delta = trstest::build(areamodule(TRS_FLAG_LINEAR | TRS_FLAG_DELTA));
    const trsheader h = header(delta);
    ASSERT_NE(+h.smp8len, 0u);
    ASSERT_NE(+h.smp16len, 0u);
    ASSERT_NE(memcmp(plain.data() + h.smpofs, delta.data() + h.smpofs, plain.size() - h.smpofs), 0);
    trstest::image im = trstest::exactcopy(delta);  // exact size: no write past the areas
    ASSERT_TRUE(loadmodule(&st, im.data()));
    // The image loses the flag and equals the plain build; the copy keeps it.
    EXPECT_EQ(+header(bytes(im.data(), im.data() + im.size)).flags, TRS_FLAG_LINEAR);
    EXPECT_EQ(+st.hdr.flags, TRS_FLAG_LINEAR | TRS_FLAG_DELTA);
    EXPECT_EQ(memcmp(im.data(), plain.data(), plain.size()), 0);
    // Loading again, into the same or another state, leaves the data alone.
    ASSERT_TRUE(loadmodule(&st, im.data()));
    ASSERT_TRUE(loadmodule(&other, im.data()));
    EXPECT_EQ(memcmp(im.data(), plain.data(), plain.size()), 0);
    EXPECT_EQ(+other.hdr.flags, TRS_FLAG_LINEAR);
}

TEST(Load, RunningSumsCrossSampleBoundariesAndOddOffsets) {
    // Stored 10, 5 for one sample and 3 for the next (guards set to fit):
    // 10, 15, 18. The 16-bit area begins at an odd offset and gets its own sum.
    trstest::module m;
    m.patterns[0].rows = 1;
    m.patterns[0].raw = {0};  // a 5-byte pattern: the areas begin at an odd offset
    trstest::instrument i;
    trstest::sample a, b, w;
    a.points = {10};
    a.autoguard = false;
    a.guard = 5;
    b.points = {3};
    b.autoguard = false;
    b.guard = 0;
    w.is16 = true;
    w.points = {0x7FFF, 2, -1};  // stored differences
    w.autoguard = false;
    w.guard = 0x1234;
    i.samples = {a, b, w};
    m.instruments = {i};
    bytes v = trstest::build(m);  // built plain: the stored bytes are the points above
    trsheader h = header(v);
    ASSERT_EQ((h.smpofs + h.smp8len) % 2, 1u);
    h.flags |= TRS_FLAG_DELTA;
    memcpy(v.data(), &h, sizeof h);
    ASSERT_TRUE(loadmodule(&st, v.data()));
    const uint8_t *p8 = v.data() + h.smpofs;
    EXPECT_EQ(std::vector<int>(p8, p8 + 5), (std::vector<int>{10, 15, 18, 18, 18}));
    std::vector<int> words;
    for (uint32_t k = 0; k < 5; k++) {
        const uint8_t *p = v.data() + h.smpofs + h.smp8len + 2 * k;
        words.push_back(p[0] | p[1] << 8);
    }
    // 0x7FFF, +2 wraps to 0x8001, -1 gives 0x8000, then the guard 0x1234 on top.
    EXPECT_EQ(words, (std::vector<int>{0x7FFF, 0x8001, 0x8000, 0x9234, 0x9234}));
}

TEST(Load, WaveformTables) {
    bytes v = trstest::build(trstest::simplemodule());
    ASSERT_TRUE(loadmodule(&st, v.data()));
    const int8_t *sine = st.tab.waves, *up = st.tab.waves + 256, *sq = st.tab.waves + 512,
                 *down = st.tab.waves + 768;
    struct {
        const int8_t *t;
        int i, v;
    } listed[] = {
        {sine, 0, 0},   {sine, 1, 2},   {sine, 2, 3},     {sine, 3, 5},    {sine, 4, 6},   {sine, 5, 8},
        {sine, 64, 64}, {sine, 128, 0}, {sine, 192, -64}, {up, 0, 0},      {up, 1, 1},     {up, 2, 1},
        {up, 3, 2},     {up, 127, 64},  {up, 128, 64},    {up, 129, -63},  {up, 130, -63}, {up, 131, -62},
        {up, 253, -1},  {up, 254, -1},  {up, 255, 0},     {sq, 0, -64},    {sq, 1, 64},    {sq, 128, 64},
        {sq, 129, -64}, {sq, 255, -64}, {down, 3, -2},    {down, 129, 63},
    };
    for (const auto &c : listed) EXPECT_EQ(c.t[c.i], c.v) << "entry " << c.i;
    // Every entry as the formulas give it.
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(sine[i], lround(64 * sin(2 * M_PI * i / 256))) << i;
        EXPECT_EQ(up[i], i <= 128 ? (i + 1) / 2 : -((256 - i) / 2)) << i;
        EXPECT_EQ(sq[i], i >= 1 && i <= 128 ? 64 : -64) << i;
        EXPECT_EQ(down[i], -up[i]) << i;
    }
}

TEST(Load, StartSetsTheSongUpAndKeepsTheRest) {
    trstest::module m = trstest::simplemodule(2);
    m.initspeed = 0;  // tick = speed - 1 wraps to 255
    m.inittempo = 99;
    for (int k = 0; k < 32; k++) m.initpan[k] = static_cast<uint8_t>(7 * k);
    bytes v = trstest::build(m);
    ASSERT_TRUE(loadmodule(&st, v.data()));
    // What an earlier song left behind.
    setmastervol(100);
    st.seq.patdelay = 3;
    st.loop.tickrest = 1234;
    st.patptr = v.data() + 5;
    st.seq.patrows = 17;
    st.seq.syncval = 4;
    st.mix.global = 1;
    st.seq.row = 8;
    st.seq.nextrow = 6;
    memset(st.chans, 0xA5, sizeof st.chans);

    startplay(300);
    EXPECT_EQ(st.host.playing, 1);
    EXPECT_EQ(st.seq.order, 300u);
    EXPECT_EQ(st.seq.nextorder, 300u);
    EXPECT_EQ(st.seq.row, 0u);
    EXPECT_EQ(st.seq.nextrow, 0u);
    EXPECT_EQ(getpos(), 300 % 256 * 256);
    EXPECT_EQ(st.mix.global, 64);
    EXPECT_EQ(getsync(), 0);
    EXPECT_EQ(st.seq.speed, 0);
    EXPECT_EQ(st.seq.tick, 255);
    EXPECT_EQ(st.seq.tempo, 99u);
    for (int k = 0; k < 32; k++) {  // all 32, whatever channels says
        chanstate want;
        memset(&want, 0, sizeof want);
        want.pan.base = static_cast<uint8_t>(7 * k);
        EXPECT_EQ(memcmp(&st.chans[k], &want, sizeof want), 0) << "channel " << k;
    }
    EXPECT_EQ(st.mix.master, 100);
    EXPECT_EQ(st.seq.patdelay, 3);
    EXPECT_EQ(st.loop.tickrest, 1234u);
    EXPECT_EQ(st.patptr, v.data() + 5);
    EXPECT_EQ(st.seq.patrows, 17u);
}

TEST(Load, StartWhilePlayingAndStopWhileStoppedChangeNothing) {
    bytes v = trstest::build(trstest::simplemodule());
    ASSERT_TRUE(loadmodule(&st, v.data()));
    stopplay();
    EXPECT_EQ(st.host.playing, 0);
    startplay(0);
    st.seq.row = 5;
    st.chans[1].vol.base = 33;
    st.seq.patdelay = 2;
    static playstate before;
    memcpy(&before, &st, sizeof st);  // padding included, for the byte compares below
    startplay(1);
    EXPECT_EQ(memcmp(&st, &before, sizeof st), 0);
    stopplay();
    before.host.playing = 0;
    EXPECT_EQ(memcmp(&st, &before, sizeof st), 0);  // the position and channels stay
    stopplay();
    EXPECT_EQ(memcmp(&st, &before, sizeof st), 0);
    // Starting over: order 0, a fresh song, but the pending pattern delay and
    // the master volume survive.
    setmastervol(127);
    startplay(0);
    EXPECT_EQ(getpos(), 0);
    EXPECT_EQ(st.chans[1].vol.base, 0);
    EXPECT_EQ(st.seq.patdelay, 2);
    EXPECT_EQ(st.mix.master, 127);
    EXPECT_EQ(st.seq.speed, 6);
    EXPECT_EQ(st.seq.tempo, 125u);
}

// Three orders over two 4-row patterns of one note a row, restarting at order 1:
// a start that lands on the restart order plays note 21 first.
static trstest::module restartsong() {
    trstest::module m = trstest::simplemodule(1);
    m.initspeed = 1;
    m.orders = {0, 1, 0};
    m.restart = 1;
    m.patterns.resize(2);
    for (uint8_t p = 0; p < 2; p++) {
        m.patterns[p].rows = 4;
        for (uint8_t r = 0; r < 4; r++)
            m.patterns[p].set(r, trstest::cell{0, static_cast<uint8_t>(20 * p + r + 1), 1, 0, 0, 0});
    }
    return m;
}

TEST(Load, StartPastTheSongPlaysTheRestartOrder) {
    // Every index at or past ordnum, all bits set included (the sequencer's
    // "no jump" marker), starts at restart: on a fresh state and after a stop
    // mid-pattern, where a stale pattern pointer is left. The host API's
    // trs_start keeps the same rule.
    trstest::module m = restartsong();
    for (uint32_t n : {3u, 255u, 300u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        for (bool afterstop : {false, true}) {
            SCOPED_TRACE(testing::Message() << "order " << n << (afterstop ? " after a stop" : " fresh"));
            trstest::songrun s(m, afterstop, 0);
            if (afterstop) {
                for (int t = 0; t < 2; t++) playtick(s.st.get());
                s.st->host.playing = 0;  // what a stop leaves
            }
            ASSERT_TRUE(startsong(s.st.get(), n));
            EXPECT_EQ(s.st->seq.order, n);
            EXPECT_EQ(s.st->seq.row, 0u);
            playtick(s.st.get());
            EXPECT_EQ(s.st->seq.order, 1u);
            EXPECT_EQ(s.st->seq.row, 0u);
            EXPECT_EQ(s.ch(0).cmd.note, 21);
        }
    }
}

TEST(Load, PlayerStartPastTheSongPlaysTheRestartOrder) {
    // The same rule through the host API: trs_start shares the start with startplay.
    trstest::module m = restartsong();
    const bytes v = trstest::build(m);
    for (uint32_t n : {3u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        for (bool afterstop : {false, true}) {
            SCOPED_TRACE(testing::Message() << "order " << n << (afterstop ? " after a stop" : " fresh"));
            trstest::image img = trstest::exactcopy(v);
            auto p = std::make_unique<trs_player>();
            std::vector<int32_t> out(2 * 4410);
            ASSERT_EQ(trs_load(p.get(), img.data(), img.size), TRS_OK);
            if (afterstop) {
                ASSERT_EQ(trs_start(p.get(), 0), TRS_OK);
                trs_render(p.get(), 4410, out.data());  // into row 1 of order 0
                trs_stop(p.get());
            }
            ASSERT_EQ(trs_start(p.get(), n), TRS_OK);
            trs_render(p.get(), 1, out.data());
            trs_status status;
            trs_get_status(p.get(), &status);
            EXPECT_EQ(status.order, 1u);
            EXPECT_EQ(status.row, 0u);
            trs_channel c;
            ASSERT_EQ(trs_get_channel(p.get(), 0, &c), TRS_OK);
            EXPECT_EQ(c.note, 21);
        }
    }
}

TEST(Load, AccessorsAndTheRefusedStarts) {
    bytes v = trstest::build(trstest::simplemodule());
    v[offsetof(trsheader, inittempo)] = 0;
    ASSERT_TRUE(loadmodule(&st, v.data()));
    startplay(0);  // a tempo of 0 would divide by zero in the tick length
    EXPECT_EQ(st.host.playing, 0);
    setmastervol(255);  // stored without a bound
    EXPECT_EQ(st.mix.master, 255);
    st.seq.syncval = 42;
    EXPECT_EQ(getsync(), 42);
    st.seq.order = 0x1AB;
    st.seq.row = 0x1CD;
    EXPECT_EQ(getpos(), 0xABCD);
}

}  // namespace
