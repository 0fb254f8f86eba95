// File naming of the converter: a path as drive, directory, base name and
// extension, and the completion of the source and destination names.
#ifndef TRS_CONVERTER_NAMES_H
#define TRS_CONVERTER_NAMES_H

#include <stddef.h>

#include <string>

constexpr size_t maxnamelen = 259;  // characters of a path, as the name buffers hold

struct pathparts {
    std::string drive;  // "X:" when the second character is a colon
    std::string dir;    // up to and including the last '/' or '\'
    std::string base;
    std::string ext;  // from the last '.' after the directory, dot included
};

pathparts splitpath(const std::string &path);
// Puts a separator after a directory that lacks one and a '.' before an
// extension that lacks one.
std::string joinpath(const pathparts &p);

// The source with an extension when it has none: the first of ".xm", ".mod",
// ".s3m" (then the same in capitals) for which exists() holds, else ".xm".
std::string completesource(const std::string &source, bool (*exists)(const std::string &));
// The destination: drive and directory only from dest itself (so without one
// the file goes to the current directory), the source's base name when dest
// has none, ".trs" when it has no extension.
std::string completedest(const std::string &dest, const std::string &source);

// The directory part (drive and directory) of a path, "" for the current one.
std::string dirof(const std::string &path);

#endif
