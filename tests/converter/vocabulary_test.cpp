// Converter and engine agree on the effect numbers: every XM effect, converted,
// comes out as the named number whose table entries are that effect's handlers.
#include "convhelp.h"
#include "fx.h"

namespace {

using xmtest::xmcell;
using xmtest::xmmod;

// One row holds what goes in (xmfx, xmparam), the cell bytes that must come out (name, param) and
// the two handlers the engine's table must hold under that number.
struct effectcase {
    const char *cell;    // as the tracker shows it
    // The effect is a number, not the shown letter: letters run on past F, so G is 16 and X is 33,
    // while the E commands all share 0xE and differ in the parameter's high digit.
    uint8_t xmfx, xmparam;
    int name;            // the number the image must hold
    // Equals xmparam except for the E commands, whose high digit moves into the number: E93 goes
    // in as 0xE with 0x93 and comes out as TRS_FX_E + TRS_EX_RETRIG with 3.
    uint8_t param;       // the parameter the image must hold
    fxhandler tick0, pertick;
};

// The one handler of every empty entry: volume byte 0x00 is no command.
const fxhandler none = fxtable[FX_VOLTICK0 + TRS_VC_NONE];

TEST(Vocabulary, EveryEffectReachesItsHandlers) {
    // Handlers alone do not tell all rows apart: S12, W12 and EF3 share sync0 and none, and 912
    // has none for both, so for these the check of the number carries the test.
    const effectcase cases[] = {
        {"037", 0x0, 0x37, TRS_FX_ARPEGGIO, 0x37, arpeggio0, arpeggiotick},
        {"112", 0x1, 0x12, TRS_FX_PORTAUP, 0x12, portaup0, portauptick},
        {"212", 0x2, 0x12, TRS_FX_PORTADOWN, 0x12, portadown0, portadowntick},
        {"312", 0x3, 0x12, TRS_FX_TONEPORTA, 0x12, toneporta0, toneportatick},
        {"412", 0x4, 0x12, TRS_FX_VIBRATO, 0x12, vibrato0, vibratotick},
        {"512", 0x5, 0x12, TRS_FX_TONEPORTAVOL, 0x12, volslide0, toneportavoltick},
        {"612", 0x6, 0x12, TRS_FX_VIBRATOVOL, 0x12, volslide0, vibratovoltick},
        {"712", 0x7, 0x12, TRS_FX_TREMOLO, 0x12, tremolo0, tremolotick},
        {"812", 0x8, 0x12, TRS_FX_SETPAN, 0x12, setpan0, none},
        {"912", 0x9, 0x12, TRS_FX_OFFSET, 0x12, none, none},
        {"A12", 0xA, 0x12, TRS_FX_VOLSLIDE, 0x12, volslide0, volslidetick},
        {"B02", 0xB, 0x02, TRS_FX_POSJUMP, 0x02, posjump0, none},
        {"C12", 0xC, 0x12, TRS_FX_SETVOL, 0x12, setvol0, none},
        {"D12", 0xD, 0x12, TRS_FX_PATBREAK, 0x12, patbreak0, none},
        {"F12", 0xF, 0x12, TRS_FX_SPEEDTEMPO, 0x12, speedtempo0, none},
        {"G12", 16, 0x12, TRS_FX_GLOBALVOL, 0x12, setglobalvol0, none},
        {"H12", 17, 0x12, TRS_FX_GVOLSLIDE, 0x12, gvolslide0, gvolslidetick},
        {"K02", 20, 0x02, TRS_FX_KEYOFF, 0x02, fxtick0, keyofftick},
        {"L12", 21, 0x12, TRS_FX_ENVPOS, 0x12, envpos0, none},
        {"P12", 25, 0x12, TRS_FX_PANSLIDE, 0x12, panslide0, panslidetick},
        {"R12", 27, 0x12, TRS_FX_MULTIRETRIG, 0x12, multiretrig0, multiretrigtick},
        {"S12", 28, 0x12, TRS_FX_SYNCS, 0x12, sync0, none},
        {"T12", 29, 0x12, TRS_FX_TREMOR, 0x12, tremor0, tremortick},
        {"W12", 32, 0x12, TRS_FX_SYNCW, 0x12, sync0, none},
        {"X12", 33, 0x12, TRS_FX_XFINEPORTA, 0x12, xfineporta0, none},
        {"E13", 0xE, 0x13, TRS_FX_E + TRS_EX_FINEPORTAUP, 3, fineportaup0, none},
        {"E23", 0xE, 0x23, TRS_FX_E + TRS_EX_FINEPORTADOWN, 3, fineportadown0, none},
        {"E31", 0xE, 0x31, TRS_FX_E + TRS_EX_GLISSANDO, 1, glissando0, none},
        {"E42", 0xE, 0x42, TRS_FX_E + TRS_EX_VIBWAVE, 2, vibwave0, none},
        {"E62", 0xE, 0x62, TRS_FX_E + TRS_EX_PATLOOP, 2, patloop0, none},
        {"E72", 0xE, 0x72, TRS_FX_E + TRS_EX_TREMWAVE, 2, tremwave0, none},
        {"E83", 0xE, 0x83, TRS_FX_E + TRS_EX_SETPAN, 3, setpannibble0, none},
        {"E93", 0xE, 0x93, TRS_FX_E + TRS_EX_RETRIG, 3, fxtick0, retrigtick},
        {"EA3", 0xE, 0xA3, TRS_FX_E + TRS_EX_FINEVOLUP, 3, finevolup0, none},
        {"EB3", 0xE, 0xB3, TRS_FX_E + TRS_EX_FINEVOLDOWN, 3, finevoldown0, none},
        {"EC3", 0xE, 0xC3, TRS_FX_E + TRS_EX_NOTECUT, 3, fxtick0, notecuttick},
        {"ED3", 0xE, 0xD3, TRS_FX_E + TRS_EX_NOTEDELAY, 3, fxtick0, notedelaytick},
        {"EE3", 0xE, 0xE3, TRS_FX_E + TRS_EX_PATDELAY, 3, patdelay0, none},
        {"EF3", 0xE, 0xF3, TRS_FX_E + TRS_EX_SYNC, 3, sync0, none},
    };
    xmmod m = xmtest::simplexm();
    for (const effectcase &c : cases) {
        SCOPED_TRACE(c.cell);
        // The module is reused for every case, so the pattern is replaced to leave nothing of the
        // previous case in it.
        m.patterns[0] = xmtest::xmpat{};
        m.patterns[0].set(0, 0, xmcell{0, 0, 0, c.xmfx, c.xmparam});
        const std::vector<uint8_t> cell = convtest::convert(m).row(0, 0);
        // An assertion rather than an expectation, because the indexing below needs all three
        // bytes: flags, effect number, parameter. A failure here ends the test, so later cases do
        // not run.
        ASSERT_EQ(cell.size(), 3u);
        // Compared for equality, so a flag for any other column fails too.
        ASSERT_EQ(cell[0], TRS_CELL_FX);
        EXPECT_EQ(cell[1], c.name);
        EXPECT_EQ(cell[2], c.param);
        // Bounds the number before it is used as an index into fxtable.
        ASSERT_LE(cell[1], TRS_MAXEFFECT);
        // Looks up the converted byte, not c.name, so the converter's own output is what has to
        // reach the handler.
        EXPECT_EQ(fxtable[FX_TICK0 + cell[1]], c.tick0);
        EXPECT_EQ(fxtable[FX_PERTICK + cell[1]], c.pertick);
    }
}

// The volume-column commands that share an effect's per-tick step.
TEST(Vocabulary, VolumeColumnSharedSteps) {
    // No conversion here: volume commands have their own range of fxtable, and its entries are
    // compared directly with the effect column's handlers.
    EXPECT_EQ(fxtable[FX_VOLPERTICK + TRS_VC_VIBDEPTH], vibratotick);
    EXPECT_EQ(fxtable[FX_VOLPERTICK + TRS_VC_TONEPORTA], toneportatick);
}

}  // namespace
