// The module check for C hosts: the same check, its message copied into the
// caller's buffer.
#include "trscheck.h"

#include <string.h>

#include <new>
#include <string>

#include "check.h"

namespace {

void copymessage(const char *why, size_t len, char *msg, size_t msgsize) {
    if (msg == nullptr || msgsize == 0) return;
    size_t n = len < msgsize - 1 ? len : msgsize - 1;
    memcpy(msg, why, n);
    msg[n] = '\0';
}

void copymessage(const char *why, char *msg, size_t msgsize) { copymessage(why, strlen(why), msg, msgsize); }

}  // namespace

extern "C" int trs_check(const uint8_t *image, size_t len, char *msg, size_t msgsize) {
    if (image == nullptr) {
        copymessage("no image", msg, msgsize);
        return -2;
    }
    try {
        std::string why = checkmodule(image, len);
        copymessage(why.data(), why.size(), msg, msgsize);
        return why.empty() ? 0 : -2;
    } catch (const std::bad_alloc &) {
        // Refused: nothing was shown to be sound.
        copymessage("out of memory while checking", msg, msgsize);
        return -2;
    }
}
