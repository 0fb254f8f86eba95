// Whole names in their visible form, and display text measured and cut in
// terminal columns.
#include "showname.h"

#include <vector>

namespace {

// Calls f(unit bytes, unit length, columns) for each unit of a text.
template <class F>
void eachunit(const std::string &s, F f) {
    char unit[SHOWUNIT_MAX];
    for (size_t at = 0; at < s.size();) {
        size_t len = 0;
        int cols = 0;
        size_t used = showunit(s.data() + at, s.size() - at, unit, &len, &cols);
        f(s.data() + at, used, unit, len, static_cast<size_t>(cols));
        at += used;
    }
}

}  // namespace

std::string showname(const std::string &name) {
    std::string out;
    out.reserve(name.size());
    eachunit(name,
             [&](const char *, size_t, const char *unit, size_t len, size_t) { out.append(unit, len); });
    return out;
}

size_t textcolumns(const std::string &shown) {
    size_t total = 0;
    eachunit(shown, [&](const char *, size_t, const char *, size_t, size_t cols) { total += cols; });
    return total;
}

std::string cutcolumns(const std::string &shown, size_t cols) {
    std::string out;
    size_t used = 0;
    bool full = false;
    eachunit(shown, [&](const char *, size_t, const char *unit, size_t len, size_t c) {
        if (full || used + c > cols) {
            full = true;
            return;
        }
        used += c;
        out.append(unit, len);
    });
    return out;
}

std::string cutcolumnsleft(const std::string &shown, size_t cols) {
    if (textcolumns(shown) <= cols) return shown;
    if (cols < 4) return cutcolumns("...", cols);
    // The units from the end that fit beside the dots.
    std::vector<std::string> units;
    std::vector<size_t> widths;
    eachunit(shown, [&](const char *, size_t, const char *unit, size_t len, size_t c) {
        units.emplace_back(unit, len);
        widths.push_back(c);
    });
    size_t used = 3, from = units.size();
    while (from > 0 && used + widths[from - 1] <= cols) used += widths[--from];
    std::string out = "...";
    for (size_t i = from; i < units.size(); i++) out += units[i];
    return out;
}
