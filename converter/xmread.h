// Bounds-checked reading of the XM source: a cursor over the source bytes that
// may be moved anywhere, even past the end, but whose every read is checked, so
// that a count or size from the file can never lead a read outside it.
#ifndef TRS_CONVERTER_XMREAD_H
#define TRS_CONVERTER_XMREAD_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// A refusal inside the conversion core; convertxm turns it into convresult::error.
struct convfail {
    std::string msg;  // the complete message, line end included
};

[[noreturn]] void refuse(std::string msg);

inline uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class xmreader {
public:
    xmreader(const uint8_t *data, size_t len) : data_(data), len_(len) {}

    uint64_t pos() const { return pos_; }
    size_t size() const { return len_; }
    // Positions are 64-bit so that a 32-bit size from the file added to a
    // position can never wrap back into the file.
    void seek(uint64_t p) { pos_ = p; }
    bool has(uint64_t n) const { return pos_ <= len_ && n <= len_ - pos_; }
    bool hasat(uint64_t at, uint64_t n) const { return at <= len_ && n <= len_ - at; }

    // The n bytes at the cursor, which then moves past them; refuses the source
    // as ending early, naming what was being read, when they are not all there.
    const uint8_t *take(size_t n, const std::string &what);
    // Like take, but returns null instead of refusing.
    const uint8_t *trytake(size_t n);
    const uint8_t *at(uint64_t p) const { return data_ + p; }  // only after hasat

private:
    const uint8_t *data_;
    size_t len_;
    uint64_t pos_ = 0;
};

#endif
