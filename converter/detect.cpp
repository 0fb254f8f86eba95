// Recognising a source's format from its signature bytes.
#include "detect.h"

#include <string.h>

#include "modformat.h"
#include "xmrecords.h"

namespace {

bool hasat(const uint8_t *b, size_t len, size_t at, const char *sig) {
    size_t n = strlen(sig);
    // The length test runs first, so a short source gives false and memcmp never reads past its
    // end: "SCRM" at 44 needs 48 bytes.
    return len >= at + n && memcmp(b + at, sig, n) == 0;
}

}  // namespace

sourceformat identifysource(const uint8_t *b, size_t len) {
    if (hasat(b, len, 0, "Extended Module: ")) return sourceformat::xm;
    if (hasat(b, len, 0, "IMPM")) return sourceformat::it;
    if (hasat(b, len, 44, "SCRM")) return sourceformat::s3m;
    // Tried last, so a signature near the start wins over whatever bytes stand at 1080.
    if (modidentify(b, len).kind != modkind::none) return sourceformat::mod;
    return sourceformat::unknown;
}

size_t signaturebytes(const uint8_t *b, size_t len) {
    const sourceformat f = identifysource(b, len);
    if (f == sourceformat::xm || f == sourceformat::s3m || f == sourceformat::it) return FIRSTSIGNATUREBYTES;
    // Unknown must ask for all 1084 bytes too: a MOD's signature at 1080 lies beyond the first
    // 336, so it cannot be ruled out yet.
    return SOURCESIGNATUREBYTES;
}

const char *formatname(sourceformat f) {
    switch (f) {
    case sourceformat::xm: return "XM";
    case sourceformat::mod: return "MOD";
    case sourceformat::s3m: return "S3M";
    case sourceformat::it: return "IT";
    default: return "";
    }
}
