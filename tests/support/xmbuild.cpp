// Test support: the XM writer.
#include "xmbuild.h"

#include <string.h>

namespace xmtest {

namespace {

// Writes an XM file through a little-endian writer that appends to one buffer. The version decides
// the layout: from 0x0104 on, patterns come before the instruments and sample data follows the
// headers of its instrument; below that, instruments come first, then the patterns, then all
// sample data together. Counts and sizes given as 0 or more override the derived ones in the
// headers only, so a test can make them disagree with the data.
struct writer {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8(v >> 8 & 0xFF);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void text(const char *s, size_t n) {
        size_t l = strlen(s);
        for (size_t i = 0; i < n; i++) u8(i < l ? static_cast<uint8_t>(s[i]) : 0);
    }
    void field(const std::string &s, size_t n) {
        for (size_t i = 0; i < n; i++) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    // Only ever grows the buffer: a declared size smaller than what was already written from start
    // removes nothing.
    void padto(size_t start, size_t size) {
        if (b.size() < start + size) b.resize(start + size, 0);
    }
};

std::vector<uint8_t> packcells(const xmpat &p, uint16_t channels) {
    std::vector<uint8_t> d;
    for (uint16_t r = 0; r < p.rows; r++)
        for (uint8_t ch = 0; ch < channels; ch++) {
            xmcell c;
            auto it = p.cells.find({r, ch});
            if (it != p.cells.end()) c = it->second;
            const uint8_t f[5] = {c.note, c.ins, c.vol, c.fx, c.param};
            // A reader takes a first byte with the top bit set as a mask, so the unpacked form
            // needs all five fields non-zero and a note below 0x80.
            if (f[0] && f[1] && f[2] && f[3] && f[4] && f[0] < 0x80) {
                d.insert(d.end(), f, f + 5);  // the unpacked form
                continue;
            }
            // Bit i announces field i: note 49 with volume byte 0x40 and nothing else is stored as
            // 85 31 40. A cell with five zero fields still takes one byte, 0x80.
            uint8_t mask = 0x80;
            for (int i = 0; i < 5; i++)
                if (f[i]) mask = static_cast<uint8_t>(mask | 1 << i);
            d.push_back(mask);
            for (int i = 0; i < 5; i++)
                if (f[i]) d.push_back(f[i]);
        }
    return d;
}

std::vector<uint8_t> sampledata(const xmsmp &s) {
    // Packed bytes are used as they are, and the points are then ignored.
    if (!s.packed.empty()) return s.packed;
    std::vector<uint8_t> d;
    int32_t prev = 0;
    for (int32_t v : s.points) {
        // Each point is stored as the difference from the one before, wrapped to the sample width:
        // 8-bit points 100 and -100 give 64 and then 38 in hex, since -200 + 256 = 56.
        uint32_t delta = static_cast<uint32_t>(v - prev);
        prev = v;
        d.push_back(static_cast<uint8_t>(delta));
        if (s.is16) d.push_back(static_cast<uint8_t>(delta >> 8));
    }
    return d;
}

// The table has room for 12 pairs whatever the count: missing points are zeros and further ones
// are dropped. The point count is written separately by buildxm.
void envelope(writer &w, const xmenv &e) {
    for (size_t j = 0; j < 12; j++) {
        w.u16(j < e.points.size() ? e.points[j].first : 0);
        w.u16(j < e.points.size() ? e.points[j].second : 0);
    }
}

}  // namespace

std::vector<uint8_t> buildxm(const xmmod &m) {
    writer w;
    w.text("Extended Module: ", 17);
    w.field(m.title, 20);
    w.u8(0x1A);
    w.field(m.tracker, 20);
    w.u16(m.version);
    w.u32(m.hdrsize);
    w.u16(m.ordnum >= 0 ? static_cast<unsigned>(m.ordnum) : static_cast<unsigned>(m.orders.size()));
    w.u16(m.restart);
    w.u16(m.channels);
    w.u16(m.patnum >= 0 ? static_cast<unsigned>(m.patnum) : static_cast<unsigned>(m.patterns.size()));
    w.u16(m.insnum >= 0 ? static_cast<unsigned>(m.insnum) : static_cast<unsigned>(m.instruments.size()));
    w.u16(m.flags);
    w.u16(m.tempo);
    w.u16(m.bpm);
    for (size_t i = 0; i < 256; i++) w.u8(i < m.orders.size() ? m.orders[i] : 0);
    // The header size is counted from offset 60, where its own field starts (17 + 20 + 1 + 20 +
    // 2). The fields and the order table fill 276 bytes, so a larger size adds zeros and a smaller
    // one cuts what was written.
    w.b.resize(60 + m.hdrsize, 0);

    const bool old = m.version < 0x0104, rowbyte = m.version < 0x0103;
    // Kept as a lambda because the patterns are written at one of two places, depending on the
    // version.
    auto patterns = [&] {
        for (const xmpat &p : m.patterns) {
            std::vector<uint8_t> d = p.useraw ? p.raw : packcells(p, m.channels);
            size_t start = w.b.size();
            // The default covers the fields below: 4 for the length, 1 for the type, 1 or 2 for
            // the rows and 2 for the packed size.
            uint32_t hdrlen = p.hdrlen ? p.hdrlen : rowbyte ? 8 : 9;
            w.u32(hdrlen);
            w.u8(0);
            // The one-byte form stores rows minus one, so 64 rows become 63 and 256 still fits.
            if (rowbyte)
                w.u8(p.rows - 1u);
            else
                w.u16(p.rows);
            w.u16(p.packedsize >= 0 ? static_cast<unsigned>(p.packedsize) : static_cast<unsigned>(d.size()));
            w.padto(start, hdrlen);
            w.b.insert(w.b.end(), d.begin(), d.end());
        }
    };
    if (!old) patterns();

    std::vector<uint8_t> alldata;  // the old layout's data area
    for (const xmins &ins : m.instruments) {
        size_t start = w.b.size();
        unsigned n =
            ins.smpnum >= 0 ? static_cast<unsigned>(ins.smpnum) : static_cast<unsigned>(ins.samples.size());
        w.u32(ins.size);
        w.field(ins.name, 22);
        w.u8(0);
        w.u16(n);
        // An instrument with a count of 0 ends after its short header, and samples it may hold are
        // not written.
        if (n == 0) {
            w.padto(start, ins.size);
            continue;
        }
        w.u32(ins.smphdrsize);
        for (int i = 0; i < 96; i++) w.u8(ins.notemap[i]);
        envelope(w, ins.venv);
        envelope(w, ins.penv);
        w.u8(ins.venv.num >= 0 ? static_cast<unsigned>(ins.venv.num)
                               : static_cast<unsigned>(ins.venv.points.size()));
        w.u8(ins.penv.num >= 0 ? static_cast<unsigned>(ins.penv.num)
                               : static_cast<unsigned>(ins.penv.points.size()));
        w.u8(ins.venv.sustain);
        w.u8(ins.venv.loopstart);
        w.u8(ins.venv.loopend);
        w.u8(ins.penv.sustain);
        w.u8(ins.penv.loopstart);
        w.u8(ins.penv.loopend);
        w.u8(ins.venv.type);
        w.u8(ins.penv.type);
        w.u8(ins.vibtype);
        w.u8(ins.vibsweep);
        w.u8(ins.vibdepth);
        w.u8(ins.vibrate);
        w.u16(ins.fadeout);
        w.u16(0);
        w.padto(start, ins.size);
        // Data is collected first because all sample headers of an instrument precede its first
        // data byte.
        std::vector<std::vector<uint8_t>> data;
        for (const xmsmp &s : ins.samples) {
            data.push_back(sampledata(s));
            size_t hs = w.b.size();
            // The derived length is in bytes, so 16 points of 16 bits give 32.
            w.u32(s.length >= 0 ? static_cast<uint32_t>(s.length)
                                : static_cast<uint32_t>(data.back().size()));
            w.u32(s.loopstart);
            w.u32(s.looplen);
            w.u8(s.volume);
            w.u8(static_cast<uint8_t>(s.finetune));
            w.u8(static_cast<unsigned>(s.loop | (s.is16 ? 0x10 : 0)));
            w.u8(s.panning);
            w.u8(static_cast<uint8_t>(s.relnote));
            w.u8(s.packed.empty() ? 0u : 0xADu);
            w.field(s.name, 22);
            w.padto(hs, ins.smphdrsize);
        }
        std::vector<uint8_t> &to = old ? alldata : w.b;
        for (const auto &d : data) to.insert(to.end(), d.begin(), d.end());
    }
    // alldata was filled in instrument order, and it has to follow the patterns in this layout.
    if (old) {
        patterns();
        w.b.insert(w.b.end(), alldata.begin(), alldata.end());
    }
    return w.b;
}

xmsmp ramp(uint32_t n, bool is16) {
    xmsmp s;
    s.is16 = is16;
    // Counting from 1 makes each stored difference 1, so 16 points of 8 bits become sixteen 01
    // bytes.
    for (uint32_t i = 0; i < n; i++) s.points.push_back(static_cast<int32_t>(i + 1));
    return s;
}

xmmod simplexm() {
    xmmod m;
    xmins ins;
    ins.samples.push_back(ramp(16));
    m.instruments.push_back(ins);
    return m;
}

}  // namespace xmtest
