// Every XM file of the shared corpus either converts into a module that passes
// the module check, or is refused with the message listed for it here. (Classic
// conversion, with its own refusals, is held to its old output elsewhere.)
#include <filesystem>
#include <map>

#include "convhelp.h"
#include "corpus.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

// Files the converter refuses, by path under the corpus, with the message.
const std::map<std::string, std::string> expectedrefusals = {
    // pattern data cut short
    {"tests/libxmp/format_xm_pattrunc.xm", "pattern 0 data ends before its last cell\r\n"},
    // the deliberately broken set
    {"tests/libxmp-malformed/load_xm_invalid_instsize.xm", "no channels/orders/patterns\r\n"},
    {"tests/libxmp-malformed/load_xm_invalid_pattern_length.xm",
     "source ends early (in the data of pattern 0)\r\n"},
    {"tests/libxmp-malformed/load_xm_orders_mismatch.xm", "source ends early (in the XM header)\r\n"},
    {"tests/libxmp-malformed/load_xm_zero_samples.xm", "no channels/orders/patterns\r\n"},
    {"tests/libxmp-malformed/play_xm_bad_instrument.xm", "no instruments\r\n"},
};

TEST(Corpus, EveryFileConvertsOrIsRefusedAsListed) {
    const fs::path root = TRS_CORPUS;
    TRS_NEED_CORPUS(fs::is_directory(root));
    std::vector<std::string> files = trstest::findfiles(root.string(), ".xm");
    ASSERT_FALSE(files.empty());
    size_t converted = 0;
    std::map<std::string, std::string> refusals;
    for (const std::string &p : files) {
        const std::string name = fs::relative(p, root).generic_string();
        SCOPED_TRACE(name);
        // Both delta modes and a fixed panning table: each path through the areas.
        const convoptions opt{static_cast<int>(converted % 6), converted % 2 == 0};
        convresult r = convtest::convertbytes(trstest::readfile(p), opt);
        if (!r.ok()) {
            EXPECT_TRUE(r.trs.empty());
            refusals[name] = r.error;
            continue;
        }
        converted++;
        EXPECT_EQ(checkmodule(r.trs.data(), r.trs.size()), "");
        for (const std::string &w : r.warnings) EXPECT_EQ(w.substr(0, 9), "warning: ");
    }
    // Every refusal, and only those, is listed with its message.
    for (const auto &[name, msg] : refusals) {
        auto it = expectedrefusals.find(name);
        if (it == expectedrefusals.end())
            ADD_FAILURE() << name << " refused: " << msg;
        else
            EXPECT_EQ(msg, it->second) << name;
    }
    for (const auto &[name, msg] : expectedrefusals)
        EXPECT_TRUE(refusals.count(name)) << name << " converted, expected: " << msg;
    EXPECT_GT(converted, 150u);
}

}  // namespace
