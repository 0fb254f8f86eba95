// What trsplay shows: the status display redrawn in place on a terminal, and
// the one line per file otherwise. Plain text, no line wider than asked
// (in terminal columns).
#ifndef TRS_TRSPLAY_STATUSVIEW_H
#define TRS_TRSPLAY_STATUSVIEW_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "moduleinfo.h"
#include "trsengine.h"

struct songinfo {
    std::string name;       // the file name as given, in its visible form (showname)
    std::string title;      // the XM's song name, "" for TRS
    size_t index = 0;       // file index + 1 ..
    size_t count = 0;       // .. of count
    uint64_t length = 0;    // once-through length in frames
    bool loops = false;     // the song repeats after that
    std::string rules;      // whose rules play it: "MOD", "S3M"; "" for XM (faithful or classic)
    uint32_t rate = 44100;  // frames per second the frame counts are at
};

// The rules an image names in its header, for songinfo::rules.
std::string rulesname(uint16_t flags);

struct playsnapshot {
    trs_status st{};
    std::vector<trs_channel> chans;  // the module's channels
    bool loop = false;               // looping on (l, -l)
};

// "m:ss" of a frame count at rate frames per second.
std::string clocktext(uint64_t frames, uint32_t rate = 44100);

// The display's lines, each at most width - 1 columns (so that no terminal
// wraps it), without line ends, and no more of them than height: a low
// terminal keeps the state, then the keys, then the title, then the meter.
std::vector<std::string> statuslines(const songinfo &s, const playsnapshot &p, int width, int height);

// The keys line in cols columns: the less used keys go first, q quit never.
std::string keysline(size_t cols);

// The instrument list of the i key: "  1 name" for each of the module's
// instruments, its samples' names indented below it where they have any,
// every name in its visible form. Without instruments (a TRS file), one line that says so.
std::vector<std::string> instrumentlines(const moduleinfo &m);

// Page `page` of those lines for rows lines of cols columns: a heading, then
// as many as fit; empty when fewer than two rows are left. pages gets the page count.
std::vector<std::string> instrumentpage(const std::vector<std::string> &all, size_t page, size_t rows,
                                        size_t cols, size_t &pages);

// The line printed when a file starts playing without a display.
std::string startline(const songinfo &s, bool faithful, uint32_t channels);

#endif
