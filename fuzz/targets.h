// What the fuzz targets assert, shared by the libFuzzer entry points and the
// regression test that replays every input a fuzzer ever found.
#ifndef TRS_FUZZ_TARGETS_H
#define TRS_FUZZ_TARGETS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// The converter on arbitrary bytes: whatever it outputs must pass the module
// check. Returns an empty string, or the violation.
std::string fuzzconvert(const uint8_t *data, size_t size);

// The module check on arbitrary bytes; an image it accepts is loaded, started
// and rendered for a few seconds in slices of varied sizes. Returns an empty
// string, or the violation (crashes are the sanitizers' to report).
std::string fuzzcheckplay(const uint8_t *data, size_t size);

// A module built valid from the input, then a script of player calls read
// from the rest (load, start at any order, stop, pause, resume, seek, volume,
// repeat, mute, status, 32- and 16-bit renders of 0..20000
// frames), run whole and with every render split: both must give the same
// frames, counts and status. Returns an empty string, or the violation.
std::string fuzzscript(const uint8_t *data, size_t size);

#endif
