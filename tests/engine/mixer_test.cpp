// Channel mixer: interpolation and gains, sample end, the loop kinds and their
// boundary cases, position requests and a step of 0. Samples live in images of
// their exact size, so a read past a sample's guard point is caught.
#include <gtest/gtest.h>

#include <string.h>

#include "songrun.h"

namespace {

using trstest::makesample;
using trstest::module;
using trstest::songrun;

enum { INTERP16, INTERP8, TEN, SHORTLOOP, PINGPONG, NSAMPLES };

module mixmodule() {
    module m = trstest::simplemodule(1);
    trstest::instrument ins;
    ins.samples.push_back(makesample({1000, 3000, -1000, -3000, -32768, 32767}, true));
    ins.samples.push_back(makesample({10, 20}));
    ins.samples.push_back(makesample(std::vector<int32_t>(10, 100)));
    std::vector<int32_t> shortloop(10, -100);
    shortloop.push_back(50);
    shortloop.push_back(50);
    ins.samples.push_back(makesample(shortloop, false, TRS_SMP_LOOP, 10, 12));
    ins.samples.push_back(
        makesample(std::vector<int32_t>(128, 1), false, TRS_SMP_LOOP | TRS_SMP_PINGPONG, 50, 100));
    m.instruments = {ins};
    return m;
}

// Puts sample dataindex idx on channel c as the trigger would, with the
// mixer's values set directly.
chanstate &place(songrun &s, int c, uint16_t idx, uint16_t step, uint16_t vol, uint8_t pan) {
    const trsinstr *r = s.st->insaddr[0];
    trssample h;
    memcpy(&h, reinterpret_cast<const uint8_t *>(r) + TRS_INSTRSIZE + TRS_SAMPLESIZE * idx, sizeof h);
    chanstate &ch = s.ch(c);
    ch.mix.active = 1;
    ch.ptr.data = s.st->smpaddr[idx];
    ch.smp.loopstart = static_cast<int32_t>(h.loopstart);
    ch.smp.loopend = static_cast<int32_t>(h.loopend);
    ch.mix.flags = h.smpflags;
    ch.smp.jumppos = -1;
    ch.smp.pos = 0;
    ch.smp.frac = 0;
    ch.smp.step = uint32_t{step} << CLASSICSTEP_SHIFT;  // the cases give classic steps
    ch.mix.vol = vol;
    ch.mix.pan = pan;
    return ch;
}

std::vector<int32_t> mix(songrun &s, uint32_t n) {
    std::vector<int32_t> buf(2 * n, 0x5555);
    int32_t *end = mixchunk(s.st.get(), n, buf.data());
    EXPECT_EQ(end, buf.data() + 2 * n);
    return buf;
}

TEST(Mixer, InterpolationAndGains) {
    struct interp {
        const char *name;
        uint16_t idx;
        int32_t pos;
        uint32_t frac;
        uint16_t vol;
        uint8_t pan;
        int32_t left, right;
    };
    const interp cases[] = {
        {"16-bit 1000..3000 at 1/2", INTERP16, 0, 0x80000000u, 64, 128, 248, 250},
        {"16-bit -1000..-3000 at 1/2", INTERP16, 2, 0x80000000u, 64, 128, -249, -250},
        {"8-bit 10..20 at 1/2", INTERP8, 0, 0x80000000u, 64, 128, 476, 480},
        {"16-bit full range at 1023/1024", INTERP16, 4, 1023u << 22, 255, 0, 32448, 0},
        {"right only", INTERP16, 1, 0, 128, 255, 0, 1494},
        // Only the fraction's top 10 bits weigh; below them it still reads the next point.
        {"fine fraction weighs as 1/2", INTERP16, 0, 0x80000000u + 12345, 64, 128, 248, 250},
        {"fine fraction below 1/1024", INTERP16, 1, 0x3FFFFF, 128, 255, 0, 1494},
    };
    songrun s(mixmodule());
    for (const interp &x : cases) {
        SCOPED_TRACE(x.name);
        chanstate &c = place(s, 0, x.idx, 2, x.vol, x.pan);
        c.smp.pos = x.pos;
        c.smp.frac = x.frac;
        std::vector<int32_t> out = mix(s, 1);
        EXPECT_EQ(out[0], x.left);
        EXPECT_EQ(out[1], x.right);
    }
}

TEST(Mixer, SampleEndMidChunkLeavesTheOtherChannels) {
    songrun s(mixmodule());
    place(s, 0, SHORTLOOP, 1024, 64, 255);          // forward loop on the right
    chanstate &c = place(s, 31, TEN, 1024, 64, 0);  // every record is mixed, whatever the count
    std::vector<int32_t> out = mix(s, 16);
    for (size_t f = 0; f < 16; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(out[2 * f], f < 10 ? 6375 : 0);
        EXPECT_NE(out[2 * f + 1], 0);
    }
    EXPECT_EQ(c.mix.active, 0);
}

TEST(Mixer, PingPongMirrorsOnTheFullPosition) {
    songrun s(mixmodule());
    chanstate &c = place(s, 0, PINGPONG, 0, 64, 128);
    c.smp.pos = 100;
    c.smp.frac = 300u << 22;
    std::vector<int32_t> out = mix(s, 4);
    EXPECT_EQ(c.smp.pos, 99);
    EXPECT_EQ(c.smp.frac, 724u << 22);
    EXPECT_EQ(c.mix.flags, TRS_SMP_LOOP | TRS_SMP_PINGPONG | TRS_SMP_BACKWARDS);
    EXPECT_EQ(c.smp.loopend, 50);
    EXPECT_EQ(c.smp.loopstart, 100);
    EXPECT_EQ(c.mix.active, 1);
}

TEST(Mixer, ForwardLoopShorterThanOneStep) {
    songrun s(mixmodule());
    chanstate &c = place(s, 0, SHORTLOOP, 5632, 64, 0);  // 5.5 points per frame, loop of 2
    c.smp.pos = 10;
    std::vector<int32_t> out = mix(s, 64);
    for (size_t f = 0; f < 64; f++) EXPECT_EQ(out[2 * f], 3187) << f;  // only the loop's 50s
    EXPECT_GE(c.smp.pos, 10);  // it may rest past the end: the next run wraps before mixing
}

TEST(Mixer, PositionRequests) {
    struct request {
        const char *name;
        uint16_t idx;
        int32_t jump;
        bool backwards;
        int32_t loopend, loopstart;  // as the channel holds them before the request
        int32_t pos;
        uint8_t active;
        bool backafter;
        int32_t loopendafter;
    };
    const request cases[] = {
        {"beyond an unlooped end", TEN, 20, false, 10, 0, 20, 0, false, 10},
        {"retrigger in the backwards half", PINGPONG, 0, true, 3, 10, 6, 1, false, 10},
        {"retrigger mirrored twice", PINGPONG, 0, true, 4, 6, 4, 1, true, 4},
        {"inside a forward pass", PINGPONG, 70, false, 100, 50, 70, 1, false, 100},
    };
    for (const request &r : cases) {
        SCOPED_TRACE(r.name);
        songrun s(mixmodule());
        chanstate &c = place(s, 0, r.idx, 0, 64, 128);  // step 0: the state shows where it lands
        c.smp.loopend = r.loopend;
        c.smp.loopstart = r.loopstart;
        if (r.backwards) c.mix.flags |= TRS_SMP_BACKWARDS;
        c.smp.pos = 33;
        c.smp.frac = 5u << 22;
        c.smp.jumppos = r.jump;
        std::vector<int32_t> out = mix(s, 8);
        for (int32_t v : out) EXPECT_EQ(v, 0);
        EXPECT_EQ(c.smp.jumppos, -1);
        EXPECT_EQ(c.mix.active, r.active);
        EXPECT_EQ(c.smp.pos, r.pos);
        EXPECT_EQ(c.smp.frac, 0u);
        EXPECT_EQ((c.mix.flags & TRS_SMP_BACKWARDS) != 0, r.backafter);
        EXPECT_EQ(c.smp.loopend, r.loopendafter);
    }
}

TEST(Mixer, StepZeroAndSilentChannels) {
    songrun s(mixmodule());
    chanstate &c = place(s, 0, TEN, 0, 64, 128);
    c.smp.pos = 3;
    for (int32_t v : mix(s, 8)) EXPECT_EQ(v, 0);
    EXPECT_EQ(c.smp.pos, 3);
    EXPECT_EQ(c.mix.active, 1);

    c.smp.step = 1024u << CLASSICSTEP_SHIFT;
    c.mix.vol = 0;
    for (int32_t v : mix(s, 4)) EXPECT_EQ(v, 0);
    EXPECT_EQ(c.smp.pos, 7);  // silent, but it moved on
}

TEST(Mixer, MirrorOntoTheLastPointOfTheImage) {
    // One 16-bit ping-pong sample of 7 points: with its guard it fills the
    // 16-bit area without padding, so its guard is the image's last word.
    module m = trstest::simplemodule(1);
    trstest::instrument ins;
    std::vector<int32_t> pts;
    for (int i = 0; i < 7; i++) pts.push_back(1000 * (i + 1));
    ins.samples.push_back(makesample(pts, true, TRS_SMP_LOOP | TRS_SMP_PINGPONG, 0, 7));
    m.instruments = {ins};
    songrun s(m);
    ASSERT_EQ(s.st->smpaddr[0] + 16, s.img.data() + s.img.size);
    place(s, 0, 0, 1024, 64, 0);
    std::vector<int32_t> out = mix(s, 24);
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 6, 5};
    for (size_t f = 0; f < 24; f++) {
        int32_t v = 1000 * (expected[f] < 7 ? expected[f] + 1 : 7);  // the guard repeats point 6
        EXPECT_EQ(out[2 * f], (v * 64 * 255) >> 16) << f;
    }
}

}  // namespace
