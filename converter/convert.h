// The conversion core: module bytes and options in, TRS bytes or a clear error out.
// Works on memory only, so that the program, the tests, the fuzzers and the
// tools all call the same code.
#ifndef TRS_CONVERTER_CONVERT_H
#define TRS_CONVERTER_CONVERT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "detect.h"
#include "moduleinfo.h"

struct convoptions {
    int panmode = 0;    // 0..5: initial channel panning table (-p0..-p5)
    bool delta = true;  // store the sample areas delta-coded
    // Today's output for stored files and hosts that rely on it: no
    // tracker-faithful flag, 8-bit loops one point longer, XM 1.02 and 1.03
    // and envelopes whose positions do not increase refused (-c).
    bool classic = false;
};

struct convresult {
    std::vector<uint8_t> trs;           // the complete file; empty on failure
    std::string error;                  // empty on success, else why the source was refused
    std::vector<std::string> warnings;  // things converted with a change the user should know
    moduleinfo info;                    // the source's title and names, as far as it was read
    bool ok() const { return error.empty(); }
};

// Messages (error and warnings) are complete lines ending in "\r\n", printed as they stand.
// The format is recognised from the first bytes (identifysource), then read by its own reader.
convresult convertmodule(const uint8_t *bytes, size_t len, const convoptions &opt);

// The recognition and the signature and version checks alone, which a program
// runs before it creates a destination: empty when the bytes start like a
// convertible module, else the message convertmodule would give with the same
// options. SOURCESIGNATUREBYTES leading bytes are enough.
std::string checkmodulesignature(const uint8_t *bytes, size_t len, const convoptions &opt = {});

// The XM reader alone, for callers that take nothing else.
convresult convertxm(const uint8_t *xm, size_t len, const convoptions &opt);

// The XM signature and version check alone (FIRSTSIGNATUREBYTES suffice):
// empty when the bytes start like a convertible XM file, else the message
// convertxm would give with the same options.
std::string checkxmsignature(const uint8_t *xm, size_t len, const convoptions &opt = {});

#endif
