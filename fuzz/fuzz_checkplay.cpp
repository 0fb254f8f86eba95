// libFuzzer entry: the module check on arbitrary bytes, and playing whatever it accepts.
#include <stdio.h>
#include <stdlib.h>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string why = fuzzcheckplay(data, size);
    if (!why.empty()) {
        fprintf(stderr, "fuzz_checkplay: %s\n", why.c_str());
        abort();
    }
    return 0;
}
