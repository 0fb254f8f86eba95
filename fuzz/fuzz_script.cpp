// libFuzzer entry: a valid module built from the input and a script of host
// calls on it, rendered whole and in split slices.
#include <stdio.h>
#include <stdlib.h>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string why = fuzzscript(data, size);
    if (!why.empty()) {
        fprintf(stderr, "fuzz_script: %s\n", why.c_str());
        abort();
    }
    return 0;
}
