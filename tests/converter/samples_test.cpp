// Sample data and layout: XM's per-sample delta coding undone, guard points,
// area sizes and padding, the smptab offsets, the area-wide delta coding.
#include "convhelp.h"

namespace {

using convtest::convert;
using xmtest::xmcell;
using xmtest::xmins;
using xmtest::xmmod;
using xmtest::xmsmp;

xmsmp wave(uint32_t n, bool is16, int32_t seed) {
    xmsmp s;
    s.is16 = is16;
    for (uint32_t i = 0; i < n; i++)
        s.points.push_back(
            static_cast<int32_t>((i * 37u + static_cast<uint32_t>(seed)) % (is16 ? 65536u : 256u)) -
            (is16 ? 32768 : 128));
    return s;
}

int32_t point8(const convtest::converted &c, size_t at) { return static_cast<int8_t>(c.r.trs[at]); }
int32_t point16(const convtest::converted &c, size_t at) {
    return static_cast<int16_t>(c.r.trs[at] | c.r.trs[at + 1] << 8);
}

TEST(Samples, PackedEightBitDataIsUnpacked) {
    // A delta table, then one index per point, low nibble first: indices 1..5
    // pick the deltas 1, 2, 3, 4, -8, so the points run 1, 3, 6, 10, 2.
    xmsmp s;
    s.length = 5;
    s.packed = {0, 1, 2, 3, 4, 0xF8, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x21, 0x43, 0x05};
    xmins ins;
    ins.samples = {s, wave(4, false, 7)};  // the next sample's data follows the packed bytes
    ins.notemap[0] = 1;
    xmmod m;
    m.instruments = {ins};
    convtest::converted c = convert(m, convoptions{0, false});
    const size_t at = c.hdr.smptab[0];
    const int32_t want[] = {1, 3, 6, 10, 2, 2};  // the guard repeats the last point
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(point8(c, at + i), want[i]) << i;
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(point8(c, c.hdr.smptab[1] + i), wave(4, false, 7).points[i]);
    EXPECT_TRUE(c.r.warnings.empty());
}

TEST(Samples, EightBitAreaOffsetsAndGuards) {
    // One 256-row pattern of 901 full cells puts the sample data at 0x3E92.
    xmmod m;
    m.channels = 32;
    m.patterns[0].rows = 256;
    for (int i = 0; i < 901; i++)
        m.patterns[0].set(static_cast<uint16_t>(i / 32), static_cast<uint8_t>(i % 32),
                          xmcell{49, 1, 0x30, 0x0C, 0x20});
    xmins ins;
    xmsmp a = wave(487, false, 3);
    a.loop = 1;
    a.loopstart = 15;
    a.looplen = 472;
    ins.samples = {a, wave(1192, false, 11)};
    ins.notemap[0] = 1;
    m.instruments = {ins};
    convtest::converted c = convert(m, convoptions{0, false});
    EXPECT_EQ(c.hdr.smpofs, 0x3E92u);
    EXPECT_EQ(c.hdr.smptab[0], 0x3E92u);
    EXPECT_EQ(c.hdr.smptab[1], 0x407Au);
    EXPECT_EQ(c.hdr.smptab[2], 0u);
    EXPECT_EQ(c.hdr.smp8len, 1696u);
    EXPECT_EQ(c.hdr.smp16len, 0u);
    EXPECT_EQ(c.r.trs.size(), 0x3E92u + 1696);
    trssample h = c.smp(1, 0);
    EXPECT_EQ(h.loopstart, 15u);
    EXPECT_EQ(h.loopend, 487u);
    EXPECT_EQ(h.smpflags, 0x08);
    EXPECT_EQ(c.smp(1, 1).loopend, 1192u);
    for (uint32_t i = 0; i < 487; i++) ASSERT_EQ(point8(c, 0x3E92 + i), a.points[i]) << i;
    EXPECT_EQ(point8(c, 0x3E92 + 487), a.points[15]);                          // forward loop: loop start
    EXPECT_EQ(point8(c, 0x407A + 1192), wave(1192, false, 11).points[1191]);   // else the last point
    for (uint32_t i = 1681; i < 1696; i++) EXPECT_EQ(c.r.trs[0x3E92 + i], 0);  // padding
}

TEST(Samples, SixteenBitAreaAndGuards) {
    xmins ins;
    for (uint32_t n : {42u, 168u, 84u, 42u}) ins.samples.push_back(wave(n, true, static_cast<int32_t>(n)));
    ins.samples[1].loop = 1;
    ins.samples[1].loopstart = 100;  // bytes: point 50
    ins.samples[1].looplen = 200;
    ins.samples[2].loop = 2;
    ins.samples[2].looplen = 20;
    xmmod m;
    m.instruments = {ins};
    // Classic: every sample whole, the data past a loop's end included.
    convtest::converted c = convert(m, convoptions{0, false, true});
    EXPECT_EQ(c.hdr.smp8len, 0u);
    EXPECT_EQ(c.hdr.smp16len, 344u);
    EXPECT_EQ(c.hdr.smptab[0], c.hdr.smpofs);  // only 16-bit data: its area starts at smpofs
    EXPECT_EQ(c.hdr.smptab[1], c.hdr.smpofs + 2 * 43);
    EXPECT_EQ(c.hdr.smptab[3], c.hdr.smpofs + 2 * (43 + 169 + 85));
    EXPECT_EQ(c.r.trs.size(), c.hdr.smpofs + 2 * 344u);
    EXPECT_EQ(point16(c, c.hdr.smptab[0] + 2 * 42), ins.samples[0].points[41]);
    EXPECT_EQ(point16(c, c.hdr.smptab[1] + 2 * 5), ins.samples[1].points[5]);
    EXPECT_EQ(point16(c, c.hdr.smptab[1] + 2 * 168), ins.samples[1].points[50]);
    EXPECT_EQ(point16(c, c.hdr.smptab[2] + 2 * 84), ins.samples[2].points[83]);  // ping-pong
}

TEST(Samples, GuardPointByLoopKind) {
    struct {
        uint8_t loop;
        uint32_t at;  // the unfolded ping-pong loop is 3 points longer
        int32_t guard;
    } cases[] = {{0, 4, 40}, {1, 4, 20}, {2, 7, 20}};
    for (const auto &t : cases) {
        xmins ins;
        xmsmp s;
        s.points = {10, 20, 30, 40};
        s.loop = t.loop;
        s.loopstart = 1;
        s.looplen = 3;
        ins.samples = {s};
        xmmod m;
        m.instruments = {ins};
        convtest::converted c = convert(m, convoptions{0, false});
        EXPECT_EQ(point8(c, c.hdr.smptab[0] + t.at), t.guard);
    }
}

// A faithful image keeps a looped sample up to its loop end, a ping-pong loop
// followed by itself reversed, so the guard behind is the loop start; classic
// keeps the whole sample and puts the guard after it (a ping-pong loop's last
// point when the loop ends there).
TEST(Samples, LoopedSamplesEndAtTheLoopEnd) {
    for (bool is16 : {false, true})
        for (uint8_t loop : {uint8_t{1}, uint8_t{2}})
            for (bool classic : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "16-bit " << is16 << " loop " << +loop << " classic " << classic);
                xmins ins;
                xmsmp s = wave(10, is16, 5);
                s.loop = loop;
                s.loopstart = is16 ? 4 : 2;  // points 2..5
                s.looplen = is16 ? 8 : 4;
                ins.samples = {s, wave(3, is16, 9)};
                xmmod m;
                m.instruments = {ins};
                convtest::converted c = convert(m, convoptions{0, false, classic});
                const bool unfolded = loop == 2 && !classic;
                const uint32_t stored = classic || unfolded ? 10 : 6, width = is16 ? 2 : 1;
                const int32_t guard = loop == 1 || unfolded ? s.points[2] : s.points[stored - 1];
                auto point = [&](uint32_t g, uint32_t i) {
                    size_t at = c.hdr.smptab[g] + width * i;
                    return is16 ? point16(c, at) : point8(c, at);
                };
                EXPECT_EQ(c.smp(1, 0).loopend, classic && !is16 ? 7u
                                               : unfolded       ? 10u
                                                                : 6u);  // classic 8-bit: one point more
                EXPECT_EQ(point(0, 5), s.points[5]);
                if (unfolded) {
                    EXPECT_EQ(point(0, 6), s.points[5]);
                    EXPECT_EQ(point(0, 9), s.points[2]);
                }
                EXPECT_EQ(point(0, stored), guard);
                EXPECT_EQ(c.hdr.smptab[1], c.hdr.smptab[0] + width * (stored + 1));
                EXPECT_EQ(point(1, 0), ins.samples[1].points[0]);
            }
}

TEST(Samples, XmDeltaCodingIsUndone) {
    xmins ins;
    ins.samples = {xmsmp{}};
    ins.samples[0].points = {100, -56, 44};
    xmmod m;
    m.instruments = {ins};
    std::vector<uint8_t> xm = xmtest::buildxm(m);
    ASSERT_EQ(std::vector<uint8_t>(xm.end() - 3, xm.end()), (std::vector<uint8_t>{100, 100, 100}));
    convtest::converted c = convert(m, convoptions{0, false});
    EXPECT_EQ(point8(c, c.hdr.smpofs + 0), 100);
    EXPECT_EQ(point8(c, c.hdr.smpofs + 1), -56);
    EXPECT_EQ(point8(c, c.hdr.smpofs + 2), 44);
}

TEST(Samples, AreaWideDeltaCoding) {
    xmins ins;
    ins.samples = {wave(487, false, 5), wave(30, true, 9), wave(1192, false, 7), wave(3, true, 1)};
    xmmod m;
    m.instruments = {ins};
    convtest::converted plain = convert(m, convoptions{0, false});
    convtest::converted coded = convert(m, convoptions{0, true});
    EXPECT_EQ(plain.hdr.flags & TRS_FLAG_DELTA, 0);
    EXPECT_EQ(coded.hdr.flags & TRS_FLAG_DELTA, TRS_FLAG_DELTA);
    ASSERT_EQ(plain.r.trs.size(), coded.r.trs.size());
    const size_t ofs = plain.hdr.smpofs, len8 = plain.hdr.smp8len, len16 = plain.hdr.smp16len;
    // Everything before the areas is the same.
    EXPECT_TRUE(std::equal(plain.r.trs.begin() + 0x1C, plain.r.trs.begin() + static_cast<long>(ofs),
                           coded.r.trs.begin() + 0x1C));
    // A running sum over each area from 0 gives back the plain area exactly.
    uint8_t s8 = 0;
    for (size_t i = 0; i < len8; i++) {
        s8 = static_cast<uint8_t>(s8 + coded.r.trs[ofs + i]);
        ASSERT_EQ(s8, plain.r.trs[ofs + i]) << i;
    }
    uint16_t s16 = 0;
    for (size_t i = 0; i < len16; i++) {
        const size_t at = ofs + len8 + 2 * i;
        s16 = static_cast<uint16_t>(s16 + (coded.r.trs[at] | coded.r.trs[at + 1] << 8));
        ASSERT_EQ(s16, static_cast<uint16_t>(plain.r.trs[at] | plain.r.trs[at + 1] << 8)) << i;
    }
    // The first padding byte undoes the last guard point; the 16-bit area starts from 0.
    const size_t pad = ofs + 487 + 1 + 1192 + 1;
    EXPECT_EQ(coded.r.trs[pad], static_cast<uint8_t>(-plain.r.trs[pad - 1]));
    EXPECT_EQ(coded.r.trs[pad + 1], 0);
    EXPECT_EQ(point16(coded, ofs + len8), point16(plain, ofs + len8));
}

}  // namespace
