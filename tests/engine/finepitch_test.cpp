// Fine pitch of the faithful mode, measured where a listener hears it: every
// note C-0..B-7 of samples with several finetunes and relative notes is
// played on a looped sawtooth, and the rate is read from the rendered frames
// (its upward zero crossings) and compared with the exact tracker rate of the
// channel's pitch. A second test holds the step to within a cent for every
// pitch in the module bounds, so slides and vibrato move without stairs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "faithful.h"
#include "songrun.h"

namespace {

using trstest::cell;
using trstest::module;
using trstest::songrun;

constexpr double RATE = 44100.0;

// Exact points per frame for a pitch in the module's mode.
double exactrate(bool linear, int32_t p) {
    if (linear) return 8363.0 * std::pow(2.0, -p / 3072.0) / RATE;
    return 8363.0 * 6848.0 / p / RATE;
}

double cents(double got, double want) { return 1200.0 * std::log2(got / want); }

// A 16-bit sawtooth of n points, rising through 0 at n / 2, looped whole.
trstest::sample saw(uint32_t n, int16_t relpitch) {
    std::vector<int32_t> pts;
    for (uint32_t i = 0; i < n; i++) pts.push_back(static_cast<int32_t>(i * (65536 / n)) - 32768);
    trstest::sample s = trstest::makesample(pts, true, TRS_SMP_LOOP, 0, n);
    s.relpitch = relpitch;
    return s;
}

// Plays note (1..96) and returns the measured points per frame, and the pitch
// (0 when the note did not start).
double measure(bool linear, uint8_t note, int16_t relpitch, int32_t *pitch) {
    module m = trstest::simplemodule(1);
    m.flags = static_cast<uint16_t>((linear ? TRS_FLAG_LINEAR : 0) | TRS_FLAG_FAITHFUL);
    m.initspeed = 31;
    m.inittempo = 32;  // long rows: the note sounds undisturbed
    // The sawtooth's length keeps a cycle between about 100 and 1600 frames.
    int32_t p0 = 12288 - (note - 1) * 256 - relpitch;
    double approx = 8363.0 * std::pow(2.0, -p0 / 3072.0) / RATE;
    uint32_t n = 16;
    while (n < 32768 && n / approx < 100) n *= 2;
    m.instruments[0].samples = {saw(n, relpitch)};
    m.instruments[0].samples[0].defpan = 255;
    m.patterns[0].cells.clear();
    m.patterns[0].set(0, cell{0, note, 1, 0, 0, 0});
    songrun r(m);
    double cycle = n / approx;
    uint32_t frames = static_cast<uint32_t>(std::max(40000.0, 6 * cycle));
    std::vector<int32_t> out(2 * size_t{frames});
    renderframes(r.st.get(), frames, out.data());
    *pitch = r.ch(0).mix.active ? r.ch(0).pitch.cur : 0;
    // Upward zero crossings of the right channel, interpolated within the frame.
    std::vector<double> at;
    for (uint32_t t = 1; t + 1 < frames; t++) {
        int32_t a = out[2 * t + 1], b = out[2 * t + 3];
        if (a < 0 && b >= 0) at.push_back(t + static_cast<double>(-a) / (b - a));
    }
    if (at.size() < 3) return 0;
    return static_cast<double>(at.size() - 1) * static_cast<double>(n) / (at.back() - at.front());
}

TEST(FinePitch, EveryNotePlaysWithinACentOfTheTrackerRate) {
    // (relative note, finetune): none, the finetune extremes, and relative
    // notes up and down with odd finetunes.
    const int rel[][2] = {{0, 0}, {0, 127}, {0, -128}, {12, 37}, {-24, -91}, {5, -5}, {40, 3}};
    for (bool linear : {true, false}) {
        double worst = 0;
        for (const auto &rf : rel) {
            int16_t rp = static_cast<int16_t>(rf[0] * 256 + rf[1] * 2);
            for (uint8_t note = 1; note <= 96; note++) {
                int32_t p = 0;
                double got = measure(linear, note, rp, &p);
                // The tracker ignores a note that its sample moves out of its ten
                // octaves, whose last note (B-9) it leaves out too.
                int moved = note - 1 + rf[0];
                // Below them, on a channel that never played, it holds the
                // sample's first point: no tone either.
                if (moved < 0 || moved > 118) {
                    if (moved > 118) {
                        EXPECT_EQ(p, 0) << "note " << int{note} << " relative note " << rf[0];
                    }
                    EXPECT_EQ(got, 0.0) << "note " << int{note} << " relative note " << rf[0];
                    continue;
                }
                // Notes whose pitch the module bounds clamp are held at the
                // bound: the rate still follows the pitch the channel plays.
                double c = cents(got, exactrate(linear, p));
                worst = std::max(worst, std::fabs(c));
                ASSERT_LT(std::fabs(c), 1.0) << (linear ? "linear" : "amiga") << " note " << int{note}
                                             << " relpitch " << rp << " pitch " << p;
            }
        }
        RecordProperty(linear ? "worst_linear_cents" : "worst_amiga_cents", std::to_string(worst));
    }
}

TEST(FinePitch, StepFollowsEveryPitchWithinACent) {
    for (bool linear : {true, false}) {
        module m = trstest::simplemodule(1);
        m.flags = static_cast<uint16_t>((linear ? TRS_FLAG_LINEAR : 0) | TRS_FLAG_FAITHFUL);
        songrun r(m, false);
        int32_t lo = linear ? TRS_LINEAR_MINPITCH : TRS_AMIGA_MINPITCH;
        int32_t hi = linear ? TRS_LINEAR_MAXPITCH : TRS_AMIGA_MAXPITCH;
        uint32_t prev = 0;
        for (int32_t p = lo; p <= hi; p++) {
            uint32_t s = finestep(r.st.get(), p);
            double got = s / 16777216.0;
            ASSERT_LT(std::fabs(cents(got, exactrate(linear, p))), 1.0) << linear << " " << p;
            if (p > lo) { ASSERT_LE(s, prev) << "a higher pitch number never plays higher: " << p; }
            prev = s;
        }
    }
}

// The two tables of powers of 2 that load builds hold the rounded powers,
// entry for entry (the closest to a tie is 0.0026 of a unit away).
TEST(FinePitch, PowerTablesBuiltAtLoadAreTheRoundedPowers) {
    module m = trstest::simplemodule(1);
    m.flags = TRS_FLAG_LINEAR | TRS_FLAG_FAITHFUL;
    songrun r(m, false);
    for (uint32_t i = 0; i < 48; i++)
        EXPECT_EQ(r.st->tab.expcoarse[i], std::llround(std::pow(2.0L, 31 - i / 48.0L))) << "coarse " << i;
    for (uint32_t i = 0; i < 64; i++)
        EXPECT_EQ(r.st->tab.expfine[i], std::llround(std::pow(2.0L, 31 - i / 3072.0L))) << "fine " << i;
}

}  // namespace

namespace {

// The tracker's linear lookup reads 9216 - period in 16 bits with a 5-bit
// octave shift: periods it plays right keep their pitch, a period a slide
// took past that plays as the one its lookup lands on.
TEST(FinePitch, WrappedLinearPeriodsPlayAsTheTrackersLookupReadsThem) {
    auto pitch = [](int32_t period) { return 4 * (period - 4608); };
    const struct {
        int32_t period, playsas;
    } cases[] = {
        {4608, 4608},   // C-4
        {1, 1},         // the top of the slides
        {9216, 9216},   // the lowest period read in its own octave
        {19968, 3584},  // octave shift 7 again: E-5
        {44480, 3520},  // past 32767 and back: F-5
    };
    for (const auto &c : cases) EXPECT_EQ(foldlinear(pitch(c.period)), pitch(c.playsas)) << c.period;
    // Just past 9216 the shift leaves nothing: far below one point per second.
    module m = trstest::simplemodule(1);
    m.flags = TRS_FLAG_LINEAR | TRS_FLAG_FAITHFUL;
    songrun r(m, false);
    EXPECT_LT(finestep(r.st.get(), foldlinear(pitch(9217))), 16777216u / 44100u);
}

}  // namespace

namespace {

// Amiga notes take the tracker's period table (16 of our units to one of the
// old four-octave table's), not the exact exponential: D-4 is 381 there where
// the exponential gives 381.3. Octaves past the table halve or double it, and
// a finetune lies on the line to the next note.
TEST(FinePitch, AmigaNotesTakeTheTrackersTable) {
    module m = trstest::simplemodule(1);
    m.flags = TRS_FLAG_FAITHFUL;
    songrun r(m, false);
    const struct {
        uint32_t note;
        int16_t relpitch;
        int32_t period;
    } cases[] = {
        {48, 0, 6848},           // C-4
        {50, 0, 381 * 16},       // D-4
        {64, 0, 170 * 16},       // E-5
        {35, 0, 907 * 16},       // B-2
        {12, 0, 1712 * 16 * 2},  // C-1: twice the table's lowest octave
        {62, 0, 190 * 16},       // D-5: half of 381, truncated
        {67, 0, 143 * 16},       // G-5: half of 285, rounded up as the tracker's table has it
        {78, 0, 76 * 16},        // F#6 and A-6: rounded up too
        {81, 0, 64 * 16},
        {95, 0, 4 * 57 * 2},                       // B-7: the top octave halved
        {48, 8 * 16, (6848 + 404 * 16) / 2},       // C-4 and a half: halfway to C#4
        {48, -16, 6848 + (453 * 16 - 6848) / 16},  // a sixteenth below: toward B-3
    };
    for (const auto &c : cases)
        EXPECT_EQ(finenotepitch(r.st.get(), c.note, c.relpitch), c.period) << c.note << "/" << c.relpitch;
}

}  // namespace
