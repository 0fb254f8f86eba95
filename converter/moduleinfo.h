// What a source module says about itself (title, instrument and sample names,
// its message), kept beside the conversion for hosts and players to show: the
// TRS image carries none of it. Every reader fills it for its format.
#ifndef TRS_CONVERTER_MODULEINFO_H
#define TRS_CONVERTER_MODULEINFO_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// Names are the module's own bytes (often ASCII, sometimes a DOS code page,
// never checked): escape them before printing them on a terminal.
struct moduleinstrument {
    std::string name;
    // The names of its samples, in the file's order; empty where the format's
    // instruments are themselves samples (MOD, S3M).
    std::vector<std::string> samples;
};

struct moduleinfo {
    std::string format;   // "XM", "MOD", "S3M"; empty when the source was not recognised
    std::string tracker;  // the program that saved it, where the file names one
    std::string title;
    // Every instrument the file holds, empty ones included (songs often carry
    // text in their names), in the file's order: number k is instruments[k - 1].
    std::vector<moduleinstrument> instruments;
    std::string message;  // the song's message, lines ending in "\n"; empty where the format has none
};

// A fixed-size name field as text: cut at the first zero byte, without the
// spaces that pad it.
std::string namefield(const uint8_t *p, size_t n);

#endif
