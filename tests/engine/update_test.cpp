// Per-tick channel update: volume scaling, fadeout, the volume and panning
// envelopes with sustain and loops, autovibrato and the final mixer values.
#include <gtest/gtest.h>

#include "songrun.h"

namespace {

using trstest::module;
using trstest::songrun;

// Replaces just the record of the first instrument and keeps the samples of the simple module. The
// tests need a record, since without one the update neither scales nor clamps.
module withinstrument(const trstest::instrument &ins) {
    module m = trstest::simplemodule(1);
    m.instruments[0].rec = ins.rec;
    return m;
}

// A held note of instrument 1 at full volume and centre panning.
chanstate &startnote(songrun &s) {
    // Sets the fields directly instead of going through the trigger, so envelope and autovibrato
    // positions are not reset here. Tests that depend on those positions use a new run for each
    // case.
    chanstate &c = s.ch(0);
    c.ptr.ins = s.st->insaddr[0];
    c.vol.base = 64;
    c.pan.base = 128;
    c.vol.keyon = 1;
    c.vol.fade = FADE_FULL;
    return c;
}

// One tick as the sequencer runs it for a channel without commands.
void tick(songrun &s, chanstate &c) {
    // The update changes the current values in place, so they must be rebuilt from the base values
    // before each tick. Otherwise an autovibrato offset, for one, would add up from tick to tick.
    c.vol.cur = c.vol.base;
    c.pan.cur = c.pan.base;
    c.pitch.cur = c.pitch.base;
    updatechannel(s.st.get(), &c);
}

// The envelope position lives in the channel, so a second call continues where the first stopped;
// tests use this to release the key between two calls. The halving is right only at volume 64,
// default master and global volume, and full fade.
std::vector<int> volenvrun(songrun &s, chanstate &c, int ticks) {
    std::vector<int> v;
    for (int t = 0; t < ticks; t++) {
        tick(s, c);
        v.push_back(c.mix.vol / 2);  // volume 64 scales to 128: the envelope value
    }
    (void)s;
    return v;
}

TEST(Update, VolumeScaling) {
    struct scaling {
        uint8_t vol, master, global;
        uint16_t fade;
        uint16_t finalvol;
    };
    // The result is vol * 2 * master / 64 * global / 64 * fade / 32768. With master 127 that makes
    // 128 * 127 / 64 = 254.
    const scaling cases[] = {
        {64, 64, 64, 32768, 128},  {32, 64, 64, 32768, 64}, {64, 64, 32, 32768, 64}, {64, 64, 64, 16384, 64},
        {64, 127, 64, 32768, 254}, {1, 64, 64, 32768, 2},   {64, 32, 64, 32768, 64}, {0, 64, 64, 32768, 0},
    };
    songrun s(withinstrument(trstest::instrument{}));
    for (const scaling &x : cases) {
        chanstate &c = startnote(s);
        c.vol.base = x.vol;
        c.vol.fade = x.fade;
        s.st->mix.master = x.master;
        s.st->mix.global = x.global;
        tick(s, c);
        EXPECT_EQ(c.mix.vol, x.finalvol)
            << int{x.vol} << " " << int{x.master} << " " << int{x.global} << " " << x.fade;
        EXPECT_EQ(c.mix.pan, 128);
    }
}

TEST(Update, FadeoutAfterRelease) {
    struct fading {
        uint16_t fadeout;
        std::vector<int> finalvol;  // from the tick of the release on
    };
    // The level is used before it is lowered, so the release tick still sounds at 128. A fadeout
    // of 8192 is a quarter of 32768 and takes 32 off per tick. The level must stop at 0 and not
    // wrap, which 0xFFFF checks by exceeding the full level in one step.
    const fading cases[] = {
        {8192, {128, 96, 64, 32, 0, 0}},
        {0, {128, 128, 128}},
        {0xFFFF, {128, 0, 0}},  // envelope off: silent from the second tick
    };
    for (const fading &f : cases) {
        trstest::instrument ins;
        ins.rec.fadeout = f.fadeout;
        songrun s(withinstrument(ins));
        chanstate &c = startnote(s);
        tick(s, c);
        c.vol.keyon = 0;
        std::vector<int> got;
        for (size_t t = 0; t < f.finalvol.size(); t++) {
            tick(s, c);
            got.push_back(c.mix.vol);
        }
        EXPECT_EQ(got, f.finalvol) << f.fadeout;
    }
}

TEST(Update, VolumeEnvelopeWithSustain) {
    trstest::instrument ins;
    ins.rec.fadeout = 0;
    // Points are a duration in ticks and a value; the next argument is the sustain point, here the
    // first, which holds at 52 while the key is down.
    ins.volenv({{4, 52}, {0, 14}}, 0);
    songrun s(withinstrument(ins));
    chanstate &c = startnote(s);
    EXPECT_EQ(volenvrun(s, c, 4), (std::vector<int>{52, 52, 52, 52}));
    EXPECT_EQ(c.mix.vol, 104);
    c.vol.keyon = 0;
    // The slope runs from 52 to 14 in four ticks, 9.5 per tick; 42.5 and 23.5 come out as 43 and
    // 24. The last point then holds.
    EXPECT_EQ(volenvrun(s, c, 7), (std::vector<int>{52, 43, 33, 24, 14, 14, 14}));

    trstest::instrument nosus = ins;
    nosus.volenv({{4, 52}, {0, 14}});
    songrun s2(withinstrument(nosus));
    chanstate &c2 = startnote(s2);
    EXPECT_EQ(volenvrun(s2, c2, 6), (std::vector<int>{52, 43, 33, 24, 14, 14}));
}

TEST(Update, EnvelopeLoops) {
    struct loopcase {
        const char *name;
        std::vector<envpoint> pts;
        // Point indices, with 255 for no sustain point.
        uint8_t sustain, loopstart, loopend;
        std::vector<int> values;
    };
    const loopcase cases[] = {
        // The last point's value sounds once per pass in place of the loop start's.
        {"loop ending on the last point",
         {{2, 10}, {2, 20}, {0, 30}},
         255,
         0,
         2,
         {10, 15, 20, 25, 30, 15, 20, 25, 30, 15}},
        {"loop inside the envelope",
         {{2, 10}, {2, 20}, {2, 30}, {0, 40}},
         255,
         0,
         1,
         {10, 15, 20, 15, 20, 15, 20}},
        {"one-tick loop-end segment is passed over",
         {{2, 10}, {1, 20}, {2, 30}, {0, 40}},
         255,
         0,
         1,
         {10, 15, 20, 30, 35, 40, 40}},
        {"loop start past the last point holds there", {{2, 10}, {0, 30}}, 255, 2, 1, {10, 20, 30, 30, 30}},
        {"sustain on the looping last point", {{2, 10}, {0, 30}}, 1, 0, 1, {10, 20, 30, 30, 30}},
    };
    for (const loopcase &l : cases) {
        SCOPED_TRACE(l.name);
        trstest::instrument ins;
        ins.rec.fadeout = 0;
        ins.volenv(l.pts, l.sustain, l.loopstart, l.loopend);
        songrun s(withinstrument(ins));
        chanstate &c = startnote(s);
        EXPECT_EQ(volenvrun(s, c, static_cast<int>(l.values.size())), l.values);
    }

    // The held sustain on the last point lets the loop run once released.
    trstest::instrument ins;
    ins.rec.fadeout = 0;
    ins.volenv({{2, 10}, {0, 30}}, 1, 0, 1);
    songrun s(withinstrument(ins));
    chanstate &c = startnote(s);
    // Brings the envelope to its sustained last point; the values were already checked in the
    // table above.
    volenvrun(s, c, 5);
    c.vol.keyon = 0;
    // The first tick after release still gives 30, then the loop jumps back. The start value 10 is
    // not heard again, as 30 sounds in its place.
    EXPECT_EQ(volenvrun(s, c, 5), (std::vector<int>{30, 20, 30, 20, 30}));

    // The panning envelope loops by the same rules on its own fields.
    trstest::instrument pins;
    pins.panenv({{2, 0}, {0, 64}}, 255, 0, 1);
    songrun ps(withinstrument(pins));
    chanstate &pc = startnote(ps);
    std::vector<int> pans;
    for (int t = 0; t < 6; t++) {
        tick(ps, pc);
        pans.push_back(pc.mix.pan);
    }
    // From centre panning the envelope values 0, 32 and 64 give 1, 128 and 255.
    EXPECT_EQ(pans, (std::vector<int>{1, 128, 255, 128, 255, 128}));
}

TEST(Update, PanningEnvelopeMovesTowardTheNearerEdge) {
    struct pancase {
        uint8_t pan, value, result;
    };
    // The shift is (value - 32) / 32 of the distance to the nearer edge, min(pan, 255 - pan). For
    // 64 and 48 that is 64 + 16 * 64 / 32 = 96; for 200 and 31 it is 200 - 55 / 32, rounded down
    // to 198. At an edge the distance is 0 and the envelope has no effect.
    const pancase cases[] = {
        {64, 48, 96}, {64, 16, 32}, {200, 31, 198}, {255, 0, 255}, {255, 64, 255},
        {0, 0, 0},    {0, 64, 0},   {128, 64, 255}, {128, 0, 1},   {128, 32, 128},
    };
    for (const pancase &p : cases) {
        trstest::instrument ins;
        // A single point holds its value from the first tick on, so one tick is enough.
        ins.panenv({{0, p.value}});
        songrun s(withinstrument(ins));
        chanstate &c = startnote(s);
        c.pan.base = p.pan;
        tick(s, c);
        EXPECT_EQ(c.mix.pan, p.result) << int{p.pan} << " " << int{p.value};
    }
}

TEST(Update, Autovibrato) {
    struct vibcase {
        uint8_t sweep;
        std::vector<int32_t> pitch;  // curpitch per tick from the trigger on
    };
    // With sweep 0 the full depth applies at once. With sweep 28 it grows by 1/28 per tick, so the
    // fifth tick has 43 * 4 / 28, cut to 6. Both begin at 0 because the wave starts at phase 0.
    const vibcase cases[] = {
        {28, {0, -1, -3, -1, 6}},
        {0, {0, -49, -55, -11, 43}},
    };
    for (const vibcase &v : cases) {
        trstest::instrument ins;
        ins.rec.avtype = 0;
        ins.rec.avsweep = v.sweep;
        ins.rec.avdepth = 15;
        ins.rec.avrate = 40;
        songrun s(withinstrument(ins));
        chanstate &c = startnote(s);
        std::vector<int32_t> got;
        for (size_t t = 0; t < v.pitch.size(); t++) {
            tick(s, c);
            got.push_back(c.pitch.cur);
        }
        EXPECT_EQ(got, v.pitch) << int{v.sweep};
        // Five ticks at rate 40 move the phase to 200, whatever the sweep.
        EXPECT_EQ(c.pitch.avibpos, 200);
    }
}

TEST(Update, PitchIsClampedAndTurnedIntoTheStep) {
    songrun s(withinstrument(trstest::instrument{}));
    chanstate &c = startnote(s);
    c.pitch.base = -30000;
    tick(s, c);
    // Only the current pitch is clamped; the base keeps -30000, which the second tick below relies
    // on.
    EXPECT_EQ(c.pitch.cur, TRS_LINEAR_MINPITCH);
    EXPECT_EQ(c.smp.step, 12420u << CLASSICSTEP_SHIFT);

    // Without an instrument record nothing is scaled or clamped.
    c.ptr.ins = nullptr;
    s.st->mix.master = 127;
    tick(s, c);
    // The plain channel volume; with a record, master 127 would have made it 254.
    EXPECT_EQ(c.mix.vol, 64);
    EXPECT_EQ(c.pitch.cur, -30000);
    // The step is still computed without a record, from the unclamped pitch.
    EXPECT_EQ(c.smp.step, uint32_t{pitchtostep(s.st.get(), -30000)} << CLASSICSTEP_SHIFT);
}

}  // namespace
