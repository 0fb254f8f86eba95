// The faithful mode's effect and trigger rules, tick by tick. The expected
// values are how the trackers play each case: the cases were also played as
// XM files by the two reference players, and the tables hold what they do
// (positions and volumes read from their channel state and output).
#include <gtest/gtest.h>

#include <algorithm>

#include "faithful.h"
#include "fx_harness.h"

namespace {

using namespace fxtest;
using trstest::module;

constexpr uint8_t KEYOFFNOTE = TRS_NOTE_KEYOFF;
constexpr uint8_t EX5 = TRS_FX_E + TRS_EX_FINETUNE;
constexpr uint8_t EX6 = TRS_FX_E + TRS_EX_PATLOOP;
constexpr uint8_t EX7 = TRS_FX_E + TRS_EX_TREMWAVE;
constexpr uint8_t EX9 = TRS_FX_E + TRS_EX_RETRIG;
constexpr uint8_t EXD = TRS_FX_E + TRS_EX_NOTEDELAY;

int fadelevel(playstate &, chanstate &ch) { return ch.vol.fade; }
int keyon(playstate &, chanstate &ch) { return ch.vol.keyon; }
int songpos(playstate &st, chanstate &) { return static_cast<int>(st.seq.order * 256 + st.seq.row); }
int sounding(playstate &, chanstate &ch) { return ch.mix.active; }

TEST(FaithfulRules, EffectsTickByTick) {
    runcases({
        // A quarter of the vibrato cycle in 4 ticks at speed 4 (the whole speed
        // per tick); the second row goes on from where the first left off, its
        // row tick playing the last swing on.
        {"4xy moves by its whole speed",
         6,
         {cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0x48}, cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0}},
         nullptr,
         tickpitch,
         {0, 0, 96, 180, 232, 252, 252, 232, 180, 96, 0, -96},
         true,
         true},
        // E42 and E43 swing by the full depth, down (larger) from the cycle's
        // first position on; the row tick after a plain row plays the note.
        {"E42 square vibrato",
         8,
         {cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_VIBWAVE, 2}, cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0x8F}},
         nullptr,
         tickpitch,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 476, 476, 476, 476, -476, -476, -476},
         true,
         true},
        {"E43 square vibrato",
         8,
         {cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_VIBWAVE, 3}, cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0x8F}},
         nullptr,
         tickpitch,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 476, 476, 476, 476, -476, -476, -476},
         true,
         true},
        // Volume column: Av sets the speed, Bv vibrates at it.
        {"volume column vibrato moves by the whole speed",
         6,
         {cell{0, 0, 0, 0xA4, 0, 0}, cell{0, 0, 0, 0xB8, 0, 0}},
         nullptr,
         tickpitch,
         {0, 0, 0, 0, 0, 0, 0, 0, 96, 180, 232, 252},
         true,
         true},
        // The volume column's last swing plays on after its row, until a
        // command sets the pitch again (a fine slide by 0 here).
        {"volume column vibrato leaves its last swing",
         4,
         {cell{0, 0, 0, 0xA4, 0, 0}, cell{0, 0, 0, 0xB8, 0, 0}, cell{},
          cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_FINEPORTAUP, 0}},
         nullptr,
         tickpitch,
         {0, 0, 0, 0, 0, 0, 96, 180, 180, 180, 180, 180, 0, 0, 0, 0},
         true,
         true},
        // The vibrato's place starts again with an instrument byte, not with
        // a note alone.
        {"a note alone keeps the vibrato's place",
         4,
         {cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0x48}, cell{0, C4, 0, 0, TRS_FX_VIBRATO, 0x48}},
         nullptr,
         tickpitch,
         {0, 0, 96, 180, 0, 232, 252, 232},
         true,
         true},
        {"an instrument byte restarts the vibrato's place",
         4,
         {cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0x48}, cell{0, C4, 1, 0, TRS_FX_VIBRATO, 0x48}},
         nullptr,
         tickpitch,
         {0, 0, 96, 180, 0, 0, 96, 180},
         true,
         true},
        // Linear periods play to a sixteenth of a semitone (16 units), a half
        // toward the lower tone: 1 when the step is the next sixteenth's.
        {"linear pitch plays to a sixteenth of a semitone",
         1,
         {cell{0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x21}, cell{0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x21},
          cell{0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x21}, cell{0, 0, 0, 0, TRS_FX_XFINEPORTA, 0x21}},
         nullptr,
         [](playstate &st, chanstate &ch) {
             return ch.smp.step == finestep(&st, (ch.pitch.base & ~15) + 16) ? 1 : 0;
         },
         {0, 1, 1, 0},
         true,
         true},
        // R03 at speed 12 on a note row: the row tick counts as the first of
        // three when the volume column is empty, sets the panning or volume 0,
        // so 2, 5, 8, 11 then, and 3, 6, 9 beside another set volume or a slide.
        {"Rxy every y ticks",
         12,
         {cell{0, C4, 1, 0, TRS_FX_MULTIRETRIG, 0x03}},
         nullptr,
         restart,
         {1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
         true,
         true},
        {"Rxy beside a volume column command",
         12,
         {cell{0, C4, 1, 0x50, TRS_FX_MULTIRETRIG, 0x03}},
         nullptr,
         restart,
         {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0},
         true,
         true},
        {"Rxy beside a volume column panning",
         12,
         {cell{0, C4, 1, 0xC0, TRS_FX_MULTIRETRIG, 0x03}},
         nullptr,
         restart,
         {1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
         true,
         true},
        {"Rxy beside a volume column slide",
         12,
         {cell{0, C4, 1, 0x60, TRS_FX_MULTIRETRIG, 0x03}},
         nullptr,
         restart,
         {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0},
         true,
         true},
        {"Rxy beside a volume column volume 0",
         12,
         {cell{0, C4, 1, 0x10, TRS_FX_MULTIRETRIG, 0x03}},
         nullptr,
         restart,
         {1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
         true,
         true},
        // R5y lowers the volume by 16 at each restart; beside a set volume
        // every restart plays at that volume.
        {"Rxy volume at each restart",
         12,
         {cell{0, C4, 1, 0, TRS_FX_MULTIRETRIG, 0x53}},
         nullptr,
         lastingvol,
         {64, 64, 48, 48, 48, 32, 32, 32, 16, 16, 16, 0},
         true,
         true},
        {"Rxy restarts at the column's set volume",
         12,
         {cell{0, C4, 1, 0x30, TRS_FX_MULTIRETRIG, 0x53}},
         nullptr,
         lastingvol,
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32},
         true,
         true},
        // y = 0 with no earlier y: every tick, the row tick too.
        {"R80 restarts on every tick",
         3,
         {cell{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x80}},
         nullptr,
         restart,
         {1, 1, 1},
         true,
         true},
        // Pxy: the high digit slides right, the low digit left.
        {"Pxy high digit right, low digit left",
         4,
         {cell{0, 0, 0, 0, TRS_FX_PANSLIDE, 0x20}, cell{0, 0, 0, 0, TRS_FX_PANSLIDE, 0x02}},
         nullptr,
         tickpan,
         {128, 130, 132, 134, 134, 132, 130, 128},
         true,
         true},
        // Arpeggio 037: the row tick plays the note, later ticks count down
        // from the speed (both peers): speeds 6, 5 and 4.
        {"0xy order at speed 6",
         6,
         {cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, -1792, -768, 0, -1792, -768},
         true,
         true},
        {"0xy order at speed 5",
         5,
         {cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, -768, 0, -1792, -768},
         true,
         true},
        {"0xy order at speed 4",
         4,
         {cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, 0, -1792, -768},
         true,
         true},
        // Up slides stop at the tracker's period 1.
        {"1xx stops at period 1",
         6,
         {cell{0, 0, 0, 0, TRS_FX_PORTAUP, 0xFF}},
         nullptr,
         lastingpitch,
         {0, -4080, -8160, -12240, -16320, -18428},
         true,
         true},
        // Down slides stop at period 32000; a period past 32767 reads as
        // negative, so the slide runs on there, and an up slide from it stops at 1.
        {"2xx stops at period 32000 and runs on past 32767",
         4,
         {cell{0, 0, 0, 0, TRS_FX_PORTADOWN, 0xFF}, cell{0, 0, 0, 0, TRS_FX_PORTAUP, 0x01}},
         [](playstate &, chanstate &ch) { ch.pitch.base = 4 * (31000 - 4608); },
         lastingpitch,
         {105568, 109568, 113648, 117728, 117728, -18428, -18428, -18428},
         true,
         true},
        // Amiga up slides stop at period 0, where the note is silent.
        {"Amiga 1xx stops at period 0",
         3,
         {cell{0, 0, 0, 0, TRS_FX_PORTAUP, 0xFF}},
         nullptr,
         lastingpitch,
         {6848, 2768, 0},
         false,
         true},
        // Volume column Cv: v * 16, so C8 is the centre.
        {"volume column Cv sets v * 16",
         2,
         {cell{0, 0, 0, 0xC8, 0, 0}, cell{0, 0, 0, 0xCF, 0, 0}},
         nullptr,
         tickpan,
         {128, 128, 240, 240},
         true,
         true},
        // 9xx at or past the end of the sample (64 points here): silent.
        {"9xx past the end is silent",
         2,
         {cell{0, C4, 1, 0, TRS_FX_OFFSET, 1}},
         nullptr,
         sounding,
         {0, 0},
         true,
         true},
        // E93 on a row without a note restarts on tick 3 only; with a note,
        // the note starts on tick 0 and E93 restarts it on tick 3.
        {"E9x without a note skips the row tick",
         6,
         {cell{0, 0, 0, 0, EX9, 3}, cell{0, C4, 1, 0, EX9, 3}},
         nullptr,
         restart,
         {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0},
         true,
         true},
        // E90 on a row without a note restarts the sound on the row tick.
        {"E90 without a note restarts on the row tick",
         3,
         {cell{0, 0, 0, 0, EX9, 0}},
         nullptr,
         restart,
         {1, 0, 0},
         true,
         true},
        // 7x8 from volume 32: the row tick and the tick after it play 32, then
        // the tracker's sine; the last volume lasts over an empty row and ends
        // with a volume command, even one that adds 0.
        {"tremolo's volume lasts until a volume command",
         5,
         {cell{0, 0, 0, 0x30, TRS_FX_TREMOLO, 0x18}, cell{}, cell{0, 0, 0, 0x90, 0, 0}},
         nullptr,
         tickvol,
         {32, 32, 35, 38, 41, 41, 41, 41, 41, 41, 32, 32, 32, 32, 32},
         true,
         true},
        // 78F at speed 9 from volume 32, a quarter cycle per 4 ticks: the
        // tracker's ramp climbs from 0 in the first half and falls from 0 in
        // the second; its square is 255 x 15 / 64 = 59 either way.
        {"tremolo ramp",
         9,
         {cell{0, 0, 0, 0x30, EX7, 1}, cell{0, 0, 0, 0, TRS_FX_TREMOLO, 0x8F}},
         nullptr,
         tickvol,
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 47, 62, 64, 32, 17, 2, 0},
         true,
         true},
        // The ramp reads the vibrato's place for its half: once 4F0 has moved
        // that past the middle (three ticks of 60), 744 falls from 255 in the
        // tremolo's first half: 32 + 255 x 4 / 64 = 47, then 45, 43 (not 32, 34, 36).
        {"tremolo ramp after the vibrato's half",
         4,
         {cell{0, 0, 0, 0x30, TRS_FX_VIBRATO, 0xF0}, cell{0, 0, 0, 0, EX7, 1},
          cell{0, 0, 0, 0, TRS_FX_TREMOLO, 0x44}},
         nullptr,
         tickvol,
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 47, 45, 43},
         true,
         true},
        {"tremolo square",
         9,
         {cell{0, 0, 0, 0x30, EX7, 2}, cell{0, 0, 0, 0, TRS_FX_TREMOLO, 0x8F}},
         nullptr,
         tickvol,
         {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 64, 64, 64, 64, 0, 0, 0, 0},
         true,
         true},
        // An instrument byte starts the tremolo's place again, unless E74..E77
        // asked to keep it (784 leaves it at 64 after two ticks).
        {"tremolo's place restarts with an instrument byte",
         3,
         {cell{0, 0, 0, 0x30, TRS_FX_TREMOLO, 0x84}, cell{0, 0, 0, 0, EX7, 0},
          cell{0, 0, 1, 0x30, TRS_FX_TREMOLO, 0}},
         nullptr,
         tickvol,
         {32, 32, 43, 43, 43, 43, 32, 32, 43},
         true,
         true},
        {"E74 keeps the tremolo's place",
         3,
         {cell{0, 0, 0, 0x30, TRS_FX_TREMOLO, 0x84}, cell{0, 0, 0, 0, EX7, 4},
          cell{0, 0, 1, 0x30, TRS_FX_TREMOLO, 0}},
         nullptr,
         tickvol,
         {32, 32, 43, 43, 43, 43, 32, 47, 43},
         true,
         true},
        // E5F plays this row's note with finetune 112 (224 / 256 semitone up);
        // the next note takes its sample's again, and E5x without a note does nothing.
        {"E5x on a note row",
         2,
         {cell{0, C4, 0, 0, EX5, 0xF}, cell{0, C4, 0, 0, 0, 0}, cell{0, 0, 0, 0, EX5, 0}},
         nullptr,
         tickpitch,
         {-224, -224, 0, 0, 0, 0},
         true,
         true},
        // Beside a tone portamento E5x leaves the target alone: the slide
        // reaches C#4 (E50 would have put the target back on C-4).
        {"E5x beside a tone portamento",
         2,
         {cell{0, C4 + 1, 0, 0xFF, EX5, 0}, cell{}},
         nullptr,
         tickpitch,
         {0, -256, -256, -256},
         true,
         true},
        // T00 with no earlier parameter: one tick sounding, one silent.
        {"T00 on a note row",
         4,
         {cell{0, C4, 1, 0, TRS_FX_TREMOR, 0}},
         nullptr,
         tickvol,
         {64, 64, 0, 64},
         true,
         true},
        // The count runs on across rows; the silence it leaves lasts over a
        // row without tremor until a volume command.
        {"tremor's silence lasts until the volume changes",
         2,
         {cell{0, 0, 0, 0, TRS_FX_TREMOR, 0x01}, cell{0, 0, 0, 0, TRS_FX_TREMOR, 0}, cell{},
          cell{0, 0, 0, 0x30, 0, 0}},
         nullptr,
         tickvol,
         {64, 64, 64, 0, 0, 0, 32, 32},
         true,
         true},
        // EDx holds the volume column's set volume back with its note; a fine
        // slide there is lost; a key-off held back does not release.
        {"ED1 with a volume", 2, {cell{0, C4, 1, 0x30, EXD, 1}}, nullptr, lastingvol, {64, 32}, true, true},
        {"ED1 with a fine slide",
         2,
         {cell{0, C4, 1, 0x88, EXD, 1}},
         nullptr,
         lastingvol,
         {64, 64},
         true,
         true},
        {"ED1 with a key-off", 2, {cell{0, KEYOFFNOTE, 0, 0, EXD, 1}}, nullptr, keyon, {1, 1}, true, true},
    });
}

// A module whose instrument 1 has a volume envelope and a fade, sample
// defaults volume 48 and panning 200, on a speed-6 song.
module envsong(const std::vector<cell> &rows) {
    module m = song(6, rows, true, true);
    m.instruments[0].volenv({{10, 64}, {0, 64}});
    m.instruments[0].rec.fadeout = 2048;
    m.instruments[0].samples[0].defvol = 48;
    m.instruments[0].samples[0].defpan = 200;
    return m;
}

std::vector<int> perTick(module m, int ticks, probe get) {
    player p(m);
    std::vector<int> got;
    for (int i = 0; i < ticks; i++) {
        playtick(p.st.get());
        got.push_back(get(*p.st, p.ch()));
    }
    return got;
}

TEST(FaithfulRules, NotesTakeTheFinetuneInSixteenthsOfASemitone) {
    // Finetunes -57 and -64 play the same note, as do 37 and 32 (the tracker's
    // note table steps by 8 finetune units; one reference player agrees, the
    // other plays the finetune exactly).
    const int cases[][2] = {{-57, 128}, {-64, 128}, {37, -64}, {-128, 256}, {127, -240}};
    for (const auto &c : cases) {
        module m = song(2, {cell{0, C4, 1, 0, 0, 0}}, true, true);
        m.instruments[0].samples[0].relpitch = static_cast<int16_t>(c[0] * 2);
        EXPECT_EQ(perTick(m, 1, tickpitch)[0], c[1]) << "finetune " << c[0];
    }
}

TEST(FaithfulRules, ParametersAreTakenAfterTheRowTick) {
    // Row 1 at speed 1 gives a parameter, row 2 at speed 4 asks for its memory:
    // at speed 1 nothing was taken, so row 2 does nothing. As a check, the
    // same rows at speed 4 throughout take it on row 1 and use it on row 2.
    struct memcase {
        const char *name;
        cell given, used;
        probe get;
        std::vector<int> atspeed4;  // row 2's ticks when row 1 ran at speed 4
        int still;                  // row 2's value on every tick after a speed-1 row 1
    };
    const memcase cases[] = {
        {"1xx",
         cell{0, 0, 0, 0, TRS_FX_PORTAUP, 0x10},
         cell{0, 0, 0, 0, TRS_FX_PORTAUP, 0},
         lastingpitch,
         {-768, -1024, -1280, -1536},
         0},
        {"Axy",
         cell{0, 0, 0, 0, TRS_FX_VOLSLIDE, 0x0F},
         cell{0, 0, 0, 0, TRS_FX_VOLSLIDE, 0},
         lastingvol,
         {19, 4, 0, 0},
         64},
        {"volume column Bv",
         cell{0, 0, 0, 0xBF, 0, 0},
         cell{0, 0, 0, 0, TRS_FX_VIBRATO, 0x40},
         tickpitch,
         {0, 0, 0, 0},
         0},
    };
    for (const memcase &c : cases) {
        for (uint8_t first : {uint8_t{1}, uint8_t{4}}) {
            module m = song(4, {cell{0, C4, 1, 0, 0, 0}, c.given, c.used}, true, true);
            m.patterns[0].set(1, cell{1, 0, 0, 0, TRS_FX_SPEEDTEMPO, first});
            m.patterns[0].set(2, cell{1, 0, 0, 0, TRS_FX_SPEEDTEMPO, 4});
            std::vector<int> got = perTick(m, 4 + first + 4, c.get);
            std::vector<int> row2(got.end() - 4, got.end());
            if (first == 1)
                EXPECT_EQ(row2, std::vector<int>(4, c.still)) << c.name << " after speed 1";
            else if (c.get != tickpitch)
                EXPECT_EQ(row2, c.atspeed4) << c.name << " after speed 4";
            else
                EXPECT_NE(row2, std::vector<int>(4, c.still)) << c.name << " after speed 4";
        }
    }
}

TEST(FaithfulRules, KeyOffWithoutEnvelopeSilencesThroughTheVolumeAndFades) {
    // A release (note or Kxx) of an instrument without volume envelope sets the
    // volume to 0; a later volume command is heard again while the fade lasts.
    // The fade falls before the tick is scaled, so with the fastest fadeout a
    // volume beside the key-off is never heard.
    struct offcase {
        const char *name;
        uint8_t speed;
        std::vector<cell> rows;  // after row 0's C-4 with instrument 1
        uint16_t fadeout;
        probe get;
        std::vector<int> want;  // per tick from row 1 on
    };
    const cell off{0, KEYOFFNOTE, 0, 0, 0, 0}, vol32{0, 0, 0, 0x30, 0, 0};
    const offcase cases[] = {
        {"key-off, fadeout 0",
         3,
         {off, vol32, cell{0, 0, 0, 0, TRS_FX_SETVOL, 0x20}},
         0,
         tickvol,
         {0, 0, 0, 32, 32, 32, 32, 32, 32}},
        {"key-off, fadeout 0: the fade stays full",
         3,
         {off, vol32},
         0,
         fadelevel,
         {32768, 32768, 32768, 32768, 32768, 32768}},
        {"key-off, fadeout 32767", 3, {off, vol32}, 32767, tickvol, {0, 0, 0, 0, 0, 0}},
        {"key-off, fadeout 32767: the fade", 3, {off, vol32}, 32767, fadelevel, {1, 0, 0, 0, 0, 0}},
        {"key-off beside a volume, fadeout 0",
         3,
         {cell{0, KEYOFFNOTE, 0, 0x50, 0, 0}},
         0,
         tickvol,
         {64, 64, 64}},
        {"key-off beside a volume, fadeout 32767",
         3,
         {cell{0, KEYOFFNOTE, 0, 0x50, 0, 0}},
         32767,
         tickvol,
         {0, 0, 0}},
        {"K02, fadeout 0",
         4,
         {cell{0, 0, 0, 0, TRS_FX_KEYOFF, 2}, vol32},
         0,
         tickvol,
         {64, 64, 0, 0, 32, 32, 32, 32}},
        {"K02, fadeout 32767",
         4,
         {cell{0, 0, 0, 0, TRS_FX_KEYOFF, 2}, vol32},
         32767,
         tickvol,
         {64, 64, 0, 0, 0, 0, 0, 0}},
    };
    for (const offcase &c : cases) {
        std::vector<cell> rows{cell{0, C4, 1, 0, 0, 0}};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        module m = song(c.speed, rows, true, true);
        m.instruments[0].rec.fadeout = c.fadeout;
        std::vector<int> got = perTick(m, c.speed + static_cast<int>(c.want.size()), c.get);
        EXPECT_EQ(std::vector<int>(got.begin() + c.speed, got.end()), c.want) << c.name;
    }
}

TEST(FaithfulRules, KeyOffWithInstrumentByteRestoresTheDefaultsOnly) {
    // A key-off note with an instrument byte: the volume goes back to the
    // sample's default, but the note stays released and its fade runs on
    // (the envelopes are not restarted either).
    module m = envsong({cell{0, C4, 1, 0x20, 0, 0}, cell{0, KEYOFFNOTE, 1, 0, 0, 0}});
    player p(m);
    p.ticks(8);
    EXPECT_EQ(p.ch().vol.base, 48);
    EXPECT_EQ(p.ch().vol.keyon, 0);
    EXPECT_EQ(p.ch().vol.fade, 32768 - 2 * 2048);
    EXPECT_EQ(p.ch().env.vtick, 8);
}

TEST(FaithfulRules, EnvelopesLoopHoldAndStopAsTheTrackerSteps) {
    // Speed 1, so each row is a tick; the tick's volume is the envelope value
    // (fadeout 0). The envelope falls 64, 48, 32, 16 to 0 at its last point.
    struct envcase {
        const char *name;
        uint8_t sustain, loopstart, loopend;
        std::vector<std::pair<uint32_t, cell>> cells;  // row 0 starts the note
        std::vector<int> want;                         // per tick from row 0
    };
    const cell off{0, KEYOFFNOTE, 0, 0, 0, 0};
    auto envpos = [](uint8_t x) { return cell{0, 0, 0, 0, TRS_FX_ENVPOS, x}; };
    const envcase cases[] = {
        {"the loop end's tick sounds the loop start", 255, 0, 2, {}, {64, 48, 32, 16, 64, 48, 32, 16, 64}},
        {"a sustain on the loop end loops while held, and the release leaves the loop",
         2,
         0,
         2,
         {{6, off}},
         {64, 48, 32, 16, 64, 48, 32, 16, 0, 0}},
        {"a sustain elsewhere holds until the release",
         1,
         0,
         2,
         {{5, off}},
         {64, 48, 32, 32, 32, 32, 16, 64}},
        {"Lxx past the end stops the loop on the last point",
         255,
         0,
         2,
         {{1, envpos(5)}},
         {64, 0, 0, 0, 0, 0}},
        {"a release lets a stopped envelope reach its last point again",
         255,
         0,
         2,
         {{1, envpos(5)}, {3, off}},
         {64, 0, 0, 64, 48}},
        {"Lxx on the loop end sounds the loop start", 255, 0, 2, {{1, envpos(4)}}, {64, 64, 48, 32}},
    };
    for (const envcase &c : cases) {
        module m = song(1, {cell{0, C4, 1, 0, 0, 0}}, true, true);
        m.instruments[0].volenv({{2, 64}, {2, 32}, {0, 0}}, c.sustain, c.loopstart, c.loopend);
        m.instruments[0].rec.fadeout = 0;
        for (const auto &rc : c.cells) m.patterns[0].set(rc.first, rc.second);
        EXPECT_EQ(perTick(m, static_cast<int>(c.want.size()), tickvol), c.want) << c.name;
    }
}

TEST(FaithfulRules, APanningEnvelopeHeldOnItsSustainStaysThere) {
    // Speed 1; the panning envelope goes from the centre to hard left (its
    // sustain point) and on to hard right. Once it has rested on the sustain
    // point the release leaves it there; released on the tick it arrives, it
    // moves on. Hard left is 0 from the centre, as the tracker's distance to
    // the edge counts 128 there, and hard right holds at 255.
    const cell off{0, KEYOFFNOTE, 0, 0, 0, 0};
    struct pancase {
        const char *name;
        uint32_t offrow;
        std::vector<int> want;  // per tick from row 0
    };
    const pancase cases[] = {
        {"released after resting on it", 4, {128, 64, 0, 0, 0, 0, 0, 0}},
        {"released on the tick it arrives", 2, {128, 64, 0, 128, 255, 255}},
    };
    for (const pancase &c : cases) {
        module m = song(1, {cell{0, C4, 1, 0, 0, 0}}, true, true);
        m.instruments[0].panenv({{2, 32}, {2, 0}, {0, 64}}, 1);
        m.patterns[0].set(c.offrow, off);
        EXPECT_EQ(perTick(m, static_cast<int>(c.want.size()), tickpan), c.want) << c.name;
    }
}

TEST(FaithfulRules, ANoteOutOfRangeLeavesItsInstrumentByteAlone) {
    // The sample sits an octave down, so C-0 falls outside the ten octaves:
    // the old note sounds on unrestarted, and the instrument byte beside it
    // still brings back the default volume.
    module m = song(2, {cell{0, C4 + 12, 1, 0x20, 0, 0}, cell{0, 1, 1, 0, 0, 0}}, true, true);
    m.instruments[0].samples[0].relpitch = -12 * 256;
    player p(m);
    p.ticks(2);
    int32_t pitch = p.ch().pitch.base;
    EXPECT_EQ(p.ch().vol.base, 16);
    p.ch().smp.jumppos = -1;
    p.ticks(1);
    EXPECT_EQ(p.ch().pitch.base, pitch);
    EXPECT_EQ(p.ch().smp.jumppos, -1);
    EXPECT_EQ(p.ch().vol.base, 64);
}

TEST(FaithfulRules, ALowNoteOnAFreshChannelHoldsItsFirstPoint) {
    // The channel has no period yet: the note below the range starts its
    // sample and stays on the first point, a level rather than a tone.
    module m = song(2, {cell{0, 1, 1, 0, 0, 0}}, true, true);
    m.instruments[0].samples[0].relpitch = -12 * 256;
    player p(m);
    p.ticks(1);
    EXPECT_EQ(p.ch().mix.active, 1);
    EXPECT_EQ(p.ch().smp.jumppos, 0);
    EXPECT_EQ(p.ch().smp.step, 1u);
}

TEST(FaithfulRules, InstrumentByteAfterKeyOffKeysTheNoteOnAgain) {
    // Row 0 note, row 1 key-off, row 3 the instrument byte alone: the fade
    // runs from row 1 and starts again from full on row 3 (both peers).
    module m =
        envsong({cell{0, C4, 1, 0, 0, 0}, cell{0, KEYOFFNOTE, 0, 0, 0, 0}, cell{}, cell{0, 0, 1, 0, 0, 0}});
    std::vector<int> fade = perTick(m, 24, fadelevel);
    std::vector<int> want;
    for (int t = 0; t < 6; t++) want.push_back(32768);
    for (int t = 0; t < 12; t++) want.push_back(32768 - 2048 * (t + 1));
    for (int t = 0; t < 6; t++) want.push_back(32768);
    EXPECT_EQ(fade, want);
    std::vector<int> on = perTick(m, 24, keyon);
    EXPECT_EQ(on[17], 0);
    EXPECT_EQ(on[18], 1);
}

TEST(FaithfulRules, E9xRestartsTheInstrumentWithTheNote) {
    // Row 1 releases the note with E92 beside it: tick 2 keys it on again and
    // starts the fade afresh; the volume 32 of row 0 stays.
    module m = envsong({cell{0, C4, 1, 0x30, 0, 0}, cell{0, KEYOFFNOTE, 0, 0, EX9, 2}});
    std::vector<int> on = perTick(m, 12, keyon);
    EXPECT_EQ(std::vector<int>(on.begin() + 6, on.end()), (std::vector<int>{0, 0, 1, 1, 1, 1}));
    std::vector<int> fade = perTick(m, 12, fadelevel);
    EXPECT_EQ(std::vector<int>(fade.begin() + 6, fade.end()),
              (std::vector<int>{32768 - 2048, 32768 - 4096, 32768, 32768, 32768, 32768}));
    EXPECT_EQ(perTick(m, 12, lastingvol).back(), 32);
}

TEST(FaithfulRules, RetriggersStartASampleThatRanOut) {
    // The 64-point sample without loop ends within the note's first tick;
    // R03 on row 1 restarts it on ticks 2 and 5, E92 on row 2 on ticks 2
    // and 4: only those ticks sound.
    module m = song(
        6, {cell{0, C4, 1, 0, 0, 0}, cell{0, 0, 0, 0, TRS_FX_MULTIRETRIG, 0x03}, cell{0, 0, 0, 0, EX9, 2}},
        true, true);
    m.instruments[0].samples[0].loop = 0;
    player p(m);
    std::vector<int> heard;
    for (int t = 0; t < 18; t++) {
        playtick(p.st.get());
        std::vector<int32_t> buf(2 * size_t{ticklength(p.st.get()) >> TICK_FRACBITS});
        mixchunk(p.st.get(), static_cast<uint32_t>(buf.size() / 2), buf.data());
        bool any = false;
        for (int32_t x : buf) any = any || x != 0;
        heard.push_back(any);
    }
    EXPECT_EQ(heard, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0}));
}

TEST(FaithfulRules, K00BesideANoteReleasesWithoutStartingIt) {
    // Row 1 holds C-5 with its instrument and K00: the old note sounds on
    // (same pitch, no restart), released, its volume back at the default and
    // the fade running from full (libxmp, per tick).
    module m = envsong({cell{0, C4, 1, 0x20, 0, 0}, cell{0, C4 + 12, 1, 0, TRS_FX_KEYOFF, 0}});
    player p(m);
    p.ticks(6);
    p.ch().smp.jumppos = -1;
    playtick(p.st.get());
    EXPECT_EQ(p.ch().pitch.cur, 0);
    EXPECT_EQ(p.ch().smp.jumppos, -1);
    EXPECT_EQ(p.ch().vol.keyon, 0);
    EXPECT_EQ(p.ch().vol.base, 48);
    EXPECT_EQ(p.ch().vol.fade, 32768 - 2048);
}

TEST(FaithfulRules, DelayedNoteWithInstrumentTakesTheSampleDefaults) {
    // Row 0 sets volume 16; row 1 delays a note with its instrument by 2
    // ticks: the old volume sounds on until tick 2, then the default 48. Row 3
    // delays a note without instrument byte: it keeps the volume row 2 set.
    module m = envsong({cell{0, C4, 1, 0x20, 0, 0}, cell{0, C4, 1, 0, EXD, 2}, cell{0, 0, 0, 0x20, 0, 0},
                        cell{0, C4, 0, 0, EXD, 2}});
    std::vector<int> vol = perTick(m, 24, lastingvol);
    std::vector<int> want{16, 16, 16, 16, 16, 16, 16, 16, 48, 48, 48, 48,
                          16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    EXPECT_EQ(vol, want);
    EXPECT_EQ(perTick(m, 9, tickpan).back(), 200);
}

TEST(FaithfulRules, OffsetIntoAnUnfoldedPingPongLoopsReversedHalfIsSilent) {
    // 1024 points stored: a ping-pong loop of 512 points followed by itself
    // reversed. An offset stays silent from the real loop's end on (point 512),
    // where a forward loop as long plays on.
    struct offsetcase {
        uint8_t flags, offset;
        int sounds;
    };
    const offsetcase cases[] = {
        {TRS_SMP_LOOP | TRS_SMP_UNFOLDED, 1, 1},
        {TRS_SMP_LOOP | TRS_SMP_UNFOLDED, 2, 0},
        {TRS_SMP_LOOP | TRS_SMP_UNFOLDED, 3, 0},
        {TRS_SMP_LOOP, 3, 1},
    };
    for (const offsetcase &c : cases) {
        module m = song(2, {cell{0, C4, 1, 0, TRS_FX_OFFSET, c.offset}}, true, true);
        trstest::sample &smp = m.instruments[0].samples[0];
        smp.points.assign(1024, 50);
        smp.loop = c.flags;
        smp.loopstart = 0;
        smp.loopend = 1024;
        EXPECT_EQ(perTick(m, 1, sounding), std::vector<int>{c.sounds})
            << "flags " << +c.flags << " offset " << +c.offset;
    }
}

TEST(FaithfulRules, PatternLoopLeavesItsStartRowToTheNextPattern) {
    // Two 16-row patterns at speed 1; order 0 loops rows 4.. once. Where the
    // next pattern starts is what both peers play.
    struct loopcase {
        const char *name;
        std::vector<std::pair<uint32_t, cell>> cells;
        std::vector<int> rows;  // order * 256 + row, one per tick
    };
    std::vector<int> run0to8{0, 1, 2, 3, 4, 5, 6, 7, 8}, run4to15{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> v;
        for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::vector<loopcase> cases{
        {"loop ends mid-pattern",
         {{4, cell{0, 0, 0, 0, EX6, 0}}, {8, cell{0, 0, 0, 0, EX6, 1}}},
         join({run0to8, run4to15, {256 + 4, 256 + 5}})},
        {"loop ends on the last row",
         {{4, cell{0, 0, 0, 0, EX6, 0}}, {15, cell{0, 0, 0, 0, EX6, 1}}},
         join({{0, 1, 2, 3}, run4to15, run4to15, {256 + 4, 256 + 5}})},
        {"a break after the loop names its own row",
         {{4, cell{0, 0, 0, 0, EX6, 0}},
          {8, cell{0, 0, 0, 0, EX6, 1}},
          {9, cell{1, 0, 0, 0, TRS_FX_PATBREAK, 0}}},
         join({run0to8, {4, 5, 6, 7, 8, 9}, {256 + 0, 256 + 1}})},
        // Beside a loop's jump a break or a jump moves on, in whichever
        // channel it lies; the row is the one set last.
        {"a break in a later channel takes its own row",
         {{4, cell{0, 0, 0, 0, EX6, 0}},
          {8, cell{0, 0, 0, 0, EX6, 1}},
          {8, cell{1, 0, 0, 0, TRS_FX_PATBREAK, 2}}},
         join({run0to8, {256 + 2, 256 + 3}})},
        {"a break in an earlier channel moves on to the loop's row",
         {{4, cell{1, 0, 0, 0, EX6, 0}},
          {8, cell{0, 0, 0, 0, TRS_FX_PATBREAK, 2}},
          {8, cell{1, 0, 0, 0, EX6, 1}}},
         join({run0to8, {256 + 4, 256 + 5}})},
        {"a jump in a later channel starts its order at row 0",
         {{4, cell{0, 0, 0, 0, EX6, 0}},
          {8, cell{0, 0, 0, 0, EX6, 1}},
          {8, cell{1, 0, 0, 0, TRS_FX_POSJUMP, 1}}},
         join({run0to8, {256 + 0, 256 + 1}})},
    };
    for (const loopcase &c : cases) {
        module m = trstest::simplemodule(2);
        m.flags = TRS_FLAG_LINEAR | TRS_FLAG_FAITHFUL;
        m.initspeed = 1;
        m.patterns.resize(2);
        m.patterns[0].rows = m.patterns[1].rows = 16;
        m.orders = {0, 1};
        for (const auto &rc : c.cells) m.patterns[0].set(rc.first, rc.second);
        std::vector<int> got = perTick(m, static_cast<int>(c.rows.size()), songpos);
        EXPECT_EQ(got, c.rows) << c.name;
    }
}

TEST(FaithfulRules, PansMirrorAroundTheCentre) {
    // Pans p and 256 - p give mirrored frames, and 128 the same on both sides.
    auto frames = [](uint8_t pan) {
        module m = song(3, {cell{0, C4, 1, 0, TRS_FX_SETPAN, pan}}, true, true);
        player p(m);
        std::vector<int32_t> out(2 * 2000);
        renderframes(p.st.get(), 2000, out.data());
        return out;
    };
    for (int pan : {1, 64, 100}) {
        std::vector<int32_t> a = frames(static_cast<uint8_t>(pan)),
                             b = frames(static_cast<uint8_t>(256 - pan));
        ASSERT_NE(a, std::vector<int32_t>(a.size(), 0));
        for (size_t i = 0; i + 1 < a.size(); i += 2) std::swap(b[i], b[i + 1]);
        EXPECT_EQ(a, b) << "pan " << pan;
    }
    std::vector<int32_t> c = frames(128);
    bool centred = true, sounds = false;
    for (size_t i = 0; i + 1 < c.size(); i += 2) {
        centred &= c[i] == c[i + 1];
        sounds |= c[i] != 0;
    }
    EXPECT_TRUE(centred && sounds);
}

TEST(FaithfulRules, SongsTheTrackerSavedPanWithConstantPower) {
    // A side's gain goes as the square root of its share of 256: pan 31 (225
    // left) at volume 64 is pan 0 at volume 60 on the left, pan 255 (1 left)
    // is volume 4; at the tracker's level, the centre is as loud as the
    // linear law (songs from other programs) makes it, and a hard pan 3 dB
    // below the linear law's on its side.
    auto frames = [](bool power, uint8_t vol, uint8_t pan) {
        module m =
            song(3, {cell{0, C4, 1, static_cast<uint8_t>(0x10 + vol), TRS_FX_SETPAN, pan}}, true, true);
        if (power) m.flags = static_cast<uint16_t>(m.flags | TRS_FLAG_POWERPAN);
        player p(m);
        std::vector<int32_t> out(2 * 1000);
        renderframes(p.st.get(), 1000, out.data());
        return out;
    };
    auto side = [](const std::vector<int32_t> &v, size_t s) {
        std::vector<int32_t> o;
        for (size_t i = s; i < v.size(); i += 2) o.push_back(v[i]);
        return o;
    };
    auto peak = [](const std::vector<int32_t> &v) {
        int32_t m = 0;
        for (int32_t x : v) m = std::max(m, x < 0 ? -x : x);
        return m;
    };
    ASSERT_NE(peak(frames(true, 64, 0)), 0);
    EXPECT_NEAR(peak(frames(true, 64, 128)), peak(frames(false, 64, 128)), 4);
    EXPECT_NEAR(peak(frames(true, 64, 0)), peak(frames(false, 64, 0)) * 181 / 256, 4);
    EXPECT_EQ(side(frames(true, 64, 31), 0), side(frames(true, 60, 0), 0));
    EXPECT_EQ(side(frames(true, 64, 255), 0), side(frames(true, 4, 0), 0));
    for (int pan : {1, 64, 100}) {
        std::vector<int32_t> a = frames(true, 64, static_cast<uint8_t>(pan));
        std::vector<int32_t> b = frames(true, 64, static_cast<uint8_t>(256 - pan));
        EXPECT_EQ(side(a, 0), side(b, 1)) << "pan " << pan;
        EXPECT_EQ(side(a, 1), side(b, 0)) << "pan " << pan;
    }
    for (bool power : {true, false}) {
        double full = peak(side(frames(power, 64, 0), 0));
        double centre = peak(side(frames(power, 64, 128), 0)) / full;
        EXPECT_NEAR(centre, power ? 0.7071 : 0.5, 0.003) << (power ? "constant power" : "linear");
    }
}

}  // namespace
