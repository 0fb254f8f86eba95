// Test support: builds TRS images from a plain description, laid out the way
// the converter lays them out (fixed part, instruments with their sample
// headers, patterns, 8-bit area, 16-bit area, guard points, padding, optional
// area-wide delta coding). Tests describe a module in a few lines instead of
// shipping binary blobs.
#ifndef TRS_TESTS_TRSBUILD_H
#define TRS_TESTS_TRSBUILD_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "trs.h"

namespace trstest {

struct cell {
    uint8_t ch = 0;
    uint8_t note = 0;  // 0 none, 1..96, 97 key off
    uint8_t ins = 0;
    uint8_t vol = 0;  // volume-column byte, 0 none
    uint8_t fx = 0;   // TRS_FX_*
    uint8_t param = 0;
};

struct pattern {
    uint32_t rows = 64;
    std::vector<std::vector<cell>> cells;  // per row (may be shorter than rows), cells in channel order
    std::vector<uint8_t> raw;              // when not empty: the packed rows as they are, rows count kept
    void set(uint32_t row, cell c);        // adds a cell, keeping the row sorted by channel
};

struct sample {
    std::vector<int32_t> points;  // signed 8-bit or 16-bit values
    bool is16 = false;
    uint8_t loop = 0;        // 0 none, TRS_SMP_LOOP forward, TRS_SMP_LOOP|TRS_SMP_PINGPONG
    uint32_t loopstart = 0;  // points
    uint32_t loopend = 0;    // points; 0 with no loop means the length
    uint8_t defvol = 64;
    uint8_t defpan = 128;
    int16_t relpitch = 0;
    bool autoguard = true;  // false: guard point taken from guard below
    int32_t guard = 0;
};

struct instrument {
    std::vector<sample> samples;  // 1..16
    trsinstr rec;                 // smpnum is filled by the builder; notemap defaults to 0
    instrument();                 // envelopes off, fadeout 0xFFFF, no autovibrato
    // Volume / panning envelope from (delta, value) points; last delta forced 0.
    void volenv(std::vector<envpoint> pts, uint8_t sustain = 255, uint8_t loopstart = 0,
                uint8_t loopend = 255);
    void panenv(std::vector<envpoint> pts, uint8_t sustain = 255, uint8_t loopstart = 0,
                uint8_t loopend = 255);
};

struct module {
    uint32_t channels = 4;
    std::vector<uint8_t> orders{0};  // ordnum = size
    uint32_t restart = 0;
    uint8_t initspeed = 6;
    uint8_t inittempo = 125;
    uint16_t flags = TRS_FLAG_LINEAR;  // TRS_FLAG_DELTA makes the builder delta-code the areas
    uint8_t initpan[32];
    std::vector<pattern> patterns{pattern{}};
    std::vector<instrument> instruments;
    module();
};

// The bytes of the file the module describes.
std::vector<uint8_t> build(const module &m);

// A heap copy of exactly n bytes, so that AddressSanitizer sees any read past the end.
struct image {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    uint8_t *data() { return bytes.get(); }
};
image exactcopy(const std::vector<uint8_t> &v);

// Convenience: a module with one instrument holding one looped 8-bit sample.
module simplemodule(uint32_t channels = 4);

}  // namespace trstest

#endif
