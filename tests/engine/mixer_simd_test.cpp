// The vector mixer against the reference loops, which define the sound: random
// runs straight through the per-run loops (steps, fractions, directions, gains,
// both widths, lengths from 0, a first frame on the sample's last point as after
// a mirror), random channel states through mixchunk (loop kinds, turns, stops,
// requests), and real songs rendered both ways and compared frame for frame.
// Samples sit in buffers that end with their guard point, so under
// AddressSanitizer a scalar read past it fails the test.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "convert.h"
#include "corpus.h"
#include "mixer.h"
#include "files.h"
#include "songrun.h"

// The small engine has no loops but the reference's (its mixchunk is the
// reference); a full engine without vector loops carries loops in its runs.
#if defined(TRS_MIXER_SSE2) || defined(TRS_MIXER_LANES) || defined(TRS_MIXER_SCALARRUNS)

namespace {

namespace fs = std::filesystem;
using trstest::makesample;
using trstest::module;
using trstest::songrun;

constexpr int64_t POINT = int64_t{1} << POS_FRACBITS;  // one point in 32.32

uint32_t below(std::mt19937 &rng, uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng() % n); }
uint64_t rng64(std::mt19937 &rng) { return uint64_t{rng()} << 32 | rng(); }

// Channel steps (24 fraction bits): classic ones from the whole 10-bit range,
// small ones (long runs), whole points (fraction always 0), a few fixed values,
// and fine steps with any fraction, which give fractions that are not
// multiples of 2^22.
uint32_t randomstep(std::mt19937 &rng) {
    auto classic = [](uint32_t s) { return s << CLASSICSTEP_SHIFT; };
    switch (rng() % 7) {
    case 0: return classic(rng() % 65536);
    case 1: return classic(1 + rng() % 1024);
    case 2: return classic(1024 * (rng() % 8));
    case 3: return rng() % (64u << STEP_FRACBITS);
    case 4: return 1 + rng() % (2u << STEP_FRACBITS);
    case 5: {
        // Just past j / k points: k steps end a hair past a whole point, the
        // carry out of k fractions that lane set-up must get exactly.
        const uint32_t k = 2 + static_cast<uint32_t>(rng() % 6),
                       j = 1 + static_cast<uint32_t>(rng() % (2 * k));
        return (j << STEP_FRACBITS) / k + 1 + rng() % 4;
    }
    default: {
        const uint32_t fixed[] = {1, 2, 1022, 1023, 1025, 65534, 65535, 512, 3 * 1024 + 1};
        return rng() % 2 ? classic(fixed[rng() % std::size(fixed)]) : fixed[rng() % std::size(fixed)];
    }
    }
}

// Gains as the mixer forms them from finalvol 0..255 and finalpan 0..255.
void randomgains(std::mt19937 &rng, bool is16, int32_t &lg, int32_t &rg) {
    uint32_t vol = rng() % 4 == 0 ? 255 : rng() % 256;
    uint32_t pan = rng() % 4 == 0 ? (rng() % 2) * 255 : rng() % 256;
    lg = static_cast<int32_t>(vol * (255 - pan) * (is16 ? 1 : 256));
    rg = static_cast<int32_t>(vol * pan * (is16 ? 1 : 256));
}

// The reference loops in the shape of the vector ones, wrapping by hand.
void plainref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
              int32_t rg, int64_t wrapat, int64_t wraplen, int32_t) {
    for (uint32_t k = 0; k < m; k++) {
        mixrunref(pt, is16, p, inc, 1, d + 2 * k, lg, rg);
        if (*p >= wrapat) *p -= wraplen;
    }
}

// The same along a ramp: the reference frames with each frame's gains.
void plainramp(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
               const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t) {
    for (uint32_t k = 0; k < m; k++) {
        const int32_t s = is16 ? 1 : 256;
        mixrunref(pt, is16, p, inc, 1, d + 2 * k, static_cast<int32_t>(linegain(r, 0, n + k)) * s,
                  static_cast<int32_t>(linegain(r, 1, n + k)) * s);
        if (*p >= wrapat) *p -= wraplen;
    }
}

#if defined(TRS_MIXER_AVX2)
// The AVX2 loops, which add into left and right planes, added to d from
// them, in passes of at most MIX_SIDE frames starting at an odd plane frame.
// The plane frames past a pass may get 0 added and must stay 0. MIX is
// mixrunavx2, mixrunavx512 or mixrampavx2 with its gains bound.
template <typename MIX>
void planar(MIX mix, int64_t *p, uint32_t m, int32_t *d) {
    constexpr uint32_t AT = 3;
    std::vector<int32_t> side(2 * MIX_PLANE);
    for (uint32_t done = 0; m != 0;) {
        const uint32_t k = std::min(m, MIX_SIDE - AT);
        mix(p, done, k, side.data() + AT);
        const int32_t *past = side.data() + AT + k;
        ASSERT_TRUE(std::all_of(past, past + 8, [](int32_t x) { return x == 0; }) &&
                    std::all_of(past + MIX_PLANE, past + MIX_PLANE + 8, [](int32_t x) { return x == 0; }))
            << "a plane frame past the run's " << k << " changed";
        for (uint32_t i = 0; i < k; i++) {
            d[2 * i] += side[AT + i];
            d[2 * i + 1] += side[MIX_PLANE + AT + i];
        }
        std::fill(side.begin(), side.begin() + AT + k, 0);
        std::fill(side.begin() + MIX_PLANE, side.begin() + MIX_PLANE + AT + k, 0);
        d += 2 * size_t{k};
        m -= k;
        done += k;
    }
}
typedef void (*planerun)(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t lg,
                         int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
template <planerun RUN>
void planarrun(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
               int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top) {
    planar([&](int64_t *q, uint32_t, uint32_t k,
               int32_t *sd) { RUN(pt, is16, q, inc, k, lg, rg, wrapat, wraplen, top, sd); },
           p, m, d);
}
typedef void (*planeramp)(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m,
                          const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top,
                          int32_t *sd);
template <planeramp RAMP>
void planarramp(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top) {
    planar([&](int64_t *q, uint32_t done, uint32_t k,
               int32_t *sd) { RAMP(pt, is16, q, inc, k, r, n + done, wrapat, wraplen, top, sd); },
           p, m, d);
}
#endif

// The vector loops this build and this processor have, each held to the
// reference on its own.
struct vectorloops {
    const char *name;
    mixrunfn run;
    mixrampfn ramp;  // the same loops along a ramp
};
// The loops into planes are held to it run by run here; among whole channels
// mixchunk takes them.
std::vector<vectorloops> available(bool planes = true) {
    std::vector<vectorloops> v;
#if defined(TRS_MIXER_LANES)
    v.push_back({TRS_MIXER_LANES, mixrunlanes, mixramplanes});
#elif defined(TRS_MIXER_SCALARRUNS)
    v.push_back({"scalar, loops carried", mixrunscalar, mixrampscalar});
#else
    v.push_back({"SSE2", mixrunsse2, mixrampsse2});
#endif
#if defined(TRS_MIXER_AVX2)
    if (mixeravx2() && planes)
        v.push_back({"AVX2 into planes", planarrun<mixrunavx2>, planarramp<mixrampavx2>});
#if defined(TRS_MIXER_AVX512)
    if (mixeravx512() && planes)
        v.push_back({"AVX-512 into planes", planarrun<mixrunavx512>, planarramp<mixrampavx512>});
#endif
#else
    (void)planes;
#endif
    return v;
}

// A ramp's line: from one gain to another over 1 to 300 frames (so it ends
// anywhere in a block, or past the run), entered at any place; now and then
// any values in every field (the loops take the gains modulo 2^16 as the
// reference does, whatever they are).
rampline randomline(std::mt19937 &rng, uint32_t &n) {
    auto gain = [&]() -> uint16_t {
        switch (rng() % 4) {
        case 0: return 0;
        case 1: return 65280;
        default: return static_cast<uint16_t>(rng() % 65281);
        }
    };
    rampline r;
    const bool noise = rng() % 5 == 0;
    for (int k = 0; k < 2; k++) {
        r.from[k] = gain();
        r.to[k] = gain();
        r.len[k] = static_cast<uint16_t>(1 + below(rng, 300));
        const int32_t step =
            r.len[k] > 1 ? static_cast<int32_t>((int64_t{r.to[k]} - r.from[k]) * 65536 / r.len[k]) : 0;
        r.whole[k] = static_cast<int16_t>(noise ? rng() : static_cast<uint32_t>(step >> 16));
        r.part[k] = static_cast<uint16_t>(noise ? rng() : static_cast<uint32_t>(step));
    }
    n = 1 + below(rng, 320);
    return r;
}

// One random run: sample, step, direction, start, length, gains (or a ramp's
// tables, ramped); one time in three a forward loop inside it (moving
// forward), which the reference side mixes frame by frame and wraps by hand.
void randomrun(std::mt19937 &rng, const vectorloops &loops, bool ramped) {
    const bool is16 = rng() % 2 != 0;
    const uint32_t len = 1 + below(rng, rng() % 3 == 0 ? 2000 : 40);  // points; the guard point is at len
    int64_t step = int64_t{randomstep(rng)} << POS_STEPSHIFT;
    const bool wraps = rng() % 3 == 0;
    const bool back = !wraps && rng() % 2 != 0;
    const int64_t limit = int64_t{len} * POINT;  // forward below it; backwards up to it, fraction 0

    uint32_t m = below(rng, rng() % 4 == 0 ? 600 : 24);
    int64_t start, wrapat = NOWRAP, wraplen = 0;
    if (wraps) {
        // A loop [ls, le) within the sample, a step of at most its length, a
        // start anywhere below its end (before the loop included).
        const uint32_t le = 1 + below(rng, len), ls = below(rng, le);
        wrapat = int64_t{le} * POINT;
        wraplen = int64_t{le - ls} * POINT;
        step = step % wraplen + (step % wraplen == 0 ? wraplen : 0);
        start = static_cast<int64_t>(rng64(rng) % static_cast<uint64_t>(wrapat));
    } else {
        const int64_t span = limit - (back ? 0 : 1);  // room for (m - 1) steps
        if (step != 0 && m > 1 && int64_t{m - 1} * step > span) m = static_cast<uint32_t>(span / step) + 1;
        const int64_t room = m > 1 ? span - int64_t{m - 1} * step : span;
        start = room <= 0 ? 0 : static_cast<int64_t>(rng64(rng) % static_cast<uint64_t>(room + 1));
        if (back) {
            start = limit - start;              // from the top down, step by step
            if (rng() % 4 == 0) start = limit;  // as after a mirror onto a loop end at the sample's end
        }
    }
    if (rng() % 3 == 0 && start != limit) {
        // A classic fraction, rounded toward the run's room: down would take a
        // backward run's last frame below point 0.
        const int64_t unit = int64_t{1} << WEIGHT_SHIFT;
        start = back ? (start + unit - 1) & ~(unit - 1) : start & ~(unit - 1);
    }

    // Points over the full range, extremes often; an odd address for 16-bit data
    // now and then. Two bytes before 8-bit data, as the module header gives
    // every 8-bit sample in an image (the AVX2 loops read them).
    const size_t odd = is16 ? rng() % 2 : 2;
    const size_t bytes = (len + 1) * (is16 ? 2 : 1);
    std::unique_ptr<uint8_t[]> raw(new uint8_t[bytes + odd]);
    for (size_t k = 0; k < bytes + odd; k++)
        raw[k] = static_cast<uint8_t>(rng() % 8 == 0 ? (rng() % 2 ? 0x80 : 0x7F) : rng());
    const uint8_t *pt = raw.get() + odd;

    int32_t lg, rg;
    randomgains(rng, is16, lg, rg);
    uint32_t n = 0;
    const rampline line = randomline(rng, n);
    std::vector<int32_t> fast(2 * size_t{m} + 1), ref;
    for (int32_t &v : fast) v = static_cast<int32_t>(rng() % (1u << 21)) - (1 << 20);
    ref = fast;  // the extra frame value at the end must stay untouched

    const int64_t inc = (back ? -1 : 1) * step;
    int64_t pf = start, pr = start;
    const int32_t top = static_cast<int32_t>(len);
    if (ramped) {
        loops.ramp(pt, is16, &pf, inc, m, fast.data(), line, n, wrapat, wraplen, top);
        plainramp(pt, is16, &pr, inc, m, ref.data(), line, n, wrapat, wraplen, top);
    } else {
        loops.run(pt, is16, &pf, inc, m, fast.data(), lg, rg, wrapat, wraplen, top);
        plainref(pt, is16, &pr, inc, m, ref.data(), lg, rg, wrapat, wraplen, top);
    }
    ASSERT_EQ(pf, pr) << (is16 ? "16" : "8") << "-bit, step " << step << ", m " << m;
    ASSERT_EQ(fast, ref) << (is16 ? "16" : "8") << "-bit, step " << step << ", m " << m << ", start " << start
                         << (back ? " backwards" : " forward") << (wraps ? ", looped" : "");
}

// The loops of a wider set are held to the reference only where the
// processor has them: said, not passed over in silence.
TEST(MixerVector, WidestLoopsOfThisProcessorAreCompared) {
#if defined(TRS_MIXER_LANES)
    EXPECT_STREQ(trs_mixer_path(), TRS_MIXER_LANES);
#elif defined(TRS_MIXER_SCALARRUNS)
    EXPECT_STREQ(trs_mixer_path(), "scalar");
#elif defined(TRS_MIXER_AVX512)
    if (!mixeravx512()) GTEST_SKIP() << "this processor has no AVX-512 (F, BW): those loops are not compared";
    if (!mixervbmi()) printf("this processor has no AVX-512 VBMI: 8-bit runs take the AVX2 loops\n");
    EXPECT_STREQ(trs_mixer_path(), mixervbmi() ? "avx512vbmi" : "avx512");
#else
    GTEST_SKIP() << "this build has no AVX-512 loops";
#endif
}

TEST(MixerVector, RandomRunsMatchTheReference) {
    for (bool ramped : {false, true})
        for (const vectorloops &v : available()) {
            SCOPED_TRACE(std::string(v.name) + (ramped ? ", ramped" : ""));
            std::mt19937 rng(20261220);
            for (int trial = 0; trial < 40000; trial++) {
                SCOPED_TRACE(trial);
                randomrun(rng, v, ramped);
                if (HasFatalFailure()) return;
            }
        }
}

#if defined(__unix__)
// Runs that reach the sample's guard point and its first point, with the
// sample filling a page between two unmapped ones: a loop that reads outside
// it (a gather or a window load, which AddressSanitizer does not see,
// included) ends the test with a fault.
TEST(MixerVector, RunsAtTheEndOfMappedMemory) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    uint8_t *mem = static_cast<uint8_t *>(map);
    ASSERT_EQ(mprotect(mem, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(mem + 2 * page, page, PROT_NONE), 0);
    std::mt19937 rng(99);
    for (size_t k = 0; k < page; k++) mem[page + k] = static_cast<uint8_t>(rng());
    const struct {
        bool is16, back;
        int64_t step;  // 32.32
    } cases[] = {
        {false, false, POINT / 4 + 12345},
        {false, false, POINT + 777},
        {false, false, 19 * POINT / 10},
        {true, false, POINT / 4 + 12345},
        {true, false, POINT + 777},
        {true, false, 19 * POINT / 10},
        {false, true, POINT / 4 + 12345},
        {false, true, 19 * POINT / 10},
        {true, true, POINT / 4 + 12345},
        {true, true, POINT + 777},
        {true, true, 19 * POINT / 10},
        // Low steps: a block starts on every point, so some window ends on the guard point.
        {false, false, POINT / 16 + 99},
        {true, false, POINT / 16 + 99},
        {false, true, POINT / 16 + 99},
        {true, true, POINT / 16 + 99},
        // High steps: the windows of each pair of frames.
        {true, false, 37 * POINT / 10},
        {true, true, 37 * POINT / 10},
        {true, false, 53 * POINT / 10},
        {true, true, 53 * POINT / 10},
        {false, false, 97 * POINT / 10},
        {false, true, 97 * POINT / 10},
    };
    for (const vectorloops &v : available()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(v.name) + (c.is16 ? " 16-bit" : " 8-bit") +
                         (c.back ? " backwards from the guard point" : " forward to it") + ", step " +
                         std::to_string(c.step));
            // The points and the guard point at LEN fill the page, behind the
            // two bytes every 8-bit sample has before it in an image.
            const size_t before = c.is16 ? 0 : 2;
            const uint32_t LEN = static_cast<uint32_t>((page - before) / (c.is16 ? 2 : 1) - 1);
            const uint8_t *pt = mem + page + before;
            const int64_t top = int64_t{LEN} * POINT;
            // Forward: the last frame's pair ends on the guard point. Backwards:
            // the first frame on the guard point itself, as after a mirror.
            const uint32_t m = static_cast<uint32_t>((top - POINT) / c.step);
            const int64_t start = c.back ? top : top - 1 - int64_t{m - 1} * c.step;
            const int64_t inc = c.back ? -c.step : c.step;
            std::vector<int32_t> fast(2 * size_t{m}, 3), ref(fast);
            int64_t pf = start, pr = start;
            const int32_t lg = c.is16 ? 20000 : 100 * 256, rg = c.is16 ? 40000 : 200 * 256;
            v.run(pt, c.is16, &pf, inc, m, fast.data(), lg, rg, NOWRAP, 0, static_cast<int32_t>(LEN));
            mixrunref(pt, c.is16, &pr, inc, m, ref.data(), lg, rg);
            EXPECT_EQ(pf, pr);
            EXPECT_EQ(fast, ref);
            // And along a ramp, which takes the same loops.
            const rampline line = {
                {0, 65280}, {65280, 0}, {296, -297}, {47755, 17781}, {220, 220}};  // in, out
            pf = pr = start;
            v.ramp(pt, c.is16, &pf, inc, m, fast.data(), line, 1, NOWRAP, 0, static_cast<int32_t>(LEN));
            plainramp(pt, c.is16, &pr, inc, m, ref.data(), line, 1, NOWRAP, 0, static_cast<int32_t>(LEN));
            EXPECT_EQ(pf, pr);
            EXPECT_EQ(fast, ref);
        }
    }
    munmap(map, 3 * page);
}
#endif

// Samples of every loop kind and both widths; the ping-pong and forward loops
// of some end on the sample's last point, so turns meet the guard point. The
// faithful rule set ramps the gains: the random states then restart, stop and
// change the channels between chunks, which ramps and fades them out.
module loopkinds(bool faithful = false) {
    module m = trstest::simplemodule(32);
    if (faithful) m.flags = static_cast<uint16_t>(m.flags | TRS_FLAG_FAITHFUL);
    std::mt19937 rng(7);
    auto points = [&](size_t n, bool is16) {
        std::vector<int32_t> v(n);
        for (int32_t &x : v)
            x = is16 ? static_cast<int32_t>(rng() % 65536) - 32768 : static_cast<int32_t>(rng() % 256) - 128;
        return v;
    };
    const uint8_t pingpong = TRS_SMP_LOOP | TRS_SMP_PINGPONG;
    trstest::instrument ins;
    for (bool is16 : {false, true}) {
        ins.samples.push_back(makesample(points(97, is16), is16));
        ins.samples.push_back(makesample(points(64, is16), is16, TRS_SMP_LOOP, 10, 64));
        ins.samples.push_back(makesample(points(80, is16), is16, TRS_SMP_LOOP, 3, 41));
        ins.samples.push_back(makesample(points(50, is16), is16, pingpong, 20, 50));
        ins.samples.push_back(makesample(points(70, is16), is16, pingpong, 5, 33));
        ins.samples.push_back(makesample(points(9, is16), is16, pingpong, 7, 9));
        ins.samples.push_back(makesample(points(5, is16), is16, TRS_SMP_LOOP, 4, 5));
    }
    m.instruments = {ins};
    return m;
}

// A channel on sample idx in a random state the trigger and earlier runs can
// leave: any position forward (past the end included), inside the loop when
// moving backwards, requests, any step, volume and panning.
void randomchannel(std::mt19937 &rng, songrun &s, chanstate &ch, uint16_t idx) {
    const trsinstr *r = s.st->insaddr[0];
    trssample h;
    memcpy(&h, reinterpret_cast<const uint8_t *>(r) + TRS_INSTRSIZE + TRS_SAMPLESIZE * idx, sizeof h);
    ch.mix.active = 1;
    ch.ptr.data = s.st->smpaddr[h.dataindex];
    ch.smp.loopstart = static_cast<int32_t>(h.loopstart);
    ch.smp.loopend = static_cast<int32_t>(h.loopend);
    ch.mix.flags = h.smpflags;
    ch.smp.pos = static_cast<int32_t>(rng() % (h.loopend + 8));
    ch.smp.frac = rng() % 2 ? static_cast<uint32_t>(rng()) : (rng() % 1024) << WEIGHT_SHIFT;
    if ((h.smpflags & TRS_SMP_PINGPONG) && rng() % 2 != 0) {
        // Backwards, somewhere up to the loop end (fraction 0 on the end itself).
        ch.mix.flags = static_cast<uint8_t>(ch.mix.flags | TRS_SMP_BACKWARDS);
        std::swap(ch.smp.loopstart, ch.smp.loopend);
        ch.smp.pos =
            ch.smp.loopend +
            static_cast<int32_t>(rng() % static_cast<uint32_t>(ch.smp.loopstart - ch.smp.loopend + 1));
        if (ch.smp.pos == ch.smp.loopstart) ch.smp.frac = 0;
    }
    ch.smp.jumppos = rng() % 6 == 0 ? static_cast<int32_t>(rng() % (h.loopend + 4)) : -1;
    if ((ch.mix.flags & TRS_SMP_BACKWARDS) && ch.smp.jumppos > ch.smp.loopstart) ch.smp.jumppos = 0;
    ch.smp.step = randomstep(rng);
    ch.mix.vol = static_cast<uint16_t>(rng() % 5 == 0 ? 0 : rng() % 256);
    ch.mix.tickramp = static_cast<uint8_t>(rng() % 2);  // ramped: some changes over the whole tick
    ch.mix.pan = static_cast<uint8_t>(rng());
}

void expectsamemixer(const chanstate &a, const chanstate &b, int c) {
    EXPECT_EQ(a.mix.active, b.mix.active) << "channel " << c;
    EXPECT_EQ(a.smp.pos, b.smp.pos) << "channel " << c;
    EXPECT_EQ(a.smp.frac, b.smp.frac) << "channel " << c;
    EXPECT_EQ(a.smp.loopend, b.smp.loopend) << "channel " << c;
    EXPECT_EQ(a.smp.loopstart, b.smp.loopstart) << "channel " << c;
    EXPECT_EQ(a.mix.flags, b.mix.flags) << "channel " << c;
    EXPECT_EQ(a.smp.jumppos, b.smp.jumppos) << "channel " << c;
}

void expectsamemixer(const playstate &a, const playstate &b) {
    for (int c = 0; c < 32; c++) {
        expectsamemixer(a.chans[c], b.chans[c], c);
        const chanramp &x = a.ramps[c], &y = b.ramps[c];
        EXPECT_EQ(x.rampleft, y.rampleft) << "channel " << c;
        EXPECT_EQ(x.tailleft, y.tailleft) << "channel " << c;
        EXPECT_EQ(x.tail.pos, y.tail.pos) << "channel " << c;
        EXPECT_EQ(x.tail.frac, y.tail.frac) << "channel " << c;
    }
}

TEST(MixerVector, RandomChannelsMatchTheReference) {
    std::vector<vectorloops> loops = available(false);
    loops.push_back({"reference loops, loops carried in one run", plainref, plainramp});
    // mixchunk itself: with AVX2 its window loops add into planes, folded in per
    // pass of up to MIX_SIDE frames; the chunks below reach past one pass.
    loops.push_back({"mixchunk", nullptr, nullptr});
    for (bool ramped : {false, true})
        for (const vectorloops &v : loops) {
            SCOPED_TRACE(std::string(v.name) + (ramped ? ", ramped" : ""));
            songrun s(loopkinds(ramped));
            std::mt19937 rng(4242);
            const uint16_t nsamples = 14;
            for (int trial = 0; trial < 300; trial++) {
                SCOPED_TRACE(trial);
                for (int c = 0; c < 32; c++) {
                    if (rng() % 8 == 0)
                        s.ch(c).mix.active = 0;
                    else
                        randomchannel(rng, s, s.ch(c), static_cast<uint16_t>(rng() % nsamples));
                }
                for (int chunk = 0; chunk < 4; chunk++) {
                    const uint32_t n = 1 + below(rng, chunk == 0 ? 12 : 1500);
                    playstate ref = *s.st;
                    std::vector<int32_t> fast(2 * size_t{n} + 2, 0x5555), slow(fast);
                    int32_t *endr = mixchunkref(&ref, n, slow.data());
                    int32_t *endf = v.run == nullptr ? mixchunk(s.st.get(), n, fast.data())
                                                     : mixchunkvia(v.run, v.ramp, s.st.get(), n, fast.data());
                    ASSERT_EQ(endf - fast.data(), endr - slow.data());
                    ASSERT_EQ(fast, slow) << "chunk " << chunk << " of " << n << " frames";
                    expectsamemixer(*s.st, ref);
                    if (HasFailure()) return;
                }
            }
        }
}

// 16-bit chunks: the reference's frames clipped to TRS_CLIP16, from the loops
// the processor has and from the SSE2 ones; the random gains of 32 channels
// often reach past the bound, and the chunks past one pass of the planes.
TEST(MixerVector, SixteenBitChunksAreTheClippedReference) {
    const struct {
        const char *name;
        int16_t *(*mix)(playstate *, uint32_t, int16_t *);
    } loops[] = {
        {"mixchunk16", mixchunk16},
#if defined(TRS_MIXER_SSE2)
        {"SSE2", mixchunk16sse2},
#endif
    };
    for (bool ramped : {false, true})
        for (const auto &v : loops) {
            SCOPED_TRACE(std::string(v.name) + (ramped ? ", ramped" : ""));
            songrun s(loopkinds(ramped));
            std::mt19937 rng(1616);
            bool clipped = false;
            for (int trial = 0; trial < 150; trial++) {
                SCOPED_TRACE(trial);
                for (int c = 0; c < 32; c++) {
                    if (rng() % 8 == 0)
                        s.ch(c).mix.active = 0;
                    else
                        randomchannel(rng, s, s.ch(c), static_cast<uint16_t>(rng() % 14));
                }
                for (int chunk = 0; chunk < 3; chunk++) {
                    const uint32_t n = 1 + below(rng, chunk == 0 ? 12 : 2500);
                    playstate ref = *s.st;
                    std::vector<int32_t> slow(2 * size_t{n});
                    std::vector<int16_t> fast(2 * size_t{n} + 2, 0x5555), want(fast);
                    mixchunkref(&ref, n, slow.data());
                    for (size_t i = 0; i < slow.size(); i++) {
                        want[i] = static_cast<int16_t>(std::clamp(slow[i], -TRS_CLIP16, TRS_CLIP16));
                        clipped |= want[i] != slow[i];
                    }
                    ASSERT_EQ(v.mix(s.st.get(), n, fast.data()) - fast.data(), static_cast<ptrdiff_t>(2 * n));
                    ASSERT_EQ(fast, want) << "chunk " << chunk << " of " << n << " frames";
                    expectsamemixer(*s.st, ref);
                    if (HasFailure()) return;
                }
            }
            EXPECT_TRUE(clipped) << "no frame reached the bound";
        }
}

// The render loop's pacing with the reference mixer: a tick whenever less
// than a frame of the current one is left, then frames up to its end.
void renderref(playstate *st, uint32_t n, int32_t *dest) {
    if (st->host.playing == 0) {
        memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
        return;
    }
    while (n != 0) {
        if (st->loop.tickrest < (1u << TICK_FRACBITS)) {
            playtick(st);
            st->loop.tickrest += ticklength(st);
        }
        uint32_t k = std::min(st->loop.tickrest >> TICK_FRACBITS, n);
        st->loop.tickrest -= k << TICK_FRACBITS;
        n -= k;
        if (k != 0) dest = mixchunkref(st, k, dest);
    }
}

TEST(MixerVector, SongsRenderAsWithTheReference) {
    const fs::path root = fs::path(TRS_CORPUS) / "songs";
    TRS_NEED_CORPUS(fs::is_directory(root));
    // Songs with 8- and 16-bit samples, ping-pong loops, many channels.
    const char *songs[] = {"milkytracker/theday.xm", "libxm/xmprocdemo_mus.xm", "raylib/2t2m_spa.xm",
                           "libxmp/roadblas.xm"};
    constexpr uint32_t SLICE = 1024;
    constexpr uint32_t SLICES = 20 * 44100 / SLICE;  // about 20 s of each
    for (const char *name : songs) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> xm = trstest::readfile((root / name).string());
        ASSERT_FALSE(xm.empty()) << "missing from the corpus";
        convresult cr = convertxm(xm.data(), xm.size(), convoptions{});
        ASSERT_TRUE(cr.ok()) << cr.error;
        songrun fast(cr.trs), ref(cr.trs);
        std::vector<int32_t> a(2 * SLICE), b(2 * SLICE);
        for (uint32_t k = 0; k < SLICES; k++) {
            renderframes(fast.st.get(), SLICE, a.data());
            renderref(ref.st.get(), SLICE, b.data());
            if (a != b) {
                size_t i =
                    static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
                FAIL() << "first difference at frame " << k * SLICE + i / 2 << ": " << a[i] << " against "
                       << b[i];
            }
        }
    }
}

}  // namespace

#endif
