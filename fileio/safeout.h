// Writing a file so that nothing is lost: the bytes go to a temporary file
// beside the destination, which replaces it only when complete and is removed
// on every other way out, every signal that ends the program included (a file
// size limit makes the write fail, as a full disk does). A destination that
// is a symlink is written through (its target is replaced, the link stays); an
// existing destination keeps its mode; the file that was read is never
// replaced by what was made from it. An existing destination that is not a
// regular file (a device, a FIFO) is written directly, as it cannot be replaced.
#ifndef TRS_FILEIO_SAFEOUT_H
#define TRS_FILEIO_SAFEOUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "inputfile.h"

namespace fileio {

class safeout {
public:
    safeout() = default;
    safeout(const safeout &) = delete;
    safeout &operator=(const safeout &) = delete;
    ~safeout();  // discards unless committed

    // Each call returns "" or the cause of its failure, without the name
    // ("No such file or directory", "it is the input file").
    std::string open(const std::string &dest, const fileid &source = fileid{});
    std::string write(const void *bytes, size_t n);
    // Overwrites bytes already written (only when rewindable()).
    std::string writeat(uint64_t offset, const void *bytes, size_t n);
    // Puts the complete file in place of the destination.
    std::string commit();
    // Closes and removes the temporary file; the destination stays as it was.
    void discard();

    // True when the output is a temporary file, which writeat can correct.
    bool rewindable() const { return temp_; }

private:
    int fd_ = -1;
    bool temp_ = false;
    int slot_ = -1;       // the signal cleanup's record of the temporary
    std::string target_;  // the file finally replaced (symlinks followed)
    std::string tempname_;
};

}  // namespace fileio

#endif
