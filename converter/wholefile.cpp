// Reading a whole file: plain C streams, so a read error is a status, never an exception.
#include "wholefile.h"

#include <stdio.h>

readstatus readwhole(const std::string &name, std::vector<uint8_t> &bytes) {
    FILE *f = fopen(name.c_str(), "rb");
    if (!f) return readstatus::noopen;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool bad = ferror(f) != 0;
    fclose(f);
    return bad ? readstatus::noread : readstatus::ok;
}
