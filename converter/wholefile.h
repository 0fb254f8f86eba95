// Reading a whole file into memory, as every program here takes its input:
// the converter, the offline renderer and the build-time song carrier.
#ifndef TRS_CONVERTER_WHOLEFILE_H
#define TRS_CONVERTER_WHOLEFILE_H

#include <stdint.h>

#include <string>
#include <vector>

enum class readstatus {
    ok,
    noopen,  // the file cannot be opened
    noread   // it opened but a read failed (a folder, an I/O error)
};

// Appends the file's bytes to bytes.
readstatus readwhole(const std::string &name, std::vector<uint8_t> &bytes);

#endif
