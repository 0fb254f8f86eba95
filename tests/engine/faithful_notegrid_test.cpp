// The faithful mode's arpeggio, glissando and tone-portamento target, tick by
// tick. The expected values are how the tracker plays each case, read from the
// self-checking modules that spell the same ticks out with plain notes and
// slides (arpeggio.xm, glissando-control.xm, tone-portamento.xm).
#include <gtest/gtest.h>

#include "fx_harness.h"

namespace {

using namespace fxtest;

constexpr uint8_t A7SHARP = 95;
constexpr uint8_t C5 = C4 + 12;
constexpr uint8_t EX1 = TRS_FX_E + TRS_EX_FINEPORTAUP;
constexpr uint8_t EX3 = TRS_FX_E + TRS_EX_GLISSANDO;

TEST(FaithfulNoteGrid, ArpeggioTickByTick) {
    runcases({
        // More than 16 ticks left in the row: the tracker's step table ends,
        // 16 left plays the note, more play y (arpeggio.xm at speeds 29..31).
        {"037 at speed 18",
         18,
         {cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x37}},
         nullptr,
         tickpitch,
         {0, -1792, 0, 0, -1792, -768, 0, -1792, -768, 0, -1792, -768, 0, -1792, -768, 0, -1792, -768},
         true,
         true},
        // After a slide the offsets count from the nearest note, y = 0 being
        // that note: a quarter semitone up rounds down, a half to the lower
        // note, nine sixteenths up to the next.
        {"010 a quarter semitone up",
         3,
         {cell{0, 0, 0, 0, EX1, 4}, cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x10}},
         nullptr,
         tickpitch,
         {-64, -64, -64, -64, 0, -256},
         true,
         true},
        {"010 half a semitone up",
         3,
         {cell{0, 0, 0, 0, EX1, 8}, cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x10}},
         nullptr,
         tickpitch,
         {-128, -128, -128, -128, 0, -256},
         true,
         true},
        {"010 nine sixteenths up",
         3,
         {cell{0, 0, 0, 0, EX1, 9}, cell{0, 0, 0, 0, TRS_FX_ARPEGGIO, 0x10}},
         nullptr,
         tickpitch,
         {-144, -144, -144, -144, -256, -512},
         true,
         true},
        // Past the top of the table (A#7 + 15) the last entry plays: B-7 and
        // fifteen sixteenths; A#7 + 1 is B-7 itself.
        {"01F on A#7",
         3,
         {cell{0, A7SHARP, 1, 0, TRS_FX_ARPEGGIO, 0x1F}},
         nullptr,
         tickpitch,
         {-11776, -12272, -12032},
         true,
         true},
    });
}

TEST(FaithfulNoteGrid, GlissandoAndTonePortamentoTickByTick) {
    runcases({
        // E31: a slide of nine sixteenths plays C#4; that note plays on over
        // the row tick of a slide row and over an empty row, until 201 moves
        // the pitch on from where the slide had really got to.
        {"glissando's note plays on until the pitch moves",
         2,
         {cell{0, 0, 0, 0, EX3, 1}, cell{0, C5, 0, 0, TRS_FX_TONEPORTA, 0x09}, cell{},
          cell{0, 0, 0, 0, TRS_FX_PORTADOWN, 0x01}, cell{}},
         nullptr,
         tickpitch,
         {0, 0, 0, -256, -256, -256, -256, -128, -128, -128},
         true,
         true},
        // Beside the volume column's F1 (a semitone per tick) 3FF's
        // speed is not taken; both slide, so the first row moves twice.
        {"3xx beside Fv keeps the column's speed",
         2,
         {cell{0, C5, 0, 0xF1, TRS_FX_TONEPORTA, 0xFF}, cell{0, 0, 0, 0, TRS_FX_TONEPORTA, 0}},
         nullptr,
         tickpitch,
         {0, -512, -512, -768},
         true,
         true},
        // A plain note leaves the tone portamento's target: 300 slides back up.
        {"a plain note keeps the target",
         2,
         {cell{0, C5, 0, 0, TRS_FX_TONEPORTA, 0xFF}, cell{0, C4, 1, 0, 0, 0},
          cell{0, 0, 0, 0, TRS_FX_TONEPORTA, 0}},
         nullptr,
         tickpitch,
         {0, -3072, 0, 0, 0, -3072},
         true,
         true},
        // The slide keeps the direction it was set with: C-5 lies past the
        // F-4 target upwards, so 300 lands on F-4 at once; once reached the
        // slide counts as downward, and from C-4 (below) it lands at once too.
        {"a slide past its target lands on it",
         2,
         {cell{0, C4 + 5, 0, 0, TRS_FX_TONEPORTA, 0x01}, cell{0, C5, 0, 0, 0, 0},
          cell{0, 0, 0, 0, TRS_FX_TONEPORTA, 0}, cell{0, C4, 0, 0, 0, 0},
          cell{0, 0, 0, 0, TRS_FX_TONEPORTA, 0}},
         nullptr,
         tickpitch,
         {0, -16, -3072, -3072, -3072, -1280, 0, 0, 0, -1280},
         true,
         true},
    });
}

// A sample four octaves up: C-1 as a target is C-5, below C-8, so the slide
// goes down. C-7 as a target leaves the ten octaves and is not taken: from
// C-2 (C-6) the slide goes on down to C-5 (taken, C-7 would pull it up).
TEST(FaithfulNoteGrid, TargetOutsideTheOctavesIsNotTaken) {
    trstest::module m = song(2,
                             {cell{0, C4, 1, 0, 0, 0}, cell{0, C4 - 36, 0, 0, TRS_FX_TONEPORTA, 0x01},
                              cell{0, C4 - 24, 1, 0, 0, 0}, cell{0, C4 + 36, 0, 0, TRS_FX_TONEPORTA, 0}},
                             true, true);
    m.instruments[0].samples[0].relpitch = 48 * 256;
    player p(m);
    std::vector<int> got;
    for (int i = 0; i < 8; i++) {
        playtick(p.st.get());
        got.push_back(p.ch().pitch.cur);
    }
    EXPECT_EQ(got, (std::vector<int>{-12288, -12288, -12288, -12272, -6144, -6144, -6144, -6128}));
}

}  // namespace
