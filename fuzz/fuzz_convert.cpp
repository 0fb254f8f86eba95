// libFuzzer entry: the XM converter on arbitrary bytes.
#include <stdio.h>
#include <stdlib.h>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string why = fuzzconvert(data, size);
    if (!why.empty()) {
        fprintf(stderr, "fuzz_convert: %s\n", why.c_str());
        abort();
    }
    return 0;
}
