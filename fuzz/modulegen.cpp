// Valid modules from fuzz bytes: header, orders, patterns, instruments with
// envelopes and samples of every loop kind, each value inside what the module
// check accepts and its edges often.
#include "modulegen.h"

#include <string.h>

namespace {

using trstest::cell;
using trstest::instrument;
using trstest::module;
using trstest::pattern;
using trstest::sample;

// Bulk contents (sample points, panning, note maps) come from a generator
// seeded by the input, so they cost the fuzzer a byte or two, not thousands.
struct lcg {
    uint32_t s;
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

std::vector<envpoint> envpoints(fuzzbytes &in, uint32_t n) {
    std::vector<envpoint> pts;
    for (uint32_t k = 0; k < n; k++)
        pts.push_back(envpoint{static_cast<uint16_t>(1 + in.u8()), static_cast<uint16_t>(in.u8() % 65)});
    return pts;
}

void envelopes(fuzzbytes &in, instrument &ins) {
    uint8_t which = in.u8();
    for (int e = 0; e < 2; e++) {
        if (!(which & (1 << e))) continue;
        uint32_t n = 1 + in.below(TRS_ENVPOINTS);
        std::vector<envpoint> pts = envpoints(in, n);
        // Sustain and loop end may name any point, or none; the loop start lies
        // at or before the last point.
        uint8_t sustain = in.u8();
        uint8_t loopstart = static_cast<uint8_t>(in.below(n));
        uint8_t loopend = (which & 0x10) ? static_cast<uint8_t>(in.below(n + 2)) : uint8_t{TRS_NOSAMPLE};
        if (e == 0)
            ins.volenv(pts, sustain, loopstart, loopend);
        else
            ins.panenv(pts, sustain, loopstart, loopend);
    }
    if (which & 0x04) ins.rec.fadeout = in.u16();
    if (which & 0x08) {
        ins.rec.avtype = static_cast<uint8_t>(in.below(4));
        ins.rec.avsweep = in.u8();
        ins.rec.avdepth = in.u8();
        ins.rec.avrate = in.u8();
    }
}

sample gensample(fuzzbytes &in) {
    sample s;
    uint8_t kind = in.u8();
    s.is16 = (kind & 1) != 0;
    uint32_t len = 1u + (in.u16() & ((kind & 2) ? 0xFFFu : 0x3Fu));
    lcg g{in.u16()};
    int32_t lo = s.is16 ? -32768 : -128, span = s.is16 ? 65536 : 256;
    for (uint32_t i = 0; i < len; i++)
        s.points.push_back(lo + static_cast<int32_t>(g.next() % static_cast<uint32_t>(span)));
    s.defvol = static_cast<uint8_t>(in.u8() % 65);
    s.defpan = in.u8();
    s.relpitch = static_cast<int16_t>(in.u16());
    uint8_t loop = static_cast<uint8_t>((kind >> 2) % 3);
    uint8_t bounds = static_cast<uint8_t>(kind >> 4);
    if (loop == 0) {
        // Play may end before the stored points do.
        if (bounds & 1) s.loopend = 1 + in.below(len);
        return s;
    }
    s.loop = loop == 1 ? uint8_t{TRS_SMP_LOOP} : uint8_t{TRS_SMP_LOOP | TRS_SMP_PINGPONG};
    switch (bounds % 6) {
    case 0:  // a one-point loop at the end
        s.loopstart = len - 1;
        s.loopend = len;
        break;
    case 1:  // no room to loop: plays unlooped to its loop end
        s.loopend = 1 + in.below(len);
        s.loopstart = s.loopend + ((bounds & 8) ? in.u32() : in.below(3));
        break;
    case 2:  // a loop start that is negative as a position
        s.loopend = 1 + in.below(len);
        s.loopstart = 0x80000000u | in.u32();
        break;
    default:
        s.loopstart = in.below(len);
        s.loopend = s.loopstart + 1 + in.below(len - s.loopstart);
        break;
    }
    if (s.loopstart >= len) {
        s.autoguard = false;  // no point at the loop start to copy
        s.guard = s.points.back();
    }
    return s;
}

instrument geninstrument(fuzzbytes &in) {
    instrument ins;
    uint32_t n = 1 + in.below(3);
    for (uint32_t k = 0; k < n; k++) ins.samples.push_back(gensample(in));
    uint8_t map = in.u8();
    if (map != 0) {
        // Every entry, those naming no sample (up to 255) included.
        lcg g{map};
        for (uint8_t &e : ins.rec.notemap) {
            uint32_t r = g.next() % 8;
            e = static_cast<uint8_t>(r < 6 ? r % n : r == 6 ? n + g.next() % 8 : uint32_t{TRS_NOSAMPLE});
        }
    }
    envelopes(in, ins);
    return ins;
}

pattern genpattern(fuzzbytes &in, uint32_t channels, uint32_t insnum) {
    pattern p;
    uint8_t r = in.u8();
    p.rows = r == 0 ? uint32_t{TRS_MAXROWS} : 1 + r % 64u;
    for (uint32_t row = 0; row < p.rows; row++) {
        uint8_t c = in.u8();
        if (c & 0x80) continue;  // an empty row costs one byte
        uint32_t ch = 0;
        for (uint32_t k = 0; k < (c & 7) && ch < channels; k++) {
            ch += in.below(4);
            if (ch >= channels) break;
            uint8_t mask = in.u8();
            cell x;
            x.ch = static_cast<uint8_t>(ch);
            if (mask & 1) x.note = static_cast<uint8_t>(in.below(TRS_NOTE_KEYOFF + 1));
            if (mask & 2) x.ins = (mask & 0x10) ? in.u8() : static_cast<uint8_t>(1 + in.below(insnum));
            if (mask & 4) x.vol = in.u8();
            if (mask & 8) {
                x.fx = static_cast<uint8_t>(in.below(TRS_MAXEFFECT + 5));  // a few past 51 are ignored
                x.param = in.u8();
            }
            if (!x.note && !x.ins && !x.vol && !x.fx && !x.param) x.vol = 0x40;
            p.set(row, x);
            ch++;
        }
    }
    return p;
}

// The pitch bounds of the frequency mode, or a narrower range inside them.
void pitchbounds(fuzzbytes &in, bool linear, int32_t &minp, int32_t &maxp) {
    int32_t lo = linear ? TRS_LINEAR_MINPITCH : TRS_AMIGA_MINPITCH;
    int32_t hi = linear ? TRS_LINEAR_MAXPITCH : TRS_AMIGA_MAXPITCH;
    uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
    minp = lo;
    maxp = hi;
    switch (in.u8() % 4) {
    case 2:
        minp = lo + static_cast<int32_t>(in.u32() % span);
        maxp = minp + static_cast<int32_t>(in.u32() % (static_cast<uint32_t>(hi - minp) + 1));
        break;
    case 3: minp = maxp = (in.u8() & 1) ? hi : lo; break;
    default: break;
    }
}

}  // namespace

genmodule genmodulefrom(fuzzbytes &in) {
    genmodule g;
    module &m = g.desc;
    m.flags = static_cast<uint16_t>(in.u8() & (TRS_FLAG_LINEAR | TRS_FLAG_FIXEDPAN | TRS_FLAG_DELTA |
                                               TRS_FLAG_FAITHFUL | TRS_FLAG_POWERPAN));
    m.channels = 1 + in.below(TRS_MAXCHANNELS);
    m.initspeed = in.u8();
    m.inittempo = static_cast<uint8_t>(1 + in.below(255));
    lcg pan{in.u8()};
    for (uint8_t &p : m.initpan) p = static_cast<uint8_t>(pan.next());
    uint32_t ordnum = 1 + in.u8();
    uint32_t patnum = 1 + in.below(8);
    m.orders.clear();
    for (uint32_t k = 0; k < ordnum; k++) m.orders.push_back(static_cast<uint8_t>(in.below(patnum)));
    // restart may equal ordnum (the entry past the song is 0, a pattern), but
    // not when that entry would be the 257th.
    m.restart = in.below(ordnum < TRS_MAXORDERS ? ordnum + 1 : ordnum);
    uint32_t insnum = 1 + in.below(4);
    for (uint32_t i = 0; i < insnum; i++) m.instruments.push_back(geninstrument(in));
    m.patterns.clear();
    for (uint32_t p = 0; p < patnum; p++) m.patterns.push_back(genpattern(in, m.channels, insnum));
    int32_t minp, maxp;
    pitchbounds(in, (m.flags & TRS_FLAG_LINEAR) != 0, minp, maxp);
    g.bytes = trstest::build(m);
    memcpy(g.bytes.data() + offsetof(trsheader, minpitch), &minp, sizeof minp);
    memcpy(g.bytes.data() + offsetof(trsheader, maxpitch), &maxp, sizeof maxp);
    return g;
}
