// The renderer's input: a TRS file, recognised by its magic and checked, or an
// XM file converted in memory; either way an image the engine may trust.
#ifndef TRS_TOOLS_LOADINPUT_H
#define TRS_TOOLS_LOADINPUT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "convert.h"

struct loadedinput {
    std::vector<uint8_t> image;          // checked TRS image; empty on failure
    std::string error;                   // why the input was refused
    std::vector<std::string> warnings;   // the converter's notes on an XM input
    bool fromxm = false;
};

loadedinput loadinput(std::vector<uint8_t> bytes, const convoptions &opt);

#endif
