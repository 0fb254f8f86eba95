// Test support: writes XM files from a plain description, so that converter
// tests describe a song in a few lines. Sample points are given as plain
// values and written delta-coded, as XM stores them; sizes, counts and header
// lengths can be overridden to build damaged files. Versions 1.02 and 1.03 are
// written in their own layout: instruments before the patterns, all sample
// data at the end, and (1.02) a one-byte row count.
#ifndef TRS_TESTS_XMBUILD_H
#define TRS_TESTS_XMBUILD_H

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xmtest {

struct xmcell {
    uint8_t note = 0;  // 1..96, 97 key off
    uint8_t ins = 0;
    uint8_t vol = 0;
    uint8_t fx = 0;  // XM effect 0..35
    uint8_t param = 0;
};

struct xmpat {
    uint16_t rows = 64;
    std::map<std::pair<uint16_t, uint8_t>, xmcell> cells;  // (row, channel)
    bool useraw = false;  // write raw as the packed data instead of the cells
    std::vector<uint8_t> raw;
    uint32_t hdrlen = 0;  // 0: the version's own (9; 8 for 1.02)
    int packedsize = -1;  // -1: the size of the packed data written
    void set(uint16_t row, uint8_t ch, xmcell c) { cells[{row, ch}] = c; }
};

struct xmsmp {
    std::vector<int32_t> points;  // plain 8-bit or 16-bit values
    bool is16 = false;
    uint8_t loop = 0;        // 0 none, 1 forward, 2 ping-pong
    uint32_t loopstart = 0;  // bytes
    uint32_t looplen = 0;    // bytes
    long long length = -1;   // bytes in the header; -1: the data written
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relnote = 0;
    std::string name = "sample";  // written as it is (zeros inside included), cut or zero-padded to 22
    std::vector<uint8_t> packed;  // when not empty: the data as stored packed (delta table, then
                                  // 4-bit indices), with the packed marker; set length then
};

struct xmenv {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (position, value)
    uint8_t type = 0;                                   // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t sustain = 0, loopstart = 0, loopend = 0;
    int num = -1;  // point count written; -1: points.size()
};

struct xmins {
    std::string name = "instrument";  // as the sample's name
    std::vector<xmsmp> samples;
    int smpnum = -1;           // declared count; -1: samples.size()
    uint8_t notemap[96] = {};  // sample number per note
    xmenv venv, penv;
    uint8_t vibtype = 0, vibsweep = 0, vibdepth = 0, vibrate = 0;
    uint16_t fadeout = 0;
    uint32_t size = 263;  // instrument header size
    uint32_t smphdrsize = 40;
};

struct xmmod {
    std::string title = "test song";  // 20 bytes, as the names
    std::string tracker = "xmbuild";
    uint16_t version = 0x0104;  // below 0x0104 the file takes that version's layout
    uint32_t hdrsize = 276;
    int ordnum = -1;  // -1: orders.size()
    uint16_t restart = 0;
    uint16_t channels = 4;
    int patnum = -1;     // -1: patterns.size()
    int insnum = -1;     // -1: instruments.size()
    uint16_t flags = 1;  // linear frequencies
    uint16_t tempo = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders{0};
    std::vector<xmpat> patterns{xmpat{}};
    std::vector<xmins> instruments;
};

std::vector<uint8_t> buildxm(const xmmod &m);

// An 8-bit sample of n points counting up from 1.
xmsmp ramp(uint32_t n, bool is16 = false);
// One pattern, one instrument with an 8-bit sample of 16 points.
xmmod simplexm();

}  // namespace xmtest

#endif
