// Volume and panning played through playtick: the volume column, tremolo,
// volume slides and their memories, tremor, panning, global volume.
#include "fx_harness.h"

namespace {

using namespace fxtest;

// Gives the tremolo position left after the tick; it steps by 4 for each unit of speed, and not on
// the row's first tick. In the E72 case below, 82 steps by 32, so its three ticks take their
// volume at positions 0, 0 and 32: 40 - 8, 40 - 8, 40 + 8.
int trempos(playstate &, chanstate &ch) { return ch.trem.pos; }

// Slides in the column skip the row's first tick, so 64 at speed 6 moves five times: 20, 16, 12,
// 8, 4, 0. Fine slides and set commands act on the first tick, which is why their cases can run at
// speed 1. Cases read lastingvol for what the channel keeps and tickvol for what the tick plays.
TEST(FxVolume, VolumeColumnPerTick) {
    // Set volume is the byte less 0x10, held at 64: 55 asks for 69 and gives 64, 4F gives 63. Set
    // panning is the low digit times 17, so C8 gives 136 and CF reaches the full 255. In the last
    // case the column asks for 48 and the effect for 32, so 32 shows that the effect runs after
    // the column.
    runcases({
        {"64 at speed 6 from 20",
         6,
         {{0, 0, 0, 0x64, 0, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 20; },
         lastingvol,
         {20, 16, 12, 8, 4, 0}},
        {"60 slides by 0, not by the earlier amount",
         2,
         {{0, 0, 0, 0x64, 0, 0}, {0, 0, 0, 0x60, 0, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 20; },
         tickvol,
         {20, 16, 16, 16}},
        {"62 acts on its own row only",
         2,
         {{0, 0, 0, 0x62, 0, 0}, {}},
         [](playstate &, chanstate &ch) { ch.vol.base = 20; },
         lastingvol,
         {20, 18, 18, 18}},
        {"74 holds at 64",
         3,
         {{0, 0, 0, 0x74, 0, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 60; },
         lastingvol,
         {60, 64, 64}},
        {"set volume 55, 10, 4F",
         1,
         {{0, 0, 0, 0x55, 0, 0}, {0, 0, 0, 0x10, 0, 0}, {0, 0, 0, 0x4F, 0, 0}},
         nullptr,
         tickvol,
         {64, 0, 63}},
        {"fine down 83, fine up 9F",
         1,
         {{0, 0, 0, 0x83, 0, 0}, {0, 0, 0, 0x9F, 0, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {7, 22}},
        {"fine down holds at 0",
         1,
         {{0, 0, 0, 0x8F, 0, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {0}},
        {"E8 from 250 holds at 255",
         3,
         {{0, 0, 0, 0xE8, 0, 0}},
         [](playstate &, chanstate &ch) { ch.pan.base = 250; },
         tickpan,
         {250, 255, 255}},
        {"D8 from 5 holds at 0",
         3,
         {{0, 0, 0, 0xD8, 0, 0}},
         [](playstate &, chanstate &ch) { ch.pan.base = 5; },
         tickpan,
         {5, 0, 0}},
        {"C8 and CF set panning",
         1,
         {{0, 0, 0, 0xC8, 0, 0}, {0, 0, 0, 0xCF, 0, 0}},
         nullptr,
         tickpan,
         {136, 255}},
        {"the effect overrides the column: 40 with C20",
         1,
         {{0, 0, 0, 0x40, TRS_FX_SETVOL, 0x20}},
         nullptr,
         lastingvol,
         {32}},
    });
}

// Two effects that share a letter pair but not a memory are told apart by giving them different
// amounts first. EA2 and EB3 from 20 give 18 and 21; EB0 then adds 3 for 24, and EA0 takes 2 for
// 22, where a single shared memory would take 3 and give 21.
TEST(FxVolume, EffectsPerTick) {
    // Tremor does not count on the row's first tick, which repeats the state before it; a phase
    // lasts its digit plus one counted ticks. T11 at speed 4 therefore plays one uncounted tick,
    // two on and one off, then on the T00 row one uncounted silent tick, the second off tick and
    // two on: 64, 64, 64, 0, 0, 0, 64, 64.
    runcases({
        {"tremolo depth 15 at position 64 holds at 64",
         1,
         {{0, 0, 0, 0, TRS_FX_TREMOLO, 0x0F}},
         [](playstate &, chanstate &ch) {
             // Only 24 below the ceiling, less than depth 15 adds at its peak, so the case shows
             // the upper limit and not a waveform value.
             ch.vol.base = 40;
             // Positions 64 and 192 are the opposite peaks of the default wave. At speed 1 the row
             // has just its first tick, which does not move the position, so the value set here is
             // the one used.
             ch.trem.pos = 64;
         },
         tickvol,
         {64}},
        {"tremolo depth 15 at position 192 holds at 0",
         1,
         {{0, 0, 0, 0, TRS_FX_TREMOLO, 0x0F}},
         [](playstate &, chanstate &ch) {
             // The same volume as in the case above, but the downward swing is larger than 40, so
             // this one meets the lower limit.
             ch.vol.base = 40;
             // The peak that lowers the volume. Without the limit the result would be negative.
             ch.trem.pos = 192;
         },
         tickvol,
         {0}},
        {"tremolo speed 4 steps the position by 16 on later ticks",
         3,
         {{0, 0, 0, 0, TRS_FX_TREMOLO, 0x4F}},
         nullptr,
         trempos,
         {0, 16, 32}},
        {"E72 square: -4y at 0, +4y from 1; vol untouched",
         3,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_TREMWAVE, 2}, {0, 0, 0, 0, TRS_FX_TREMOLO, 0x82}},
         [](playstate &, chanstate &ch) { ch.vol.base = 40; },
         tickvol,
         {40, 40, 40, 32, 32, 48}},
        {"A0F from 10 at speed 3",
         3,
         {{0, 0, 0, 0, TRS_FX_VOLSLIDE, 0x0F}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {10, 0, 0}},
        {"A35 slides up by 3, the 5 ignored",
         3,
         {{0, 0, 0, 0, TRS_FX_VOLSLIDE, 0x35}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {10, 13, 16}},
        {"A00 reuses the memory",
         2,
         {{0, 0, 0, 0, TRS_FX_VOLSLIDE, 0x02}, {0, 0, 0, 0, TRS_FX_VOLSLIDE, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {10, 8, 8, 6}},
        {"C50 holds at 64",
         1,
         {{0, 0, 0, 0, TRS_FX_SETVOL, 0x50}},
         [](playstate &, chanstate &ch) { ch.vol.base = 10; },
         lastingvol,
         {64}},
        {"EAx and EBx keep separate memories",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 2},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLUP, 3},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLUP, 0},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 0}},
         [](playstate &, chanstate &ch) { ch.vol.base = 20; },
         lastingvol,
         {18, 21, 24, 22}},
        {"EAx and EBx hold within 0..64",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLUP, 8},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLUP, 1},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15}},
         [](playstate &, chanstate &ch) { ch.vol.base = 60; },
         tickvol,
         {64, 64, 49, 34, 19, 4, 0}},
        {"EAx and EBx hold within 0..64, by the tracker's rules too",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLUP, 8},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLUP, 1},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEVOLDOWN, 15}},
         [](playstate &, chanstate &ch) { ch.vol.base = 60; },
         tickvol,
         {64, 64, 49, 34, 19, 4, 0},
         true,
         true},
        {"T12 at speed 6 after a note",
         6,
         {{0, C4, 1, 0, TRS_FX_TREMOR, 0x12}},
         nullptr,
         tickvol,
         {64, 64, 64, 0, 0, 0}},
        {"T00 goes on with the running count",
         4,
         {{0, C4, 1, 0, TRS_FX_TREMOR, 0x11}, {0, 0, 0, 0, TRS_FX_TREMOR, 0}},
         nullptr,
         tickvol,
         {64, 64, 64, 0, 0, 0, 64, 64}},
        {"E8F, E88, 880",
         1,
         {{0, 0, 0, 0, TRS_FX_E + TRS_EX_SETPAN, 15},
          {0, 0, 0, 0, TRS_FX_E + TRS_EX_SETPAN, 8},
          {0, 0, 0, 0, TRS_FX_SETPAN, 0x80}},
         nullptr,
         tickpan,
         {255, 136, 128}},
        {"P0F from 250 holds at 255",
         2,
         {{0, 0, 0, 0, TRS_FX_PANSLIDE, 0x0F}},
         [](playstate &, chanstate &ch) { ch.pan.base = 250; },
         tickpan,
         {250, 255}},
        {"P20 from 1 holds at 0",
         2,
         {{0, 0, 0, 0, TRS_FX_PANSLIDE, 0x20}},
         [](playstate &, chanstate &ch) { ch.pan.base = 1; },
         tickpan,
         {1, 0}},
        {"P00 reuses the memory",
         2,
         {{0, 0, 0, 0, TRS_FX_PANSLIDE, 0x02}, {0, 0, 0, 0, TRS_FX_PANSLIDE, 0}},
         [](playstate &, chanstate &ch) { ch.pan.base = 100; },
         tickpan,
         {100, 102, 102, 104}},
        {"G50 holds at 64",
         1,
         {{0, 0, 0, 0, TRS_FX_GLOBALVOL, 0x50}},
         [](playstate &st, chanstate &) { st.mix.global = 10; },
         globalvol,
         {64}},
        {"H0F from 20 at speed 3",
         3,
         {{0, 0, 0, 0, TRS_FX_GVOLSLIDE, 0x0F}},
         [](playstate &st, chanstate &) { st.mix.global = 20; },
         globalvol,
         {20, 5, 0}},
        {"H20 raises by 2",
         3,
         {{0, 0, 0, 0, TRS_FX_GVOLSLIDE, 0x20}},
         [](playstate &st, chanstate &) { st.mix.global = 20; },
         globalvol,
         {20, 22, 24}},
    });
}

// A05 then 500: the slide goes on from the shared memory while the tone
// portamento uses its own speed, not the 05.
TEST(FxVolume, ToneportaVolslideKeepsBothMemories) {
    // Speed 2 leaves one sliding tick in each row, so a row changes volume and pitch by exactly
    // one step. The last row's parameter is 0, which makes the volume slide fall back on the 05 of
    // the row before.
    player p(song(
        2, {{0, C4, 1, 0, 0, 0}, {0, 0, 0, 0, TRS_FX_VOLSLIDE, 0x05}, {0, 0, 0, 0, TRS_FX_TONEPORTAVOL, 0}}));
    // Row 0 must be over before the state is set by hand, since its note start would overwrite the
    // volume and the pitch.
    p.ticks(2);
    p.ch().vol.base = 40;
    p.ch().pitch.base = 1000;
    // Further away than one step of 64, so the result is a full step and not the target itself.
    p.ch().tone.target = 900;
    // In pitch units a tick, as 304 would set it. It must differ from what 05 would give, 5 * 16 =
    // 80, or the last check could not tell the two apart: 936 with this speed, 920 with the other.
    p.ch().tone.speed = 64;
    // Plays the A05 row: its first tick changes nothing, its second takes 5 away.
    p.ticks(2);
    EXPECT_EQ(p.ch().vol.base, 35);
    // A plain volume slide leaves the pitch alone, even with a target and a speed waiting.
    EXPECT_EQ(p.ch().pitch.base, 1000);
    p.ticks(2);
    // 35 less the remembered 5. Had the 0 been taken as an amount, the volume would have stayed at
    // 35.
    EXPECT_EQ(p.ch().vol.base, 30);
    EXPECT_EQ(p.ch().pitch.base, 936);
}

// Each channel slides the song's global volume with its own memory.
TEST(FxVolume, GlobalSlidesOfTwoChannelsAdd) {
    // Channel 0 lowers the global volume by 1 on each sliding tick; speed 3 gives the row two of
    // them.
    trstest::module m = song(3, {{0, C4, 1, 0, 0, 0}, {0, 0, 0, 0, TRS_FX_GVOLSLIDE, 0x01}});
    // Channel 1 never starts a note, yet its slide counts, as the global volume belongs to the
    // song. Its amount differs from that of channel 0 so that a shared memory would show.
    m.patterns[0].set(1, cell{1, 0, 0, 0, TRS_FX_GVOLSLIDE, 0x02});
    player p(m);
    // Three ticks of row 0 and the first tick of row 1, on which the commands are read but do not
    // slide yet.
    p.ticks(4);
    EXPECT_EQ(p.st->mix.global, 64);
    p.ticks(2);
    // Two ticks of 1 + 2 take 6 from 64. If both channels slid by the amount read last, 2, the
    // result would be 56.
    EXPECT_EQ(p.st->mix.global, 58);
}

}  // namespace
