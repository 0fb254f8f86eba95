// The self-checking tracker test modules of the corpus (tests/libxm), played
// in the faithful mode. Each module carries its own verdict: channel 1 must
// sound exactly as channel 2, 3 as 4 and so on (in some left and right
// swapped, in one the left sides only), or each pair steps at the same rate on every tick, or pattern 0
// from a fresh start exactly as pattern 1 from a fresh start. For the first,
// each channel is rendered alone (the others muted after every tick) and the
// frames are compared bit for bit (the pattern verdicts unramped).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "songrun.h"

namespace fs = std::filesystem;

namespace {

using trstest::songrun;

constexpr uint32_t MAXFRAMES = 60 * 44100;

// The render loop of the engine, with the channels outside keep muted after
// every tick; stops at the end of the song (the order list wraps) or when
// order stop is reached, and returns the frames. The ticks keep the exact
// clock (2.5 / tempo s, the rest carried) these modules were written for: a
// pattern that doubles the tempo and halves the speed of the other matches it
// only so, where the tracker's whole-frame ticks part by a frame a tick.
std::vector<int32_t> renderpart(songrun &r, uint32_t keep, uint32_t stoporder = 0xFFFFFFFFu,
                                uint32_t maxframes = MAXFRAMES) {
    playstate *st = r.st.get();
    std::vector<int32_t> out;
    std::vector<int32_t> buf;
    uint32_t lastorder = st->seq.order;
    bool first = true;
    while (out.size() / 2 < maxframes) {
        if (st->loop.tickrest < (1u << TICK_FRACBITS)) {
            playtick(st);
            if (st->seq.newrow) {
                if (!first && (st->seq.order < lastorder || st->seq.order >= stoporder)) break;
                first = false;
                lastorder = st->seq.order;
            }
            for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++)
                if (!(keep & (1u << i))) st->chans[i].mix.vol = 0;
            st->loop.tickrest += TICK_NUMERATOR / (st->seq.tempo * 50u);
        }
        uint32_t k = st->loop.tickrest >> TICK_FRACBITS;
        st->loop.tickrest -= k << TICK_FRACBITS;
        if (k == 0) continue;
        buf.assign(2 * size_t{k}, 0);
        mixchunk(st, k, buf.data());
        out.insert(out.end(), buf.begin(), buf.end());
    }
    return out;
}

std::vector<uint8_t> faithfulimage(const std::string &path) {
    std::vector<uint8_t> xm = trstest::readfile(path);
    convresult cr = convertxm(xm.data(), xm.size(), convoptions{});
    if (!cr.ok()) return {};
    trsheader *h = reinterpret_cast<trsheader *>(cr.trs.data());
    h->flags = static_cast<uint16_t>(h->flags | TRS_FLAG_FAITHFUL);
    return cr.trs;
}

bool audible(const std::vector<int32_t> &v) {
    for (int32_t x : v)
        if (x != 0) return true;
    return false;
}

std::vector<int32_t> swapped(std::vector<int32_t> v) {
    for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
    return v;
}

// The left side of interleaved frames.
std::vector<int32_t> leftside(const std::vector<int32_t> &v) {
    std::vector<int32_t> l;
    for (size_t i = 0; i < v.size(); i += 2) l.push_back(v[i]);
    return l;
}

// The index of the first value where two renders part.
size_t firstdiff(const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
    size_t n = std::min(x.size(), y.size()), i = 0;
    while (i < n && x[i] == y[i]) i++;
    return i;
}

// Channel pairs: every pair sounds the same (or mirrored); "" when it holds.
// With leftonly, only the left sides must match (a pair whose second channel
// plays hard left, set against the first one's panning).
std::string pairverdict(const std::vector<uint8_t> &img, bool leftonly = false) {
    songrun probe(img);
    uint32_t nch = probe.st->hdr.channels;
    std::string why;
    for (uint32_t a = 0; a + 1 < nch; a += 2) {
        songrun ra(img), rb(img);
        // Unramped: a pair reaches the same gains by different commands (an
        // envelope against a volume set each tick), which the tracker ramps
        // over different lengths (a whole tick, or its quick 5 ms).
        setramping(ra.st.get(), false);
        setramping(rb.st.get(), false);
        std::vector<int32_t> x = renderpart(ra, 1u << a), y = renderpart(rb, 1u << (a + 1));
        if (!audible(x) && !audible(y)) continue;
        if (leftonly) {
            x = leftside(x);
            y = leftside(y);
            if (x == y) continue;
        }
        if (x == y) continue;
        std::vector<int32_t> ys = leftonly ? y : swapped(y);
        if (x == ys) continue;
        // A mirrored pair is reported where it parts mirrored, not where it parts as it is.
        size_t i = firstdiff(x, y);
        if (!leftonly) i = std::max(i, firstdiff(x, ys));
        why += "channels " + std::to_string(a + 1) + "/" + std::to_string(a + 2) + " differ from frame " +
               std::to_string(leftonly ? i : i / 2) + "; ";
    }
    return why;
}

// Channel pairs at the same pitch: on every tick where both sound, the two
// channels of each pair step through their samples at the same rate.
std::string pitchverdict(const std::vector<uint8_t> &img) {
    songrun r(img);
    playstate *st = r.st.get();
    uint32_t nch = st->hdr.channels, lastorder = 0, compared = 0;
    for (uint32_t t = 0; t < 20000; t++) {
        playtick(st);
        if (st->seq.newrow && t != 0 && st->seq.order < lastorder) break;
        lastorder = st->seq.order;
        for (uint32_t a = 0; a + 1 < nch; a += 2) {
            const chanstate &x = st->chans[a], &y = st->chans[a + 1];
            if (!x.mix.active || !y.mix.active || x.mix.vol == 0 || y.mix.vol == 0) continue;
            compared++;
            if (x.smp.step != y.smp.step)
                return "channels " + std::to_string(a + 1) + "/" + std::to_string(a + 2) +
                       " differ at order " + std::to_string(st->seq.order) + " row " +
                       std::to_string(st->seq.row) + " tick " + std::to_string(st->seq.tick) + ": " +
                       std::to_string(x.smp.step) + " against " + std::to_string(y.smp.step);
        }
        st->loop.tickrest = 0;
    }
    return compared == 0 ? "no tick where both sound" : "";
}

// Pattern 0 from a fresh start against pattern 1 from a fresh start.
std::string patternverdict(const std::vector<uint8_t> &img) {
    songrun r0(img, true, 0), r1(img, true, 1);
    // Unramped: the two patterns match at different tick lengths, so a volume
    // change lands on different frames in each while the sample is silent,
    // which the ramp after it would make heard.
    setramping(r0.st.get(), false);
    setramping(r1.st.get(), false);
    std::vector<int32_t> x = renderpart(r0, 0xFFFFFFFFu, 1), y = renderpart(r1, 0xFFFFFFFFu, 2);
    if (!audible(x)) return "pattern 0 is silent";
    if (x == y) return "";
    size_t i = firstdiff(x, y);
    return "patterns differ from frame " + std::to_string(i / 2) + " (lengths " +
           std::to_string(x.size() / 2) + ", " + std::to_string(y.size() / 2) + ")";
}

// The modules whose verdict the faithful mode meets, with the kind of check
// each carries. The other self-checking modules of the folder are not met yet.
enum verdictkind { PAIRS, LEFTPAIRS, PITCH, PATTERNS };
struct verdictcase {
    const char *file;
    verdictkind kind;
};

TEST(SelfCheck, FaithfulModeMeetsTheModulesVerdicts) {
    const fs::path root = fs::path(TRS_CORPUS) / "tests" / "libxm";
    TRS_NEED_CORPUS(fs::is_directory(root));
    const verdictcase cases[] = {
        {"autovibrato-turnoff.xm", PAIRS},        // autovibrato off by a later instrument
        {"combo-effects.xm", PAIRS},              // 5xy/6xy against their column forms, pans 1 and 255
        {"trigger-empty-sample.xm", PAIRS},       // a note on an empty sample cuts the old one
        {"vibrato-arp-reset.xm", PAIRS},          // arpeggio after vibrato, pans mirrored
        {"sample-offset-beyond-loop.xm", PAIRS},  // 9xx past the loop is silent
        {"note-limits.xm", PAIRS},   // notes past the ten octaves with relative notes are ignored
        {"period-clamp.xm", PITCH},  // slides held at the tracker's period bounds
        {"pitch-slides.xm", PITCH},  // 1xx, 2xx, E1x, E2x, X1y, X2y and their memories
        {"note-delay-sample-change.xm", PATTERNS},
        {"finetune.xm", PAIRS},                 // E5x on note rows, finetunes in sixteenths
        {"tremor.xm", PATTERNS},                // T00 memory, the count across rows, lasting silence
        {"effect-memory.xm", PAIRS},            // parameters taken after the row tick
        {"note-delay.xm", PATTERNS},            // EDx with volume-column slides, restarts without note
        {"arpeggio.xm", PATTERNS},              // tick order at any speed, the note grid, the table's top
        {"glissando-control.xm", PAIRS},        // E3x: the grid note plays on until the pitch moves
        {"glissando-control-amiga.xm", PAIRS},  // the same on Amiga periods
        {"pattern-delay.xm", PATTERNS},         // arpeggio and note commands over EEx repeats
        {"tone-portamento.xm", PAIRS},          // target and direction kept across plain notes, Fv with 3xx
        {"period-wraparound.xm", PITCH},        // a period past 32767 slides on and wraps in the lookup
        {"period-wraparound-amiga.xm", PITCH},  // the same in 16 bits of Amiga period
        {"period-clamp-amiga.xm", PITCH},       // Amiga slides stop at 0 and 32000; the tracker's note table
        {"pitch-slides-amiga.xm", PITCH},       // Amiga slides and arpeggio meet on the tracker's note table
        {"vibrato.xm",
         PITCH},  // the tracker's sine; Bv's last swing plays on; places restart with instruments
        {"vibrato-amiga.xm", PITCH},              // the same on Amiga periods, which play unrounded
        {"retrigger-effect.xm", PATTERNS},        // E9x restarts the instrument; E90 on a row without note
        {"retrigger-effect-multi.xm", PATTERNS},  // Rxy counts the row tick unless the volume column is set
        {"retrigger-effect-sample-change.xm", PATTERNS},  // a retrigger plays the new instrument's sample
        {"tremolo.xm", PATTERNS},        // the tracker's sine; its volume lasts past the effect
        {"panning-law.xm", LEFTPAIRS},   // the tracker's constant-power law: a pan step as a volume step
        {"sample-ping-pong.xm", PAIRS},  // a ping-pong loop as its forward unfolding: each turn's point twice
        {"ghosts.xm", PAIRS},            // instrument numbers that name no instrument
        {"key-off.xm", PAIRS},           // release without envelope, the fade, K00 and Kxx
        {"trigger-types.xm", PAIRS},     // notes and instrument bytes alone, after key-offs
        {"volume-envelope.xm", PAIRS},   // loop end against sustain, Lxx past the end
        {"trigger-types-invalid.xm", PAIRS},  // notes out of range, ghost instruments, 9xx past the end
    };
    for (const verdictcase &c : cases) {
        std::vector<uint8_t> img = faithfulimage((root / c.file).string());
        ASSERT_FALSE(img.empty()) << c.file << " did not convert";
        std::string why = c.kind == PAIRS       ? pairverdict(img)
                          : c.kind == LEFTPAIRS ? pairverdict(img, true)
                          : c.kind == PITCH     ? pitchverdict(img)
                                                : patternverdict(img);
        EXPECT_EQ(why, "") << c.file;
    }
}

// libxm's Scream Tracker 3 modules: pattern 0 from a fresh start exactly as
// pattern 1, under that tracker's rules.
TEST(SelfCheck, S3mRulesMeetTheModulesVerdicts) {
    const fs::path root = fs::path(TRS_CORPUS) / "s3m" / "tests-libxm";
    TRS_NEED_CORPUS(fs::is_directory(root));
    const char *cases[] = {
        "pattern-loop.s3m",        // SBx
        "pitch-slides.s3m",        // Exx, Fxx with their fine and extra-fine forms, the memory
        "vibrato-fine.s3m",        // Uxy against Hxy
        "volume-slides.s3m",       // Dxy and its fine forms
        "volume-slides-fast.s3m",  // the same with fast slides
    };
    for (const char *c : cases) {
        std::vector<uint8_t> s3m = trstest::readfile((root / c).string());
        convresult cr = convertmodule(s3m.data(), s3m.size(), convoptions{});
        ASSERT_TRUE(cr.ok()) << c << ": " << cr.error;
        EXPECT_EQ(patternverdict(cr.trs), "") << c;
    }
}

}  // namespace
