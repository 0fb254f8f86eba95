// Hand-made seeds for the check-and-play target: images whose header and
// sample values sit at the edges of what the check allows (or just past
// them), which converted songs never show: pitch bounds, order counts and
// restart, speed and tempo, loop bounds, flags.
#include "handseeds.h"

#include <string.h>

#include <functional>
#include <limits>

#include "trsbuild.h"

namespace {

using trstest::cell;
using trstest::module;
using bytes = std::vector<uint8_t>;

// Every effect with strong parameters on a noted channel, and steady slides
// on the others: two rows of E11 are enough to reach a pitch bound.
module workout() {
    module m;
    m.channels = 6;
    m.initspeed = 3;
    // The restart-past-song variant depends on this count of four: its restart of 4 is one past
    // the last order index, 3.
    m.orders = {0, 1, 0, 1};
    m.patterns.resize(2);
    for (uint32_t p = 0; p < 2; p++) {
        trstest::pattern &pat = m.patterns[p];
        pat.rows = 64;
        for (uint8_t r = 0; r < 64; r++) {
            // Pattern 0 steps through the numbers 0..51 and wraps at row 52. Pattern 1 starts 17
            // further on, so an effect meets other parameters there: 17 has parameter 117 on row
            // 17 of pattern 0 and 0 on row 0 of pattern 1.
            uint8_t fx = static_cast<uint8_t>((r + 17 * p) % (TRS_MAXEFFECT + 1));
            if (fx == 11 || fx == 13) fx = 10;  // jumps and breaks would cut the pattern short
            // A note every eighth row, kept within 1..96 by the modulo so that it never becomes
            // 97, the key-off: rows 0, 8, 16 and 24 give 1, 41, 81 and 25.
            uint8_t note = r % 8 == 0 ? static_cast<uint8_t>(1 + (r * 5) % 96) : 0;
            pat.set(r, cell{0, note, static_cast<uint8_t>(note ? 1 + r % 2 : 0), 0, fx,
                            static_cast<uint8_t>(r * 37)});
            pat.set(r, cell{1, r == 0 ? uint8_t{49} : uint8_t{0}, r == 0 ? uint8_t{1} : uint8_t{0}, 0,
                            TRS_FX_E + TRS_EX_FINEPORTAUP, 1});  // E11
            // One note per pattern, so 32 rows of 1FF and then 32 of 2FF add up on the same voice.
            pat.set(r, cell{2, r == 0 ? uint8_t{30} : uint8_t{0}, r == 0 ? uint8_t{2} : uint8_t{0}, 0,
                            static_cast<uint8_t>(r < 32 ? 1 : 2), 0xFF});
            // The volume byte climbs from 0x60 to 0xFF at row 53, passing through the commands 6
            // to F, then wraps: rows 54..58 give 2..14, no command, and rows 59..63 give 17..29,
            // volumes 1..13.
            pat.set(r, cell{3, r % 16 == 0 ? uint8_t{60} : uint8_t{0}, r % 16 == 0 ? uint8_t{1} : uint8_t{0},
                            static_cast<uint8_t>(0x60 + r * 3), 4, 0xFF});
            // The note comes on row 4, so in the first order the slides of rows 0..3 run on a
            // channel that has had no note.
            pat.set(r,
                    cell{4, r == 4 ? uint8_t{96} : uint8_t{0}, r == 4 ? uint8_t{2} : uint8_t{0}, 0,
                         static_cast<uint8_t>(r < 32 ? TRS_FX_E + TRS_EX_FINEPORTADOWN : TRS_FX_XFINEPORTA),
                         static_cast<uint8_t>(r < 32 ? 0x0F : 0x1F)});
            pat.set(r, cell{5, r % 4 == 0 ? uint8_t{1} : uint8_t{0}, r % 4 == 0 ? uint8_t{2} : uint8_t{0}, 0,
                            0, 0xFF});
        }
    }
    trstest::instrument a;
    // The last point of each envelope has delta 0, as envpoint requires.
    a.volenv({{4, 52}, {10, 64}, {3, 0}, {0, 14}}, 1, 0, 2);
    a.panenv({{2, 0}, {0, 64}});
    a.rec.avtype = 2;
    a.rec.avdepth = 15;
    a.rec.avsweep = 4;
    a.rec.avrate = 40;
    a.rec.fadeout = 300;
    trstest::sample fwd;
    // Covers the whole 8-bit range, -128..127.
    for (int i = 0; i < 300; i++) fwd.points.push_back((i * 7) % 256 - 128);
    fwd.loop = TRS_SMP_LOOP;
    fwd.loopstart = 20;
    fwd.loopend = 300;
    trstest::sample pp;
    pp.is16 = true;
    // Runs from -30000 to 29700, inside the 16-bit range.
    for (int i = 0; i < 200; i++) pp.points.push_back(i * 300 - 30000);
    pp.loop = TRS_SMP_LOOP | TRS_SMP_PINGPONG;
    pp.loopstart = 10;
    // Ten points remain past the turn. The variants that patch sample 1 overwrite these bounds and
    // count on its 200 points: 199..200 is a loop of just the last one.
    pp.loopend = 190;
    a.samples = {fwd, pp};
    // The upper 48 notes, 49..96, take the ping-pong sample.
    for (int n = 48; n < 96; n++) a.rec.notemap[n] = 1;
    trstest::instrument b;
    trstest::sample shot;
    for (int i = 0; i < 100; i++) shot.points.push_back(i % 2 ? 127 : -128);
    b.samples = {shot};
    m.instruments = {a, b};
    return m;
}

// The type of x sets how many bytes are written, so callers pass the exact field type. memcpy
// allows for packed fields at odd offsets. Nothing checks that at lies inside v.
template <typename T>
void poke(bytes &v, size_t at, T x) {
    memcpy(v.data() + at, &x, sizeof x);
}

void pitch(bytes &v, int32_t lo, int32_t hi) {
    poke(v, offsetof(trsheader, minpitch), lo);
    poke(v, offsetof(trsheader, maxpitch), hi);
}

// The sample header k of instrument 1.
size_t sampleat(const bytes &v, int k) {
    // Reads the first instab entry, an offset from the start of the image. The headers follow the
    // 0x100-byte instrument record, so k = 1 is at ins + 0x110. k is not compared with smpnum.
    uint32_t ins;
    memcpy(&ins, v.data() + offsetof(trsheader, instab), sizeof ins);
    return ins + TRS_INSTRSIZE + TRS_SAMPLESIZE * static_cast<size_t>(k);
}

void loopbounds(bytes &v, int k, uint32_t start, uint32_t end) {
    poke(v, sampleat(v, k) + offsetof(trssample, loopstart), start);
    poke(v, sampleat(v, k) + offsetof(trssample, loopend), end);
}

// One seed as two edits of the workout module. desc changes the description, from which the
// builder then makes the image; patch overwrites bytes of the finished image, whose size and
// offsets stay as built.
struct variant {
    const char *name;
    std::function<void(module &)> desc;  // before building
    std::function<void(bytes &)> patch;  // after building
};

}  // namespace

// Returns name and image pairs in table order. The images are not run through checkmodule here, so
// a caller must expect some that it refuses, such as tempo-0.
std::vector<std::pair<std::string, bytes>> handmadeseeds() {
    constexpr int32_t LO = std::numeric_limits<int32_t>::min(), HI = std::numeric_limits<int32_t>::max();
    auto none = [](module &) {};
    auto same = [](bytes &) {};
    const variant variants[] = {
        {"plain", none, same},
        {"amiga", [](module &m) { m.flags = 0; }, same},
        {"faithful-delta",
         [](module &m) { m.flags |= TRS_FLAG_FAITHFUL | TRS_FLAG_DELTA | TRS_FLAG_FIXEDPAN; }, same},
        {"faithful-powerpan-unfolded",
         [](module &m) {
             m.flags |= TRS_FLAG_FAITHFUL | TRS_FLAG_POWERPAN;
             // The flags are replaced, not added to, so the ping-pong bit goes and the loop runs
             // forward as an unfolded one.
             for (auto &ins : m.instruments)
                 for (auto &s : ins.samples)
                     if (s.loop & TRS_SMP_PINGPONG) s.loop = uint8_t{TRS_SMP_LOOP | TRS_SMP_UNFOLDED};
         },
         same},
        {"pitch-int32-min", none, [=](bytes &v) { pitch(v, LO, LO); }},
        {"pitch-int32-max", none, [=](bytes &v) { pitch(v, HI, HI); }},
        {"pitch-all", none, [=](bytes &v) { pitch(v, LO, HI); }},
        {"pitch-amiga-in-linear", none, [](bytes &v) { pitch(v, TRS_AMIGA_MINPITCH, TRS_AMIGA_MAXPITCH); }},
        {"pitch-one-value-low", none, [](bytes &v) { pitch(v, TRS_LINEAR_MINPITCH, TRS_LINEAR_MINPITCH); }},
        {"pitch-one-value-high", [](module &m) { m.flags = 0; },
         [](bytes &v) { pitch(v, TRS_AMIGA_MAXPITCH, TRS_AMIGA_MAXPITCH); }},
        {"pitch-narrow", none, [](bytes &v) { pitch(v, -100, 100); }},
        {"orders-256-restart-255",
         [](module &m) {
             // 256 is the most orders the header can hold, and restart 255 is the last of them,
             // which plays pattern 1.
             m.orders.assign(256, 0);
             for (size_t k = 0; k < 256; k++) m.orders[k] = static_cast<uint8_t>(k % 2);
             m.restart = 255;
         },
         same},
        {"restart-past-song", [](module &m) { m.restart = 4; }, same},
        {"one-order", [](module &m) { m.orders = {1}; }, same},
        {"speed-0-tempo-255",
         [](module &m) {
             m.initspeed = 0;
             m.inittempo = 255;
         },
         same},
        {"speed-1-tempo-1",
         [](module &m) {
             m.initspeed = 1;
             m.inittempo = 1;
         },
         same},
        {"speed-255-tempo-31",
         [](module &m) {
             m.initspeed = 255;
             m.inittempo = 31;
         },
         same},
        {"tempo-0", none, [](bytes &v) { v[offsetof(trsheader, inittempo)] = 0; }},
        {"loop-empty", none, [](bytes &v) { loopbounds(v, 0, 150, 150); }},
        {"loop-inverted", none, [](bytes &v) { loopbounds(v, 1, 150, 20); }},
        {"loop-start-negative", none, [](bytes &v) { loopbounds(v, 1, 0xA5000000u, 100); }},
        {"loop-one-point", none, [](bytes &v) { loopbounds(v, 1, 199, 200); }},
        {"loop-end-huge", none, [](bytes &v) { loopbounds(v, 0, 0, 0x40000000u); }},
        {"flags-unknown", none, [](bytes &v) { v[offsetof(trsheader, flags) + 1] = 0x80; }},
        {"defvol-255", none, [](bytes &v) { v[sampleat(v, 0) + offsetof(trssample, defvol)] = 255; }},
        {"channels-32-rows-256",
         [](module &m) {
             m.channels = 32;
             m.patterns[1].rows = 256;
             // Channels 0..5 already have their workout cells. The other 26 all get a key-off,
             // volume 64 and the longest pattern delay on row 255, the last a pattern can have.
             for (uint8_t c = 6; c < 32; c++)
                 m.patterns[1].set(255, cell{c, 97, 1, 0x50, TRS_FX_E + TRS_EX_PATDELAY, 15});
         },
         same},
    };
    std::vector<std::pair<std::string, bytes>> out;
    for (const variant &x : variants) {
        // A fresh module for each variant, so no edit carries over into the next seed.
        module m = workout();
        x.desc(m);
        // The build has to come between the two edits: patches find their fields through the
        // offsets it wrote.
        bytes v = trstest::build(m);
        x.patch(v);
        out.emplace_back(x.name, std::move(v));
    }
    return out;
}
