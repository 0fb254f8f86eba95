// Fine pitch for the tracker-faithful mode: the exact exponential from two
// tables, the tracker's own Amiga note periods and mixer steps with 24
// fraction bits, so every note and every slide step plays within a small
// fraction of a cent of the rate of its pitch.
#include "internal.h"

namespace {

// 2^31 * 2^(-64 i / 3072), rounded: the coarse part of a fraction of an octave.
const uint32_t expcoarse[48] = {
    2147483648u, 2116695602u, 2086348957u, 2056437387u, 2026954652u, 1997894606u, 1969251188u,
    1941018425u, 1913190429u, 1885761398u, 1858725612u, 1832077432u, 1805811301u, 1779921743u,
    1754403359u, 1729250827u, 1704458901u, 1680022412u, 1655936265u, 1632195435u, 1608794974u,
    1585730000u, 1562995704u, 1540587345u, 1518500250u, 1496729814u, 1475271496u, 1454120821u,
    1433273380u, 1412724824u, 1392470869u, 1372507291u, 1352829926u, 1333434672u, 1314317484u,
    1295474376u, 1276901417u, 1258594735u, 1240550512u, 1222764986u, 1205234447u, 1187955240u,
    1170923762u, 1154136461u, 1137589835u, 1121280436u, 1105204861u, 1089359758u};

// 2^31 * 2^(-i / 3072), rounded: the fine part.
const uint32_t expfine[64] = {
    2147483648u, 2146999158u, 2146514777u, 2146030505u, 2145546342u, 2145062289u, 2144578345u,
    2144094510u, 2143610784u, 2143127168u, 2142643660u, 2142160262u, 2141676973u, 2141193792u,
    2140710721u, 2140227759u, 2139744905u, 2139262161u, 2138779525u, 2138296999u, 2137814581u,
    2137332272u, 2136850072u, 2136367981u, 2135885998u, 2135404124u, 2134922359u, 2134440703u,
    2133959155u, 2133477716u, 2132996386u, 2132515164u, 2132034050u, 2131553046u, 2131072149u,
    2130591362u, 2130110682u, 2129630111u, 2129149649u, 2128669295u, 2128189049u, 2127708912u,
    2127228883u, 2126748962u, 2126269150u, 2125789446u, 2125309850u, 2124830362u, 2124350982u,
    2123871711u, 2123392548u, 2122913493u, 2122434545u, 2121955706u, 2121476975u, 2120998352u,
    2120519837u, 2120041430u, 2119563131u, 2119084940u, 2118606857u, 2118128881u, 2117651013u,
    2117173254u};

// The step of C-4 (8363 Hz at 44100 frames per second) with 24 + 8 fraction bits.
constexpr uint64_t C4STEP_X256 = 814485521u;
// Amiga: step = this / period, 24 fraction bits (8363 * 6848 * 2^24 / 44100).
constexpr uint64_t AMIGA_STEPNUM = 21787487699ull;

// round(base * 2^(-x/3072) / 2^drop) for base below 2^32; UINT64_MAX when the
// result would not fit the shift, 0 when it is below one unit.
uint64_t scaledexp(uint64_t base, int32_t x, int drop) {
    int32_t o = x >= 0 ? x / OCTAVE : -((-x + OCTAVE - 1) / OCTAVE);  // floor
    uint32_t r = static_cast<uint32_t>(x - o * OCTAVE);
    uint64_t m = (uint64_t{expcoarse[r >> 6]} * expfine[r & 63] + (1u << 30)) >> 31;  // Q31
    int shift = 31 + drop + o;
    if (shift >= 64) return 0;
    if (shift < 1) return UINT64_MAX;
    return (base * m + (uint64_t{1} << (shift - 1))) >> shift;
}

// The tracker's Amiga note periods at finetune 0, in the units of the old
// four-octave period table (its C-4 is 428 there, 6848 here): the tracker's
// octaves 2..6 are these rows, times 16 here.
const uint16_t amigaoctaves[5][12] = {
    {1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907},
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {107, 101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57}};
constexpr int32_t AMIGA_TABLEOCT = 2;  // the tracker's octave of the first row
constexpr int32_t AMIGA_LOWESTOCT = -12;

// The period of semitone n (C-0 = 0) at finetune 0: octaves below the table
// double its first row; above it the tracker halves its last row in its own
// units (a quarter of ours), truncating.
int32_t amigaperiod(int32_t n) {
    int32_t o = n >= 0 ? n / 12 : -((-n + 11) / 12);  // floor
    int32_t k = n - o * 12;
    int32_t t = o - AMIGA_TABLEOCT;
    if (t < 0) {
        if (o < AMIGA_LOWESTOCT) o = AMIGA_LOWESTOCT;  // far below any note a sample reaches
        return (int32_t{amigaoctaves[0][k]} * 16) << (AMIGA_TABLEOCT - o);
    }
    if (t < 5) return int32_t{amigaoctaves[t][k]} * 16;
    if (t > 20) return 0;
    return 4 * ((int32_t{amigaoctaves[4][k]} * 4) >> (t - 4));
}

uint32_t capstep(uint64_t s) { return s > FINE_MAXSTEP ? FINE_MAXSTEP : static_cast<uint32_t>(s); }

}  // namespace

extern "C" {

int32_t finenotepitch(const playstate *st, uint32_t n, int16_t r) {
    // No 16-bit wrap here: a note pushed past the range by its sample stays out
    // of it, and the trigger ignores such notes as the tracker does.
    // The tracker looks notes up in sixteenths of a semitone: the finetune
    // part of r is floored to a multiple of 16 (the relative note part already is).
    int32_t v = static_cast<int32_t>(NOTE_C4) * SEMITONE - static_cast<int32_t>(n) * SEMITONE - (r & ~15);
    if (linearmode(st)) return v;
    // Amiga: the tracker's table, its sixteenths of a semitone taken on the
    // straight line from the note's period to the next one's.
    int32_t s16 = (static_cast<int32_t>(n) * SEMITONE + (r & ~15)) >> 4;
    int32_t p0 = amigaperiod(s16 >> 4), p1 = amigaperiod((s16 >> 4) + 1);
    return static_cast<int32_t>(p0 - ((int64_t{p0 - p1} * (s16 & 15)) >> 4));
}

int32_t faithfulslide(const playstate *st, int32_t x, int32_t d) {
    int32_t base = linearmode(st) ? FAITHFUL_LINEAR_BASE : 0;
    int32_t lo = linearmode(st) ? FAITHFUL_MINPERIOD : FAITHFUL_AMIGA_MINPERIOD;
    // The period in 16 bits (quarter units), read as a signed value by the bounds.
    int32_t u = static_cast<int32_t>(static_cast<uint32_t>(x + base + d) & (FAITHFUL_PERIODWRAP - 1));
    bool negative = u >= FAITHFUL_PERIODWRAP / 2;
    if (d < 0 && (negative || u < lo)) u = lo;
    if (d > 0 && !negative && u > FAITHFUL_MAXPERIOD) u = FAITHFUL_MAXPERIOD;
    return clamppitch(st, u - base);  // and within the bounds a module narrows
}

int32_t foldlinear(int32_t x) {
    // The lookup takes 9216 - period in 16 bits, in octaves of 768 and an
    // octave shift of 5 bits: octaves 15..46 and 47..78 stand for -17..14, and
    // at 85.33 octaves the 16 bits wrap. Quarter periods here.
    constexpr int32_t TOP = 4 * 9216, OCT = 4 * 768;
    int32_t inv = static_cast<int32_t>(static_cast<uint32_t>(TOP - FAITHFUL_LINEAR_BASE - x) &
                                       (FAITHFUL_PERIODWRAP - 1));
    inv %= 32 * OCT;
    if (inv >= 15 * OCT) inv -= 32 * OCT;
    return TOP - FAITHFUL_LINEAR_BASE - inv;
}

uint32_t finestep(const playstate *st, int32_t x) {
    if (linearmode(st)) return capstep(scaledexp(C4STEP_X256, x, 8));
    if (x <= 0) return 0;
    uint32_t p = static_cast<uint32_t>(x);
    return capstep((AMIGA_STEPNUM + p / 2) / p);
}

}  // extern "C"
