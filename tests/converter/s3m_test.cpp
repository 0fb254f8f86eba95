// The Scream Tracker 3 reader: header, channels and orders, instruments and
// sample data, the commands in the TRS vocabulary, and damaged sources
// refused or played with a warning.
#include <math.h>

#include <fstream>
#include <iterator>

#include "convhelp.h"
#include "corpus.h"
#include "s3m.h"
#include "s3mbuild.h"

namespace {

using s3mtest::s3mcell;
using s3mtest::s3mmod;

// Gives the raw result, error included, so tests that expect a refusal call this one. The convert
// overloads below go on through convtest::checked to get at the image's header, rows and samples.
convresult converts3mbytes(const std::vector<uint8_t> &s3m, convoptions opt = {}) {
    return convtest::convertcopy(s3m, opt, converts3m);
}

convtest::converted convert(const std::vector<uint8_t> &s3m, convoptions opt = {}) {
    return convtest::checked(converts3mbytes(s3m, opt));
}
convtest::converted convert(const s3mmod &m, convoptions opt = {}) {
    return convert(s3mtest::builds3m(m), opt);
}

// No separator is needed because the expected warnings carry their own line ends. An empty list
// gives an empty string, so comparing with "" also proves that nothing was warned about.
std::string joined(const std::vector<std::string> &w) {
    std::string s;
    for (const std::string &x : w) s += x;
    return s;
}

TEST(S3m, HeaderChannelsAndOrders) {
    s3mmod m = s3mtest::simples3m();
    m.title = "Song  ";
    // Four of the seven channels survive and are numbered anew without gaps: the file's 0, 1, 4
    // and 6 become the image's 0, 1, 2 and 3.
    m.channels = {0, 8, 255, 16, 3, 0x8B, 12};  // left, right, off, AdLib, left, disabled right, right
    // 254 is skipped and 255 ends the list, so only 1 and 0 remain and the last entry is never
    // reached. Jump targets have to be renumbered to match, since file order 2 moves up to 1.
    m.orders = {1, 254, 0, 255, 1};
    m.patterns = {{}, {s3mcell{5, 6, 255, 0, 255, 2, 2}}};  // B02: the file's order 2, the image's 1
    // A speed of 0 and a tempo of 20 are not usable, so the image must hold the defaults 6 and 125
    // checked below.
    m.speed = 0;
    m.tempo = 20;
    // The expectations below tie these bits to the zero-volume optimization and the Amiga limits.
    // Fast slides must stay off, which is why the mask there covers all three image flags.
    m.flags = 0x08 | 0x10;
    convtest::converted c = convert(m);
    EXPECT_EQ(+c.hdr.ordnum, 2u);
    EXPECT_EQ(c.hdr.orders[0], 1);
    EXPECT_EQ(c.hdr.orders[1], 0);
    EXPECT_EQ(+c.hdr.restart, 0u);
    EXPECT_EQ(+c.hdr.channels, 4u);
    const uint8_t pans[4] = {64, 192, 64, 192};
    for (int ch = 0; ch < 4; ch++) EXPECT_EQ(c.hdr.initpan[ch], pans[ch]) << ch;
    EXPECT_EQ(c.hdr.initspeed, 6);
    EXPECT_EQ(c.hdr.inittempo, 125);
    EXPECT_EQ(c.hdr.flags & TRS_FLAG_TRACKERMASK, TRS_TRACKER_S3M);
    EXPECT_TRUE(c.hdr.flags & TRS_FLAG_FIXEDPAN);
    EXPECT_FALSE(c.hdr.flags & TRS_FLAG_LINEAR);
    EXPECT_EQ(c.hdr.flags & (TRS_FLAG_S3MVOL0OPT | TRS_FLAG_S3MAMIGALIMITS | TRS_FLAG_S3MFASTSLIDES),
              TRS_FLAG_S3MVOL0OPT | TRS_FLAG_S3MAMIGALIMITS);
    // Channel 6 (the image's 3) of pattern 1, row 5: B with the image's order.
    EXPECT_EQ(c.row(1, 5), (std::vector<uint8_t>{TRS_CELL_FX | 3, TRS_FX_POSJUMP, 1}));
    EXPECT_EQ(joined(c.r.warnings), "warning: AdLib voices are not played (1 channel, 0 instruments)\r\n");
    EXPECT_EQ(c.r.info.format, "S3M");
    EXPECT_EQ(c.r.info.title, "Song");
    EXPECT_EQ(c.r.info.tracker, "Scream Tracker 3.20");
    ASSERT_EQ(c.r.info.instruments.size(), 1u);
    EXPECT_EQ(c.r.info.instruments[0].name, "square");

    // Mono songs sit in the centre; the panning table overrides where its bit 5 is set.
    m.mastervol = 0x30;
    // With bit 5 set, the low nibble is the position, spread over 0 to 255: 0 gives 0 and 15 gives
    // 255. The third entry has a nibble of 15 but no bit 5, so that channel keeps the mono centre,
    // 128.
    m.pantable = {0x20, 0x2F, 0x0F};
    c = convert(m);
    EXPECT_EQ(c.hdr.initpan[0], 0);
    EXPECT_EQ(c.hdr.initpan[1], 255);
    EXPECT_EQ(c.hdr.initpan[2], 128);
    // Scream Tracker 3.00 slid volumes fast whatever the flag said.
    m.cwt = 0x1300;
    m.flags = 0;
    EXPECT_TRUE(convert(m).hdr.flags & TRS_FLAG_S3MFASTSLIDES);
    // For this later version the flag bit 0x40 decides, so it has to be set for the image to get
    // fast slides.
    m.cwt = 0x1320;
    m.flags = 0x40;
    EXPECT_TRUE(convert(m).hdr.flags & TRS_FLAG_S3MFASTSLIDES);
}

TEST(S3m, CommandsInTheVocabulary) {
    s3mmod m = s3mtest::simples3m();
    // Commands count from 1 for A, so 19 is S, whose high nibble picks the subcommand and whose
    // low nibble is the value: 0x8C becomes TRS_S3M_SPAN with 0xC. Several infos without an effect
    // of their own still reach the image whole as TRS_S3M_MEMORY, while a speed of 0 and an empty
    // command leave nothing.
    struct {
        uint8_t cmd, info, fx, param;  // fx 255: dropped
    } cases[] = {
        {1, 0x05, TRS_S3M_SPEED, 0x05},
        {1, 0x7F, TRS_S3M_SPEEDHIGH, 0x7F},
        {1, 0x00, 255, 0},
        {3, 0x12, TRS_FX_PATBREAK, 0x12},
        {0, 0x37, TRS_S3M_MEMORY, 0x37},
        {0, 0x00, 255, 0},
        {4, 0xF3, TRS_FX_VOLSLIDE, 0xF3},
        {4, 0x00, TRS_FX_VOLSLIDE, 0x00},
        {5, 0xE2, TRS_FX_PORTADOWN, 0xE2},
        {6, 0xF1, TRS_FX_PORTAUP, 0xF1},
        {7, 0x10, TRS_FX_TONEPORTA, 0x10},
        {8, 0x44, TRS_FX_VIBRATO, 0x44},
        {9, 0x31, TRS_FX_TREMOR, 0x31},
        {10, 0x37, TRS_FX_ARPEGGIO, 0x37},
        {10, 0x00, TRS_S3M_ARPEGGIOMEM, 0},
        {11, 0x02, TRS_FX_VIBRATOVOL, 0x02},
        {12, 0x20, TRS_FX_TONEPORTAVOL, 0x20},
        {15, 0x80, TRS_FX_OFFSET, 0x80},
        {17, 0x41, TRS_FX_MULTIRETRIG, 0x41},
        {18, 0x23, TRS_FX_TREMOLO, 0x23},
        {19, 0x00, TRS_S3M_SMEMORY, 0},
        {19, 0x11, TRS_S3M_SGLISSANDO, 1},
        {19, 0x25, TRS_S3M_SFINETUNE, 5},
        {19, 0x31, TRS_S3M_SVIBWAVE, 1},
        {19, 0x42, TRS_S3M_STREMWAVE, 2},
        {19, 0x8C, TRS_S3M_SPAN, 0xC},
        {19, 0xA1, TRS_S3M_STEREOCTRL, 1},
        {19, 0xB2, TRS_S3M_SLOOP, 2},
        {19, 0xC3, TRS_S3M_SCUT, 3},
        {19, 0xD1, TRS_S3M_SDELAY, 1},
        {19, 0xE4, TRS_S3M_SPATDELAY, 4},
        {19, 0x91, TRS_S3M_MEMORY, 0x91},
        {19, 0x63, TRS_S3M_TICKDELAY, 3},
        {20, 0x20, TRS_S3M_MEMORY, 0x20},
        {20, 0x96, TRS_FX_SPEEDTEMPO, 0x96},
        {21, 0x34, TRS_S3M_FINEVIBRATO, 0x34},
        {22, 0x30, TRS_FX_GLOBALVOL, 0x30},
        {24, 0x40, TRS_FX_SETPAN, 0x80},
        {24, 0x80, TRS_FX_SETPAN, 0xFF},
        {24, 0xA4, TRS_S3M_MEMORY, 0xA4},
        {26, 0x10, TRS_S3M_MEMORY, 0x10},
    };
    std::vector<s3mcell> cells;
    // Case k goes on row k of channel 0, so a failing row names its case. Rows 50 to 52 are taken
    // by the cells below, so the table can't grow beyond 50 entries without colliding with them.
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; k++)
        cells.push_back(s3mcell{static_cast<uint8_t>(k), 0, 255, 0, 255, cases[k].cmd, cases[k].info});
    // The high nibble of a note is the octave and the low one the semitone, so 0x4B is octave 4,
    // semitone 11. The image counts notes from 1: 4 * 12 + 11 + 1 = 60. Volume 70 is held at 64
    // and stored as 0x10 + 64 = 0x50.
    cells.push_back(s3mcell{50, 1, 0x4B, 1, 70, 0, 0});   // B-4, instrument 1, volume past 64
    cells.push_back(s3mcell{51, 1, 254, 0, 0, 0, 0});     // note cut, volume 0
    // Semitones run from 0 to 11, so a low nibble of 12 names no note. Nothing else is in the
    // cell, so the whole row must come out empty.
    cells.push_back(s3mcell{52, 1, 0x8C, 0, 255, 0, 0});  // no such note
    m.patterns = {cells};
    convtest::converted c = convert(m);
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; k++) {
        // Stays empty for a dropped command: the row must then hold no cell at all, not a cell
        // with an empty effect.
        std::vector<uint8_t> want;
        if (cases[k].fx != 255) want = {TRS_CELL_FX, cases[k].fx, cases[k].param};
        EXPECT_EQ(c.row(0, static_cast<uint32_t>(k)), want) << "case " << k;
    }
    EXPECT_EQ(c.row(0, 50),
              (std::vector<uint8_t>{TRS_CELL_NOTE | TRS_CELL_VOL | 1, 4 * 12 + 11 + 1, 1, 0x50}));
    // The note cut becomes a key-off, and volume 0 is stored as 0x10. It must not vanish, because
    // a volume of 0 differs from no volume, which is 255 in the source.
    EXPECT_EQ(c.row(0, 51),
              (std::vector<uint8_t>{TRS_CELL_NOTE | TRS_CELL_VOL | 1, TRS_NOTE_KEYOFF, 0, 0x10}));
    EXPECT_EQ(c.row(0, 52), std::vector<uint8_t>{});
}

TEST(S3m, InitialGlobalVolume) {
    s3mmod m = s3mtest::simples3m();
    m.globalvol = 32;
    // Pattern 0 is played twice. If the starting volume were written into it directly, the third
    // order would set the volume to 32 again in the middle of the song.
    m.orders = {0, 1, 0};
    m.patterns = {{s3mcell{0, 0, 255, 0, 255, 4, 1}}, {}};
    convtest::converted c = convert(m);
    // Pattern 0 plays again later: the first order plays a copy carrying the volume.
    ASSERT_EQ(+c.hdr.patnum, 3u);
    // The copy is appended as pattern 2 and only the first order points to it. Channel 1 is free
    // on its first row and takes the volume command, next to the slide on channel 0.
    EXPECT_EQ(c.hdr.orders[0], 2);
    EXPECT_EQ(c.row(2, 0), (std::vector<uint8_t>{TRS_CELL_FX | 0, TRS_FX_VOLSLIDE, 1, TRS_CELL_FX | 1,
                                                 TRS_FX_GLOBALVOL, 32}));
    // The original must stay without the volume command, since the third order still plays it.
    EXPECT_EQ(c.row(0, 0), (std::vector<uint8_t>{TRS_CELL_FX | 0, TRS_FX_VOLSLIDE, 1}));
    // Every channel busy on the first row: one silent channel more carries it.
    m.orders = {0};
    // With a single order the pattern plays only once, so no copy is needed and pattern 0 itself
    // is changed. Its only channel already holds a slide on row 0, which forces the second
    // channel.
    m.channels = {0};
    m.patterns = {{s3mcell{0, 0, 255, 0, 255, 4, 1}}};
    c = convert(m);
    EXPECT_EQ(+c.hdr.channels, 2u);
    EXPECT_EQ(c.row(0, 0), (std::vector<uint8_t>{TRS_CELL_FX | 0, TRS_FX_VOLSLIDE, 1, TRS_CELL_FX | 1,
                                                 TRS_FX_GLOBALVOL, 32}));
}

TEST(S3m, SampleData) {
    s3mmod m = s3mtest::simples3m();
    s3mtest::s3msmp s8, s16, st, pk, lp;
    s8.data = {0x00, 0x80, 0xFF};  // unsigned
    s16.flags = 4;
    // The length counts points, not bytes: two 16-bit points take four bytes.
    s16.length = 2;
    s16.data = {0x00, 0x00, 0xFF, 0xFF};  // unsigned 16-bit: -32768, 32767
    st.flags = 2;
    st.length = 2;
    // The channels lie one after the other and not interleaved, the whole left one first. The
    // image gets their mean: (16 - 16) / 2 = 0, and (0 - 1) / 2 is rounded down to -1.
    st.data = {0x90, 0x80, 0x70, 0x7F};  // left 16, 0; right -16, -1
    pk.pack = 4;
    pk.length = 4;
    // Sixteen signed deltas come first, then one index per point, low nibble first. 0x21 picks
    // entries 1 and 2, giving 1 and 3. 0x8F picks entry 15 (-1) and then entry 8 (-8), giving 2
    // and -6, which is 0xFA.
    pk.data = {0, 1, 2, 3, 4, 5, 6, 7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0x21, 0x8F};
    lp.data = std::vector<uint8_t>(100, 0x80);
    lp.flags = 1;
    lp.loopstart = 10;
    lp.loopend = 500;  // past the end: held at 100
    // A rate of 0 can't be turned into a pitch, so the instrument must come out with the standard
    // 8363.
    lp.c2spd = 0;
    m.samples = {s8, s16, st, pk, lp};
    // Without the delta coding the image holds the points themselves, so the bytes can be compared
    // directly. With it they would be differences running across the samples.
    convtest::converted c = convert(m, [] {
        convoptions o;
        o.delta = false;
        return o;
    }());
    const uint8_t *img = c.r.trs.data();
    // Finds the data of an instrument's first sample, with instruments counted from 1. The sample
    // names an entry of smptab, which holds an offset from the start of the image.
    auto at8 = [&](uint32_t ins) { return img + c.hdr.smptab[c.smp(ins, 0).dataindex]; };
    // Unsigned points become signed by moving them down 128: 0x00 to -128 (0x80), 0x80 to 0 and
    // 0xFF to 127. The fourth byte is the guard, a repeat of the last point.
    EXPECT_EQ(std::vector<uint8_t>(at8(1), at8(1) + 4), (std::vector<uint8_t>{0x80, 0x00, 0x7F, 0x7F}));
    int16_t w[3];
    // Copied instead of read through an int16_t pointer, so the offset of the data in the image
    // needs no particular alignment.
    memcpy(w, img + c.hdr.smptab[c.smp(2, 0).dataindex], sizeof w);
    EXPECT_EQ(w[0], -32768);
    EXPECT_EQ(w[1], 32767);
    EXPECT_EQ(w[2], 32767);  // the guard repeats the last point
    EXPECT_TRUE(c.smp(2, 0).smpflags & TRS_SMP_16BIT);
    EXPECT_EQ(std::vector<uint8_t>(at8(3), at8(3) + 2), (std::vector<uint8_t>{0, 0xFF}));  // means 0, -1
    EXPECT_EQ(std::vector<uint8_t>(at8(4), at8(4) + 4), (std::vector<uint8_t>{1, 3, 2, 0xFA}));
    trssample l = c.smp(5, 0);
    EXPECT_EQ(l.smpflags, TRS_SMP_LOOP);
    EXPECT_EQ(+l.loopstart, 10u);
    EXPECT_EQ(+l.loopend, 100u);
    EXPECT_EQ(+c.ins(5).c2spd, 8363u);
    EXPECT_EQ(+c.ins(1).c2spd, 8363u);
    // 8363 is the reference rate, so a sample at that rate needs no pitch shift.
    EXPECT_EQ(+c.smp(1, 0).relpitch, 0);
}

TEST(S3m, RatesAsPitch) {
    s3mmod m = s3mtest::simples3m();
    for (uint32_t rate : {16726u, 4181u, 44100u, 65535u, 100000u}) {
        m.samples[0].c2spd = rate;
        convtest::converted c = convert(m);
        // Rates are capped at 65535, so 100000 must give the same rate and the same pitch as
        // 65535.
        const uint32_t held = rate > 65535 ? 65535 : rate;
        EXPECT_EQ(+c.ins(1).c2spd, held);
        // An octave is 3072 units, 256 to the semitone. 16726 is twice 8363 and gives 3072. 4181
        // is slightly less than half, so the result is about -3072.53, which rounds to -3073.
        EXPECT_EQ(+c.smp(1, 0).relpitch, lround(3072.0 * log2(held / 8363.0))) << rate;
    }
}

// Damaged or unusual sources: each refused with its reason, or converted with
// a warning into an image the check accepts.
TEST(S3m, DamagedSources) {
    const std::vector<uint8_t> good = s3mtest::builds3m(s3mtest::simples3m());
    auto with = [](void (*change)(s3mmod &)) {
        s3mmod m = s3mtest::simples3m();
        change(m);
        return s3mtest::builds3m(m);
    };
    std::vector<uint8_t> nosig = good;
    // The signature "SCRM" starts at 0x2C, so this spoils its second letter.
    nosig[0x2D] = 'x';
    std::vector<uint8_t> farpattern = good, farsample = good, cutsample = good, farins = good;
    // The header takes 0x60 bytes, followed by one order byte and one two-byte instrument pointer.
    // These offsets hold only while simples3m has exactly one order and one instrument.
    const size_t patptr = 0x60 + 1 + 2;
    // Pointers count units of 16 bytes, so 0xFFFF points to byte 1048560, far past the end of this
    // small file.
    farpattern[patptr] = 0xFF;
    farpattern[patptr + 1] = 0xFF;
    // The instrument pointer, low byte first: 0xFFF0, again far past the end.
    farins[0x61] = 0xF0;
    farins[0x62] = 0xFF;
    // The sample data comes last in the built file, so cutting ten bytes shortens only that.
    cutsample.resize(cutsample.size() - 10);
    // A row expects either an error or a conversion. An empty error with an empty warning means
    // that the oddity is accepted silently, as with an order beyond the last pattern.
    struct {
        const char *what;
        std::vector<uint8_t> src;
        std::string error, warning;
    } cases[] = {
        {"empty", {}, "not an S3M file (no \"SCRM\" signature)\r\n", ""},
        {"no signature", nosig, "not an S3M file (no \"SCRM\" signature)\r\n", ""},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 0x5F),
         "not an S3M file (no \"SCRM\" signature)\r\n", ""},
        {"orders cut", std::vector<uint8_t>(good.begin(), good.begin() + 0x60),
         "source ends early (in the order list)\r\n", ""},
        {"pointers cut", std::vector<uint8_t>(good.begin(), good.begin() + 0x62),
         "source ends early (in the instrument pointers)\r\n", ""},
        {"no orders", with([](s3mmod &m) {
             // The end mark comes first, so the valid order behind it doesn't count.
             m.orders = {255, 0};
         }),
         "no orders to play\r\n", ""},
        {"only skips", with([](s3mmod &m) {
             m.orders = {254, 254};
         }),
         "no orders to play\r\n", ""},
        {"too many instruments", with([](s3mmod &m) { m.samples.resize(129); }),
         "too many instruments: 129 (at most 128)\r\n", ""},
        {"too many patterns", with([](s3mmod &m) { m.patterns.resize(257); }),
         "too many patterns: 257 (at most 256)\r\n", ""},
        {"pattern past the end", farpattern, "",
         "warning: 1 pattern ends with the source: the rest of its rows empty\r\n"},
        {"instrument past the end", farins, "",
         "warning: instrument 1 lies past the source's end: silent\r\n"},
        {"sample data cut", cutsample, "",
         "warning: the source ends inside the data of 1 sample: what is there plays\r\n"},
        {"unknown packing", with([](s3mmod &m) { m.samples[0].pack = 1; }), "",
         "warning: 1 sample in an unknown packing not played\r\n"},
        {"order past the patterns", with([](s3mmod &m) {
             m.orders = {0, 7};
         }),
         "", ""},
        {"AdLib only", with([](s3mmod &m) {
             m.channels = {16};
             m.samples[0].type = 2;
         }),
         "", "warning: AdLib voices are not played (1 channel, 1 instrument)\r\n"},
        {"no instruments, no patterns", with([](s3mmod &m) {
             m.samples.clear();
             m.patterns.clear();
         }),
         "", ""},
        {"loop start past the end", with([](s3mmod &m) {
             m.samples[0].flags = 1;
             m.samples[0].loopstart = 40;
             m.samples[0].loopend = 50;
         }),
         "", ""},
    };
    for (const auto &t : cases) {
        // Calls the raw conversion, since refused sources are expected here and their error must
        // be compared before anything in the image is looked at.
        convresult r = converts3mbytes(t.src);
        EXPECT_EQ(r.error, t.error) << t.what;
        EXPECT_EQ(joined(r.warnings), t.warning) << t.what;
        if (t.error.empty())
            EXPECT_EQ(checkmodule(r.trs.data(), r.trs.size()), "") << t.what;
        else
            EXPECT_TRUE(r.trs.empty()) << t.what;
    }
    // The source is intact, so the option alone causes this refusal.
    convoptions classic;
    classic.classic = true;
    EXPECT_EQ(converts3mbytes(good, classic).error, "classic playback is for XM only\r\n");
}

// The format-detecting entry reads S3M; the classic playback is XM's alone.
TEST(S3m, ThroughTheEntry) {
    const std::vector<uint8_t> s3m = s3mtest::builds3m(s3mtest::simples3m());
    convoptions classic;
    classic.classic = true;
    EXPECT_EQ(checkmodulesignature(s3m.data(), s3m.size()), "");
    // The signature check takes the options too, so a caller learns of the refusal before
    // converting.
    EXPECT_EQ(checkmodulesignature(s3m.data(), s3m.size(), classic), "classic playback is for XM only\r\n");
    convresult r = convertmodule(s3m.data(), s3m.size(), {});
    EXPECT_EQ(r.error, "");
    // Going through the entry must give byte for byte the same image as calling the S3M converter
    // directly.
    EXPECT_EQ(r.trs, converts3mbytes(s3m).trs);
    EXPECT_EQ(r.info.format, "S3M");
    EXPECT_EQ(convertmodule(s3m.data(), s3m.size(), classic).error, "classic playback is for XM only\r\n");
}

TEST(S3m, CorpusConverts) {
    const std::string dir = std::string(TRS_CORPUS) + "/s3m/";
    const char *files[] = {"songs/ASSAULT.S3M",
                           "songs/basket.s3m",
                           "songs/inside_out.s3m",
                           "songs/mm2flash.s3m",
                           "tests-libxm/pattern-loop.s3m",
                           "tests-openmpt/RetrigSlide.s3m",
                           "tests-openmpt/OffsetLoopWraparound.s3m",
                           "tests-openmpt/NOP.s3m"};
    // Only the first file is probed to see whether the corpus is there. A file missing later reads
    // as no bytes and fails the assertion in the loop under its own name.
    std::ifstream probe(dir + files[0], std::ios::binary);
    TRS_NEED_CORPUS(probe.good());
    for (const char *f : files) {
        std::ifstream in(dir + f, std::ios::binary);
        // The empty braces make a default iterator, which stands for the end of the stream, so the
        // whole file is read.
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(b.empty()) << f;
        // These are real songs, so no particular warnings are expected. Each must convert and keep
        // at least one instrument.
        convtest::converted c = convert(b);
        EXPECT_GE(c.hdr.insnum, 1u) << f;
    }
}

}  // namespace
