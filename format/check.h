// The module check: every constraint of a TRS image that the engine relies on
// without testing it. Hosts run it on untrusted bytes before loadmodule.
#ifndef TRS_FORMAT_CHECK_H
#define TRS_FORMAT_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// Returns an empty string when the image of len bytes may be loaded and played,
// otherwise a message naming the first violation found.
std::string checkmodule(const uint8_t *image, size_t len);

#endif
