// Pitch effects played through playtick: arpeggio, portamentos and their
// separate memories, tone portamento with glissando, vibrato.
#include "fx_harness.h"

namespace {

using namespace fxtest;

// Gives the vibrato position left after the tick. With 4F at speed 3 it reads 0, 8, 16 while
// tickpitch reads 0, 0, 90 for the same cell: the middle tick still bends by position 0 although
// it leaves 8 behind, so the pitch is taken before the position steps.
int vibpos(playstate &, chanstate &ch) { return ch.vib.pos; }

// Linear pitch falls as notes rise, by 256 a semitone, so arpeggio 37 gives -768 and -1792. One
// unit of 1xx, 2xx or 3xx is worth 16 a tick, one of E1x or E2x 16 a row, one of X1y or X2y 4 a
// row. The length of want decides how many ticks a case plays: 12 values at speed 4 cover three
// rows, and a row added without its values is not reached.
TEST(FxPitch, PerTickValues) {
    // The arpeggio step is a running count that does not start again with the row. At speed 4 the
    // first row uses steps 0, 1, 2, 0, so the next arpeggio row opens on step 1 with -768, even
    // when a row without arpeggio lies between.
    runcases({
        {"0x37 with a note at speed 6",
         6,
         {{0, C4, 1, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, -768, -1792, 0, -768, -1792}},
        {"0x37 goes on cycling on the next row at speed 4",
         4,
         {{0, C4, 1, 0, TRS_FX_ARPEGGIO, 0x37}, {0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, -768, -1792, 0, -768, -1792, 0, -768}},
        {"000 runs no arpeggio and keeps the step",
         4,
         {{0, C4, 1, 0, TRS_FX_ARPEGGIO, 0x37}, {0, 0, 0, 0x50, 0, 0}, {0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, -768, -1792, 0, 0, 0, 0, 0, -768, -1792, 0, -768}},
        {"Amiga arpeggio by 12 halves the period",
         3,
         {{0, C4, 1, 0, TRS_FX_ARPEGGIO, 0x0C}},
         nullptr,
         tickpitch,
         {6848, 6848, 3424},
         false},
        {"1xx and 2xx keep separate memories",
         2,
         {{0, 0, 0, 0, TRS_FX_PORTADOWN, 0x08},
          {0, 0, 0, 0, TRS_FX_PORTAUP, 0x10},
          {0, 0, 0, 0, TRS_FX_PORTAUP, 0},
          {0, 0, 0, 0, TRS_FX_PORTADOWN, 0}},
         nullptr,
         lastingpitch,
         {0, 128, 128, -128, -128, -384, -384, -256}},
        {"1xx holds at minpitch",
         3,
         {{0, 0, 0, 0, TRS_FX_PORTAUP, 0x10}},
         [](playstate &, chanstate &ch) { ch.pitch.base = -18400; },
         lastingpitch,
         {-18400, -18432, -18432}},
        {"E1x and E2x keep separate memories",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEPORTADOWN, 2},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEPORTAUP, 1},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEPORTAUP, 0},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEPORTADOWN, 0}},
         nullptr,
         lastingpitch,
         {32, 16, 0, 32}},
        {"X1y and X2y keep separate memories, X3y does nothing",
         1,
         {{0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x13},
          {0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x23},
          {0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x33},
          {0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x10}},
         nullptr,
         lastingpitch,
         {-12, 0, 0, -12}},
        {"3xx from 1000 to 900 by 64, not on the row tick",
         4,
         {{0, 0, 0, 0, TRS_FX_TONEPORTA, 0x04}},
         [](playstate &, chanstate &ch) {
             // Set after row 0 has played, because its note start puts the pitch at 0.
             ch.pitch.base = 1000;
             // The distance of 100 is no multiple of 64, so the second step must stop short: 1000,
             // 936, then 900 instead of 872. The row has no note, which would set a target of its
             // own.
             ch.tone.target = 900;
         },
         tickpitch,
         {1000, 936, 900, 900}},
        {"3xx with a note only sets the target",
         3,
         {{0, C4 + 1, 1, 0, TRS_FX_TONEPORTA, 0x10}},
         nullptr,
         tickpitch,
         {0, -256, -256}},
        {"volume column F4 moves like 340; F0 keeps the speed",
         2,
         {{0, 0, 0, 0xF4, 0, 0}, {0, 0, 0, 0xF0, 0, 0}},
         [](playstate &, chanstate &ch) {
             // Far enough from the target for two full steps of 4 * 256 = 1024: 3000 to 1976 in
             // the first row, 1976 to 952 in the second. A start within 1024 would arrive at once
             // and hide whether F0 kept the speed.
             ch.pitch.base = 3000;
             ch.tone.target = 0;
         },
         tickpitch,
         {3000, 1976, 1976, 952}},
        {"glissando rounds 1000 to 1024",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_GLISSANDO, 1}, {0, 0, 0, 0, TRS_FX_TONEPORTA, 0}},
         [](playstate &, chanstate &ch) { ch.pitch.base = ch.tone.target = 1000; },
         tickpitch,
         {1000, 1024}},
        {"glissando rounds 1151 to 1024",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_GLISSANDO, 1}, {0, 0, 0, 0, TRS_FX_TONEPORTA, 0}},
         [](playstate &, chanstate &ch) { ch.pitch.base = ch.tone.target = 1151; },
         tickpitch,
         {1151, 1024}},
        {"glissando rounds 1152 to 1280",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_GLISSANDO, 1}, {0, 0, 0, 0, TRS_FX_TONEPORTA, 0}},
         [](playstate &, chanstate &ch) { ch.pitch.base = ch.tone.target = 1152; },
         tickpitch,
         {1152, 1280}},
        {"vibrato depth 15 at position 64",
         1,
         {{0, 0, 0, 0, TRS_FX_VIBRATO, 0x0F}},
         [](playstate &, chanstate &ch) { ch.vib.pos = 64; },
         tickpitch,
         {480}},
        {"vibrato depth 15 at position 192",
         1,
         {{0, 0, 0, 0, TRS_FX_VIBRATO, 0x0F}},
         [](playstate &, chanstate &ch) { ch.vib.pos = 192; },
         tickpitch,
         {-480}},
        {"vibrato speed 4 moves only on later ticks",
         3,
         {{0, 0, 0, 0, TRS_FX_VIBRATO, 0x4F}},
         nullptr,
         tickpitch,
         {0, 0, 90}},
        {"vibrato speed 4 steps the position by 8",
         3,
         {{0, 0, 0, 0, TRS_FX_VIBRATO, 0x4F}},
         nullptr,
         vibpos,
         {0, 8, 16}},
        {"E46 selects the square",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_VIBWAVE, 6}, {0, 0, 0, 0, TRS_FX_VIBRATO, 0x0F}},
         nullptr,
         tickpitch,
         {0, -480}},
        {"volume column BF is depth 15",
         1,
         {{0, 0, 0, 0xBF, 0, 0}},
         [](playstate &, chanstate &ch) { ch.vib.pos = 64; },
         tickpitch,
         {480}},
        {"6xy goes on with the speed of 4xy",
         2,
         {{0, 0, 0, 0, TRS_FX_VIBRATO, 0x4F}, {0, 0, 0, 0, TRS_FX_VIBRATOVOL, 0x01}},
         nullptr,
         vibpos,
         {0, 8, 8, 16}},
    });
}

// Amiga glissando: the nearest note period by absolute difference, ties to
// the lower note index (the larger period).
TEST(FxPitch, AmigaGlissandoPicksNearestNote) {
    // Parameter 0 brings no new speed; the effect is here only because glissando rounds the pitch
    // on rows that run a tone portamento.
    cell porta{0, 0, 0, 0, TRS_FX_TONEPORTA, 0};
    // Row 0 turns glissando on, and each of the four rows after it serves one entry of cases
    // below. A new entry needs one more porta row, or its tick meets an empty row and nothing is
    // rounded.
    player p(song(1, {{0, C4, 1, 0, TRS_FX_E + TRS_EX_GLISSANDO, 1}, porta, porta, porta, porta}, false));
    p.ticks(1);
    // Two neighbouring notes whose periods have an exact midpoint.
    uint32_t n = 40;
    while ((notepitch(p.st.get(), n, 0) + notepitch(p.st.get(), n + 1, 0)) % 2 != 0) n++;
    // Periods shrink as notes rise, so the higher note n + 1 gives the lower bound. The loop above
    // made lo + hi even, which keeps the midpoint below an exact tie rather than one cut down by
    // integer division.
    int32_t lo = notepitch(p.st.get(), n + 1, 0), hi = notepitch(p.st.get(), n, 0);
    struct {
        // In order: just above the C-4 period, one unit inside either end of the gap, and the tie,
        // which goes to the larger period hi.
        int32_t pitch, want;
    } cases[] = {{6849, 6848}, {lo + 1, lo}, {hi - 1, hi}, {(lo + hi) / 2, hi}};
    for (auto c : cases) {  // one row each
        // With pitch and target equal the portamento has no way to go, so a difference seen in
        // pitch.cur comes from the rounding alone.
        p.ch().pitch.base = p.ch().tone.target = c.pitch;
        p.ticks(1);
        EXPECT_EQ(p.ch().pitch.cur, c.want) << c.pitch;
        // Rounding reaches only the pitch heard on this tick. The lasting pitch stays exact, so
        // that a slide slower than a semitone a tick can still add up its steps.
        EXPECT_EQ(p.ch().pitch.base, c.pitch);
    }
}

}  // namespace
