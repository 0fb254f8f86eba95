// Hand-made seeds for the check-and-play target (see handseeds.cpp).
#ifndef TRS_FUZZ_HANDSEEDS_H
#define TRS_FUZZ_HANDSEEDS_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

// (name, image) pairs; some lie just past what the module check accepts.
std::vector<std::pair<std::string, std::vector<uint8_t>>> handmadeseeds();

#endif
