// Test-support builder of S3M files: a described module written as the
// tracker lays it out (header, orders, pointers, panning table, sample
// records, packed patterns, data on paragraph boundaries).
#ifndef TRS_TESTS_SUPPORT_S3MBUILD_H
#define TRS_TESTS_SUPPORT_S3MBUILD_H

#include <stdint.h>

#include <string>
#include <vector>

namespace s3mtest {

struct s3mcell {
    uint8_t row, channel;
    uint8_t note = 255, ins = 0, vol = 255, cmd = 0, info = 0;  // 255: none
};

struct s3msmp {
    uint8_t type = 1;  // 1 PCM, 2.. AdLib, 0 empty
    std::string name;
    std::vector<uint8_t> data;  // the stored bytes as they stand
    uint32_t length = 0;        // points; 0 = from data (8-bit mono)
    uint32_t loopstart = 0, loopend = 0;
    uint8_t volume = 64, pack = 0, flags = 0;
    uint32_t c2spd = 8363;
};

struct s3mmod {
    std::string title = "test song";
    std::vector<uint8_t> orders = {0};
    std::vector<uint8_t> channels = std::vector<uint8_t>{0, 8, 1, 9};  // the rest 255
    uint16_t flags = 0, cwt = 0x1320, ffi = 2;
    uint8_t globalvol = 64, speed = 6, tempo = 125, mastervol = 0xB0;
    std::vector<uint8_t> pantable;  // 32 entries written with default pan 252; empty: none
    std::vector<s3msmp> samples = {s3msmp{}};
    std::vector<std::vector<s3mcell>> patterns = {{}};
};

// A 4-channel song with one 8-bit sample (32 unsigned points) and one
// empty pattern.
s3mmod simples3m();
std::vector<uint8_t> builds3m(const s3mmod &m);

}  // namespace s3mtest

#endif
