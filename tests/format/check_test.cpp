// The module check: a valid image built in a few lines, one table of single
// faults with the message each must give, the images that must pass, and
// damaged images that must be refused without a read past the end.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>

#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "engine.h"
#include "trsbuild.h"

namespace {

using bytes = std::vector<uint8_t>;
using trstest::cell;

// Packed fields go into the EXPECT macros as values (unary +): they bind
// references, and a packed field may be misaligned.
// Field edits through copies, so the test never aliases the byte buffer.
template <typename T, typename F>
void edit(bytes &v, size_t ofs, F f) {
    T t;
    memcpy(&t, v.data() + ofs, sizeof t);
    f(t);
    memcpy(v.data() + ofs, &t, sizeof t);
}
trsheader header(const bytes &v) {
    trsheader h;
    memcpy(&h, v.data(), sizeof h);
    return h;
}
template <typename F>
void hdr(bytes &v, F f) {
    edit<trsheader>(v, 0, f);
}
size_t insofs(const bytes &v, int i) { return header(v).instab[i]; }
size_t smpofs(const bytes &v, int i, int k) {
    return insofs(v, i) + TRS_INSTRSIZE + 16u * static_cast<unsigned>(k);
}
template <typename F>
void ins(bytes &v, int i, F f) {
    edit<trsinstr>(v, insofs(v, i), f);
}
template <typename F>
void smp(bytes &v, int i, int k, F f) {
    edit<trssample>(v, smpofs(v, i, k), f);
}
void put32(bytes &v, size_t at, uint32_t x) { memcpy(v.data() + at, &x, 4); }

// Appends a pattern (row count, then raw rows) after the sample areas and makes
// it pattern 0, so a damaged pattern can run into the true end of the image.
void appendpattern(bytes &v, uint32_t rows, std::vector<uint8_t> raw) {
    uint32_t at = static_cast<uint32_t>(v.size());
    v.resize(at + 4);
    put32(v, at, rows);
    v.insert(v.end(), raw.begin(), raw.end());
    hdr(v, [&](trsheader &h) { h.pattab[0] = at; });
}

std::string check(const bytes &v) {
    trstest::image im = trstest::exactcopy(v);  // exact size: ASan sees any overread
    return checkmodule(im.data(), im.size);
}

// Two instruments, both sample widths, all loop kinds, envelopes, three orders
// over two patterns with every cell shape.
trstest::module richmodule() {
    trstest::module m;
    m.channels = 4;
    m.orders = {0, 1, 0};
    m.patterns.resize(2);
    m.patterns[0].rows = 8;
    m.patterns[0].set(0, cell{0, 49, 1, 0x40, 0, 0});
    m.patterns[0].set(0, cell{3, 61, 2, 0, TRS_FX_E + TRS_EX_RETRIG, 3});
    m.patterns[0].set(2, cell{1, 0, 0, 0x20, 0, 0});
    m.patterns[0].set(4, cell{0, 97, 0, 0, 0, 0});
    m.patterns[1].rows = 256;
    m.patterns[1].set(255, cell{2, 0, 0, 0, TRS_FX_SPEEDTEMPO, 6});

    trstest::instrument a;
    a.volenv({{4, 52}, {10, 64}, {0, 14}}, 1, 0, 1);
    a.panenv({{2, 0}, {0, 64}});
    a.rec.avdepth = 15;
    a.rec.avtype = 3;
    trstest::sample s8;
    for (int i = 0; i < 487; i++) s8.points.push_back((i * 7) % 256 - 128);
    s8.loop = TRS_SMP_LOOP;
    s8.loopstart = 15;
    s8.loopend = 487;
    trstest::sample s16;
    s16.is16 = true;
    for (int i = 0; i < 42; i++) s16.points.push_back(i % 2 ? 32767 : -32768);
    a.samples = {s8, s16};
    a.rec.notemap[60] = 1;

    trstest::instrument b;
    trstest::sample pp;
    pp.is16 = true;
    for (int i = 0; i < 168; i++) pp.points.push_back(i * 300 - 25000);
    pp.loop = TRS_SMP_LOOP | TRS_SMP_PINGPONG;
    pp.loopstart = 10;
    pp.loopend = 100;
    b.samples = {pp};
    m.instruments = {a, b};
    m.flags = TRS_FLAG_LINEAR | TRS_FLAG_DELTA;
    return m;
}

const bytes &base() {
    static const bytes b = trstest::build(richmodule());
    return b;
}

struct fault {
    const char *name;
    std::function<void(bytes &)> mutate;
    const char *message;  // a fragment of the expected message
};

const fault faults[] = {
    {"short", [](bytes &v) { v.resize(TRS_FIXEDSIZE - 1); }, "shorter than its fixed part"},
    {"magic", [](bytes &v) { v[3] = ' '; }, "bad magic"},
    {"ordnum 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.ordnum = 0; }); }, "ordnum 0 outside 1..256"},
    {"ordnum 257", [](bytes &v) { hdr(v, [](trsheader &h) { h.ordnum = 257; }); }, "ordnum 257"},
    {"restart past ordnum", [](bytes &v) { hdr(v, [](trsheader &h) { h.restart = 4; }); },
     "restart 4 outside 0..3"},
    {"restart 256", [](bytes &v) { hdr(v, [](trsheader &h) { h.ordnum = h.restart = 256; }); },
     "restart 256 names no order entry"},
    {"restart entry",
     [](bytes &v) {
         hdr(v, [](trsheader &h) {
             h.restart = 3;
             h.orders[3] = 2;
         });
     },
     "restart order 3 names pattern 2"},
    {"channels 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.channels = 0; }); },
     "channels 0 outside 1..32"},
    {"channels 33", [](bytes &v) { hdr(v, [](trsheader &h) { h.channels = 33; }); }, "channels 33"},
    {"patnum 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.patnum = 0; }); }, "patnum 0 outside 1..256"},
    {"patnum 257", [](bytes &v) { hdr(v, [](trsheader &h) { h.patnum = 257; }); }, "patnum 257"},
    {"insnum 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.insnum = 0; }); }, "insnum 0 outside 1..128"},
    {"insnum 129", [](bytes &v) { hdr(v, [](trsheader &h) { h.insnum = 129; }); }, "insnum 129"},
    {"tempo 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.inittempo = 0; }); }, "inittempo is 0"},
    {"pitch bounds", [](bytes &v) { hdr(v, [](trsheader &h) { h.minpitch = h.maxpitch + 1; }); },
     "minpitch 24577 above maxpitch 24576"},
    // The engine steps a clamped pitch by up to 4080 before clamping again:
    // at the int32 limits the next step overflowed.
    {"pitch at int32 min",
     [](bytes &v) { hdr(v, [](trsheader &h) { h.minpitch = h.maxpitch = INT32_MIN; }); },
     "minpitch -2147483648 outside -18432..24576 (linear frequencies)"},
    {"pitch at int32 max",
     [](bytes &v) { hdr(v, [](trsheader &h) { h.minpitch = h.maxpitch = INT32_MAX; }); },
     "maxpitch 2147483647 outside -18432..24576"},
    {"amiga bounds, linear mode",
     [](bytes &v) {
         hdr(v, [](trsheader &h) {
             h.minpitch = TRS_AMIGA_MINPITCH;
             h.maxpitch = TRS_AMIGA_MAXPITCH;
         });
     },
     "maxpitch 438272 outside -18432..24576"},
    {"linear bounds, amiga mode",
     [](bytes &v) {
         hdr(v, [](trsheader &h) { h.flags = static_cast<uint16_t>(h.flags & ~TRS_FLAG_LINEAR); });
     },
     "minpitch -18432 outside 107..438272 (Amiga periods)"},
    {"unknown flag", [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= 0x80; }); },
     "flags 133 has unknown bits 128"},
    {"many samples outside a faithful image",
     [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_FLAG_MANYSAMPLES; }); },
     "flags 69 ask for instruments of many samples outside a faithful XM image"},
    {"extension outside a faithful image",
     [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_FLAG_EXTENDED; }); },
     "flags 37 ask for an extension record outside a faithful XM image"},
    {"tracker 3", [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_FLAG_TRACKERMASK; }); },
     "name tracker 3, which does not exist"},
    {"S3M flag in an XM image",
     [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_FLAG_S3MVOL0OPT; }); },
     "Scream Tracker 3 bits in an image of another tracker"},
    // The C-4 rate divides: 0 in an image of that tracker would divide by 0.
    {"c2spd 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_TRACKER_S3M; }); },
     "instrument 1: c2spd 0 outside 1..65535"},
    {"c2spd 65536",
     [](bytes &v) {
         hdr(v, [](trsheader &h) { h.flags |= TRS_TRACKER_S3M; });
         trsheader h;
         memcpy(&h, v.data(), sizeof h);
         for (uint32_t i = 0; i < h.insnum; i++) {
             uint32_t c = i ? 8363 : 65536;
             memcpy(&v[h.instab[i] + offsetof(trsinstr, c2spd)], &c, 4);
         }
     },
     "instrument 1: c2spd 65536 outside 1..65535"},
    {"MOD flag in an XM image", [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_FLAG_MODVBLANK; }); },
     "flags 1029 has MOD bits in an image of another tracker"},
    {"MOD image, linear", [](bytes &v) { hdr(v, [](trsheader &h) { h.flags |= TRS_TRACKER_MOD; }); },
     "flags 261 ask for linear frequencies in a MOD image"},
    {"smpofs", [](bytes &v) { hdr(v, [](trsheader &h) { h.smpofs = TRS_FIXEDSIZE - 1; }); },
     "smpofs 10063 inside"},
    {"smp8len", [](bytes &v) { hdr(v, [](trsheader &h) { h.smp8len -= 8; }); }, "not a multiple of 16"},
    {"smp16len", [](bytes &v) { hdr(v, [](trsheader &h) { h.smp16len -= 4; }); }, "not a multiple of 8"},
    {"areas past end", [](bytes &v) { hdr(v, [](trsheader &h) { h.smp16len += 8; }); }, "past the image end"},
    // 2 * smp16len does not fit 32 bits: the end must still come out right.
    {"areas wrap", [](bytes &v) { hdr(v, [](trsheader &h) { h.smp16len = 0xFFFFFFF8u; }); },
     "past the image end"},
    {"order entry", [](bytes &v) { hdr(v, [](trsheader &h) { h.orders[2] = 2; }); },
     "order 2 names pattern 2, not below patnum 2"},
    {"pattern at 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.pattab[1] = 0; }); },
     "pattern 1: offset 0 inside the fixed part"},
    {"pattern past end",
     [](bytes &v) { hdr(v, [&](trsheader &h) { h.pattab[1] = static_cast<uint32_t>(v.size() - 3); }); },
     "pattern 1: offset"},
    {"rows 0", [](bytes &v) { put32(v, header(v).pattab[0], 0); }, "pattern 0: rows 0 outside 1..256"},
    {"rows 257", [](bytes &v) { put32(v, header(v).pattab[1], 257); }, "pattern 1: rows 257"},
    {"row past end", [](bytes &v) { appendpattern(v, 2, {0}); }, "pattern 0 row 1: runs past the image end"},
    {"cell past end",
     [](bytes &v) {
         appendpattern(v, 1, {0x20, 49});
     },
     "pattern 0 row 0: cell runs past"},
    {"empty cellhead",
     [](bytes &v) {
         appendpattern(v, 1, {0x01, 0});
     },
     "cellhead 1 carries nothing"},
    {"descending",
     [](bytes &v) {
         appendpattern(v, 1, {0x41, 0x10, 0x40, 0x10, 0});
     },
     "channel 0 not after channel 1"},
    {"same channel",
     [](bytes &v) {
         appendpattern(v, 1, {0x42, 0x10, 0x42, 0x10, 0});
     },
     "channel 2 not after channel 2"},
    {"channel",
     [](bytes &v) {
         appendpattern(v, 1, {0x44, 0x10, 0});
     },
     "channel 4 not below channels 4"},
    {"note 98",
     [](bytes &v) {
         appendpattern(v, 2, {0, 0xE1, 98, 1, 0x10, 0, 0, 0});
     },
     "pattern 0 row 1: note 98 outside 0..97"},
    {"instrument at 0", [](bytes &v) { hdr(v, [](trsheader &h) { h.instab[1] = 0; }); },
     "instrument 2: offset 0 inside the fixed part"},
    {"record past end",
     [](bytes &v) { hdr(v, [&](trsheader &h) { h.instab[0] = static_cast<uint32_t>(v.size() - 255); }); },
     "instrument 1: record at"},
    {"smpnum 0", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.smpnum = 0; }); },
     "instrument 1: smpnum 0 outside 1..16"},
    {"smpnum 17", [](bytes &v) { ins(v, 1, [](trsinstr &r) { r.smpnum = 17; }); }, "instrument 2: smpnum 17"},
    {"headers past end",
     [](bytes &v) {
         // instrument 1's record and first header only, at the very end, claiming two headers
         size_t from = insofs(v, 0), at = v.size();
         v.insert(v.end(), v.begin() + static_cast<long>(from),
                  v.begin() + static_cast<long>(from + TRS_INSTRSIZE + 16));
         hdr(v, [&](trsheader &h) { h.instab[0] = static_cast<uint32_t>(at); });
     },
     "instrument 1: sample headers run past the image end"},
    {"avtype", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.avtype = 4; }); }, "avtype 4 outside 0..3"},
    {"vlast", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.vlast = 12; }); },
     "volume envelope last point 12 outside 0..11"},
    {"plast", [](bytes &v) { ins(v, 1, [](trsinstr &r) { r.plast = 12; }); },
     "instrument 2: panning envelope last point 12"},
    {"delta 0", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.vpoints[1].delta = 0; }); },
     "volume envelope point 1 has delta 0"},
    {"pan delta 0", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.ppoints[0].delta = 0; }); },
     "panning envelope point 0 has delta 0"},
    {"env value", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.vpoints[2].value = 65; }); },
     "volume envelope point 2 value 65 outside 0..64"},
    {"vloopstart", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.vloopstart = 3; }); },
     "volume envelope loop start 3 past the last point"},
    {"ploopstart", [](bytes &v) { ins(v, 0, [](trsinstr &r) { r.ploopstart = 2; }); },
     "panning envelope loop start 2 past the last point"},
    {"backwards bit", [](bytes &v) { smp(v, 0, 0, [](trssample &s) { s.smpflags |= TRS_SMP_BACKWARDS; }); },
     "instrument 1 sample 0: smpflags 40 has bits other than"},
    {"low bit", [](bytes &v) { smp(v, 1, 0, [](trssample &s) { s.smpflags |= 1; }); },
     "instrument 2 sample 0: smpflags"},
    {"ping-pong alone", [](bytes &v) { smp(v, 0, 1, [](trssample &s) { s.smpflags |= TRS_SMP_PINGPONG; }); },
     "instrument 1 sample 1: ping-pong flag without the loop flag"},
    {"defvol", [](bytes &v) { smp(v, 1, 0, [](trssample &s) { s.defvol = 65; }); },
     "instrument 2 sample 0: defvol 65 outside 0..64"},
    {"dataindex", [](bytes &v) { smp(v, 0, 1, [](trssample &s) { s.dataindex = 2048; }); },
     "dataindex 2048 outside 0..2047"},
    {"absent data", [](bytes &v) { smp(v, 0, 1, [](trssample &s) { s.dataindex = 3; }); },
     "data at 0 with points"},
    // 8-bit sample read as 16-bit: its data does not lie in the 16-bit area
    {"wrong area", [](bytes &v) { smp(v, 0, 0, [](trssample &s) { s.smpflags |= TRS_SMP_16BIT; }); },
     "not inside the 16-bit area"},
    // the 8-bit area is 496 bytes: the sample's points 0..495 fit, 0..496 do not
    {"8-bit end", [](bytes &v) { smp(v, 0, 0, [](trssample &s) { s.loopend = 496; }); },
     "points 0..496 not inside the 8-bit area"},
    {"16-bit end",
     [](bytes &v) { smp(v, 1, 0, [](trssample &s) { s.loopend = 173; }); },  // 173 words from its start
     "not inside the 16-bit area"},
    {"loopend wraps", [](bytes &v) { smp(v, 1, 0, [](trssample &s) { s.loopend = 0xFFFFFFFFu; }); },
     "points 0..4294967295 not inside"},
};

class CheckFault : public ::testing::TestWithParam<fault> {};

TEST_P(CheckFault, RefusedWithItsMessage) {
    bytes v = base();
    GetParam().mutate(v);
    std::string msg = check(v);
    EXPECT_NE(msg.find(GetParam().message), std::string::npos) << "message: " << msg;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckFault, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<fault> &p) {
                             std::string n;
                             for (const char *c = p.param.name; *c; c++)
                                 n += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

TEST(Check, AcceptsValidImagesBeforeAndAfterLoading) {
    bytes image = base();
    EXPECT_EQ(check(image), "");
    // The edges of what is allowed.
    std::vector<std::function<void(bytes &)>> edges = {
        [](bytes &v) { smp(v, 0, 0, [](trssample &s) { s.loopend = 495; }); },  // reads the area's last byte
        [](bytes &v) {
            hdr(v, [](trsheader &h) {
                h.restart = 3;
                h.orders[3] = 1;
            });
        },
        [](bytes &v) {
            ins(v, 0, [](trsinstr &r) {
                r.vloopstart = 2;
                r.vsustain = 200;
                r.vloopend = 11;
            });
        },
        [](bytes &v) {
            appendpattern(v, 1, {0xE0, 0, 255, 0, 255, 255, 0xE3, 97, 200, 0xFF, 51, 0, 0});
        },
        [](bytes &v) {
            hdr(v, [](trsheader &h) { h.flags = 0x0F; });
        },  // every known flag, faithful included
        [](bytes &v) {
            hdr(v, [](trsheader &h) {
                h.flags = TRS_TRACKER_MOD | TRS_FLAG_MODVBLANK | TRS_FLAG_FAITHFUL | TRS_FLAG_DELTA;
                h.minpitch = TRS_AMIGA_MINPITCH;
                h.maxpitch = TRS_AMIGA_MAXPITCH;
            });
        },
        [](bytes &v) { hdr(v, [](trsheader &h) { h.minpitch = h.maxpitch = TRS_LINEAR_MINPITCH; }); },
        [](bytes &v) {
            hdr(v, [](trsheader &h) {
                h.minpitch = -100;
                h.maxpitch = 100;
            });
        },
        [](bytes &v) {
            hdr(v, [](trsheader &h) {
                h.flags = TRS_FLAG_DELTA;
                h.minpitch = TRS_AMIGA_MINPITCH;
                h.maxpitch = TRS_AMIGA_MAXPITCH;
            });
        },
        [](bytes &v) { smp(v, 1, 0, [](trssample &s) { s.defvol = 64; }); },
    };
    for (auto &e : edges) {
        bytes w = image;
        e(w);
        EXPECT_EQ(check(w), "");
    }
    static playstate st;
    trstest::image im = trstest::exactcopy(image);
    ASSERT_TRUE(loadmodule(&st, im.data()));
    EXPECT_EQ(checkmodule(im.data(), im.size), "");
}

TEST(Check, LoopEndNotAboveLoopStartIsAllowed) {
    // Such a sample plays unlooped: only its points up to loopend are read.
    for (uint32_t ls : {64u, 65u, 1000000u}) {
        bytes v = trstest::build(trstest::simplemodule());
        smp(v, 0, 0, [&](trssample &s) { s.loopstart = ls; });
        EXPECT_EQ(check(v), "") << "loopstart " << ls;
    }
}

TEST(Check, SixteenBitOnlyAtAnOddOffset) {
    trstest::module m;
    m.channels = 32;
    m.patterns[0].rows = 1;
    m.patterns[0].raw = {0x5F, 0x10, 0};  // 7-byte pattern: the areas begin at an odd offset
    trstest::instrument i;
    trstest::sample s;
    s.is16 = true;
    s.points = {-32768, 0, 32767};
    i.samples = {s};
    m.instruments = {i};
    bytes v = trstest::build(m);
    trsheader h = header(v);
    ASSERT_EQ(+h.smp8len, 0u);
    ASSERT_EQ(+h.smpofs % 2, 1u);
    EXPECT_EQ(check(v), "");
}

TEST(Check, RecordsInsideTheSampleAreasAreRefused) {
    // Loading rewrites the areas in place after the check: any record there
    // would be checked in one form and played in another.
    for (uint16_t flags : {uint16_t{TRS_FLAG_LINEAR}, uint16_t{TRS_FLAG_LINEAR | TRS_FLAG_DELTA}}) {
        SCOPED_TRACE(flags);
        bytes plain = trstest::build(trstest::simplemodule());
        trstest::module m = trstest::simplemodule();
        m.flags = flags;
        // Instrument 2's sample holds a valid pattern and a copy of instrument 1.
        trstest::instrument extra;
        trstest::sample s;
        s.points = {1, 0, 0, 0, 0};
        size_t from = insofs(plain, 0);
        for (size_t k = 0; k < TRS_INSTRSIZE + 16; k++)
            s.points.push_back(static_cast<int8_t>(plain[from + k]));
        extra.samples = {s};
        m.instruments.push_back(extra);
        m.patterns[0].rows = 1;
        bytes v = trstest::build(m);
        ASSERT_EQ(check(v), "");
        uint32_t data = header(v).smptab[1];

        bytes pat = v;  // pattern 0 is the 5 bytes rows 1, one empty row
        hdr(pat, [&](trsheader &h) { h.pattab[0] = data; });
        EXPECT_NE(check(pat).find("pattern 0: overlaps the sample data"), std::string::npos) << check(pat);

        bytes rec = v;  // instrument 1 read from the copy inside the area
        hdr(rec, [&](trsheader &h) { h.instab[0] = data + 5; });
        EXPECT_NE(check(rec).find("instrument 1: overlaps the sample data"), std::string::npos) << check(rec);

        // The last pattern (just before the areas) given one more row: that row
        // would be read from the area, whatever its bytes.
        bytes tail = v;
        put32(tail, header(tail).pattab[0], 2);
        EXPECT_NE(check(tail).find("pattern 0: overlaps the sample data"), std::string::npos) << check(tail);
    }
}

TEST(Check, DamagedImagesAreRefusedWithoutOverreads) {
    const bytes &v = base();
    for (size_t n = 0; n < v.size(); n += (n < TRS_FIXEDSIZE ? 997 : 1))
        EXPECT_NE(check(bytes(v.begin(), v.begin() + static_cast<long>(n))), "") << "length " << n;
    // Random byte damage outside the sample data: whatever is accepted must
    // have passed through bounds-checked reads (ASan watches this loop).
    std::mt19937 rng(12345);
    uint32_t records = header(v).smpofs;
    std::uniform_int_distribution<uint32_t> at(0, records - 1), val(0, 255);
    int accepted = 0;
    for (int round = 0; round < 3000; round++) {
        bytes w = v;
        for (int k = 0; k < 3; k++) {
            uint32_t p = at(rng);
            // Aim at the variable records and the used table entries most of the time.
            if (k > 0) p = TRS_FIXEDSIZE + p % (records - TRS_FIXEDSIZE);
            w[p] = static_cast<uint8_t>(val(rng));
        }
        if (check(w).empty()) accepted++;
    }
    EXPECT_LT(accepted, 3000);  // the damage is seen at least sometimes
}

TEST(Check, AcceptedPitchBoundsLeaveRoomForEverySlide) {
    // Slides to both ends, two rows of E11 with no note (enough to pin the
    // pitch at a bound at the int32 limits), arpeggio and vibrato. Whatever
    // the check accepts plays without overflow (the sanitizer build watches).
    struct bounds {
        uint16_t flags;
        int32_t lo, hi;
        bool accepted;
    };
    const bounds cases[] = {
        {TRS_FLAG_LINEAR, TRS_LINEAR_MINPITCH, TRS_LINEAR_MAXPITCH, true},
        {0, TRS_AMIGA_MINPITCH, TRS_AMIGA_MAXPITCH, true},
        {TRS_FLAG_LINEAR, TRS_LINEAR_MINPITCH, TRS_LINEAR_MINPITCH, true},
        {0, TRS_AMIGA_MAXPITCH, TRS_AMIGA_MAXPITCH, true},
        {TRS_FLAG_LINEAR | TRS_FLAG_FAITHFUL, -1, 1, true},
        {TRS_FLAG_LINEAR, INT32_MIN, INT32_MIN, false},
        {0, INT32_MAX, INT32_MAX, false},
        {TRS_FLAG_LINEAR, INT32_MIN, INT32_MAX, false},
    };
    trstest::module m = trstest::simplemodule(4);
    m.initspeed = 2;
    m.patterns[0].rows = 16;
    for (uint8_t r = 0; r < 16; r++) {
        m.patterns[0].set(
            r, cell{0, r == 0 ? uint8_t{49} : uint8_t{0}, r == 0 ? uint8_t{1} : uint8_t{0}, 0, 1, 0xFF});
        m.patterns[0].set(
            r, cell{1, r == 0 ? uint8_t{49} : uint8_t{0}, r == 0 ? uint8_t{1} : uint8_t{0}, 0xBF, 2, 0xFF});
        m.patterns[0].set(r, cell{2, 0, 0, 0, TRS_FX_E + TRS_EX_FINEPORTAUP, 1});
        m.patterns[0].set(r, cell{3, r % 4 == 0 ? uint8_t{96} : uint8_t{0}, 1, 0, 0, 0xFF});
    }
    for (const bounds &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " pitch " << c.lo << ".." << c.hi);
        m.flags = c.flags;
        bytes v = trstest::build(m);
        hdr(v, [&](trsheader &h) {
            h.minpitch = c.lo;
            h.maxpitch = c.hi;
        });
        std::string msg = check(v);
        ASSERT_EQ(msg.empty(), c.accepted) << msg;
        if (!c.accepted) continue;
        static playstate st;
        st = playstate{};
        trstest::image im = trstest::exactcopy(v);
        ASSERT_TRUE(loadmodule(&st, im.data()));
        startplay(0);
        std::vector<int32_t> mix(2 * 44100);
        render(44100, mix.data());
        for (int ch = 0; ch < 3; ch++) {
            EXPECT_GE(st.chans[ch].pitch.base, c.lo) << "channel " << ch;
            EXPECT_LE(st.chans[ch].pitch.base, c.hi) << "channel " << ch;
        }
    }
}

// A ping-pong loop ending at 2^30 points or more: the mirror at its end forms
// twice the loop end in 32.32 fixed point, which then passes 2^63. A 1 GiB
// image is mapped, not filled: the check and the mixer only touch its ends.
TEST(Check, LoopEndsBelowTwoToThe30TurnWithoutOverflow) {
    trstest::module m = trstest::simplemodule(1);
    m.patterns[0].set(0, cell{0, 49, 1, 0, 0, 0});
    trstest::sample &s = m.instruments[0].samples[0];
    s.loop = TRS_SMP_LOOP | TRS_SMP_PINGPONG;
    const bytes small = trstest::build(m);
    const uint32_t records = header(small).smpofs;
    struct bigloop {
        uint32_t area, loopend;
        const char *refusal;  // null: accepted
    };
    const bigloop cases[] = {
        {(1u << 30) - 16, (1u << 30) - 17, nullptr},
        {(1u << 30) + 16, 1u << 30, "smp8len 1073741840 outside 0..1073741808"},
    };
    for (const bigloop &c : cases) {
        SCOPED_TRACE(c.loopend);
        const size_t size = size_t{records} + c.area;
        void *map =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        uint8_t *img = static_cast<uint8_t *>(map);
        memcpy(img, small.data(), records);
        trsheader h;
        memcpy(&h, img, sizeof h);
        h.smp8len = c.area;
        memcpy(img, &h, sizeof h);
        trssample sh;
        const size_t at = h.instab[0] + TRS_INSTRSIZE;
        memcpy(&sh, img + at, sizeof sh);
        sh.loopstart = c.loopend - 1000;
        sh.loopend = c.loopend;
        memcpy(img + at, &sh, sizeof sh);

        std::string msg = checkmodule(img, size);
        if (c.refusal != nullptr) {
            EXPECT_NE(msg.find(c.refusal), std::string::npos) << "message: " << msg;
        } else {
            ASSERT_EQ(msg, "");
            static playstate st;
            st = playstate{};
            ASSERT_TRUE(loadmodule(&st, img));
            startplay(0);
            std::vector<int32_t> mix(2 * 4410);
            render(1, mix.data());  // the first tick starts the note
            chanstate &ch = st.chans[0];
            ASSERT_EQ(ch.mix.active, 1);
            ch.smp.pos = static_cast<int32_t>(c.loopend) - 3;
            render(4410, mix.data());
            EXPECT_EQ(ch.mix.active, 1);
            EXPECT_NE(ch.mix.flags & TRS_SMP_BACKWARDS, 0);
            EXPECT_LT(ch.smp.pos, static_cast<int32_t>(c.loopend));
        }
        munmap(map, size);
    }
}

TEST(Check, BuilderLaysOutAreasAsTheFormatSays) {
    // Two 8-bit samples of 487 and 1192 points and four 16-bit ones of 42,
    // 168, 84 and 42: 1681 bytes padded to 1696, 340 words padded to 344.
    trstest::module m;
    trstest::instrument a, b;
    trstest::sample l8, n8;
    for (int i = 0; i < 487; i++) l8.points.push_back(i % 100);
    l8.loop = TRS_SMP_LOOP;
    l8.loopstart = 15;
    for (int i = 0; i < 1192; i++) n8.points.push_back(-(i % 90));
    a.samples = {l8, n8};
    for (int len : {42, 168, 84, 42}) {
        trstest::sample s;
        s.is16 = true;
        s.points.assign(static_cast<size_t>(len), 1000 + len);
        b.samples.push_back(s);
    }
    m.instruments = {a, b};
    bytes v = trstest::build(m);
    trsheader h = header(v);
    EXPECT_EQ(+h.smp8len, 1696u);
    EXPECT_EQ(+h.smp16len, 344u);
    EXPECT_EQ(v.size(), h.smpofs + h.smp8len + 2u * h.smp16len);
    trssample s0, s1;
    memcpy(&s0, v.data() + smpofs(v, 0, 0), 16);
    memcpy(&s1, v.data() + smpofs(v, 0, 1), 16);
    EXPECT_EQ(+s0.loopstart, 15u);
    EXPECT_EQ(+s0.loopend, 487u);
    EXPECT_EQ(+s0.smpflags, TRS_SMP_LOOP);
    EXPECT_EQ(+s1.loopend, 1192u);
    EXPECT_EQ(v[h.smptab[0] + 487], v[h.smptab[0] + 15]);     // forward loop: guard = loop start
    EXPECT_EQ(v[h.smptab[1] + 1192], v[h.smptab[1] + 1191]);  // no loop: guard = last point
    EXPECT_EQ(check(v), "");
}

}  // namespace
