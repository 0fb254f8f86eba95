// Writes MOD files from the plain description of modbuild.h.
#include "modbuild.h"

#include <string.h>

namespace modtest {

namespace {

// Serialises a described song into MOD bytes by appending to one vector, so the order of the
// pushes is the file layout: title, sample headers, orders, signature, pattern cells, sample
// points. An empty signature selects the 15-sample layout, which has no signature field. Song and
// sample lengths left at -1 are derived from the containers; a value of 0 or more is written as
// given, even when it contradicts them.
void be16(std::vector<uint8_t> &o, unsigned v) {
    o.push_back(static_cast<uint8_t>(v >> 8));
    o.push_back(static_cast<uint8_t>(v));
}

void name(std::vector<uint8_t> &o, const std::string &s, size_t n) {
    for (size_t i = 0; i < n; i++) o.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

}  // namespace

std::vector<uint8_t> buildmod(const modsong &m) {
    const bool st = m.signature.empty();
    const size_t nsmp = st ? 15 : 31;
    std::vector<uint8_t> o;
    name(o, m.title, 20);
    for (size_t s = 0; s < nsmp; s++) {
        modsmp x = s < m.samples.size() ? m.samples[s] : modsmp{};
        // An unused slot must be silenced here, because a default modsmp carries volume 64.
        if (s >= m.samples.size()) x.volume = 0;
        name(o, x.name, 22);
        be16(o, x.lengthwords >= 0 ? static_cast<unsigned>(x.lengthwords)
                                   : static_cast<unsigned>(x.points.size() / 2));
        o.push_back(x.finetune);
        o.push_back(x.volume);
        be16(o, x.loopstart);
        be16(o, x.looplen);
    }
    o.push_back(static_cast<uint8_t>(m.songlen >= 0 ? m.songlen : static_cast<int>(m.orders.size())));
    o.push_back(m.restart);
    for (size_t k = 0; k < 128; k++) o.push_back(k < m.orders.size() ? m.orders[k] : 0);
    if (!st) name(o, m.signature, 4);
    for (const modpat &p : m.patterns)
        for (int row = 0; row < 64; row++)
            for (int ch = 0; ch < m.channels; ch++) {
                auto it = p.cells.find({row, ch});
                modcell c = it == p.cells.end() ? modcell{} : it->second;
                // The sample number is split over two bytes: sample 0x12, period 0x1AC and effect
                // 0xC give 11 AC 2C.
                o.push_back(static_cast<uint8_t>((c.smp & 0xF0) | (c.period >> 8 & 0x0F)));
                o.push_back(static_cast<uint8_t>(c.period));
                o.push_back(static_cast<uint8_t>((c.smp & 0x0F) << 4 | (c.fx & 0x0F)));
                o.push_back(c.param);
            }
    for (size_t s = 0; s < m.samples.size() && s < nsmp; s++)
        for (int8_t v : m.samples[s].points) o.push_back(static_cast<uint8_t>(v));
    return o;
}

modsmp square(const std::string &name, int words) {
    modsmp s;
    s.name = name;
    // Eight points high, then eight low, so one wave takes 16 points or 8 words.
    for (int i = 0; i < words * 2; i++) s.points.push_back(static_cast<int8_t>((i / 8) % 2 ? -64 : 64));
    return s;
}

}  // namespace modtest
