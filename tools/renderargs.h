// The renderer's command line: its options, their parsing and the usage text.
#ifndef TRS_TOOLS_RENDERARGS_H
#define TRS_TOOLS_RENDERARGS_H

#include <stdint.h>

#include <string>

#include "convert.h"

struct renderoptions {
    bool timed = false;
    uint64_t frames = 0;
    uint32_t order = 0;
    bool ordered = false;  // -o given
    uint32_t subsong = 0;  // --subsong N: start at subsong N's first order (from 1; 0 = none chosen)
    bool info = false;     // -i: list the input's subsongs instead of rendering
    uint8_t mastervol = 64;
    uint8_t separation = 100;  // MOD's stereo separation, percent
    bool quiet = false;
    bool ramped = true;     // the volume ramp of the trackers that have one
    uint32_t rate = 44100;  // frames per second
    convoptions conv;
    std::string input, output;
    std::string stems;  // --stems DIR: each channel also to DIR/NN.wav
};

extern const char RENDERUSAGE[];

// round(seconds x rate) from a plain decimal number; false when it is not one.
bool parseseconds(const std::string &s, uint64_t &frames, uint32_t rate = 44100);

// Fills o from the arguments. Returns an empty string, "help" for --help or -h,
// "version" for --version, or the message of a usage error.
std::string parseargs(int argc, const char *const *argv, renderoptions &o);

#endif
