// Header, order list and patterns: fields taken from the XM header, panning
// tables, restart, cell encodings, orders naming patterns the file lacks.
#include "convhelp.h"
#include "trsengine.h"

namespace {

using convtest::convert;
using xmtest::xmcell;
using xmtest::xmmod;

TEST(Header, FieldsFromTheXmHeader) {
    xmmod m = xmtest::simplexm();
    m.channels = 7;
    m.orders = {0, 0, 0};
    m.restart = 2;
    m.tempo = 0x0103;  // only the low byte counts
    m.bpm = 0x7D;
    convtest::converted c = convert(m);
    const trsheader &h = c.hdr;
    EXPECT_TRUE(trs_ismagic(h.magic));
    EXPECT_EQ(h.ordnum, 3u);
    EXPECT_EQ(h.restart, 2u);
    EXPECT_EQ(h.channels, 7u);
    EXPECT_EQ(h.patnum, 1u);
    EXPECT_EQ(h.insnum, 1u);
    EXPECT_EQ(h.initspeed, 3);
    EXPECT_EQ(h.inittempo, 0x7D);
    EXPECT_EQ(h.flags, TRS_FLAG_LINEAR | TRS_FLAG_DELTA | TRS_FLAG_FAITHFUL);
    EXPECT_EQ(h.minpitch, -18432);
    EXPECT_EQ(h.maxpitch, 24576);

    m.flags = 0;  // Amiga periods
    m.orders.resize(256, 0);
    m.orders[200] = 77;  // beyond the song: copied as it stands
    m.ordnum = 3;
    c = convert(m, convoptions{0, false, true});
    EXPECT_EQ(c.hdr.flags, 0);  // classic: no faithful flag
    EXPECT_EQ(c.hdr.minpitch, 107);
    EXPECT_EQ(c.hdr.maxpitch, 438272);
    EXPECT_EQ(c.hdr.orders[200], 77);
}

// A tempo above 255 (files saved by later trackers hold up to 1000): the
// faithful conversion keeps it in the extension record after the fixed part,
// which the check bounds and the engine starts from; the classic one keeps the
// low byte, as earlier versions did, and its image is as it was.
TEST(Header, TempoAbove255InTheExtensionRecord) {
    xmmod m = xmtest::simplexm();
    m.bpm = 1000;
    convtest::converted c = convert(m);
    ASSERT_TRUE(c.r.ok());
    EXPECT_EQ(c.hdr.flags & TRS_FLAG_EXTENDED, TRS_FLAG_EXTENDED);
    EXPECT_EQ(c.hdr.inittempo, 255);
    trsextension x;
    ASSERT_GE(c.r.trs.size(), TRS_FIXEDSIZE + sizeof x);
    memcpy(&x, c.r.trs.data() + TRS_FIXEDSIZE, sizeof x);
    EXPECT_EQ(x.size, sizeof x);
    EXPECT_EQ(x.inittempo, 1000);
    EXPECT_EQ(x.reserved, 0);
    EXPECT_EQ(c.hdr.instab[0], TRS_FIXEDSIZE + sizeof x);
    EXPECT_EQ(checkmodule(c.r.trs.data(), c.r.trs.size()), "");
    // The engine's ticks at 1000: 110 frames (44100 * 5 / 2 / 1000, rounded down).
    trs_player p;
    std::vector<uint8_t> img = c.r.trs;
    ASSERT_EQ(trs_load(&p, img.data(), img.size()), TRS_OK);
    ASSERT_EQ(trs_start(&p, 0), TRS_OK);
    trs_set_repeat(&p, 0);
    std::vector<int32_t> out(2 * 4096);
    uint64_t frames = 0;
    for (uint32_t n; (n = trs_render(&p, 4096, out.data())) != 0;) frames += n;
    EXPECT_EQ(frames, uint64_t{64} * 6 * 110);  // one 64-row pattern at speed 6

    // Past the record's bounds, the check refuses; so does today's image with the flag and no record.
    auto patched = [&](void (*f)(std::vector<uint8_t> &)) {
        std::vector<uint8_t> v = c.r.trs;
        f(v);
        return checkmodule(v.data(), v.size());
    };
    EXPECT_NE(patched([](std::vector<uint8_t> &v) {
                  v[TRS_FIXEDSIZE + 4] = 0xE9;
                  v[TRS_FIXEDSIZE + 5] = 3;
              }),
              "");  // 1001
    EXPECT_NE(patched([](std::vector<uint8_t> &v) {
                  v[TRS_FIXEDSIZE + 4] = 0;
                  v[TRS_FIXEDSIZE + 5] = 0;
              }),
              "");
    EXPECT_NE(patched([](std::vector<uint8_t> &v) { v[TRS_FIXEDSIZE] = 9; }), "");
    EXPECT_NE(patched([](std::vector<uint8_t> &v) {
                  v[offsetof(trsheader, flags)] =
                      static_cast<uint8_t>(v[offsetof(trsheader, flags)] & ~TRS_FLAG_FAITHFUL);
              }),
              "");

    convtest::converted cl = convert(m, convoptions{0, false, true});
    EXPECT_EQ(cl.hdr.flags & TRS_FLAG_EXTENDED, 0);
    EXPECT_EQ(cl.hdr.inittempo, 1000 & 0xFF);
    EXPECT_EQ(cl.hdr.instab[0], uint32_t{TRS_FIXEDSIZE});
}

TEST(Header, SongsTheTrackerSavedTakeItsPanningLaw) {
    // The tracker pads its title with spaces; a zero there shows another
    // program that wrote the tracker's name. A later tracker that played the
    // song with the law says so by its version and its song extension's mix
    // mode. Classic conversion never marks it.
    struct origin {
        const char *tracker, *title;
        int mixmode;  // -1: no song extension
        bool power;
    };
    const origin cases[] = {
        {"FastTracker v2.00   ", "song title          ", -1, true},
        {"Fasttracker II clone", "song title          ", -1, true},
        {"Fasttracker II clone", "song title", -1, true},
        {"FastTracker v2.00   ", "song title", -1, false},
        {"FastTracker v2.00", "song title          ", -1, false},
        {"MilkyTracker        ", "song title          ", -1, false},
        {"XMLiTE", "song title          ", -1, false},
        {"OpenMPT 1.22.07.18  ", "song title", -1, false},
        {"OpenMPT 1.22.07.19  ", "song title", -1, true},
        {"OpenMPT 1.22.x7.19  ", "song title", -1, false},
        {"OpenMPT 1.31.06.00  ", "song title", 5, true},
        {"OpenMPT 1.31.06.00  ", "song title", 4, false},
        {"OpenMPT 1.23.01.03  ", "song title", 4, true},
        {"OpenMPT 1.23.01.04  ", "song title", 4, false},
        {"OpenMPT 1.31.06.00  ", "song title", 0, false},
        {"OpenMPT 1.20.00.39  ", "song title", 5, true},
    };
    for (const origin &o : cases) {
        std::vector<uint8_t> xm = xmtest::buildxm(xmtest::simplexm());
        char field[20] = {};
        memcpy(field, o.title, strlen(o.title));
        memcpy(xm.data() + 17, field, 20);
        memset(field, 0, 20);
        memcpy(field, o.tracker, strlen(o.tracker));
        memcpy(xm.data() + 38, field, 20);
        if (o.mixmode >= 0) {
            // Tags: code, 16-bit size, data; the mix mode between two others.
            const uint8_t ext[] = {'S', 'T', 'P', 'M', '.', 'B', 'P',
                                   'R', 4,   0,   4,   0,   0,   0,
                                   '.', 'M', 'M', 'P', 4,   0,   static_cast<uint8_t>(o.mixmode),
                                   0,   0,   0,   '.', 'F', 'S', 'M',
                                   2,   0,   1,   0};
            xm.insert(xm.end(), ext, ext + sizeof ext);
        }
        for (bool classic : {false, true}) {
            convoptions opt;
            opt.classic = classic;
            convresult r = convtest::convertbytes(xm, opt);
            ASSERT_TRUE(r.ok()) << r.error;
            trsheader h;
            memcpy(&h, r.trs.data(), sizeof h);
            EXPECT_EQ((h.flags & TRS_FLAG_POWERPAN) != 0, o.power && !classic)
                << o.tracker << " / " << o.title << " / " << o.mixmode << (classic ? " (classic)" : "");
        }
    }
    // Tags that do not end where the file does are no extension: the version decides.
    std::vector<uint8_t> xm = xmtest::buildxm(xmtest::simplexm());
    memcpy(xm.data() + 38, "OpenMPT 1.31.06.00  ", 20);
    const uint8_t cut[] = {'S', 'T', 'P', 'M', '.', 'M', 'M', 'P', 4, 0,
                           4,   0,   0,   0,   '.', 'F', 'S', 'M', 9, 0};
    xm.insert(xm.end(), cut, cut + sizeof cut);
    convresult r = convtest::convertbytes(xm);
    ASSERT_TRUE(r.ok()) << r.error;
    trsheader h;
    memcpy(&h, r.trs.data(), sizeof h);
    EXPECT_NE(h.flags & TRS_FLAG_POWERPAN, 0);
}

TEST(Header, PanningTables) {
    struct {
        int mode;
        uint8_t first[4];
        bool fixed;
    } cases[] = {
        {0, {128, 128, 128, 128}, false}, {1, {0, 255, 255, 0}, true},   {2, {64, 192, 192, 64}, true},
        {3, {0, 255, 0, 255}, true},      {4, {64, 192, 64, 192}, true}, {5, {128, 128, 128, 128}, true},
    };
    for (const auto &t : cases) {
        convtest::converted c = convert(xmtest::simplexm(), convoptions{t.mode, true});
        SCOPED_TRACE(t.mode);
        EXPECT_EQ(memcmp(c.hdr.initpan, t.first, 4), 0);
        EXPECT_EQ(memcmp(c.hdr.initpan + 28, t.first, 4), 0);  // the group repeats to channel 31
        EXPECT_EQ((c.hdr.flags & TRS_FLAG_FIXEDPAN) != 0, t.fixed);
    }
}

TEST(Header, RestartAndMissingPatterns) {
    struct {
        std::vector<uint8_t> orders;
        int ordnum;
        uint16_t restart;
        uint32_t wantrestart, wantpatnum;
    } cases[] = {
        {{0, 0, 0, 0}, 4, 5, 0, 1},                      // past the song: 0
        {{0, 0, 0, 0, 0}, 4, 4, 4, 1},                   // one past stays, entry 4 names pattern 0
        {{0, 0, 0, 0, 3}, 4, 4, 4, 4},                   // ... and the pattern it names is added
        {{0, 3, 1}, 3, 0, 0, 4},                         // patterns 1..3 added (the file holds 1)
        {{0, 0, 0, 9}, 3, 0, 0, 1},                      // entries past the song are not played
        {std::vector<uint8_t>(256, 0), 256, 256, 0, 1},  // no entry past a full list
    };
    for (const auto &t : cases) {
        xmmod m = xmtest::simplexm();
        m.orders = t.orders;
        m.ordnum = t.ordnum;
        m.restart = t.restart;
        convtest::converted c = convert(m);
        SCOPED_TRACE(testing::PrintToString(t.orders));
        EXPECT_EQ(c.hdr.restart, t.wantrestart);
        EXPECT_EQ(c.hdr.patnum, t.wantpatnum);
        for (uint32_t p = 1; p < c.hdr.patnum; p++) {
            std::vector<uint8_t> want(68, 0);
            want[0] = 64;
            EXPECT_EQ(c.pattern(p), want);
            EXPECT_GT(c.hdr.pattab[p], c.hdr.pattab[p - 1]);  // after the file's, in order
        }
    }
}

TEST(Patterns, EmptyPatternsAndPackedSizeZero) {
    xmmod m = xmtest::simplexm();
    m.patterns.resize(2);
    m.patterns[0].set(3, 1, xmcell{49, 1, 0, 0, 0});
    m.patterns[1].rows = 10;
    m.patterns[1].useraw = true;  // no cell data at all
    m.orders = {0, 1};
    convtest::converted c = convert(m);
    std::vector<uint8_t> p0 = c.pattern(0);
    EXPECT_EQ(p0.size(), 68u + 3);
    std::vector<uint8_t> want(14, 0);
    want[0] = 10;
    EXPECT_EQ(c.pattern(1), want);
    EXPECT_EQ(c.hdr.pattab[0], c.hdr.instab[0] + TRS_INSTRSIZE + TRS_SAMPLESIZE);
}

TEST(Patterns, CellEncodings) {
    // Instruments 1 and 3 have samples, 2 has none: 3 becomes TRS instrument 2.
    xmmod m = xmtest::simplexm();
    m.instruments.resize(3);
    m.instruments[2].samples.push_back(xmtest::ramp(4));
    struct {
        xmcell in;
        std::vector<uint8_t> out;  // the cell in channel 2
    } cases[] = {
        {{49, 3, 0, 0, 0}, {0x22, 49, 2}},
        {{97, 0, 0, 0, 0}, {0x22, 97, 0}},     // key off alone
        {{0, 0, 0, 14, 0xD3}, {0x82, 49, 3}},  // ED3 note delay
        {{0, 0, 0, 14, 0x00}, {0x82, 36, 0}},  // E00 is still stored
        {{0, 0, 0x40, 0, 0}, {0x42, 0x40}},
        {{0, 0, 0, 0, 0x01}, {0x82, 0, 1}},  // 001 arpeggio
        {{0, 0, 0, 0x0C, 0}, {0x82, 0x0C, 0}},
        {{0, 2, 0, 0, 0}, {0x22, 0, 255}},                         // instrument without samples
        {{5, 9, 0, 0, 0}, {0x22, 5, 255}},                         // beyond the instrument count
        {{60, 1, 0x50, 10, 0x0F}, {0xE2, 60, 1, 0x50, 10, 0x0F}},  // unpacked in the XM
        {{98, 1, 0, 0, 0}, {0x22, 0, 1}},                          // damaged note: no note
        {{120, 0, 0x10, 0, 0}, {0x42, 0x10}},
    };
    for (const auto &t : cases) {
        m.patterns[0] = xmtest::xmpat{};
        m.patterns[0].set(5, 2, t.in);
        convtest::converted c = convert(m);
        SCOPED_TRACE(testing::PrintToString(t.out));
        EXPECT_EQ(c.row(0, 5), t.out);
    }
    // Nothing in the cell (also after dropping a damaged note): no bytes at all.
    for (xmcell empty : {xmcell{0, 0, 0, 0, 0}, xmcell{99, 0, 0, 0, 0}}) {
        m.patterns[0] = xmtest::xmpat{};
        m.patterns[0].set(5, 2, empty);
        EXPECT_EQ(convert(m).pattern(0).size(), 68u);
    }
}

TEST(Patterns, FinePatternDelayInTheFaithfulConversion) {
    // X6y becomes the fine pattern delay (effect 22) with y, and a bare M
    // (no command of the format) nothing; the classic conversion keeps both.
    xmmod m = xmtest::simplexm();
    convoptions classic;
    classic.classic = true;
    const struct {
        xmcell in;
        std::vector<uint8_t> faithful, classic;
    } cases[] = {
        {{0, 0, 0, 33, 0x63}, {0x82, TRS_FX_FINEDELAY, 3}, {0x82, 33, 0x63}},
        {{0, 0, 0, 33, 0x13}, {0x82, 33, 0x13}, {0x82, 33, 0x13}},  // X1y stays
        {{0, 0, 0, 22, 0x05}, {}, {0x82, 22, 5}},
    };
    for (const auto &t : cases) {
        m.patterns[0] = xmtest::xmpat{};
        m.patterns[0].set(5, 2, t.in);
        EXPECT_EQ(convert(m).row(0, 5), t.faithful);
        EXPECT_EQ(convert(m, classic).row(0, 5), t.classic);
    }
}

TEST(Patterns, CellsOfARowInChannelOrder) {
    xmmod m = xmtest::simplexm();
    m.channels = 32;
    m.patterns[0].rows = 2;
    m.patterns[0].set(1, 31, xmcell{1, 1, 0, 0, 0});
    m.patterns[0].set(1, 0, xmcell{0, 0, 0x20, 0, 0});
    m.patterns[0].set(1, 7, xmcell{0, 0, 0, 15, 3});
    convtest::converted c = convert(m);
    EXPECT_EQ(c.row(0, 0), std::vector<uint8_t>{});
    EXPECT_EQ(c.row(0, 1), (std::vector<uint8_t>{0x40, 0x20, 0x87, 15, 3, 0x3F, 1, 1}));
}

TEST(Patterns, RefusesRowCountsAndDataThatEndsEarly) {
    for (uint16_t rows : {uint16_t{0}, uint16_t{257}, uint16_t{1000}}) {
        xmmod m = xmtest::simplexm();
        m.patterns[0].rows = rows;
        m.patterns[0].useraw = true;
        convtest::refused(xmtest::buildxm(m),
                          "pattern 0 has " + std::to_string(rows) + " rows (1 to 256 allowed)\r\n");
    }
    xmmod m = xmtest::simplexm();
    m.patterns.resize(2);
    m.orders = {1};
    m.patterns[1].rows = 2;
    m.patterns[1].useraw = true;
    m.patterns[1].raw = std::vector<uint8_t>(7, 0x80);  // 8 cells needed
    convtest::refused(xmtest::buildxm(m), "pattern 1 data ends before its last cell\r\n");
    m.patterns[1].raw = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81};  // a field missing
    convtest::refused(xmtest::buildxm(m), "pattern 1 data ends before its last cell\r\n");
    m.patterns[1].raw.back() = 0x80;
    convert(m);
}

}  // namespace
