// The shared corpus of real XM songs and test modules (TRS_CORPUS, set by the
// build): a test that needs it is skipped without it, except under CI=true,
// where a missing corpus must fail the run instead of passing it unseen.
#ifndef TRS_TESTS_CORPUS_H
#define TRS_TESTS_CORPUS_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace trstest {

inline bool corpusrequired() {
    const char *ci = getenv("CI");
    return ci != nullptr && strcmp(ci, "true") == 0;
}

// Every song of the corpus, XM, MOD and S3M (songs/, mod/songs, s3m/songs,
// their subfolders too), sorted; empty without the corpus.
inline std::vector<std::string> corpussongs() {
    std::vector<std::string> out;
    for (const char *dir : {"songs", "mod/songs", "s3m/songs"}) {
        std::error_code ec;
        for (auto &e : std::filesystem::recursive_directory_iterator(std::string(TRS_CORPUS "/") + dir, ec))
            if (e.is_regular_file()) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace trstest

// Leaves the test when `present` is false: a failure under CI=true, else a skip.
#define TRS_NEED_CORPUS(present)                                                     \
    do {                                                                             \
        if (!(present)) {                                                            \
            if (trstest::corpusrequired())                                           \
                FAIL() << "no corpus at " << TRS_CORPUS << " (CI=true requires it)"; \
            GTEST_SKIP() << "no corpus at " << TRS_CORPUS;                           \
        }                                                                            \
    } while (0)

#endif
