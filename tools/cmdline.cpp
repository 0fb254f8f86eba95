// Command-line pieces shared by the programs that take XM inputs.
#include "cmdline.h"

#include <ctype.h>
#include <stdio.h>

#include "platformname.h"
#include "trsengine.h"
#include "showname.h"

// Turns argv into file names, converter options and each program's own settings, with strings as
// the only error channel: empty means fine. walkargs offers a switch to convswitch first and then
// to the program's callback, which can pass the value getter on to helpers such as orderarg; these
// check the text with parseuint before storing it. argsoutcome finally turns the resulting string
// into output and an exit status.
bool parseuint(const std::string &s, uint32_t max, uint32_t &v) {
    // Ten digits are enough for 4294967295, and even 9999999999 cannot overflow the 64-bit sum.
    // Leading zeros count towards the limit.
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
        if (a.size() < 3 || a[2] < '0' || a[2] > '5')
            err = "invalid panning type " + a;
        else
            c.panmode = a[2] - '0';
        // Claimed even when malformed, so walkargs reports err instead of trying the callback.
        return true;
    }
    if (sw == 'd') {
        c.delta = !(a.size() > 2 && a[2] == '+');  // trsconv's sense: -d+ stores plain data
        return true;
    }
    // Only the bare -c matches; -c5 goes on to the callback. Switches starting with p or d never
    // get there, in either case of the letter.
    if (sw == 'c' && a.size() == 2) {
        c.classic = true;
        return true;
    }
    return false;
}

std::string walkargs(int argc, const char *const *argv, convoptions &conv, std::vector<std::string> &names,
                     const std::function<std::string(char, const std::string &, const argvalue &)> &own) {
    bool onlynames = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (!onlynames && (a == "--help" || a == "-h")) return "help";
        if (!onlynames && a == "--version") return "version";
        if (!onlynames && a == "--") {
            onlynames = true;
            continue;
        }
        if (onlynames || a.size() < 2 || a[0] != '-') {  // "-" alone is a name (standard output)
            names.push_back(a);
            continue;
        }
        std::string bad;
        if (!convswitch(a, conv, bad)) {
            char sw = static_cast<char>(tolower(static_cast<unsigned char>(a[1])));
            // A short switch may carry its value (-o4); a long one (--stems DIR) never does.
            bool inline_ = a.size() > 2 && a[1] != '-';
            // The value is fetched only when the callback asks: "-o4" yields "4", while "-o 4"
            // advances i past the "4". A switch without a value must not call it, or it swallows
            // the next argument. At the end of the line it yields "", which parseuint refuses.
            bad = own(sw, a, [&] { return inline_ ? a.substr(2) : (i + 1 < argc ? argv[++i] : ""); });
        }
        if (!bad.empty()) return bad;
    }
    return {};
}

std::string orderarg(const argvalue &value, uint32_t &order) {
    std::string v = value();
    if (!parseuint(v, 255, order)) return "-o needs an order 0..255, not '" + v + "'";
    return {};
}

std::string volumearg(const argvalue &value, uint8_t &volume) {
    std::string v = value();
    // Parsed into a wide temporary, so the narrowing comes after the range check and a refused
    // value leaves volume as it was.
    uint32_t x = 0;
    if (!parseuint(v, 127, x)) return "-m needs a master volume 0..127, not '" + v + "'";
    volume = static_cast<uint8_t>(x);
    return {};
}

std::string separationarg(const argvalue &value, uint8_t &percent) {
    std::string v = value();
    uint32_t x = 0;
    if (!parseuint(v, 100, x)) return "-w needs a stereo separation 0..100, not '" + v + "'";
    percent = static_cast<uint8_t>(x);
    return {};
}

std::string ratearg(const argvalue &value, uint32_t &rate) {
    std::string v = value();
    uint32_t x = 0;
    // parseuint checks only the upper bound and has already stored x when the lower one fails,
    // hence the temporary.
    if (!parseuint(v, TRS_RATE_MAX, x) || x < TRS_RATE_MIN)
        return "-f needs an output rate " + std::to_string(TRS_RATE_MIN) + ".." +
               std::to_string(TRS_RATE_MAX) + " (frames per second), not '" + v + "'";
    rate = x;
    return {};
}

int argsoutcome(const std::string &err, const char *prog, const char *version, const char *usage) {
    if (err == "help") {
        fputs(usage, stdout);
        return 0;
    }
    if (err == "version") {
        printf("%s %s for %s\n", prog, version, TRS_PLATFORMNAME);
        return 0;
    }
    if (!err.empty()) {
        // The message may quote an argument: shown escaped, as any name.
        fprintf(stderr, "%s: %s\n%s", prog, showname(err).c_str(), usage);
        return 2;
    }
    return -1;
}
