// The MOD reader: the variants by signature, samples in words with
// ProTracker's loop conventions, periods into notes, the paired halves of
// FLT8 and the 8 channels of Mod's Grave, the song information, and a table
// of damaged files with what becomes of each.
#include <filesystem>

#include "convhelp.h"
#include "corpus.h"
#include "files.h"
#include "modbuild.h"

namespace {

namespace fs = std::filesystem;
using modtest::modcell;
using modtest::modsong;

// Converts from an exact-size heap copy, as convtest::convertbytes does for XM.
convtest::converted convmod(const std::vector<uint8_t> &bytes, convoptions opt = {}) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
    convtest::converted c;
    c.r = convertmodule(copy.get(), bytes.size(), opt);
    if (c.r.ok()) {
        EXPECT_GE(c.r.trs.size(), sizeof c.hdr);
        memcpy(&c.hdr, c.r.trs.data(), sizeof c.hdr);
        EXPECT_EQ(checkmodule(c.r.trs.data(), c.r.trs.size()), "");
    } else {
        EXPECT_TRUE(c.r.trs.empty());
    }
    return c;
}

modsong onesample() {
    modsong m;
    m.samples.push_back(modtest::square("lead", 32));
    m.patterns[0].set(0, 0, modcell{428, 1, 0, 0});
    return m;
}

TEST(Mod, SignaturesGiveChannelsAndTracker) {
    struct {
        std::string sig;
        int stored;         // channels of a stored pattern
        uint32_t channels;  // channels of the image
        std::string tracker;
    } cases[] = {
        {"M.K.", 4, 4, "ProTracker"},
        {"M!K!", 4, 4, "ProTracker"},
        {"M&K!", 4, 4, "NoiseTracker"},
        {"FLT4", 4, 4, "Startrekker"},
        {"FLT8", 4, 8, "Startrekker"},
        {"4CHN", 4, 4, "FastTracker"},
        {"6CHN", 6, 6, "FastTracker"},
        {"8CHN", 8, 8, "FastTracker"},
        {"12CH", 12, 12, "FastTracker 2"},
        {"32CH", 32, 32, "FastTracker 2"},
        {"16CN", 16, 16, "TakeTracker"},
        {"TDZ1", 1, 1, "TakeTracker"},
        {"TDZ3", 3, 3, "TakeTracker"},
        {"CD61", 6, 6, "Octalyser"},
        {"CD81", 8, 8, "Octalyser"},
        {"FA04", 4, 4, "Digital Tracker"},
        {"FA06", 6, 6, "Digital Tracker"},
        {"FA08", 8, 8, "Digital Tracker"},
        {"NSMS", 4, 4, "ProTracker-compatible"},
        {"LARD", 4, 4, "ProTracker-compatible"},
        {"FEST", 4, 4, "His Master's Noise"},
        {"", 4, 4, "Soundtracker"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.sig);
        modsong m = onesample();
        m.signature = t.sig;
        m.channels = t.stored;
        if (t.sig == "FLT8") {
            m.orders = {0};
            m.patterns.resize(2);  // the two halves of pattern 0
            m.patterns[1].set(5, 3, modcell{214, 1, 0, 0});
        }
        auto c = convmod(modtest::buildmod(m));
        ASSERT_EQ(c.r.error, "");
        EXPECT_EQ(c.hdr.channels, t.channels);
        EXPECT_EQ(c.hdr.patnum, 1u);
        EXPECT_EQ(c.hdr.flags & TRS_FLAG_TRACKERMASK, TRS_TRACKER_MOD);
        EXPECT_EQ(c.r.info.format, "MOD");
        EXPECT_EQ(c.r.info.tracker, t.tracker);
        EXPECT_EQ(c.r.info.title, "test song");
        EXPECT_EQ(c.r.info.instruments.size(), t.sig.empty() ? 15u : 31u);
        EXPECT_EQ(c.r.info.instruments[0].name, "lead");
        if (t.sig == "FLT8") {  // the odd half holds channels 4..7
            EXPECT_EQ(c.row(0, 5), (std::vector<uint8_t>{TRS_CELL_NOTE | 7, 61, 1}));
        }
    }
}

// Mod's Grave saves 8-channel patterns behind M.K.: only the size tells.
TEST(Mod, ModsGraveIsToldBySize) {
    modsong m = onesample();
    m.channels = 8;
    m.restart = 0;
    m.patterns[0].set(0, 7, modcell{428, 1, 0, 0});
    auto c = convmod(modtest::buildmod(m));
    ASSERT_EQ(c.r.error, "");
    EXPECT_EQ(c.hdr.channels, 8u);
    EXPECT_EQ(c.r.info.tracker, "Mod's Grave");
    EXPECT_EQ(c.row(0, 0), (std::vector<uint8_t>{TRS_CELL_NOTE | 0, 49, 1, TRS_CELL_NOTE | 7, 49, 1}));
    // ProTracker's restart byte: a 4-channel file whose unused patterns make the size fit.
    m.restart = 127;
    c = convmod(modtest::buildmod(m));
    EXPECT_EQ(c.hdr.channels, 4u);
}

TEST(Mod, CellsBecomeNotesAndEffects) {
    modsong m = onesample();
    modtest::modpat &p = m.patterns[0];
    p.set(1, 0, modcell{856, 1, 0xC, 0x20});  // ProTracker's lowest note
    p.set(2, 1, modcell{113, 0, 0xE, 0x95});  // its highest; E9x
    p.set(3, 2, modcell{1712, 1, 0, 0});      // an octave below, from the PC trackers
    p.set(4, 3, modcell{430, 0, 0xF, 0x7D});  // nearest to 428; Fxx as it stands
    p.set(5, 0, modcell{0, 1, 0x8, 0x80});    // an instrument alone; 8xx is no Amiga effect
    p.set(6, 1, modcell{0, 0, 0xE, 0x01});    // the filter switch is not played
    p.set(7, 2, modcell{0, 0, 0xE, 0xF3});    // EFx is kept
    p.set(8, 3, modcell{0, 7, 0, 0});         // an empty sample
    auto c = convmod(modtest::buildmod(m));
    ASSERT_EQ(c.r.error, "");
    EXPECT_EQ(c.row(0, 1), (std::vector<uint8_t>{TRS_CELL_NOTE | TRS_CELL_FX | 0, 37, 1, 12, 0x20}));
    EXPECT_EQ(c.row(0, 2), (std::vector<uint8_t>{TRS_CELL_NOTE | TRS_CELL_FX | 1, 72, 0, TRS_FX_E + 9, 5}));
    EXPECT_EQ(c.row(0, 3), (std::vector<uint8_t>{TRS_CELL_NOTE | 2, 25, 1}));
    EXPECT_EQ(c.row(0, 4), (std::vector<uint8_t>{TRS_CELL_NOTE | TRS_CELL_FX | 3, 49, 0, 15, 0x7D}));
    EXPECT_EQ(c.row(0, 5), (std::vector<uint8_t>{TRS_CELL_NOTE | 0, 0, 1}));
    EXPECT_EQ(c.row(0, 6), std::vector<uint8_t>{});
    EXPECT_EQ(c.row(0, 7), (std::vector<uint8_t>{TRS_CELL_FX | 2, TRS_FX_E + 15, 3}));
    EXPECT_EQ(c.row(0, 8), (std::vector<uint8_t>{TRS_CELL_NOTE | 3, 0, TRS_DROPPEDINS}));
    // The PC trackers give 8xx its panning.
    m.signature = "4CHN";
    c = convmod(modtest::buildmod(m));
    EXPECT_EQ(c.row(0, 5), (std::vector<uint8_t>{TRS_CELL_NOTE | TRS_CELL_FX | 0, 0, 1, 8, 0x80}));
    // Amiga channels: left, right, right, left.
    EXPECT_EQ(std::vector<uint8_t>(c.hdr.initpan, c.hdr.initpan + 8),
              (std::vector<uint8_t>{0, 255, 255, 0, 0, 255, 255, 0}));
    EXPECT_NE(c.hdr.flags & TRS_FLAG_FIXEDPAN, 0);
}

TEST(Mod, SamplesInWordsWithProTrackersLoops) {
    struct {
        const char *what;
        uint16_t loopstart, looplen;  // words as stored
        bool fifteen;
        uint8_t flags;
        uint32_t loopstartpts, loopend;
        const char *warning;
        int8_t repeat;  // without a loop: the word repeated after the sample
    } cases[] = {
        // Without a loop the word at the loop start repeats once the sample has played.
        {"no loop: length 1, from the cleared first word", 0, 1, false, TRS_SMP_LOOP, 64, 66, nullptr, 0},
        {"no loop: length 0, from word 4", 4, 0, false, TRS_SMP_LOOP, 64, 66, nullptr, -64},
        {"loop in words", 8, 16, false, TRS_SMP_LOOP, 16, 48, nullptr, 0},
        {"whole sample", 0, 32, false, TRS_SMP_LOOP, 0, 64, nullptr, 0},
        {"past the end", 24, 16, false, TRS_SMP_LOOP, 48, 64,
         "warning: sample 1: loop past the sample's end: ended there\r\n", 0},
        {"starting past the end: a word of silence", 40, 4, false, TRS_SMP_LOOP, 64, 66, nullptr, 0},
        {"Soundtracker: start in bytes", 16, 16, true, TRS_SMP_LOOP, 16, 48, nullptr, 0},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        modsong m = onesample();
        if (t.fifteen) m.signature = "";
        m.samples[0].loopstart = t.loopstart;
        m.samples[0].looplen = t.looplen;
        m.samples[0].finetune = 0xF;                // -1
        m.samples[0].volume = t.fifteen ? 64 : 70;  // past 64: no Soundtracker header
        auto c = convmod(modtest::buildmod(m));
        ASSERT_EQ(c.r.error, "");
        trssample s = c.smp(1, 0);
        EXPECT_EQ(+s.smpflags, t.flags);
        EXPECT_EQ(+s.loopstart, t.loopstartpts);
        EXPECT_EQ(+s.loopend, t.loopend);
        EXPECT_EQ(+s.defvol, 64);
        EXPECT_EQ(+s.relpitch, -32);
        EXPECT_EQ(c.r.warnings, t.warning ? std::vector<std::string>{t.warning} : std::vector<std::string>{});
        // The points as stored, not as differences.
        auto stored = convmod(modtest::buildmod(m), convoptions{0, false});
        const uint8_t *plain = stored.area8();
        EXPECT_EQ(static_cast<int8_t>(plain[8]), -64);
        if (s.loopstart == 64) {
            EXPECT_EQ(static_cast<int8_t>(plain[64]), t.repeat);
            EXPECT_EQ(static_cast<int8_t>(plain[65]), t.repeat);
        }
    }
}

// A song that lasts 8 minutes or more with CIA tempos and less when every
// Fxx sets the speed was written for vblank timing.
TEST(Mod, VblankSongsToldByTheirLength) {
    struct {
        const char *what;
        std::vector<modcell> row0;  // channels 0.. of row 0
        int orders;
        bool vblank;
    } cases[] = {
        {"10 minutes with CIA, under 3 in vblank", {{0, 0, 0xF, 0x1F}, {0, 0, 0xF, 0x20}}, 4, true},
        {"only speeds: the same either way", {{0, 0, 0xF, 0x1F}}, 60, false},
        {"short either way", {{0, 0, 0xF, 0x1F}, {0, 0, 0xF, 0x20}}, 1, false},
        {"stopped by F00 first", {{0, 0, 0xF, 0x1F}, {0, 0, 0xF, 0x20}, {0, 0, 0xF, 0x00}}, 4, false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        modsong m = onesample();
        for (size_t ch = 0; ch < t.row0.size(); ch++) m.patterns[0].set(0, static_cast<int>(ch), t.row0[ch]);
        m.orders.assign(static_cast<size_t>(t.orders), 0);
        m.patterns[0].set(63, 3, modcell{0, 0, 0xD, 0});  // every order plays the pattern once
        auto c = convmod(modtest::buildmod(m));
        ASSERT_EQ(c.r.error, "");
        EXPECT_EQ((c.hdr.flags & TRS_FLAG_MODVBLANK) != 0, t.vblank);
    }
}

// Damaged files: each refused with its reason, or played as the peers play it (with a warning).
// A sample some PC trackers store packed: "ADPCM", 16 deltas, then a 4-bit
// index a point, the low nibble first; the next sample follows the packed bytes.
TEST(Mod, PackedSamples) {
    const std::vector<uint8_t> mod = modtest::buildmod(onesample());  // its 64 points last
    std::vector<uint8_t> packed(mod.begin(), mod.end() - 64);
    const int8_t deltas[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
    for (char ch : std::string("ADPCM")) packed.push_back(static_cast<uint8_t>(ch));
    for (int8_t d : deltas) packed.push_back(static_cast<uint8_t>(d));
    std::vector<uint8_t> want;
    uint8_t v = 0;
    for (int i = 0; i < 32; i++) {
        const int lo = i % 16, hi = (i * 7 + 3) % 16;
        packed.push_back(static_cast<uint8_t>(lo | hi << 4));
        want.push_back(v = static_cast<uint8_t>(v + deltas[lo]));
        want.push_back(v = static_cast<uint8_t>(v + deltas[hi]));
    }
    auto c = convmod(packed, convoptions{0, false});
    ASSERT_EQ(c.r.error, "");
    EXPECT_EQ(c.r.warnings, std::vector<std::string>{});
    EXPECT_EQ(std::vector<uint8_t>(c.area8(), c.area8() + 64), want);
    EXPECT_EQ(+c.smp(1, 0).loopend, 66);  // its end, then the repeated word
}

TEST(Mod, DamagedFiles) {
    const std::vector<uint8_t> good = modtest::buildmod(onesample());
    auto with = [](void (*change)(modsong &)) {
        modsong m = onesample();
        change(m);
        return modtest::buildmod(m);
    };
    std::vector<uint8_t> text(4000);
    for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<uint8_t>("All work and no play. "[i % 22]);
    std::vector<uint8_t> zeros(4000, 0);
    struct {
        const char *what;
        std::vector<uint8_t> bytes;
        std::string error;
        std::vector<std::string> warnings;
    } cases[] = {
        {"header cut before the signature",
         std::vector<uint8_t>(good.begin(), good.begin() + 1000),
         "not a module (no XM, MOD or S3M signature)\r\n",
         {}},
        {"cut inside the patterns",
         std::vector<uint8_t>(good.begin(), good.begin() + 1084 + 1000),
         "source ends early (in the data of pattern 0 of 1)\r\n",
         {}},
        {"cut inside the samples",
         std::vector<uint8_t>(good.begin(), good.end() - 10),
         "",
         {"warning: source ends 10 bytes early, in the sample data: the missing points play as silence\r\n"}},
        {"sample lengths past the file",
         with([](modsong &m) { m.samples[0].lengthwords = 40000; }),
         "",
         {"warning: source ends 79936 bytes early, in the sample data: the missing points play as "
          "silence\r\n"}},
        {"lengths in bytes",
         with([](modsong &m) { m.samples[0].lengthwords = 64; }),
         "",
         {"warning: the sample lengths are twice what the file holds: taken as bytes\r\n"}},
        {"trailing bytes",
         [&] {
             auto b = good;
             b.resize(b.size() + 5, 0);
             return b;
         }(),
         "",
         {"warning: 5 bytes after the last sample ignored\r\n"}},
        {"song length 0",
         with([](modsong &m) { m.songlen = 0; }),
         "no orders (the song length is 0)\r\n",
         {}},
        {"song length 255",
         with([](modsong &m) { m.songlen = 255; }),
         "",
         {"warning: song length 255 past the 128 order entries: 128 played\r\n"}},
        {"an order past the patterns",
         with([](modsong &m) {
             m.orders = {0, 1};
         }),
         "source ends early (in the data of pattern 1 of 2)\r\n",
         {}},
        {"junk past the song",
         with([](modsong &m) {
             m.orders = {0, 0, 255};
             m.songlen = 2;
         }),
         "",
         {"warning: order entries past the song name patterns the file lacks: ignored\r\n"}},
        {"no sample data", with([](modsong &m) { m.samples.clear(); }), "no sample holds any data\r\n", {}},
        {"a text file", text, "not a module (no XM, MOD or S3M signature)\r\n", {}},
        {"zeros", zeros, "not a module (no XM, MOD or S3M signature)\r\n", {}},
        {"15 samples, volume byte past 64",
         with([](modsong &m) {
             m.signature = "";
             m.samples[0].volume = 65;
         }),
         "not a module (no XM, MOD or S3M signature)\r\n",
         {}},
    };
    for (auto &t : cases) {
        SCOPED_TRACE(t.what);
        auto c = convmod(t.bytes);
        EXPECT_EQ(c.r.error, t.error);
        EXPECT_EQ(c.r.warnings, t.warnings);
        EXPECT_EQ(checkmodulesignature(t.bytes.data(), t.bytes.size()),
                  t.error.rfind("not a module", 0) == 0 ? t.error : "");
    }
    convoptions classic;
    classic.classic = true;
    EXPECT_EQ(convmod(good, classic).r.error, "classic playback is for XM only\r\n");
    EXPECT_EQ(checkmodulesignature(good.data(), good.size(), classic), "classic playback is for XM only\r\n");
}

// Every MOD of the corpus converts into an image the check accepts.
TEST(Mod, EveryCorpusModConverts) {
    const fs::path root = fs::path(TRS_CORPUS) / "mod";
    TRS_NEED_CORPUS(fs::is_directory(root));
    size_t n = 0;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".mod" && ext != ".MOD" && ext != ".WOW") continue;
        SCOPED_TRACE(e.path().string());
        auto c =
            convmod(trstest::readfile(e.path().string()), convoptions{static_cast<int>(n % 6), n % 2 == 0});
        EXPECT_EQ(c.r.error, "");
        EXPECT_EQ(c.r.info.format, "MOD");
        n++;
    }
    EXPECT_EQ(n, 57u);
}

}  // namespace
