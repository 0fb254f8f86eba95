// The folder walker of the tests, the bench and the seed maker.
#ifndef TRS_FILEIO_FINDFILES_H
#define TRS_FILEIO_FINDFILES_H

#include <string>
#include <vector>

namespace fileio {

// Paths of the regular files under dir (and its subfolders when recursive)
// whose names end in ext, compared without regard to case ("" takes all),
// sorted; empty when dir is missing. Hidden entries (a leading '.') are
// skipped, as are unreadable subfolders.
std::vector<std::string> findfiles(const std::string &dir, const std::string &ext, bool recursive = true);

}  // namespace fileio

#endif
