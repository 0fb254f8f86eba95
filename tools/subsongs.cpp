// The programs' subsongs: the engine's list, the --subsong switch and -i's lines.
#include "subsongs.h"

#include <stdio.h>

#include <memory>

std::vector<trs_subsong> listsubsongs(const std::vector<uint8_t> &image) {
    auto p = std::make_unique<trs_player>(), scratch = std::make_unique<trs_player>();
    std::vector<uint8_t> own(image);  // the engine may patch its image in place
    // The engine is asked twice: with no list and room for 0 entries it gives the count, then the
    // second call fills a vector of that size. A failed load or count ends in an empty list.
    uint32_t count = 0;
    if (trs_load(p.get(), own.data(), own.size()) != TRS_OK ||
        trs_subsongs(p.get(), scratch.get(), nullptr, 0, &count) != TRS_OK)
        return {};
    std::vector<trs_subsong> list(count);
    trs_subsongs(p.get(), scratch.get(), list.data(), count, &count);
    return list;
}

std::string subsongarg(const argvalue &value, uint32_t &n) {
    std::string v = value();
    // The upper limit is left to parseuint, but 0 needs its own test: in renderoptions it stands
    // for no subsong chosen.
    if (!parseuint(v, 256, n) || n == 0) return "--subsong needs a subsong 1..256, not '" + v + "'";
    return {};
}

std::string subsongorder(const std::vector<uint8_t> &image, uint32_t n, const std::string &shown,
                         uint32_t &order) {
    std::vector<trs_subsong> list = listsubsongs(image);
    // Guards the index below, which turns the number from 1 into a position from 0. On an error
    // order is left as it was.
    if (n == 0 || n > list.size())
        return shown + ": --subsong " + std::to_string(n) + ": the song has " +
               (list.size() == 1 ? std::string("one subsong only")
                                 : "subsongs 1.." + std::to_string(list.size()));
    order = list[n - 1].order;
    return {};
}

std::string subsonglines(const std::string &shown, const std::vector<trs_subsong> &list) {
    std::string s =
        shown + ": " + std::to_string(list.size()) + (list.size() == 1 ? " subsong\n" : " subsongs\n");
    for (size_t i = 0; i < list.size(); i++) {
        char b[80];
        // Lengths are counted at TRS_RATE, so -f does not change what is listed. The time is cut,
        // not rounded, to tenths: 754 tenths print as 1:15.4, from 754 / 600, 75 % 60 and 754 %
        // 10.
        uint64_t tenths = list[i].frames / (TRS_RATE / 10);
        snprintf(b, sizeof b, "  subsong %u: order %u, %u:%02u.%u\n", static_cast<unsigned>(i + 1),
                 static_cast<unsigned>(list[i].order), static_cast<unsigned>(tenths / 600),
                 static_cast<unsigned>(tenths / 10 % 60), static_cast<unsigned>(tenths % 10));
        s += b;
    }
    return s;
}
