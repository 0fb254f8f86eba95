// Test support: writes MOD files from a plain description (31 or 15 samples,
// any signature, 64-row patterns of 4-byte cells), so that tests describe a
// song in a few lines and damage it where they need to.
#ifndef TRS_TESTS_MODBUILD_H
#define TRS_TESTS_MODBUILD_H

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace modtest {

struct modcell {
    uint16_t period = 0;  // 0: no note
    uint8_t smp = 0;      // 0..31
    uint8_t fx = 0;       // 0..15
    uint8_t param = 0;
};

struct modsmp {
    std::string name;
    std::vector<int8_t> points;  // an even count: the length is in words
    uint8_t finetune = 0;        // the stored nibble
    uint8_t volume = 64;
    uint16_t loopstart = 0;  // as stored: words (bytes in a 15-sample file)
    uint16_t looplen = 1;    // words; 1 is ProTracker's "no loop"
    int lengthwords = -1;    // -1: points.size() / 2
};

struct modpat {
    std::map<std::pair<int, int>, modcell> cells;  // (row, channel)
    void set(int row, int ch, modcell c) { cells[{row, ch}] = c; }
};

struct modsong {
    std::string title = "test song";
    std::string signature = "M.K.";  // "" writes a 15-sample file
    int channels = 4;                // channels of a stored pattern
    std::vector<modsmp> samples;     // up to 31 (15); the rest empty
    std::vector<uint8_t> orders = {0};
    int songlen = -1;  // -1: orders.size()
    uint8_t restart = 127;
    std::vector<modpat> patterns = std::vector<modpat>(1);
};

std::vector<uint8_t> buildmod(const modsong &m);

// One sample of `words` words holding a square wave, named as given.
modsmp square(const std::string &name, int words);

}  // namespace modtest

#endif
