// The module check (placeholder: accepts any image with the magic until the
// full check lands).
#include "check.h"

#include "trs.h"

std::string checkmodule(const uint8_t *image, size_t len) {
    if (len < TRS_FIXEDSIZE) return "image shorter than its fixed part";
    if (image[0] != 'T' || image[1] != 'R' || image[2] != 'S' || image[3] != 0)
        return "not a TRS image (bad magic)";
    return {};
}
