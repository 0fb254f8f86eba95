// Pitch and frequency: the four digit tables against their rules, then
// pitchtofreq, pitchtostep (both modes), notepitch and clamppitch as tables.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "internal.h"
#include "trsbuild.h"

namespace {

playstate st;

// Loads a one-pattern module in the given frequency mode, for the bounds and the mode bit.
class Pitch : public ::testing::Test {
protected:
    std::vector<uint8_t> img;
    void mode(bool linear) {
        trstest::module m = trstest::simplemodule();
        m.flags = linear ? TRS_FLAG_LINEAR : 0;
        img = trstest::build(m);
        ASSERT_TRUE(loadmodule(&st, img.data()));
    }
};

TEST_F(Pitch, TablesFollowTheirRules) {
    // Entry i of each digit table is 2^-k rounded for the k of its digit:
    // 32768 * 2^(-i/3072), 32768 * 2^(-16i/3072), 32768 * 2^(-i/12), and the
    // top digit scaled to the result, 6848 * 2^((8-i)*4/3).
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(pitchtab1[i], llroundl(32768 * powl(2, -i / 3072.0L))) << i;
        EXPECT_EQ(pitchtab16[i], llroundl(32768 * powl(2, -16 * i / 3072.0L))) << i;
        EXPECT_EQ(pitchtab256[i], llroundl(32768 * powl(2, -i / 12.0L))) << i;
        EXPECT_EQ(pitchtab4096[i], llroundl(6848 * powl(2, (8 - i) * 4 / 3.0L))) << i;
    }
}

TEST_F(Pitch, FrequencyValues) {
    mode(true);
    struct {
        int32_t x;
        uint32_t f;
    } cases[] = {
        {0, 6848},          {-3072, 13696}, {3072, 3424},      {256, 6463},      {-256, 7255},
        {-32768, 11131415}, {32767, 2},     {32768, 11131415}, {-18432, 438281}, {65536, 6848},
    };
    for (const auto &c : cases) EXPECT_EQ(pitchtofreq(c.x), c.f) << "x " << c.x;
    // Close to the exponential wherever it is above 1000. (Not monotonic: each
    // digit step truncates, so the value can rise by 1 where a digit carries.)
    for (int32_t x = -32768; x < 32768; x++) {
        uint32_t f = pitchtofreq(x);
        double exact = 6848 * pow(2.0, -x / 3072.0);
        if (exact > 1000) { EXPECT_NEAR(f, exact, exact * 0.003) << x; }
    }
}

TEST_F(Pitch, StepsInLinearMode) {
    mode(true);
    struct {
        int32_t x;
        uint16_t s;
    } cases[] = {
        {0, 194},
        {-3072, 388},
        {3072, 96},
        {256, 182},
        {-256, 204},
        {-18432, 12420},
        {24576, 0},
        // A pitch below about -25800 gives a step above 16 bits: only the low bits remain.
        {-32768, 53320},  // 11131415 * 14 / 494 = 315465, low 16 bits 53321, bit 0 cleared
    };
    for (const auto &c : cases) EXPECT_EQ(pitchtostep(&st, c.x), c.s) << "pitch " << c.x;
}

TEST_F(Pitch, StepsInAmigaMode) {
    mode(false);
    struct {
        int32_t x;
        uint16_t s;
    } cases[] = {
        {6848, 194}, {3424, 388}, {13696, 96}, {107, 12420}, {438272, 2},    {100, 13290},
        {99, 98},    {50, 50},    {0, 0},      {-5, 0},      {INT32_MIN, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(pitchtostep(&st, c.x), c.s) << "period " << c.x;
}

TEST_F(Pitch, NotePitchInBothModes) {
    struct {
        uint32_t n;
        int16_t r;
        int32_t linear, amiga;
    } cases[] = {
        {48, 0, 0, 6848},
        {0, 0, 12288, 109568},
        {95, 0, -12032, 453},
        // Amiga: the frequency value of -v, worked out from the listed tables.
        {95, 95 * 256, 29184, 4958317},  // 16-bit wrap
        {55, 1224, -3016, 3466},
        {0, -32768, -20480, 67},
    };
    mode(true);
    for (const auto &c : cases) EXPECT_EQ(notepitch(&st, c.n, c.r), c.linear) << c.n << "/" << c.r;
    EXPECT_EQ(pitchtostep(&st, notepitch(&st, 55, 1224)), 382);
    mode(false);
    for (const auto &c : cases) EXPECT_EQ(notepitch(&st, c.n, c.r), c.amiga) << c.n << "/" << c.r;
    EXPECT_EQ(pitchtostep(&st, notepitch(&st, 48, 0)), 194);  // C-4 meets in both modes
}

TEST_F(Pitch, ClampToTheModuleBounds) {
    mode(true);
    struct {
        int32_t x, want;
    } linear[] = {
        {-20000, -18432}, {30000, 24576},      {100, 100},         {-18432, -18432},
        {24576, 24576},   {INT32_MIN, -18432}, {INT32_MAX, 24576},
    };
    for (const auto &c : linear) EXPECT_EQ(clamppitch(&st, c.x), c.want) << c.x;
    mode(false);
    struct {
        int32_t x, want;
    } amiga[] = {{50, 107}, {-1, 107}, {500000, 438272}, {6848, 6848}};
    for (const auto &c : amiga) EXPECT_EQ(clamppitch(&st, c.x), c.want) << c.x;
}

}  // namespace
