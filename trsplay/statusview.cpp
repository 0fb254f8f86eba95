// Formatting trsplay's status display.
#include "statusview.h"

#include <stdio.h>

#include "playargs.h"

namespace {

std::string cut(std::string s, int width) {
    size_t most = width > 1 ? static_cast<size_t>(width - 1) : 0;
    if (s.size() > most) s.resize(most);
    return s;
}

// One character a channel: a muted channel shows 'm', a silent one '.', the
// others a bar from low to high; the steps roughly double, as loudness is heard.
char meterchar(const trs_channel &c) {
    static const char bars[] = "_-=+*#%@";
    static const uint8_t from[] = {1, 3, 6, 12, 24, 48, 96, 160};
    if (c.muted) return 'm';
    if (!c.active || c.level == 0) return '.';
    int i = 7;
    while (i > 0 && c.level < from[i]) i--;
    return bars[i];
}

std::string songname(const songinfo &s) {
    return s.title.empty() ? s.name : s.name + " \"" + s.title + "\"";
}

}  // namespace

std::string clocktext(uint64_t frames) {
    uint64_t secs = frames / 44100;
    char b[32];
    snprintf(b, sizeof b, "%u:%02u", static_cast<unsigned>(secs / 60), static_cast<unsigned>(secs % 60));
    return b;
}

std::vector<std::string> statuslines(const songinfo &s, const playsnapshot &p, int width) {
    const trs_status &st = p.st;
    char b[256];
    std::vector<std::string> lines;
    snprintf(b, sizeof b, "[%u/%u] ", static_cast<unsigned>(s.index), static_cast<unsigned>(s.count));
    lines.push_back(b + songname(s) + (st.faithful ? "  faithful" : "  classic"));
    // What changes with a key comes first, so that a narrow terminal cuts the rest.
    snprintf(b, sizeof b, "%s%s%s / %s  order %u/%u  row %u/%u  pattern %u  speed %u  tempo %u  vol %u",
             st.paused ? "PAUSED " : "", p.loop ? "loop " : "", clocktext(st.frame).c_str(),
             clocktext(s.length).c_str(), static_cast<unsigned>(st.order), static_cast<unsigned>(st.orders),
             static_cast<unsigned>(st.row), static_cast<unsigned>(st.rows), static_cast<unsigned>(st.pattern),
             static_cast<unsigned>(st.speed), static_cast<unsigned>(st.tempo), static_cast<unsigned>(st.volume));
    lines.emplace_back(b);
    std::string meter = "channels [";
    for (const trs_channel &c : p.chans) meter += meterchar(c);
    lines.push_back(meter + "]");
    lines.emplace_back(PLAYKEYS);
    for (std::string &l : lines) l = cut(l, width);
    return lines;
}

std::string startline(const songinfo &s, bool faithful, uint32_t channels) {
    char b[128];
    snprintf(b, sizeof b, " (%s%s, %u channels, %s)", clocktext(s.length).c_str(), s.loops ? " before it repeats" : "",
             static_cast<unsigned>(channels), faithful ? "tracker-faithful" : "classic");
    return "playing " + songname(s) + b;
}
