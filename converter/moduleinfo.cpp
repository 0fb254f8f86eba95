// Name fields of the source records as text.
#include "moduleinfo.h"

std::string namefield(const uint8_t *p, size_t n) {
    size_t len = 0;
    while (len < n && p[len] != 0) len++;
    while (len > 0 && p[len - 1] == ' ') len--;
    return std::string(reinterpret_cast<const char *>(p), len);
}
