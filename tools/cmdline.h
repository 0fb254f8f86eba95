// Command-line pieces that trsrender and trsplay share: whole numbers in a
// range, and the converter's switches for an XM input.
#ifndef TRS_TOOLS_CMDLINE_H
#define TRS_TOOLS_CMDLINE_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "convert.h"

// A decimal 0..max with nothing else in it.
bool parseuint(const std::string &s, uint32_t max, uint32_t &v);

// -p0..-p5, -d+/-d-/-d and -c as trsconv takes them. False when a is none of
// these; otherwise true, with err set when the switch is malformed.
bool convswitch(const std::string &a, convoptions &c, std::string &err);

// Takes the value of the switch being read: the rest of its argument, or the next argument.
using argvalue = std::function<std::string()>;

// Walks the arguments as the programs share them: -h/--help gives "help",
// --version "version", -- makes every later argument a name, an argument not
// starting with '-' (and "-" alone) is a name, the converter's switches go into
// conv. Every other switch goes to own(letter in lower case, argument, value),
// which returns "" or its usage error. Returns "", "help", "version" or the error.
std::string walkargs(int argc, const char *const *argv, convoptions &conv, std::vector<std::string> &names,
                     const std::function<std::string(char, const std::string &, const argvalue &)> &own);

// -o ORDER (0..255) and -m VOLUME (0..127), shared by the programs that play: "" or the usage error.
std::string orderarg(const argvalue &value, uint32_t &order);
std::string volumearg(const argvalue &value, uint8_t &volume);
// -w: the stereo separation of MOD modules in percent, 0..100.
std::string separationarg(const argvalue &value, uint8_t &percent);
// -f: the output rate in frames per second, TRS_RATE_MIN..TRS_RATE_MAX.
std::string ratearg(const argvalue &value, uint32_t &rate);

// What a program does with parseargs' answer: "help" prints the usage on
// stdout (exit 0), "version" prints "PROG VERSION for PLATFORM" (exit 0), a
// usage error goes to stderr with the usage (exit 2). Returns that exit status,
// or -1 when the arguments are fine and the program goes on.
int argsoutcome(const std::string &err, const char *prog, const char *version, const char *usage);

#endif
