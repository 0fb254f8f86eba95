// trsplay's command line: its options, their parsing and the usage text.
#ifndef TRS_TRSPLAY_PLAYARGS_H
#define TRS_TRSPLAY_PLAYARGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "convert.h"

struct playoptions {
    int32_t repeat = 0;        // passes after the first: 0 plays once, -1 loops forever
    uint32_t order = 0;        // start order of every file
    bool ordered = false;      // -o given
    uint32_t subsong = 0;      // --subsong N: every file from its subsong N (from 1; 0 = none chosen)
    bool info = false;         // -i: list each file's subsongs instead of playing
    uint8_t volume = 64;       // master volume 0..127
    uint8_t separation = 100;  // MOD's stereo separation, percent
    bool quiet = false;        // no status display
    bool ramped = true;        // the volume ramp of the trackers that have one
    uint32_t rate = 44100;     // frames per second, the device's and the engine's
    convoptions conv;          // for XM inputs, as trsconv's switches
    std::vector<std::string> files;
};

extern const char PLAYUSAGE[];

// Fills o from the arguments. Returns "", "help" (-h, --help), "version"
// (--version) or the message of a usage error.
std::string parseplayargs(int argc, const char *const *argv, playoptions &o);

#endif
