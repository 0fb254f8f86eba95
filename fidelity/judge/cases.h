// The trackers' own test modules of the corpus, one table per folder: each
// file with the kind of verdict it carries (judge.h) and, for a file that is
// not judged automatically, why. A table for another format's folder is a
// new caseset beside openmptxm (cases_<format>.cpp), judged the same way.
#ifndef TRS_FIDELITY_CASES_H
#define TRS_FIDELITY_CASES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "judge.h"

namespace trsjudge {

struct testcase {
    const char *file;
    kind k;
    const char *about;  // what the module tests, or why it is not judged
};

struct caseset {
    const char *folder;  // under the corpus
    const testcase *cases;
    size_t count;
    // The tick length in seconds at the module's initial tempo, from its bytes.
    double (*tickseconds)(const std::vector<uint8_t> &bytes);
    // The module's samples as they play at the output rate (words tests only).
    std::vector<std::vector<int16_t>> (*voices)(const std::vector<uint8_t> &bytes);
    // By file: the words each words test must say (judgewords), or for a
    // recorded test the numbers of its left and right recordings ("2 3").
    const char *const (*words)[2];
    size_t wordcount;
    // The recordings beside the player are 8-bit samples of the tracker's
    // output: their silence reads -1, a still offset, and a note that stops
    // leaves the Amiga's output coupling returning to 0 over some 6 ms. The
    // loudness judges then hear both sides without DC (a high-pass at 35 Hz).
    bool stilloffset = false;
    // How far (frames) a word's continuation may lie from where its start
    // matched its voice (judgewords): 10 ms, or more for recordings whose
    // word starts match a little off.
    long wordslack = 441;
};

// OpenMPT's XM test cases (tests/openmpt-xm).
extern const caseset openmptxm;
// OpenMPT's MOD test cases (mod/tests-openmpt).
extern const caseset openmptmod;
// OpenMPT's S3M test cases (s3m/tests-openmpt).
extern const caseset openmpts3m;

// The case for a file name, or nullptr.
const testcase *findcase(const caseset &set, const std::string &file);

// Judges one rendering of a case's module (`bytes`, the file as it is).
verdict judgecase(const caseset &set, const testcase &c, const std::vector<uint8_t> &bytes,
                  const int16_t *pcm, size_t frames);

// How many cases of a set are judged automatically.
size_t judgedcount(const caseset &set);

}  // namespace trsjudge

#endif
