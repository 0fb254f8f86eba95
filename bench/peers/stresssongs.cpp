// The stress songs, built with the XM writer of the test support.
#include "stresssongs.h"

#include "xmbuild.h"

namespace {

using xmtest::xmcell;
using xmtest::xmins;
using xmtest::xmmod;
using xmtest::xmsmp;

xmins oneinstrument(xmsmp s) {
    xmins ins;
    ins.samples.push_back(std::move(s));
    return ins;
}

}  // namespace

std::vector<uint8_t> chipsong() {
    xmmod m;
    m.channels = 24;
    m.tempo = 3;  // three ticks a row: the arpeggios move on every tick
    m.bpm = 150;
    // Square, saw, triangle and pulse shapes of 2..64 points, looped whole.
    const uint32_t lengths[] = {2, 4, 8, 16, 32, 64, 12, 24};
    for (int i = 0; i < 8; i++) {
        xmsmp s;
        uint32_t n = lengths[i];
        for (uint32_t k = 0; k < n; k++) {
            int32_t v;
            switch (i % 4) {
            case 0: v = k < n / 2 ? 100 : -100; break;                   // square
            case 1: v = static_cast<int32_t>(k * 200 / n) - 100; break;  // saw
            case 2:
                v = k < n / 2 ? static_cast<int32_t>(k * 400 / n) - 100
                              : 300 - static_cast<int32_t>(k * 400 / n);
                break;                                 // triangle
            default: v = k < n / 4 ? 90 : -30; break;  // pulse
            }
            s.points.push_back(v);
        }
        s.loop = 1;
        s.loopstart = 0;
        s.looplen = n;
        s.volume = 40;
        m.instruments.push_back(oneinstrument(s));
    }
    // Two patterns of 64 rows: every channel restarts its note every 8 rows,
    // between C-5 and B-7, half of them with an arpeggio.
    m.patterns.assign(2, xmtest::xmpat{});
    for (int p = 0; p < 2; p++)
        for (uint16_t row = 0; row < 64; row += 8)
            for (uint8_t ch = 0; ch < m.channels; ch++) {
                xmcell c;
                c.note = static_cast<uint8_t>(61 + (ch * 7 + row / 8 * 5 + p * 3) % 36);
                c.ins = static_cast<uint8_t>(1 + (ch + row / 8) % 8);
                if (ch % 2 == 0) {
                    c.fx = 0;
                    c.param = p == 0 ? 0x37 : 0x47;
                }
                m.patterns[static_cast<size_t>(p)].set(row, ch, c);
            }
    m.orders = {0, 1, 0, 1};
    return xmtest::buildxm(m);
}

std::vector<uint8_t> widesong() {
    xmmod m;
    m.channels = 32;
    for (int i = 0; i < 4; i++) {
        xmsmp s;
        s.is16 = i % 2 == 0;
        uint32_t n = 1777 + 311 * static_cast<uint32_t>(i);
        for (uint32_t k = 0; k < n; k++) {
            int32_t v = static_cast<int32_t>((k * (37 + static_cast<uint32_t>(i)) * 97) % 511) - 255;
            s.points.push_back(s.is16 ? v * 128 : v / 2);
        }
        s.loop = i / 2 == 0 ? 1 : 2;
        uint32_t unit = s.is16 ? 2 : 1;  // XM loops are given in bytes
        s.loopstart = 100 * unit;
        s.looplen = (n - 100) * unit;
        m.instruments.push_back(oneinstrument(s));
    }
    for (uint8_t ch = 0; ch < m.channels; ch++) {
        xmcell c;
        c.note = static_cast<uint8_t>(25 + 2 * ch);
        c.ins = static_cast<uint8_t>(ch % 4 + 1);
        m.patterns[0].set(0, ch, c);
    }
    return xmtest::buildxm(m);
}

std::vector<uint8_t> idlesong() {
    xmmod m;
    m.channels = 4;
    xmsmp s;
    s.points.assign(64, 10);
    m.instruments.push_back(oneinstrument(s));  // one instrument, never played
    return xmtest::buildxm(m);
}

std::vector<uint8_t> highsong() {
    xmmod m;
    m.channels = 16;
    for (int i = 0; i < 4; i++) {
        xmsmp s;
        s.is16 = i % 2 == 0;
        uint32_t n = 20011 + 313 * static_cast<uint32_t>(i);
        for (uint32_t k = 0; k < n; k++) {
            int32_t v = static_cast<int32_t>((k * (41 + static_cast<uint32_t>(i)) * 89) % 509) - 254;
            s.points.push_back(s.is16 ? v * 128 : v / 2);
        }
        s.loop = i / 2 == 0 ? 1 : 2;
        uint32_t unit = s.is16 ? 2 : 1;  // XM loops are given in bytes
        s.loopstart = 1000 * unit;
        s.looplen = (n - 1000) * unit;
        s.relnote = 12;
        m.instruments.push_back(oneinstrument(s));
    }
    // Notes 78..93 with the sample an octave up: 8363 Hz * 2^((note + 12 - 49) / 12)
    // against 44100 Hz is a step of about 2.0 to 4.9.
    for (uint8_t ch = 0; ch < m.channels; ch++) {
        xmcell c;
        c.note = static_cast<uint8_t>(78 + ch);
        c.ins = static_cast<uint8_t>(ch % 4 + 1);
        m.patterns[0].set(0, ch, c);
    }
    return xmtest::buildxm(m);
}
