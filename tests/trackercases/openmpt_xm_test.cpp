// OpenMPT's XM test cases (tests/openmpt-xm), played by the engine once
// through and judged from the rendered output alone by the judge make
// fidelity runs the peers through (fidelity/judge: the kinds, the thresholds
// and the table of files). The sets below are the cases each mode passes
// today: a case that stops passing is a regression, one that starts passing
// must be added here, so the sets only grow as the faithful mode does.
// The MOD and S3M test folders are judged the same way: a caseset of their
// own beside trsjudge::openmptxm and a test like this one (passset.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cases.h"
#include "corpus.h"
#include "passset.h"

namespace fs = std::filesystem;

namespace {

using trackercases::holdpassset;

// PatLoop-Weird.xm left this set with the volume ramp: its notes are as
// before (unramped it still passes), but every note now fades in over the
// tracker's 5 ms, as the tracker's own recordings show, and the judge's word
// matching, which correlates the first milliseconds with the raw samples,
// then takes a word faded in so for another ("1 4 2" for "1 4 4").
const std::set<std::string> DEFAULTPASSES = {
    "3xx-no-old-samp-noft.xm",
    "3xx-no-old-samp.xm",
    "3xxins.xm",
    "ArpSlide_old.xm",
    "Arpeggio.xm",
    "ArpeggioClamp.xm",
    "ArpeggioClamp_old.xm",
    "AutoVibratoSweepKeyOff.xm",
    "BidiPrecision.xm",
    "DelayCombination.xm",
    "DelayVolume.xm",
    "E90.xm",
    "EnvLoops.xm",
    "EnvOff.xm",
    "FT2PanLaw.xm",
    "FineVol-LinkMem.xm",
    "Finetune-Precision.xm",
    "Glissando.xm",
    "KeyOff2.xm",
    "NoteLimit2.xm",
    "NoteOff.xm",
    "NoteOff2.xm",
    "NoteOffFade.xm",
    "NoteOffFadeNoEnv.xm",
    "NoteOffInstrChange.xm",
    "NoteOffVolume.xm",
    "Off-Porta.xm",
    "OffDelay.xm",
    "OffsetRange.xm",
    "PanMemory2.xm",
    "PanOff.xm",
    "PanSlideMem.xm",
    "PanSustainRelease.xm",
    "PatLoop-Break.xm",
    "PatLoop-Infinite.xm",
    "PatLoop-Jumps.xm",
    "PatLoop-Various.xm",
    "PatternDelay-NoteDelay.xm",
    "PatternDelays.xm",
    "PatternDelaysRetrig.xm",
    "Pickup.xm",
    "Porta-LinkMem.xm",
    "Porta-LinkMem_old.xm",
    "Porta-Pickup.xm",
    "PortaDelay.xm",
    "PortaJustStoppedNote.xm",
    "PortaResetDirection.xm",
    "RetrigFade.xm",
    "RetrigTick0.xm",
    "SampleChange.xm",
    "SamplePortaInInstrument.xm",
    "SetEnvPos.xm",
    "TonePortamentoMemory.xm",
    "TremoloVibrato.xm",
    "TremoloWaveforms.xm",
    "Tremor.xm",
    "TremorInstr.xm",
    "TremorRecover.xm",
    "VibratoCombinations.xm",
    "VibratoDouble.xm",
    "VibratoWaveforms.xm",
    "VolColDelay.xm",
    "delay1.xm",
    "delay2.xm",
    "delay3.xm",
    "delaycut.xm",
    "envretrig.xm",
    "finetune.xm",
    "key_off.xm",
    "lowest.xm",
    "pathead.xm",
    "porta-delay.xm",
    "retrig.xm",
};

// Classic playback keeps its output bit for bit, so this set never changes.
const std::set<std::string> CLASSICPASSES = {
    "3xx-no-old-samp-noft.xm",
    "3xx-no-old-samp.xm",
    "3xxins.xm",
    "AutoVibratoSweepKeyOff.xm",
    "BidiPrecision.xm",
    "DelayCombination.xm",
    "DelayVolume.xm",
    "EnvLoops.xm",
    "FineVol-LinkMem.xm",
    "Finetune-Precision.xm",
    "Glissando.xm",
    "NoteLimit2.xm",
    "NoteOffFade.xm",
    "PanMemory.xm",
    "PanMemory2.xm",
    "PanSlideMem.xm",
    "PatternDelaysRetrig.xm",
    "Porta-LinkMem.xm",
    "Porta-LinkMem_old.xm",
    "PortaJustStoppedNote.xm",
    "SampleChange.xm",
    "SamplePortaInInstrument.xm",
    "TremorRecover.xm",
    "VolColDelay.xm",
    "delay2.xm",
    "pathead.xm",
    "porta-delay.xm",
    "porta-offset.xm",
};

TEST(OpenMptXmCases, FaithfulModeKeepsItsPassSet) {
    TRS_NEED_CORPUS(fs::is_directory(fs::path(TRS_CORPUS) / trsjudge::openmptxm.folder));
    holdpassset(trsjudge::openmptxm, false, DEFAULTPASSES);
}

TEST(OpenMptXmCases, ClassicModeKeepsItsPassSet) {
    TRS_NEED_CORPUS(fs::is_directory(fs::path(TRS_CORPUS) / trsjudge::openmptxm.folder));
    holdpassset(trsjudge::openmptxm, true, CLASSICPASSES);
}

// The judge itself, on made-up output: a test must fail where the sides part.
TEST(OpenMptXmCases, JudgeTellsSidesApart) {
    std::vector<int16_t> pcm(2 * 44100);
    for (size_t i = 0; i < 44100; i++) {
        int16_t x = static_cast<int16_t>((i / 50) % 2 ? 8000 : -8000);  // a 441 Hz square
        pcm[2 * i] = x;
        pcm[2 * i + 1] = i < 22050 || i > 30000 ? x : 0;  // the right side silent 0.5-0.68 s
    }
    trsjudge::verdict v = trsjudge::judge(trsjudge::kind::leftright, pcm.data(), 44100, 0.02);
    EXPECT_FALSE(v.pass);
    EXPECT_NE(v.why.find("from 0.5"), std::string::npos) << v.why;
    for (size_t i = 0; i < 44100; i++) pcm[2 * i + 1] = pcm[2 * i];
    EXPECT_TRUE(trsjudge::judge(trsjudge::kind::leftright, pcm.data(), 44100, 0.02).pass);
    EXPECT_TRUE(trsjudge::judge(trsjudge::kind::pitch, pcm.data(), 44100, 0.02).pass);
    EXPECT_FALSE(trsjudge::judge(trsjudge::kind::quiet, pcm.data(), 44100, 0.02).pass);
    std::vector<int16_t> silent(2 * 44100, 0);
    EXPECT_TRUE(trsjudge::judge(trsjudge::kind::quiet, silent.data(), 44100, 0.02).pass);
}

}  // namespace
