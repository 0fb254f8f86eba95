// Bounds-checked reading of the XM source.
#include "xmread.h"

#include <utility>

// Never returns, so take goes no further after a failed trytake.
void refuse(std::string msg) { throw convfail{std::move(msg)}; }

const uint8_t *xmreader::take(size_t n, const std::string &what) {
    const uint8_t *p = trytake(n);
    if (!p) refuse("source ends early (in " + what + ")\r\n");
    return p;
}

const uint8_t *xmreader::trytake(size_t n) {
    // Tested before pos_ moves, so a failed read leaves the cursor in place.
    if (!has(n)) return nullptr;
    const uint8_t *p = data_ + pos_;
    pos_ += n;
    return p;
}
