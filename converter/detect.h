// Which module format a source is, from its first bytes: the converter's entry
// dispatches on it, and the programs judge a source by it before they create
// a destination.
#ifndef TRS_CONVERTER_DETECT_H
#define TRS_CONVERTER_DETECT_H

#include <stddef.h>
#include <stdint.h>

enum class sourceformat { unknown, xm, mod, s3m, it };

// The MOD signature sits behind the 31 sample headers and the order list, at
// byte 1080: the furthest any format is recognised from.
constexpr size_t SOURCESIGNATUREBYTES = 1084;
// Enough to tell XM, S3M and IT, and for the checks of their headers.
constexpr size_t FIRSTSIGNATUREBYTES = 64 + 272;

sourceformat identifysource(const uint8_t *bytes, size_t len);

// How many leading bytes the signature check needs, judged from the first
// FIRSTSIGNATUREBYTES: a program reads those, then up to this many, so that a
// short XM arriving through a pipe is judged without waiting for more.
size_t signaturebytes(const uint8_t *bytes, size_t len);

// "XM", "MOD", "S3M", "IT"; "" for unknown.
const char *formatname(sourceformat f);

#endif
