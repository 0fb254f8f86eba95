// Converter and engine agree on the effect numbers: every XM effect, converted,
// comes out as the named number and parameter, and played by either XM rule
// set it does what that effect does.
#include "convhelp.h"
#include "songrun.h"

namespace {

using xmtest::xmcell;
using xmtest::xmmod;

// What the effect must have done after its row tick and four ticks more,
// from the channel as row 0 left it (before) to the state after.
typedef bool (*effectcheck)(const chanstate &before, const playstate &st, const chanstate &after);

// The first five fields say what goes into the XM cell and what must stand in the converted image;
// did then judges the playing. Keeping name and param apart from xmfx and xmparam lets the table
// state where the two differ, as for E13, which becomes its own number with parameter 3.
struct effectcase {
    const char *cell;  // as the tracker shows it
    uint8_t xmfx, xmparam;
    int name;       // the number the image must hold
    uint8_t param;  // the parameter the image must hold
    effectcheck did;
    // Left at 0 the cell holds no note, so a changed pitch or sample position in the after state
    // comes from the effect alone.
    uint8_t note = 0;  // the effect's own note, for those that act on one
};

// XM counts notes from 1 at C-0, so C-5 is 5 * 12 + 1 = 61 and row 0's C-4 is 49, an octave lower.
constexpr uint8_t C5 = 61;

// Row 0 starts C-4 at volume 32 with an instrument whose volume envelope
// falls over 10 ticks; row 1 holds the case's cell. Speed 6.
xmmod effectsong(const xmcell &c) {
    xmmod m = xmtest::simplexm();
    // The envelope is long enough to be still falling through row 0's six ticks, which leaves L12
    // a place to move from.
    m.instruments[0].venv.points = {{0, 64}, {10, 32}};
    m.instruments[0].venv.type = 1;
    m.patterns[0] = xmtest::xmpat{};
    // Volume column 0x30 is set volume 0x30 - 0x10 = 32, half of the full 64, so slides both up
    // and down have room to show.
    m.patterns[0].set(0, 0, xmcell{49, 1, 0x30, 0, 0});
    m.patterns[0].set(1, 0, c);
    return m;
}

// Plays row 0, then row 1's tick 0 and four ticks more, by the classic or
// the tracker-faithful rules; before is channel 0 as row 0 left it.
struct played {
    // The run owns the play state that the checks read by reference, so a played must stay alive
    // while its results are compared.
    std::unique_ptr<trstest::songrun> run;
    chanstate before;
};

// The image is taken by value because its header is rewritten here; the caller can play the same
// converted bytes again under the other rule set.
played playrows(std::vector<uint8_t> trs, bool faithful) {
    trsheader h;
    memcpy(&h, trs.data(), sizeof h);
    // The flag is cleared as well as set, so the rule set depends on the argument and not on what
    // the converter wrote. The header goes through memcpy both ways since a byte vector is no
    // trsheader object.
    h.flags = static_cast<uint16_t>(faithful ? h.flags | TRS_FLAG_FAITHFUL : h.flags & ~TRS_FLAG_FAITHFUL);
    memcpy(trs.data(), &h, sizeof h);
    played p{std::make_unique<trstest::songrun>(trs), chanstate{}};
    playstate *st = p.run->st.get();
    for (int t = 0; t < 6; t++) playtick(st);
    // With -1 here, a jumppos of 0 or more after row 1 proves that row 1 itself started the
    // sample; the R12, E93 and 912 checks rest on this. No mixer runs in this test to take the
    // value.
    st->chans[0].smp.jumppos = -1;  // row 0's note start, taken as the mixer would
    p.before = st->chans[0];
    // Five ticks end on tick 4 of a six-tick row, before the sequencer moves on, so pending jumps
    // can still be read from nextorder and nextrow.
    for (int t = 0; t < 5; t++) playtick(st);
    return p;
}

// Each case is tested twice over: the bytes in the converted pattern first, then the channel and
// song state after playing them by both rule sets.
TEST(Vocabulary, EveryEffectReachesItsHandlers) {
    const effectcase cases[] = {
        {"037", 0x0, 0x37, TRS_FX_ARPEGGIO, 0x37,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // pitch.cur is what the tick plays and pitch.base what it swings around. Tick 4
             // matters: at speed 6 the faithful order is back on the plain note at tick 3 and off
             // it again at tick 4.
             return a.pitch.cur != a.pitch.base;
         }},
        {"112", 0x1, 0x12, TRS_FX_PORTAUP, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The engine keeps the slide speed as the parameter times 16, so 0x12 becomes 0x120.
             // A higher tone has a smaller pitch value, hence the less-than for a slide up.
             return a.porta.up == 0x120 && a.pitch.base < b.pitch.base;
         }},
        {"212", 0x2, 0x12, TRS_FX_PORTADOWN, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.porta.down == 0x120 && a.pitch.base > b.pitch.base;
         }},
        {"312", 0x3, 0x12, TRS_FX_TONEPORTA, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The slide must be under way but not finished. On the linear scale, 256 to a
             // semitone, four ticks of 0x120 move 1152 of the 3072 units between C-4 and C-5.
             return a.tone.speed == 0x120 && a.pitch.base < b.pitch.base && a.pitch.base > a.tone.target;
         },
         C5},
        {"412", 0x4, 0x12, TRS_FX_VIBRATO, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // Both digits are stored times 4: speed 1 * 4 = 4 and depth 2 * 4 = 8.
             return a.vib.speed == 4 && a.vib.depth == 8 && a.pitch.cur != a.pitch.base;
         }},
        {"512", 0x5, 0x12, TRS_FX_TONEPORTAVOL, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // No earlier 3xx has given a speed, so the pitch has nothing to move by; the taken
             // target, above the old note, shows the portamento half of the effect, and the raised
             // volume the other half.
             return a.vol.base > b.vol.base && a.tone.target < b.pitch.base;
         },
         C5},
        {"612", 0x6, 0x12, TRS_FX_VIBRATOVOL, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // 0x12 is a volume slide here and must not be read as vibrato speed and depth. With
             // no earlier 4xy the swing has no depth, so the played pitch has to stay on the base.
             return a.vol.base > b.vol.base && a.pitch.cur == a.pitch.base;
         }},
        {"712", 0x7, 0x12, TRS_FX_TREMOLO, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.trem.speed == 4 && a.trem.depth == 8 && a.trem.pos != b.trem.pos;
         }},
        {"812", 0x8, 0x12, TRS_FX_SETPAN, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.pan.base == 0x12;
         }},
        {"912", 0x9, 0x12, TRS_FX_OFFSET, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The offset counts in 256-point steps: 0x12 * 256 = 0x1200. The cell carries C-4
             // because the offset applies to a note that starts; kept.offset is the raw parameter,
             // held for later.
             return a.kept.offset == 0x12 && a.smp.jumppos == 0x1200;
         },
         49},
        {"A12", 0xA, 0x12, TRS_FX_VOLSLIDE, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The high digit wins over the low one, and the row tick does not slide: four ticks
             // of +1 take 32 to 36.
             return a.vol.base == b.vol.base + 4;
         }},
        {"B02", 0xB, 0x02, TRS_FX_POSJUMP, 0x02,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return st.seq.nextorder == 2 && st.seq.nextrow == 0;
         }},
        {"C12", 0xC, 0x12, TRS_FX_SETVOL, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.vol.base == 0x12;
         }},
        {"D12", 0xD, 0x12, TRS_FX_PATBREAK, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The image keeps the parameter as 0x12, but its digits are decimal: 1 * 10 + 2 is
             // row 12, not 18.
             return st.seq.nextorder == st.seq.order + 1 && st.seq.nextrow == 12;
         }},
        {"F12", 0xF, 0x12, TRS_FX_SPEEDTEMPO, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // Values below 0x20 set the speed and not the tempo, so 0x12 gives 18 ticks per row.
             return st.seq.speed == 0x12;
         }},
        {"G12", 16, 0x12, TRS_FX_GLOBALVOL, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return st.mix.global == 0x12;
         }},
        {"H12", 17, 0x12, TRS_FX_GVOLSLIDE, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // This looks at the parameter the channel has taken, not at the global volume itself.
             return a.slide.gvol == 0x12;
         }},
        {"K02", 20, 0x02, TRS_FX_KEYOFF, 0x02,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The release waits for tick 2, which lies within the ticks played.
             return b.vol.keyon == 1 && a.vol.keyon == 0;
         }},
        {"L12", 21, 0x12, TRS_FX_ENVPOS, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // 0x12 is tick 18, past the envelope's last point at 10, so the place must be the
             // second and last point, index 1.
             return b.env.vpos == 0 && a.env.vpos == 1;
         }},
        {"P12", 25, 0x12, TRS_FX_PANSLIDE, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // Only a move is asked for, in either direction, beside the stored parameter.
             return a.slide.pan == 0x12 && a.pan.base != b.pan.base;
         }},
        {"R12", 27, 0x12, TRS_FX_MULTIRETRIG, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The low digit is the interval, 2 ticks, so a restart falls within the ticks played;
             // the high digit 1 lowers the volume at each one.
             return a.retrig.interval == 2 && a.vol.base < b.vol.base && a.smp.jumppos == 0;
         }},
        {"S12", 28, 0x12, TRS_FX_SYNCS, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return st.seq.syncval == 0x12;
         }},
        {"T12", 29, 0x12, TRS_FX_TREMOR, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // T12 sounds for 1 + 1 ticks and is silent for 2 + 1. Tick 4 is silent whether the
             // count begins on the row tick (silent 2 to 4) or on the tick after it (3 to 5).
             return b.mix.vol != 0 && a.mix.vol == 0;
         }},
        {"W12", 32, 0x12, TRS_FX_SYNCW, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return st.seq.syncval == 0x12;
         }},
        {"X12", 33, 0x12, TRS_FX_XFINEPORTA, 0x12,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The high digit 1 picks the upward slide and only the low digit is its amount, so
             // the stored value is 2 and not 0x12.
             return a.porta.xfineup == 2 && a.pitch.base < b.pitch.base;
         }},
        {"E13", 0xE, 0x13, TRS_FX_E + TRS_EX_FINEPORTAUP, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // For the Exy effects the image folds the high digit into the effect number, leaving
             // the low digit as the whole parameter; the cases below follow the same pattern.
             return a.porta.fineup == 3 && a.pitch.base < b.pitch.base;
         }},
        {"E23", 0xE, 0x23, TRS_FX_E + TRS_EX_FINEPORTADOWN, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.porta.finedown == 3 && a.pitch.base > b.pitch.base;
         }},
        {"E31", 0xE, 0x31, TRS_FX_E + TRS_EX_GLISSANDO, 1,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.tone.gliss == 1;
         }},
        {"E42", 0xE, 0x42, TRS_FX_E + TRS_EX_VIBWAVE, 2,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.vib.wave == 2;
         }},
        {"E62", 0xE, 0x62, TRS_FX_E + TRS_EX_PATLOOP, 2,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // No E60 has marked a start, so the loop goes back to row 0 of the same order.
             return st.seq.nextorder == st.seq.order && st.seq.nextrow == 0;
         }},
        {"E72", 0xE, 0x72, TRS_FX_E + TRS_EX_TREMWAVE, 2,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.trem.wave == 2;
         }},
        {"E83", 0xE, 0x83, TRS_FX_E + TRS_EX_SETPAN, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // One digit is spread over the byte range by 17: 3 gives 51 and 15 would give 255.
             return a.pan.base == 3 * 17;
         }},
        {"E93", 0xE, 0x93, TRS_FX_E + TRS_EX_RETRIG, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The cell has no note, so the 0 in jumppos can come only from the restart on tick 3.
             return a.cmd.tick == 3 && a.smp.jumppos == 0;
         }},
        {"EA3", 0xE, 0xA3, TRS_FX_E + TRS_EX_FINEVOLUP, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // A fine slide acts once per row: 32 becomes 35, where a slide on each of the four
             // later ticks would have added 12.
             return a.vol.base == b.vol.base + 3;
         }},
        {"EB3", 0xE, 0xB3, TRS_FX_E + TRS_EX_FINEVOLDOWN, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return a.vol.base == b.vol.base - 3;
         }},
        {"EC3", 0xE, 0xC3, TRS_FX_E + TRS_EX_NOTECUT, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return b.vol.base != 0 && a.vol.base == 0;
         }},
        {"ED3", 0xE, 0xD3, TRS_FX_E + TRS_EX_NOTEDELAY, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             // The note is held back until tick 3, so by tick 4 the pitch must have risen from C-4
             // to C-5.
             return a.cmd.note == C5 && a.pitch.base < b.pitch.base;
         },
         C5},
        {"EE3", 0xE, 0xE3, TRS_FX_E + TRS_EX_PATDELAY, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return st.seq.patdelay == 3;
         }},
        {"EF3", 0xE, 0xF3, TRS_FX_E + TRS_EX_SYNC, 3,
         [](const chanstate &b, const playstate &st, const chanstate &a) {
             (void)b;
             (void)st;
             (void)a;
             return st.seq.syncval == 3;
         }},
    };
    for (const effectcase &c : cases) {
        SCOPED_TRACE(c.cell);
        // Instrument and volume column stay empty, so nothing but the effect, and its note where
        // it has one, can change row 0's state.
        const convtest::converted conv =
            convtest::convert(effectsong(xmcell{c.note, 0, 0, c.xmfx, c.xmparam}));
        const std::vector<uint8_t> cell = conv.row(0, 1);
        // The effect and its parameter are the last two bytes; a note makes the cell two bytes
        // longer. The size must be asserted first, as the lines below index back from the end.
        ASSERT_EQ(cell.size(), c.note != 0 ? 5u : 3u);
        EXPECT_EQ(cell[cell.size() - 2], c.name);
        EXPECT_EQ(cell[cell.size() - 1], c.param);
        // Stops the test before a number beyond the engine's range is played.
        ASSERT_LE(c.name, TRS_MAXEFFECT);
        for (bool faithful : {false, true}) {
            played p = playrows(conv.r.trs, faithful);
            EXPECT_TRUE(c.did(p.before, *p.run->st, p.run->ch(0))) << (faithful ? "faithful" : "classic");
        }
    }
}

// The volume-column commands that share an effect's per-tick step: Bv swings
// the pitch as 4xy does (at the speed an Av set), Fv slides to its note as 3xx does.
TEST(Vocabulary, VolumeColumnSharedSteps) {
    for (bool faithful : {false, true}) {
        SCOPED_TRACE(faithful ? "faithful" : "classic");
        xmmod m = effectsong(xmcell{0, 0, 0xB8, 0, 0});
        // A cell has room for one volume-column command, so the speed (A4) must come a row ahead
        // of the depth (B8). It replaces row 0's set volume, which this pitch check does not need.
        m.patterns[0].set(0, 0, xmcell{49, 1, 0xA4, 0, 0});
        played vib = playrows(convtest::convert(m).r.trs, faithful);
        EXPECT_NE(vib.run->ch(0).pitch.cur, vib.run->ch(0).pitch.base);
        // F2 slides two semitones a tick, so four ticks cover 8 of the 12 semitones to C-5 and the
        // pitch must lie strictly between start and target.
        played porta = playrows(convtest::convert(effectsong(xmcell{C5, 0, 0xF2, 0, 0})).r.trs, faithful);
        const chanstate &a = porta.run->ch(0);
        EXPECT_LT(a.pitch.base, porta.before.pitch.base);
        EXPECT_GT(a.pitch.base, a.tone.target);
    }
}

}  // namespace
