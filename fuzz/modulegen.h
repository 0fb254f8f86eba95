// Valid modules from fuzz bytes: every byte string describes one module the
// module check must accept, so the fuzzer spends its time in the engine
// instead of in refusals. Values are drawn from the whole range the check
// allows, its edges favoured.
#ifndef TRS_FUZZ_MODULEGEN_H
#define TRS_FUZZ_MODULEGEN_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "trsbuild.h"

// Reads the fuzz input front to back; past its end every value is 0.
class fuzzbytes {
public:
    fuzzbytes(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    uint8_t u8() { return p_ < end_ ? *p_++ : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16() | uint32_t{u16()} << 16); }
    uint32_t below(uint32_t n) { return n <= 256 ? u8() % n : u32() % n; }  // n > 0
    bool empty() const { return p_ >= end_; }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

struct genmodule {
    trstest::module desc;
    std::vector<uint8_t> bytes;  // built, with the pitch bounds written in
};

// Consumes the module's part of the input and builds it.
genmodule genmodulefrom(fuzzbytes &in);

#endif
