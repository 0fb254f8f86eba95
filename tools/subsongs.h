// A song's subsongs as the programs list and pick them: numbered from 1 in
// the engine's order (the first from order 0, each further one from the
// first order no earlier one reached).
#ifndef TRS_TOOLS_SUBSONGS_H
#define TRS_TOOLS_SUBSONGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "cmdline.h"
#include "trsengine.h"

// The subsongs of a checked TRS image; empty when the engine cannot play it.
std::vector<trs_subsong> listsubsongs(const std::vector<uint8_t> &image);

// --subsong N, 1..256 (0 stays "none chosen"): "" or the usage error.
std::string subsongarg(const argvalue &value, uint32_t &n);

// Where subsong n (from 1) of the image begins: "" and its first order, or
// the message naming the song (shown) and the subsongs it has.
std::string subsongorder(const std::vector<uint8_t> &image, uint32_t n, const std::string &shown,
                         uint32_t &order);

// What -i prints of a song: "NAME: K subsongs" and a line per subsong with
// its first order and once-through length.
std::string subsonglines(const std::string &shown, const std::vector<trs_subsong> &list);

#endif
