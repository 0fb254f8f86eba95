// The renderer's input: a TRS file, recognised by its magic and checked, or an
// XM file converted in memory; either way an image the engine may trust.
#ifndef TRS_TOOLS_LOADINPUT_H
#define TRS_TOOLS_LOADINPUT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "convert.h"
#include "inputfile.h"

struct loadedinput {
    std::vector<uint8_t> image;         // checked TRS image; empty on failure
    std::string error;                  // why the input was refused
    std::vector<std::string> warnings;  // the converter's notes on an XM input
    bool fromxm = false;
    std::string title;   // the module's song name, "" for a TRS input
    std::string format;  // "XM", "MOD", "S3M" as converted, "" for a TRS input
    moduleinfo info;     // what the module says of itself (nothing for a TRS input)
    fileio::fileid id;   // the file read by loadinputfile, so that no output replaces it
};

loadedinput loadinput(std::vector<uint8_t> bytes, const convoptions &opt);

// The first bytes of an input: "" for a TRS image or a module the converter
// reads with these options, else why not.
std::string recogniseinput(const std::vector<uint8_t> &head, const convoptions &opt);

// Reads the file at path (told by its first bytes before the rest is read,
// at most the file library's input limit) and loads it as above. An error
// names the file: "cannot read PATH: cause" or "PATH: reason".
loadedinput loadinputfile(const std::string &path, const convoptions &opt);

#endif
