// Formatting trsplay's status display: each line built from parts that are
// dropped, least wanted first, until it fits the terminal's width, and the
// lines themselves kept by what matters most when the terminal is low.
#include "statusview.h"

#include <stdio.h>

#include <algorithm>

#include "showname.h"
#include "trs.h"

namespace {

// One piece of a line: its text, a shorter form ("" for none) and its rank
// (0 is kept longest).
struct part {
    std::string text, brief;
    int rank;
};

// The parts joined by sep, in their order: while the line is wider than cols
// columns, the least wanted part takes its brief form or, without one, goes;
// the last part left is cut.
std::string fit(std::vector<part> parts, const char *sep, size_t cols) {
    for (;;) {
        std::string s;
        for (const part &p : parts) s += (s.empty() ? "" : sep) + p.text;
        if (textcolumns(s) <= cols || parts.size() <= 1) return cutcolumns(s, cols);
        size_t worst = 0;
        for (size_t i = 1; i < parts.size(); i++)
            if (parts[i].rank >= parts[worst].rank) worst = i;
        part &w = parts[worst];
        if (!w.brief.empty()) {
            w.text = w.brief;
            w.brief.clear();
        } else {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(worst));
        }
    }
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

std::string songname(const songinfo &s) { return s.title.empty() ? s.name : s.name + " \"" + s.title + "\""; }

std::string num(uint32_t v) { return std::to_string(v); }

// "[2/3] "title"  faithful  path": the title before the path, and a path too
// long for the line cut from its start, so that the file's own name stays.
std::string titleline(const songinfo &s, bool faithful, size_t cols) {
    std::string head = "[" + std::to_string(s.index) + "/" + std::to_string(s.count) + "] ";
    if (!s.title.empty()) head += "\"" + s.title + "\"  ";
    head += !s.rules.empty() ? s.rules + "  " : faithful ? "faithful  " : "classic  ";
    size_t used = textcolumns(head);
    if (used + 8 > cols) return cutcolumns(head + s.name, cols);
    return head + cutcolumnsleft(s.name, cols - used);
}

}  // namespace

std::string clocktext(uint64_t frames, uint32_t rate) {
    uint64_t secs = frames / rate;
    char b[32];
    snprintf(b, sizeof b, "%u:%02u", static_cast<unsigned>(secs / 60), static_cast<unsigned>(secs % 60));
    return b;
}

std::string keysline(size_t cols) {
    return fit({{"space pause", "", 1},
                {"left/right order", "", 3},
                {"n/p file", "", 2},
                {"+/- volume", "", 4},
                {"1-9,0 mute channel", "1-9,0 mute", 6},
                {"l loop", "", 5},
                {"i instruments", "", 7},
                {"q quit", "", 0}},
               "  ", cols);
}

std::vector<std::string> statuslines(const songinfo &s, const playsnapshot &p, int width, int height) {
    const trs_status &st = p.st;
    size_t cols = width > 1 ? static_cast<size_t>(width - 1) : 0;
    // What changes with a key is kept longest, and the clock.
    std::vector<part> state;
    if (st.paused) state.push_back({"PAUSED", "", 0});
    if (p.loop) state.push_back({"loop", "", 2});
    // The song's own clock: where play is on the once-through timeline, after seeks too.
    state.push_back({clocktext(st.position, s.rate) + " / " + clocktext(s.length, s.rate),
                     clocktext(st.position, s.rate), 0});
    state.push_back({"order " + num(st.order) + "/" + num(st.orders), "", 3});
    state.push_back({"row " + num(st.row) + "/" + num(st.rows), "", 4});
    state.push_back({"pattern " + num(st.pattern), "", 7});
    state.push_back({"speed " + num(st.speed), "", 5});
    state.push_back({"tempo " + num(st.tempo), "", 6});
    state.push_back({"vol " + num(st.volume), "", 1});
    std::string meter = "channels [";
    for (const trs_channel &c : p.chans) meter += meterchar(c);
    meter += "]";

    // In the order shown, with the rank at which a low terminal drops each.
    struct line {
        std::string text;
        int rank;
    } all[] = {
        {titleline(s, st.faithful != 0, cols), 2},
        {fit(state, "  ", cols), 0},
        {cutcolumns(meter, cols), 3},
        {keysline(cols), 1},
    };
    size_t rows = height > 0 ? static_cast<size_t>(height) : 1;
    std::vector<std::string> lines;
    for (const line &l : all)
        if (static_cast<size_t>(l.rank) < rows) lines.push_back(l.text);
    return lines;
}

std::vector<std::string> instrumentlines(const moduleinfo &m) {
    std::vector<std::string> out;
    if (m.instruments.empty()) {
        out.push_back("no instrument names (a TRS file keeps none)");
        return out;
    }
    char num[16];
    for (size_t k = 0; k < m.instruments.size(); k++) {
        const moduleinstrument &ins = m.instruments[k];
        snprintf(num, sizeof num, "%3u ", static_cast<unsigned>(k + 1));
        out.push_back(num + showname(ins.name));
        // A sample named as its instrument, or not at all, adds nothing.
        for (const std::string &smp : ins.samples)
            if (!smp.empty() && smp != ins.name) out.push_back("      " + showname(smp));
    }
    return out;
}

std::vector<std::string> instrumentpage(const std::vector<std::string> &all, size_t page, size_t rows,
                                        size_t cols, size_t &pages) {
    pages = 0;
    if (rows < 2 || all.empty()) return {};
    const size_t per = rows - 1;
    pages = (all.size() + per - 1) / per;
    if (page >= pages) page = pages - 1;
    const size_t from = page * per, to = std::min(all.size(), from + per);
    std::string head = "instruments";
    if (pages > 1)
        head += " (page " + std::to_string(page + 1) + "/" + std::to_string(pages) + ", i for the " +
                (page + 1 < pages ? "next)" : "status only)");
    std::vector<std::string> out{cutcolumns(head, cols)};
    for (size_t i = from; i < to; i++) out.push_back(cutcolumns(all[i], cols));
    return out;
}

std::string startline(const songinfo &s, bool faithful, uint32_t channels) {
    char b[128];
    snprintf(b, sizeof b, " (%s%s, %u channels, %s)", clocktext(s.length, s.rate).c_str(),
             s.loops ? " before it repeats" : "", static_cast<unsigned>(channels),
             !s.rules.empty() ? s.rules.c_str()
             : faithful       ? "tracker-faithful"
                              : "classic");
    return "playing " + songname(s) + b;
}

std::string rulesname(uint16_t flags) {
    switch (flags & TRS_FLAG_TRACKERMASK) {
    case TRS_TRACKER_MOD: return "MOD";
    case TRS_TRACKER_S3M: return "S3M";
    default: return {};
    }
}
