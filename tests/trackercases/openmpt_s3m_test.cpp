// OpenMPT's S3M test cases (s3m/tests-openmpt), played by the Scream Tracker 3
// rules once through and judged as the XM ones are. S3M images have no
// classic mode: one pass set.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "cases.h"
#include "corpus.h"
#include "passset.h"

namespace {

const std::set<std::string> S3MPASSES = {
    "AmigaLimits.s3m",
    "FreqLimits.s3m",
    "NoCombinedSlidesOnFirstTick-Fast.s3m",
    "NoCombinedSlidesOnFirstTick-Normal.s3m",
    "OffsetLoopWraparound.s3m",
    "OffsetPastSampleEnd.s3m",
    "OxxMemory.s3m",
    "OxxMemoryWithRetrig.s3m",
    "ParamMemory.s3m",
    "PatternDelays.s3m",
    "PeriodLimit.s3m",
    "PortaAfterArp.s3m",
    "PortaSmpChange.s3m",
    "RetrigAfterNoteCut.s3m",
    "VibratoTypeChange.s3m",
};

TEST(OpenMptS3mCases, S3mRulesKeepTheirPassSet) {
    namespace fs = std::filesystem;
    TRS_NEED_CORPUS(fs::is_directory(fs::path(TRS_CORPUS) / trsjudge::openmpts3m.folder));
    trackercases::holdpassset(trsjudge::openmpts3m, false, S3MPASSES);
}

}  // namespace
