// OpenMPT's MOD test cases (mod/tests-openmpt), played once through and
// judged from the output alone by the judge make fidelity runs the peers
// through; the set below is what the MOD rules pass today and may only grow.
// MOD has no classic playback.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "cases.h"
#include "corpus.h"
#include "passset.h"

namespace {

const std::set<std::string> MODPASSES = {
    "DelayBreak.mod",          "InstrDelay.mod",     "InstrSwapRetrigger.mod",
    "NoteDelay-NextRow.mod",   "PTInstrVolume.mod",  "PTRetrigger.mod",
    "PTSwapEmpty.mod",         "PTSwapNoLoop.mod",   "PatLoop-Break.mod",
    "PatternDelaysRetrig.mod", "PortaSmpChange.mod", "PortaSwapPT.mod",
    "TempoChange.mod",         "ptoffset.mod",
};

TEST(OpenMptModCases, ModRulesKeepTheirPassSet) {
    TRS_NEED_CORPUS(
        std::filesystem::is_directory(std::filesystem::path(TRS_CORPUS) / trsjudge::openmptmod.folder));
    trackercases::holdpassset(trsjudge::openmptmod, false, MODPASSES);
}

}  // namespace
