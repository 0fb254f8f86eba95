// XM 1.02 and 1.03 files: instruments before the patterns, all sample data
// after the last pattern, and (1.02) a one-byte row count. Read in their own
// layout, they convert to exactly what the same song gives as 1.04.
#include "convhelp.h"

namespace {

using xmtest::xmcell;
using xmtest::xmins;
using xmtest::xmmod;

xmmod song(uint16_t version) {
    xmmod m;
    m.version = version;
    m.channels = 2;
    m.orders = {0, 1, 2, 1};
    m.patterns.assign(3, xmtest::xmpat{});
    m.patterns[0].rows = 256;  // the largest count a row byte holds
    m.patterns[0].set(0, 0, xmcell{49, 1, 0x40, 0x0C, 0x20});
    m.patterns[0].set(255, 1, xmcell{61, 3, 0, 0x0E, 0x91});
    m.patterns[1].rows = 1;
    m.patterns[1].set(0, 1, xmcell{97, 0, 0, 0, 0});
    m.patterns[2].rows = 7;
    m.patterns[2].useraw = true;  // no cells stored: packed size 0
    xmins a;
    a.samples = {xmtest::ramp(30), xmtest::ramp(20, true)};
    a.samples[1].loop = 1;
    a.samples[1].loopstart = 8;
    a.samples[1].looplen = 24;
    for (int n = 48; n < 96; n++) a.notemap[n] = 1;
    a.venv.points = {{0, 64}, {10, 20}};
    a.venv.type = 1;
    a.fadeout = 300;
    xmins c;
    c.samples = {xmtest::ramp(9)};
    c.samples[0].loop = 2;
    c.samples[0].looplen = 9;
    c.samples[0].relnote = -12;
    m.instruments = {a, xmins{}, c};  // an instrument without samples between
    return m;
}

TEST(OldLayouts, ConvertAsTheSameSongIn104) {
    convresult want = convtest::convertbytes(xmtest::buildxm(song(0x0104)));
    ASSERT_TRUE(want.ok()) << want.error;
    for (uint16_t v : {uint16_t{0x0102}, uint16_t{0x0103}}) {
        SCOPED_TRACE(v);
        std::vector<uint8_t> xm = xmtest::buildxm(song(v));
        convresult r = convtest::convertbytes(xm);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.trs == want.trs);
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_EQ(checkxmsignature(xm.data(), xm.size()), "");
    }
}

TEST(OldLayouts, SourcesCutShort) {
    // 1.02: header to 336, three instruments (263 + 2 x 40, 263, 263 + 40),
    // then three patterns (8-byte headers), then the data.
    std::vector<uint8_t> full = xmtest::buildxm(song(0x0102));
    const size_t ins2 = 336 + 263 + 80, pats = ins2 + 263 + 263 + 40;
    const struct {
        size_t keep;
        std::string msg;
    } cases[] = {
        {ins2 + 10, "source ends early (in instrument 2)\r\n"},
        {pats + 4, "source ends early (in the header of pattern 0)\r\n"},
        {pats + 20, "source ends early (in the data of pattern 0)\r\n"},
        {full.size() - 1, "source ends early (in the data of sample 0 of instrument 3)\r\n"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.keep);
        convtest::refused(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(t.keep)),
                          t.msg);
    }
}

}  // namespace
