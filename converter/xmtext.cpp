// The song message that some trackers keep after an XM's last sample data: a
// chunk "text", its length (32 bits) and the message, lines ended by CR.
#include <string.h>

#include "convstate.h"

void readxmmessage(convstate &cs) {
    const uint64_t at = cs.in.pos();
    if (!cs.in.hasat(at, 8) || memcmp(cs.in.at(at), "text", 4) != 0) return;
    uint64_t len = le32(cs.in.at(at + 4));
    // A chunk cut short by the file's end keeps what it holds.
    if (!cs.in.hasat(at + 8, len)) len = cs.in.size() - (at + 8);
    const char *p = reinterpret_cast<const char *>(cs.in.at(at + 8));
    std::string m;
    for (uint64_t i = 0; i < len; i++) {
        if (p[i] == '\r' || p[i] == '\n') {
            m += '\n';
            if (p[i] == '\r' && i + 1 < len && p[i + 1] == '\n') i++;  // CR LF is one line end too
        } else if (p[i] == 0) {
            break;  // padding after the text
        } else {
            m += p[i];
        }
    }
    if (!m.empty() && m.back() != '\n') m += '\n';
    cs.info.message = m;
}
