// Test support: whole-file reads and the sorted list of files under a folder,
// shared by the tests that walk the corpus or kept fuzz findings; the file
// library's reader and walker, in the form the tests call them.
#ifndef TRS_TESTS_FILES_H
#define TRS_TESTS_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "findfiles.h"
#include "inputfile.h"

namespace trstest {

// The file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> readfile(const std::string &path) { return fileio::readwhole(path).bytes; }

// Full paths of the regular files under dir (and its subfolders when recursive)
// whose names end in ext (all files for ""), sorted; empty when dir is missing.
inline std::vector<std::string> findfiles(const std::string &dir, const std::string &ext,
                                          bool recursive = true) {
    return fileio::findfiles(dir, ext, recursive);
}

}  // namespace trstest

#endif
