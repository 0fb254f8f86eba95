// Test-support builder of S3M files.
#include "s3mbuild.h"

#include <string.h>

namespace s3mtest {

namespace {

// Builds an S3M file in one growing buffer. Sections are appended in file order, while pointer
// slots are reserved as zeros and patched once the position of their target is known. Pointers
// count 16-byte paragraphs, so align has to run before each target is placed. Sample data comes
// last, after the patterns, and recs keeps the start of each sample record so that the final pass
// can fill in its data pointer.
void put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    put16(v, at, x & 0xFFFF);
    put16(v, at + 2, x >> 16);
}
// Rounds the size up to a multiple of 16: 0x61 becomes 0x70, and 0x70 stays.
void align(std::vector<uint8_t> &v) { v.resize((v.size() + 15) / 16 * 16, 0); }

}  // namespace

s3mmod simples3m() {
    s3mmod m;
    m.samples[0].name = "square";
    // The points are unsigned, so 0xC0 and 0x40 lie 64 above and below the centre 0x80.
    for (int i = 0; i < 32; i++) m.samples[0].data.push_back(i < 16 ? 0xC0 : 0x40);
    return m;
}

std::vector<uint8_t> builds3m(const s3mmod &m) {
    std::vector<uint8_t> v(0x60, 0);
    memcpy(v.data(), m.title.data(), m.title.size() < 28 ? m.title.size() : 28);
    v[0x1C] = 0x1A;
    v[0x1D] = 16;
    put16(v, 0x20, static_cast<uint32_t>(m.orders.size()));
    put16(v, 0x22, static_cast<uint32_t>(m.samples.size()));
    put16(v, 0x24, static_cast<uint32_t>(m.patterns.size()));
    put16(v, 0x26, m.flags);
    put16(v, 0x28, m.cwt);
    put16(v, 0x2A, m.ffi);
    memcpy(&v[0x2C], "SCRM", 4);
    v[0x30] = m.globalvol;
    v[0x31] = m.speed;
    v[0x32] = m.tempo;
    v[0x33] = m.mastervol;
    v[0x35] = m.pantable.empty() ? 0 : 252;
    for (size_t c = 0; c < 32; c++) v[0x40 + c] = c < m.channels.size() ? m.channels[c] : 255;
    v.insert(v.end(), m.orders.begin(), m.orders.end());
    const size_t insptr = v.size();
    v.resize(v.size() + 2 * m.samples.size(), 0);
    const size_t patptr = v.size();
    v.resize(v.size() + 2 * m.patterns.size(), 0);
    if (!m.pantable.empty()) {
        std::vector<uint8_t> pt = m.pantable;
        // The table takes exactly 32 bytes: a shorter one is filled with zeros, a longer one is
        // cut.
        pt.resize(32, 0);
        v.insert(v.end(), pt.begin(), pt.end());
    }
    std::vector<size_t> recs;
    for (size_t i = 0; i < m.samples.size(); i++) {
        align(v);
        put16(v, insptr + 2 * i, static_cast<uint32_t>(v.size() / 16));
        recs.push_back(v.size());
        const s3msmp &s = m.samples[i];
        v.resize(v.size() + 0x50, 0);
        const size_t r = recs.back();
        v[r] = s.type;
        // The byte count equals the point count only for 8-bit mono data, so other formats need
        // length set.
        put32(v, r + 0x10, s.length ? s.length : static_cast<uint32_t>(s.data.size()));
        put32(v, r + 0x14, s.loopstart);
        put32(v, r + 0x18, s.loopend);
        v[r + 0x1C] = s.volume;
        v[r + 0x1E] = s.pack;
        v[r + 0x1F] = s.flags;
        put32(v, r + 0x20, s.c2spd);
        memcpy(&v[r + 0x30], s.name.data(), s.name.size() < 28 ? s.name.size() : 28);
        memcpy(&v[r + 0x4C], s.type == 1 ? "SCRS" : "SCRI", 4);
    }
    for (size_t p = 0; p < m.patterns.size(); p++) {
        align(v);
        put16(v, patptr + 2 * p, static_cast<uint32_t>(v.size() / 16));
        const size_t start = v.size();
        v.resize(v.size() + 2, 0);
        // Scanning the whole list for each row lets a test give cells in any order. Cells of one
        // row keep their list order, a repeated channel is written twice, and rows from 64 up are
        // dropped.
        for (uint8_t row = 0; row < 64; row++) {
            for (const s3mcell &c : m.patterns[p]) {
                if (c.row != row) continue;
                uint8_t what = c.channel & 31;
                // The top three bits say which fields follow: channel 3 with note 0x40, instrument
                // 1 and nothing else is stored as 23 40 01.
                if (c.note != 255 || c.ins) what |= 0x20;
                if (c.vol != 255) what |= 0x40;
                if (c.cmd || c.info) what |= 0x80;
                // On channel 0 such a cell would emit a zero byte, which ends the row.
                if (!(what & 0xE0)) continue;  // nothing to store
                v.push_back(what);
                if (what & 0x20) {
                    v.push_back(c.note);
                    v.push_back(c.ins);
                }
                if (what & 0x40) v.push_back(c.vol);
                if (what & 0x80) {
                    v.push_back(c.cmd);
                    v.push_back(c.info);
                }
            }
            v.push_back(0);
        }
        // The stored length counts its own two bytes, so an empty pattern has 2 + 64 = 66.
        put16(v, start, static_cast<uint32_t>(v.size() - start));
    }
    for (size_t i = 0; i < m.samples.size(); i++) {
        if (m.samples[i].data.empty()) continue;
        align(v);
        // This pointer has 24 bits, high byte first and then a little-endian word: paragraph
        // 0x12345 is stored as 01 45 23.
        const uint32_t para = static_cast<uint32_t>(v.size() / 16);
        v[recs[i] + 0x0D] = static_cast<uint8_t>(para >> 16);
        put16(v, recs[i] + 0x0E, para & 0xFFFF);
        v.insert(v.end(), m.samples[i].data.begin(), m.samples[i].data.end());
    }
    return v;
}

}  // namespace s3mtest
