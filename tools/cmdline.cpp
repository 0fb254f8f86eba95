// Command-line pieces shared by the programs that take XM inputs.
#include "cmdline.h"

#include <ctype.h>

bool parseuint(const std::string &s, uint32_t max, uint32_t &v) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t x = 0;
    for (char c : s) {
        if (!isdigit(static_cast<unsigned char>(c))) return false;
        x = x * 10 + static_cast<uint64_t>(c - '0');
    }
    if (x > max) return false;
    v = static_cast<uint32_t>(x);
    return true;
}

bool convswitch(const std::string &a, convoptions &c, std::string &err) {
    if (a.size() < 2 || a[0] != '-') return false;
    char sw = static_cast<char>(tolower(static_cast<unsigned char>(a[1])));
    if (sw == 'p') {
        // As trsconv: the digit after p counts, anything after it is ignored.
        if (a.size() < 3 || a[2] < '0' || a[2] > '5') err = "invalid panning type " + a;
        else c.panmode = a[2] - '0';
        return true;
    }
    if (sw == 'd') {
        c.delta = !(a.size() > 2 && a[2] == '+');  // trsconv's sense: -d+ stores plain data
        return true;
    }
    if (sw == 'c' && a.size() == 2) {
        c.classic = true;
        return true;
    }
    return false;
}
