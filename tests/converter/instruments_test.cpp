// Instruments and sample headers: dropping and renumbering, loop corrections,
// 16-bit halving, envelopes as tick distances, autovibrato, and the damaged
// instruments that are dropped or refused.
#include "convhelp.h"

namespace {

using convtest::convert;
using xmtest::xmcell;
using xmtest::xmins;
using xmtest::xmmod;
using xmtest::xmsmp;

xmmod oneinstrument(const xmins &ins) {
    xmmod m;
    m.instruments.push_back(ins);
    return m;
}

TEST(Instruments, DropsEmptySamplesAndInstruments) {
    xmmod m;
    xmins a;
    a.samples = {xmtest::ramp(5), xmsmp{}, xmtest::ramp(7)};  // sample 1 has length 0
    for (int n = 0; n < 96; n++) a.notemap[n] = static_cast<uint8_t>(n % 3);
    xmins b;
    b.samples = {xmtest::ramp(3)};
    m.instruments = {a, xmins{}, b};
    m.patterns[0].set(0, 0, xmcell{49, 3, 0, 0, 0});
    m.patterns[0].set(0, 1, xmcell{49, 2, 0, 0, 0});
    m.patterns[0].set(0, 2, xmcell{49, 1, 0, 0, 0});
    convtest::converted c = convert(m);
    EXPECT_EQ(c.hdr.insnum, 2u);
    EXPECT_EQ(c.hdr.instab[0], uint32_t{TRS_FIXEDSIZE});
    EXPECT_EQ(c.hdr.instab[1], TRS_FIXEDSIZE + TRS_INSTRSIZE + 2u * TRS_SAMPLESIZE);
    EXPECT_EQ(c.hdr.instab[2], 0u);
    trsinstr r = c.ins(1);
    EXPECT_EQ(r.smpnum, 2u);
    EXPECT_EQ(r.notemap[0], 0);
    EXPECT_EQ(r.notemap[1], 255);
    EXPECT_EQ(r.notemap[2], 1);
    EXPECT_EQ(c.smp(1, 1).loopend, 7u);
    EXPECT_EQ(+c.smp(1, 1).dataindex, 1);
    EXPECT_EQ(+c.smp(2, 0).dataindex, 2);  // global numbering across instruments
    EXPECT_EQ(c.row(0, 0), (std::vector<uint8_t>{0x20, 49, 2, 0x21, 49, 255, 0x22, 49, 1}));
}

// The loop end in both modes: classic 8-bit loops play one point more than
// the loop holds, faithful ones exactly its length, as 16-bit ones do in both.
TEST(Instruments, LoopCorrections) {
    struct {
        bool is16;
        uint32_t length;
        uint8_t loop;
        uint32_t ls, ll;
        uint32_t wantstart, wantend, classicend;
        uint8_t wantflags;
    } cases[] = {
        {false, 1000, 1, 200, 300, 200, 500, 501, 0x08},
        {false, 1000, 1, 200, 900, 200, 1000, 1000, 0x08},          // cut to the end
        {false, 1000, 1, 200, 800, 200, 1000, 1000, 0x08},          // up to the end: no point more
        {false, 1000, 2, 0, 1000, 0, 2000, 1000, 0x18},             // faithful: unfolded, twice as long
        {false, 1000, 3, 10, 20, 10, 50, 31, 0x18},                 // type 3 plays as ping-pong
        {false, 1000, 1, 1200, 10, 0, 1000, 1000, 0x00},            // starts past the end: off
        {false, 1000, 1, 1000, 10, 0, 1000, 1000, 0x00},            // nothing left to loop: off
        {false, 1000, 1, 300, 0, 0, 1000, 1000, 0x00},              // length 0: off
        {false, 1000, 0, 10, 20, 0, 1000, 1000, 0x00},              // no loop type
        {false, 1000, 1, 100, 0xFFFFFFF0u, 100, 1000, 1000, 0x08},  // a sum that wraps is past the end
        {true, 2000, 2, 400, 600, 200, 800, 500, 0x1C},             // halved for 16-bit points
        {true, 2000, 1, 400, 1600, 200, 1000, 1000, 0x0C},
        {true, 2000, 0, 0, 0, 0, 1000, 1000, 0x04},
    };
    for (const auto &t : cases) {
        xmins ins;
        xmsmp s = xmtest::ramp(t.is16 ? t.length / 2 : t.length, t.is16);
        s.loop = t.loop;
        s.loopstart = t.ls;
        s.looplen = t.ll;
        ins.samples = {s};
        for (bool classic : {false, true}) {
            convtest::converted c = convert(oneinstrument(ins), convoptions{0, true, classic});
            SCOPED_TRACE(testing::Message()
                         << t.length << " " << t.ls << " " << t.ll << " classic " << classic);
            trssample h = c.smp(1, 0);
            EXPECT_EQ(h.loopstart, t.wantstart);
            EXPECT_EQ(h.loopend, classic ? t.classicend : t.wantend);
            // A faithful ping-pong loop is stored unfolded and plays forward.
            uint8_t flags = t.wantflags;
            if (!classic && (flags & TRS_SMP_PINGPONG))
                flags = static_cast<uint8_t>((flags & ~TRS_SMP_PINGPONG) | TRS_SMP_UNFOLDED);
            EXPECT_EQ(h.smpflags, flags);
        }
    }
}

TEST(Instruments, Odd16BitValuesAreRefused) {
    struct {
        long long length;
        uint32_t ls, ll;
        uint8_t loop;
    } cases[] = {
        {2000, 401, 200, 0},  // even with the loop off
        {2000, 400, 201, 1},
        {2001, 0, 0, 0},
        {2000, 2001, 2, 1},  // loop start past the end: the wrapped length is odd
    };
    for (const auto &t : cases) {
        xmins ins;
        xmsmp s = xmtest::ramp(1001, true);
        s.length = t.length;
        s.loopstart = t.ls;
        s.looplen = t.ll;
        s.loop = t.loop;
        ins.samples = {s};
        convtest::refused(xmtest::buildxm(oneinstrument(ins)), "16 bit sample point odd\r\n");
    }
}

TEST(Instruments, SampleHeaderFields) {
    struct {
        int8_t relnote, finetune;
        int16_t relpitch;
        uint8_t volume, defvol;  // a damaged file's volume above 64 is held at 64
    } cases[] = {{0, 0, 0, 33, 33},
                 {-12, -16, -3104, 64, 64},
                 {12, 127, 3326, 65, 64},
                 {-128, -128, 32512, 255, 64}};  // 16-bit wrap
    for (const auto &t : cases) {
        xmins ins;
        xmsmp s = xmtest::ramp(4);
        s.volume = t.volume;
        s.panning = 200;
        s.relnote = t.relnote;
        s.finetune = t.finetune;
        ins.samples = {s};
        trssample h = convert(oneinstrument(ins)).smp(1, 0);
        EXPECT_EQ(h.defvol, t.defvol);
        EXPECT_EQ(h.defpan, 200);
        EXPECT_EQ(+h.relpitch, t.relpitch);
        EXPECT_EQ(h.reserved, 0);
    }
}

TEST(Instruments, Envelopes) {
    xmins ins;
    ins.samples = {xmtest::ramp(4)};
    ins.fadeout = 0x105;
    ins.venv.points = {{0, 64}, {8, 6}, {102, 0}};
    ins.venv.type = 7;
    ins.venv.sustain = 1;
    ins.venv.loopstart = 1;
    ins.venv.loopend = 2;
    ins.penv.points = {{0, 10}, {5, 50}};
    ins.penv.type = 5;
    ins.penv.loopstart = 2;  // the number of points: no loop start
    ins.penv.loopend = 9;    // taken as it stands
    trsinstr r = convert(oneinstrument(ins)).ins(1);
    EXPECT_EQ(r.vlast, 2);
    EXPECT_EQ(r.vpoints[0].delta, 8);
    EXPECT_EQ(r.vpoints[0].value, 64);
    EXPECT_EQ(r.vpoints[1].delta, 94);
    EXPECT_EQ(r.vpoints[1].value, 6);
    EXPECT_EQ(r.vpoints[2].delta, 0);
    EXPECT_EQ(r.vpoints[2].value, 0);
    EXPECT_EQ(r.vpoints[3].delta, 0);
    EXPECT_EQ(r.vsustain, 1);
    EXPECT_EQ(r.vloopstart, 1);
    EXPECT_EQ(r.vloopend, 2);
    EXPECT_EQ(r.fadeout, 0x105);
    EXPECT_EQ(r.plast, 1);
    EXPECT_EQ(r.ppoints[0].delta, 5);
    EXPECT_EQ(r.ppoints[1].value, 50);
    EXPECT_EQ(r.psustain, 255);  // sustain bit clear
    EXPECT_EQ(r.ploopstart, 0);
    EXPECT_EQ(r.ploopend, 9);
}

TEST(Instruments, EnvelopesThatStayOff) {
    // Off, and on without points, both give the neutral envelope; classic
    // writes fadeout 0xFFFF, faithful keeps the instrument's own.
    for (int num : {-1, 0}) {
        xmins ins;
        ins.samples = {xmtest::ramp(4)};
        ins.fadeout = 0x105;
        ins.venv.points = {{0, 20}, {4, 30}};
        ins.venv.type = num == 0 ? 1 : 6;
        ins.venv.num = num;
        ins.penv = ins.venv;
        convoptions classic;
        classic.classic = true;
        EXPECT_EQ(convert(oneinstrument(ins), classic).ins(1).fadeout, 0xFFFF);
        trsinstr r = convert(oneinstrument(ins)).ins(1);
        EXPECT_EQ(r.fadeout, 0x105);
        EXPECT_EQ(r.vlast, 0);
        EXPECT_EQ(r.vsustain, 255);
        EXPECT_EQ(r.vloopstart, 0);
        EXPECT_EQ(r.vloopend, 255);
        EXPECT_EQ(r.vpoints[0].delta, 1);
        EXPECT_EQ(r.vpoints[0].value, 64);
        EXPECT_EQ(r.vpoints[1].value, 64);
        EXPECT_EQ(r.ppoints[0].value, 32);
        EXPECT_EQ(r.ppoints[1].delta, 1);
        EXPECT_EQ(r.psustain, 255);
    }
    // On with one point: point 1 keeps its default.
    xmins ins;
    ins.samples = {xmtest::ramp(4)};
    ins.venv.points = {{3, 40}};
    ins.venv.type = 1;
    trsinstr r = convert(oneinstrument(ins)).ins(1);
    EXPECT_EQ(r.vlast, 0);
    EXPECT_EQ(r.vpoints[0].delta, 0);
    EXPECT_EQ(r.vpoints[0].value, 40);
    EXPECT_EQ(r.vpoints[1].delta, 1);
    EXPECT_EQ(r.vpoints[1].value, 64);
    EXPECT_EQ(r.fadeout, 0);
}

TEST(Instruments, EnvelopeValuesAboveTheRangeAreClamped) {
    xmins ins;
    ins.samples = {xmtest::ramp(4)};
    ins.venv.points = {{0, 64}, {4, 65}, {6, 0xFFFF}};
    ins.venv.type = 1;
    ins.penv = ins.venv;
    trsinstr r = convert(oneinstrument(ins)).ins(1);
    EXPECT_EQ(r.vpoints[0].value, 64);
    EXPECT_EQ(r.vpoints[1].value, 64);
    EXPECT_EQ(r.vpoints[2].value, 64);
    EXPECT_EQ(r.ppoints[1].value, 64);
}

TEST(Instruments, BadEnvelopesAreRefused) {
    struct {
        bool pan;
        std::vector<std::pair<uint16_t, uint16_t>> pts;
        int num;
        std::string msg;
        bool classic;  // refused only by classic conversion
    } cases[] = {
        {false,
         {{0, 1}, {5, 1}, {5, 1}},
         -1,
         "instrument 1: volume envelope positions do not increase (point 2)\r\n",
         true},
        {true,
         {{9, 1}, {3, 1}},
         -1,
         "instrument 1: panning envelope positions do not increase (point 1)\r\n",
         true},
        {false, {{0, 1}}, 13, "instrument 1: volume envelope has 13 points (at most 12)\r\n", false},
        {true, {{0, 1}}, 255, "instrument 1: panning envelope has 255 points (at most 12)\r\n", false},
    };
    for (const auto &t : cases) {
        xmins ins;
        ins.samples = {xmtest::ramp(4)};
        xmtest::xmenv &e = t.pan ? ins.penv : ins.venv;
        e.points = t.pts;
        e.num = t.num;
        e.type = 1;
        convtest::refused(xmtest::buildxm(oneinstrument(ins)), t.msg, convoptions{0, true, true});
        if (!t.classic) convtest::refused(xmtest::buildxm(oneinstrument(ins)), t.msg);
        e.type = 0;  // the same points with the envelope off are never looked at
        convert(oneinstrument(ins));
    }
}

// Faithful conversion moves a point that does not lie after the one before to
// the tick after it, as trackers pass over it, and says so.
TEST(Instruments, EnvelopePositionsThatDoNotIncreaseAreMoved) {
    struct {
        bool pan;
        std::vector<std::pair<uint16_t, uint16_t>> pts;
        std::vector<uint16_t> deltas;
        std::string warning;
    } cases[] = {
        {false,
         {{0, 64}, {5, 40}, {5, 20}},
         {5, 1},
         "instrument 1: volume envelope positions do not increase: moved point 2 (5 to 6)"},
        {true,
         {{9, 10}, {3, 50}},
         {1},
         "instrument 1: panning envelope positions do not increase: moved point 1 (3 to 10)"},
        // each later point is judged against where the one before was moved to
        {false,
         {{0, 64}, {10, 32}, {10, 16}, {4, 8}, {12, 4}, {20, 0}},
         {10, 1, 1, 1, 7},
         "instrument 1: volume envelope positions do not increase: moved points 2 (10 to 11), "
         "3 (4 to 12), 4 (12 to 13)"},
        // past the last position a 16-bit field holds: deltas still fit
        {true,
         {{0, 0}, {65535, 64}, {2, 32}},
         {65535, 1},
         "instrument 1: panning envelope positions do not increase: moved point 2 (2 to 65536)"},
    };
    for (const auto &t : cases) {
        xmins ins;
        ins.samples = {xmtest::ramp(4)};
        xmtest::xmenv &e = t.pan ? ins.penv : ins.venv;
        e.points = t.pts;
        e.type = 1;
        convtest::converted c = convert(oneinstrument(ins));
        SCOPED_TRACE(t.warning);
        EXPECT_EQ(c.r.warnings, std::vector<std::string>{"warning: " + t.warning + "\r\n"});
        trsinstr r = c.ins(1);
        const envpoint *pts = t.pan ? r.ppoints : r.vpoints;
        ASSERT_EQ(t.pan ? r.plast : r.vlast, t.deltas.size());
        for (size_t j = 0; j < t.pts.size(); j++) {
            EXPECT_EQ(pts[j].delta, j < t.deltas.size() ? t.deltas[j] : 0) << j;
            EXPECT_EQ(pts[j].value, t.pts[j].second) << j;  // values stay with their points
        }
    }
}

TEST(Instruments, Autovibrato) {
    struct {
        uint8_t type, depth, wanttype;
    } cases[] = {{0, 5, 0}, {1, 5, 2}, {2, 5, 3}, {3, 15, 1}, {4, 5, 0}, {200, 5, 0}, {1, 0, 0}};
    for (const auto &t : cases) {
        xmins ins;
        ins.samples = {xmtest::ramp(4)};
        ins.vibtype = t.type;
        ins.vibdepth = t.depth;
        ins.vibsweep = 7;
        ins.vibrate = 9;
        trsinstr r = convert(oneinstrument(ins)).ins(1);
        EXPECT_EQ(r.avtype, t.wanttype);
        EXPECT_EQ(r.avdepth, t.depth);
        EXPECT_EQ(r.avsweep, t.depth ? 7 : 0);
        EXPECT_EQ(r.avrate, t.depth ? 9 : 0);
    }
}

// A keymap may name any sample of the instrument: the faithful conversion
// keeps them all (more than 16 set the header's flag, which the check then
// accepts); the classic one keeps samples 0..15, as earlier versions did.
TEST(Instruments, SamplesPastSixteen) {
    xmmod m;
    xmins big;
    for (int s = 0; s < 23; s++) big.samples.push_back(xmtest::ramp(static_cast<uint32_t>(s + 1)));
    big.notemap[0] = 15;
    big.notemap[1] = 16;
    big.notemap[2] = 22;
    xmins after;
    after.samples = {xmtest::ramp(9)};
    m.instruments = {big, after};
    struct {
        bool classic;
        uint32_t kept;
        uint8_t map16, map22;
    } cases[] = {{false, 23, 16, 22}, {true, 16, 255, 255}};
    for (const auto &t : cases) {
        convtest::converted c = convert(m, convoptions{0, true, t.classic});
        EXPECT_EQ(c.ins(1).smpnum, t.kept) << t.classic;
        EXPECT_EQ(c.hdr.flags & TRS_FLAG_MANYSAMPLES, t.classic ? 0 : TRS_FLAG_MANYSAMPLES);
        EXPECT_EQ(c.ins(1).notemap[0], 15);
        EXPECT_EQ(c.ins(1).notemap[1], t.map16);
        EXPECT_EQ(c.ins(1).notemap[2], t.map22);
        EXPECT_EQ(c.smp(1, t.kept - 1).loopend, t.kept);
        // The next instrument is found behind the data of all 23 samples.
        EXPECT_EQ(c.smp(2, 0).loopend, 9u);
        EXPECT_EQ(+c.smp(2, 0).dataindex, static_cast<int>(t.kept));
        EXPECT_EQ(checkmodule(c.r.trs.data(), c.r.trs.size()), "");
    }
    // Without the flag the check holds an instrument to 16 samples, as before.
    convtest::converted c = convert(m);
    std::vector<uint8_t> v = c.r.trs;
    trsheader h;
    memcpy(&h, v.data(), sizeof h);
    h.flags = static_cast<uint16_t>(h.flags & ~TRS_FLAG_MANYSAMPLES);
    memcpy(v.data(), &h, sizeof h);
    EXPECT_EQ(checkmodule(v.data(), v.size()), "instrument 1: smpnum 23 outside 1..16");
}

TEST(Instruments, AllTwoThousandFortyEightSamples) {
    xmmod m;
    xmins ins;
    for (int s = 0; s < 16; s++) ins.samples.push_back(xmtest::ramp(1));
    m.instruments.assign(128, ins);
    convtest::converted c = convert(m);
    EXPECT_EQ(c.hdr.insnum, 128u);
    EXPECT_EQ(+c.smp(128, 15).dataindex, 2047);
    EXPECT_EQ(c.hdr.smp8len, 4096u);
}

TEST(Instruments, SourceEndingInsideTrailingInstruments) {
    xmmod m;
    xmins a;
    a.samples = {xmtest::ramp(6)};
    m.instruments = {a, a, a, a};
    m.patterns[0].set(0, 0, xmcell{49, 3, 0, 0, 0});
    std::vector<uint8_t> full = xmtest::buildxm(m);
    const size_t insbytes = 263 + 40 + 6;
    const size_t third = full.size() - 2 * insbytes;  // where instrument 3 starts
    // Ends inside the first part, the second part and the sample header of instrument 3.
    for (size_t cut : {third + 10, third + 100, third + 290, third}) {
        std::vector<uint8_t> xm(full.begin(), full.begin() + static_cast<long>(cut));
        convresult r = convtest::convertbytes(xm);
        ASSERT_EQ(r.error, "") << cut;
        EXPECT_EQ(checkmodule(r.trs.data(), r.trs.size()), "");
        trsheader h;
        memcpy(&h, r.trs.data(), sizeof h);
        EXPECT_EQ(h.insnum, 2u);
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0],
                  "warning: source ends inside instrument 3 of 4: instruments from 3 on dropped\r\n");
        EXPECT_EQ(r.trs[h.pattab[0] + 6], 255);  // cells naming it name no instrument
    }
    // Ending inside the data of a kept sample is still refused.
    std::vector<uint8_t> xm(full.begin(), full.begin() + static_cast<long>(third - 1));
    convtest::refused(xm, "source ends early (in the data of sample 0 of instrument 2)\r\n");
}

}  // namespace
