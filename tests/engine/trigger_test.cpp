// Note and instrument trigger: release rules, instrument choice, sample start,
// tone portamento, sample offset memory, note delay and the panning mode.
#include <gtest/gtest.h>

#include "songrun.h"

namespace {

using trstest::cell;
using trstest::makesample;
using trstest::module;
using trstest::songrun;

constexpr uint8_t C4 = 49;        // note 49: pitch 0 in linear mode
constexpr uint8_t NOSAMPLE = 11;  // mapped to 255
// triggermodule points these at samples of instrument 1 that need their own test: 71 at the empty
// loop, 72 at the backward one, 61 at the 16-bit one. Note 61 also serves as the note an octave
// above C4.
constexpr uint8_t EMPTYLOOP = 71, BACKLOOP = 72, S16 = 61;

// Instrument 1: volume envelope off, default volume 40 and panning 30 on its
// first sample; instrument 2: volume envelope on, default volume 20, panning 200.
module triggermodule(uint16_t flags = TRS_FLAG_LINEAR) {
    module m;
    m.channels = 2;
    m.flags = flags;
    trstest::instrument i1;
    std::vector<int32_t> pts(64, 10);
    // Loop bounds are given as start and end, so this loop spans all 64 points.
    trstest::sample a = makesample(pts, false, TRS_SMP_LOOP, 0, 64);
    a.defvol = 40;
    a.defpan = 30;
    i1.samples.push_back(a);
    // The order of these pushes fixes the indices used by notemap below and by smpaddr in the
    // tests: 0 is the looped sample with the defaults, 1 the 16-bit one, 2 has a loop from 10 to
    // 10, 3 one from 20 back to 10.
    i1.samples.push_back(makesample(pts, true));
    i1.samples.push_back(makesample(pts, false, TRS_SMP_LOOP, 10, 10));
    i1.samples.push_back(makesample(pts, false, TRS_SMP_LOOP | TRS_SMP_PINGPONG, 20, 10));
    // The map is indexed by note minus 1, as notes count from 1.
    i1.rec.notemap[NOSAMPLE - 1] = 255;
    i1.rec.notemap[S16 - 1] = 1;
    i1.rec.notemap[EMPTYLOOP - 1] = 2;
    i1.rec.notemap[BACKLOOP - 1] = 3;
    trstest::instrument i2;
    trstest::sample b = makesample(pts);
    b.defvol = 20;
    b.defpan = 200;
    i2.samples.push_back(b);
    // With its volume envelope on and a fadeout set, instrument 2 takes the other branch of the
    // release rules from instrument 1.
    i2.volenv({{4, 64}, {0, 32}});
    i2.rec.fadeout = 1000;
    m.instruments = {i1, i2};
    return m;
}

// The cell as the trigger leaves it.
rowcell trig(songrun &s, cell c, uint8_t retrig = 0) {
    playstate *st = s.st.get();
    // The trigger works on this local copy, which is returned so that a test can read what was
    // written into it, such as toneporta.
    rowcell rc{c.note, c.ins, c.vol, c.fx, c.param, 0, 0};
    triggernote(st, &st->chans[c.ch], &rc, retrig != 0);
    return rc;
}

TEST(Trigger, NoteWithInstrumentStartsTheSample) {
    songrun s(triggermodule());
    chanstate &c = s.ch(0);
    // Every counter checked for zero at the end is made nonzero first, so a trigger that forgot to
    // reset one would show.
    c.vib.pos = c.trem.pos = c.arp.step = c.retrig.count = c.tremor.count = 9;
    c.env.vpos = 3;
    c.env.vtick = 2;
    c.pitch.avibsweep = 5;
    trig(s, cell{0, C4, 1});
    EXPECT_EQ(c.mix.active, 1);
    EXPECT_EQ(c.ptr.data, s.st->smpaddr[0]);
    EXPECT_EQ(c.smp.loopstart, 0);
    EXPECT_EQ(c.smp.loopend, 64);
    EXPECT_EQ(c.mix.flags, TRS_SMP_LOOP);
    EXPECT_EQ(c.ptr.ins, s.st->insaddr[0]);
    EXPECT_EQ(c.cmd.ins, 1);
    EXPECT_EQ(c.vol.keyon, 1);
    EXPECT_EQ(c.cmd.note, C4);
    EXPECT_EQ(c.vol.base, 40);
    EXPECT_EQ(c.vol.cur, 40);
    EXPECT_EQ(c.pan.base, 30);
    EXPECT_EQ(c.pan.cur, 30);
    EXPECT_EQ(c.pitch.base, 0);
    EXPECT_EQ(c.pitch.cur, 0);
    EXPECT_EQ(c.tone.target, 0);
    EXPECT_EQ(c.smp.jumppos, 0);
    EXPECT_EQ(c.vol.fade, 32768);
    EXPECT_EQ(c.env.vpos + c.env.vtick + c.pitch.avibsweep, 0u);
    EXPECT_EQ(c.vib.pos + c.trem.pos + c.arp.step + c.retrig.count + c.tremor.count, 0);

    trig(s, cell{0, S16, 0});  // no instrument byte: the sample changes, the rest stays
    EXPECT_EQ(c.ptr.data, s.st->smpaddr[1]);
    EXPECT_EQ(c.mix.flags, TRS_SMP_16BIT);
    // One semitone is 256 units and higher notes have lower pitch values: (49 - 61) * 256 = -3072.
    EXPECT_EQ(c.pitch.base, -12 * 256);
}

// With the volume envelope off a release cuts the fade level to 0 at once; with it on, only keyon
// is cleared and the level stays for the fadeout to lower. An instrument byte beside the key off
// keeps the level full, even when its number is invalid, but then the current instrument number
// stays.
TEST(Trigger, ReleaseRules) {
    struct release {
        const char *name;
        uint8_t ins;  // instrument of the note that is playing
        cell c;
        uint8_t keyon;
        uint16_t fadevol;
        uint8_t instnum;
    };
    const release cases[] = {
        {"key off, envelope off", 1, cell{0, 97, 0}, 0, 0, 1},
        {"key off with K00", 1, cell{0, 97, 0, 0, TRS_FX_KEYOFF, 0}, 0, 0, 1},
        {"K00 alone", 1, cell{0, 0, 0, 0, TRS_FX_KEYOFF, 0}, 0, 0, 1},
        {"K01 is no release", 1, cell{0, 0, 0, 0, TRS_FX_KEYOFF, 1}, 1, 32768, 1},
        {"note, instrument and K00", 1, cell{0, C4, 1, 0, TRS_FX_KEYOFF, 0}, 1, 32768, 1},
        {"key off with instrument", 1, cell{0, 97, 2}, 0, 32768, 2},
        {"key off with invalid instrument", 1, cell{0, 97, 9}, 0, 32768, 1},
        {"key off, envelope on", 2, cell{0, 97, 0}, 0, 32768, 2},
    };
    for (const release &r : cases) {
        SCOPED_TRACE(r.name);
        // A new run per case, so that no key state or fade level carries over from the case
        // before.
        songrun s(triggermodule());
        trig(s, cell{0, C4, r.ins});
        trig(s, r.c);
        EXPECT_EQ(s.ch(0).vol.keyon, r.keyon);
        EXPECT_EQ(s.ch(0).vol.fade, r.fadevol);
        EXPECT_EQ(s.ch(0).cmd.ins, r.instnum);
    }
}

TEST(Trigger, InstrumentChoice) {
    songrun s(triggermodule());
    chanstate &c = s.ch(0);
    trig(s, cell{0, C4, 0});  // never had an instrument: nothing happens
    EXPECT_EQ(c.mix.active, 0);
    EXPECT_EQ(c.cmd.note, 0);
    EXPECT_EQ(c.vol.keyon, 0);

    trig(s, cell{0, C4, 1});
    // These differ from the sample's defaults of 40 and 30, and -1 stands for a start position
    // already taken, so the checks below tell a real restart from leftovers.
    c.vol.base = c.vol.cur = 10;
    c.pan.base = 5;
    c.smp.jumppos = -1;
    trig(s, cell{0, C4, 255});  // dropped instrument: current one, defaults applied
    EXPECT_EQ(c.cmd.ins, 1);
    EXPECT_EQ(c.smp.jumppos, 0);
    EXPECT_EQ(c.vol.base, 40);
    EXPECT_EQ(c.pan.base, 30);

    c.vol.base = 10;
    c.env.vpos = 2;
    trig(s, cell{0, 0, 2});  // instrument alone: defaults of the sample last started
    EXPECT_EQ(c.cmd.ins, 2);
    // The instrument number moves on to 2, but without a note the record in use stays that of
    // instrument 1. The volume therefore returns to 40, not to the 20 of instrument 2.
    EXPECT_EQ(c.ptr.ins, s.st->insaddr[0]);
    EXPECT_EQ(c.vol.base, 40);
    EXPECT_EQ(c.env.vpos, 0u);
}

TEST(Trigger, TonePortamentoOnlySetsTheTarget) {
    // The three ways to ask for a slide: the effect itself, its combination with a volume slide,
    // and the volume column.
    const cell cases[] = {cell{0, 61, 0, 0, TRS_FX_TONEPORTA, 4}, cell{0, 61, 0, 0, TRS_FX_TONEPORTAVOL, 1},
                          cell{0, 61, 0, 0xF3, 0, 0}};
    for (const cell &x : cases) {
        SCOPED_TRACE(int{x.fx});
        songrun s(triggermodule());
        trig(s, cell{0, C4, 1});
        chanstate &c = s.ch(0);
        // Both values would be overwritten if the slide started the sample again.
        c.smp.jumppos = -1;
        c.mix.active = 0;
        rowcell played = trig(s, x);
        EXPECT_EQ(c.tone.target, -12 * 256);
        EXPECT_EQ(c.pitch.base, 0);
        EXPECT_EQ(c.pitch.cur, 0);
        EXPECT_EQ(c.smp.jumppos, -1);
        EXPECT_EQ(c.mix.active, 0);
        // Note 61 maps to the 16-bit sample in instrument 1, so an unchanged pointer shows that
        // the slide did not look up a new sample.
        EXPECT_EQ(c.ptr.data, s.st->smpaddr[0]);
        EXPECT_EQ(played.toneporta, 1);
    }
}

TEST(Trigger, SampleOffsetIsRemembered) {
    // One run serves all steps, and their order matters: a zero parameter takes the last nonzero
    // one. The parameter counts in units of 256 points, so 0x20 starts at 32 * 256 = 8192. The
    // plain note in between starts at 0 but leaves the memory alone, hence 4096 again on the last
    // step.
    songrun s(triggermodule());
    const struct {
        uint8_t fx, param;
        int32_t start;
    } steps[] = {{TRS_FX_OFFSET, 0x20, 8192},
                 {TRS_FX_OFFSET, 0, 8192},
                 {TRS_FX_OFFSET, 0x10, 4096},
                 {0, 0, 0},
                 {TRS_FX_OFFSET, 0, 4096}};
    for (const auto &st : steps) {
        trig(s, cell{0, C4, 1, 0, st.fx, st.param});
        EXPECT_EQ(s.ch(0).smp.jumppos, st.start);
    }
}

TEST(Trigger, NoteDelayHoldsTheNoteUntilItsTrigger) {
    songrun s(triggermodule());
    chanstate &c = s.ch(0);
    trig(s, cell{0, C4, 1});
    // From here to the fade level, hand-set values mark the old note, so that anything the delayed
    // row touches too early is seen.
    c.smp.jumppos = -1;
    c.vol.base = c.vol.cur = 10;
    c.env.vpos = 1;
    c.vol.fade = 100;
    // On the row itself only the note and instrument numbers are stored for later; pitch, record,
    // envelope and sample position still belong to the old note.
    trig(s, cell{0, 61, 2, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 2});
    EXPECT_EQ(c.vol.keyon, 1);
    EXPECT_EQ(c.cmd.ins, 2);
    EXPECT_EQ(c.cmd.note, 61);
    EXPECT_EQ(c.pitch.base, 0);
    EXPECT_EQ(c.smp.jumppos, -1);
    EXPECT_EQ(c.ptr.ins, s.st->insaddr[0]);
    EXPECT_EQ(c.vol.base, 10);
    EXPECT_EQ(c.vol.fade, 100);

    // What the delay command does on its tick.
    trig(s, cell{0, c.cmd.note, c.cmd.ins, 0, 255, 0}, 1);
    // The stored 61 and 2 now take effect: the record switches to instrument 2, and the fade level
    // and envelope start over.
    EXPECT_EQ(c.ptr.ins, s.st->insaddr[1]);
    EXPECT_EQ(c.smp.jumppos, 0);
    EXPECT_EQ(c.pitch.base, -12 * 256);
    EXPECT_EQ(c.vol.base, 10);  // neither default volume nor panning
    // Still the panning from instrument 1; the default of instrument 2 would be 200.
    EXPECT_EQ(c.pan.base, 30);
    EXPECT_EQ(c.vol.fade, 32768);
    EXPECT_EQ(c.env.vpos, 0u);

    trig(s, cell{0, C4, 1, 0, TRS_FX_E + TRS_EX_NOTEDELAY, 0});  // ED0 starts at once
    EXPECT_EQ(c.ptr.ins, s.st->insaddr[0]);
    EXPECT_EQ(c.vol.base, 40);
}

TEST(Trigger, UnmappedNoteLeavesTheOldSampleSounding) {
    songrun s(triggermodule());
    chanstate &c = s.ch(0);
    trig(s, cell{0, C4, 1});
    c.vol.base = 10;
    c.env.vpos = 3;
    c.smp.jumppos = -1;
    // Even with an instrument byte, a note without a sample is merely recorded in cmd.note: no
    // defaults are applied, and neither pitch nor envelope is touched.
    trig(s, cell{0, NOSAMPLE, 1});
    EXPECT_EQ(c.cmd.note, NOSAMPLE);
    EXPECT_EQ(c.vol.keyon, 1);
    EXPECT_EQ(c.pitch.base, 0);
    EXPECT_EQ(c.smp.jumppos, -1);
    EXPECT_EQ(c.vol.base, 10);
    EXPECT_EQ(c.env.vpos, 3u);
}

TEST(Trigger, FixedPanningKeepsTheChannelPanning) {
    songrun s(triggermodule(TRS_FLAG_LINEAR | TRS_FLAG_FIXEDPAN));
    s.ch(0).pan.base = 77;
    trig(s, cell{0, C4, 1});
    EXPECT_EQ(s.ch(0).vol.base, 40);
    // The flag holds back the sample's default panning of 30, while its default volume is still
    // applied.
    EXPECT_EQ(s.ch(0).pan.base, 77);
}

TEST(Trigger, LoopThatEndsAtItsStartPlaysUnlooped) {
    songrun s(triggermodule());
    // Covers a loop of no length and a ping-pong loop whose end lies before its start. Both lose
    // their loop flags, and loopend stays at the stored 10 although the sample has 64 points.
    for (uint8_t note : {EMPTYLOOP, BACKLOOP}) {
        trig(s, cell{0, note, 1});
        EXPECT_EQ(s.ch(0).mix.flags, 0) << int{note};
        EXPECT_EQ(s.ch(0).smp.loopend, 10);
    }
}

}  // namespace
