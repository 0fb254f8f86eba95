// Command-line pieces that trsrender and trsplay share: whole numbers in a
// range, and the converter's switches for an XM input.
#ifndef TRS_TOOLS_CMDLINE_H
#define TRS_TOOLS_CMDLINE_H

#include <stdint.h>

#include <string>

#include "convert.h"

// A decimal 0..max with nothing else in it.
bool parseuint(const std::string &s, uint32_t max, uint32_t &v);

// -p0..-p5, -d+/-d-/-d and -c as trsconv takes them. False when a is none of
// these; otherwise true, with err set when the switch is malformed.
bool convswitch(const std::string &a, convoptions &c, std::string &err);

#endif
