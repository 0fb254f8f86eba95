// Test support: the TRS image builder.
#include "trsbuild.h"

#include <string.h>

#include <algorithm>
#include <stdexcept>

namespace trstest {

// Turns a module description into the bytes of a TRS image. Tests fill the description through
// set, volenv, panenv and the defaults of the constructors. build then reserves the fixed part,
// appends instruments, patterns and the two sample areas, and records each offset in a local
// header that it copies to the front at the end. Because the fixed part is reserved first, the
// size of the output is at each step the file offset of the next item.
void pattern::set(uint32_t row, cell c) {
    if (cells.size() <= row) cells.resize(row + 1);
    auto &r = cells[row];
    // Finds the first cell at or past this channel. An equal channel is replaced, otherwise
    // inserting before the found cell keeps the order: setting channels 0, 4 and then 2 gives 0,
    // 2, 4.
    auto it = std::find_if(r.begin(), r.end(), [&](const cell &x) { return x.ch >= c.ch; });
    if (it != r.end() && it->ch == c.ch)
        *it = c;
    else
        r.insert(it, c);
}

// Shared by volenv and panenv, which pass the matching fields of rec by reference. The points come
// by value because the last delta is overwritten. An empty list or one longer than TRS_ENVPOINTS
// throws before anything is changed.
static void setenv(uint8_t &last, uint8_t &sus, uint8_t &ls, uint8_t &le, envpoint *dst,
                   std::vector<envpoint> pts, uint8_t sustain, uint8_t loopstart, uint8_t loopend) {
    if (pts.empty() || pts.size() > TRS_ENVPOINTS) throw std::invalid_argument("envelope points");
    for (int i = 0; i < TRS_ENVPOINTS; i++) dst[i] = envpoint{0, 0};
    pts.back().delta = 0;
    for (size_t i = 0; i < pts.size(); i++) dst[i] = pts[i];
    // This is the index of the last point, not the count: three points store 2.
    last = static_cast<uint8_t>(pts.size() - 1);
    sus = sustain;
    ls = loopstart;
    le = loopend;
}

instrument::instrument() {
    // Clearing has to come before the defaults below; the fields not named there, such as vlast
    // and plast, stay 0.
    memset(&rec, 0, sizeof rec);
    rec.fadeout = 0xFFFF;
    rec.vsustain = 255;
    rec.vloopend = 255;
    rec.vpoints[0] = rec.vpoints[1] = envpoint{1, 64};
    rec.psustain = 255;
    rec.ploopend = 255;
    rec.ppoints[0] = rec.ppoints[1] = envpoint{1, 32};
}

void instrument::volenv(std::vector<envpoint> pts, uint8_t sustain, uint8_t loopstart, uint8_t loopend) {
    setenv(rec.vlast, rec.vsustain, rec.vloopstart, rec.vloopend, rec.vpoints, std::move(pts), sustain,
           loopstart, loopend);
}

void instrument::panenv(std::vector<envpoint> pts, uint8_t sustain, uint8_t loopstart, uint8_t loopend) {
    setenv(rec.plast, rec.psustain, rec.ploopstart, rec.ploopend, rec.ppoints, std::move(pts), sustain,
           loopstart, loopend);
}

module::module() { memset(initpan, 128, sizeof initpan); }

template <typename T>
static void put(std::vector<uint8_t> &out, size_t at, const T &v) {
    // Copies the object as it lies in memory, in the host's byte order. The caller must make sure
    // that at + sizeof v is within out.
    memcpy(out.data() + at, &v, sizeof v);
}

template <typename T>
static void append(std::vector<uint8_t> &out, const T &v) {
    size_t at = out.size();
    out.resize(at + sizeof v);
    put(out, at, v);
}

// Gives the extra point stored after each sample. A plain forward loop takes the point at
// loopstart, so 10 20 30 with loopstart 1 gets 20; ping-pong and unlooped samples repeat the last
// point. A loopstart outside the points throws through at().
static int32_t guardof(const sample &s) {
    if (!s.autoguard) return s.guard;
    if (s.points.empty()) return 0;
    if (s.loop == TRS_SMP_LOOP) return s.points.at(s.loopstart);
    return s.points.back();
}

std::vector<uint8_t> build(const module &m) {
    trsheader h;
    memset(&h, 0, sizeof h);
    memcpy(h.magic, TRS_MAGIC, TRS_MAGICSIZE);
    h.ordnum = static_cast<uint32_t>(m.orders.size());
    h.restart = m.restart;
    h.channels = m.channels;
    h.patnum = static_cast<uint32_t>(m.patterns.size());
    h.insnum = static_cast<uint32_t>(m.instruments.size());
    h.initspeed = m.initspeed;
    h.inittempo = m.inittempo;
    h.flags = m.flags;
    bool linear = (m.flags & TRS_FLAG_LINEAR) != 0;
    h.minpitch = linear ? TRS_LINEAR_MINPITCH : TRS_AMIGA_MINPITCH;
    h.maxpitch = linear ? TRS_LINEAR_MAXPITCH : TRS_AMIGA_MAXPITCH;
    memcpy(h.initpan, m.initpan, 32);
    for (size_t i = 0; i < m.orders.size() && i < 256; i++) h.orders[i] = m.orders[i];

    std::vector<uint8_t> out(TRS_FIXEDSIZE);
    // Global sample numbering in instrument order, as the converter assigns it.
    std::vector<const sample *> all;
    for (size_t i = 0; i < m.instruments.size(); i++) {
        const instrument &ins = m.instruments[i];
        h.instab[i] = static_cast<uint32_t>(out.size());
        // Works on a copy, so the sample count is filled in without touching the caller's
        // description.
        trsinstr rec = ins.rec;
        rec.smpnum = static_cast<uint32_t>(ins.samples.size());
        append(out, rec);
        for (const sample &s : ins.samples) {
            trssample sh;
            memset(&sh, 0, sizeof sh);
            uint32_t len = static_cast<uint32_t>(s.points.size());
            sh.loopstart = s.loop ? s.loopstart : 0;
            // An end of 0 is replaced by the length for looped samples as well.
            sh.loopend = s.loopend ? s.loopend : len;
            sh.smpflags = static_cast<uint8_t>(s.loop | (s.is16 ? TRS_SMP_16BIT : 0));
            sh.defvol = s.defvol;
            sh.defpan = s.defpan;
            sh.relpitch = s.relpitch;
            // The number is the sample's position in all, and the area passes below use the same
            // number to index smptab.
            sh.dataindex = static_cast<uint16_t>(all.size());
            append(out, sh);
            all.push_back(&s);
        }
    }
    for (size_t i = 0; i < m.patterns.size(); i++) {
        const pattern &p = m.patterns[i];
        h.pattab[i] = static_cast<uint32_t>(out.size());
        append(out, p.rows);
        // Raw bytes replace the cells entirely and get no row terminators added.
        if (!p.raw.empty()) {
            out.insert(out.end(), p.raw.begin(), p.raw.end());
            continue;
        }
        // Rows without cells still emit their terminator, and cells stored at or past p.rows are
        // not written.
        for (uint32_t r = 0; r < p.rows; r++) {
            if (r < p.cells.size()) {
                for (const cell &c : p.cells[r]) {
                    uint8_t head = c.ch;
                    // The flag bits share the byte with the channel and announce the fields that
                    // follow: a cell on channel 2 with only a volume becomes TRS_CELL_VOL | 2 and
                    // the volume byte.
                    if (c.note || c.ins) head |= TRS_CELL_NOTE;
                    if (c.vol) head |= TRS_CELL_VOL;
                    if (c.fx || c.param) head |= TRS_CELL_FX;
                    // A cell without content is dropped; on channel 0 its head would be 0, the
                    // byte that ends a row.
                    if (head == c.ch) continue;
                    out.push_back(head);
                    if (head & TRS_CELL_NOTE) {
                        out.push_back(c.note);
                        out.push_back(c.ins);
                    }
                    if (head & TRS_CELL_VOL) out.push_back(c.vol);
                    if (head & TRS_CELL_FX) {
                        out.push_back(c.fx);
                        out.push_back(c.param);
                    }
                }
            }
            out.push_back(0);
        }
    }
    h.smpofs = static_cast<uint32_t>(out.size());
    bool delta = (m.flags & TRS_FLAG_DELTA) != 0;
    // 8-bit area
    std::vector<uint8_t> a8;
    for (size_t g = 0; g < all.size(); g++) {
        const sample &s = *all[g];
        if (s.is16) continue;
        // Indexed by the global number, not by the place in the area: if sample 0 is 16-bit and
        // sample 1 is 8-bit, sample 1 lies at smpofs itself.
        h.smptab[g] = h.smpofs + static_cast<uint32_t>(a8.size());
        for (int32_t v : s.points) a8.push_back(static_cast<uint8_t>(v));
        a8.push_back(static_cast<uint8_t>(guardof(s)));
    }
    while (a8.size() % 16) a8.push_back(0);
    // Taken after the padding, because the 16-bit offsets below are counted from the padded end.
    h.smp8len = static_cast<uint32_t>(a8.size());
    std::vector<uint16_t> a16;
    for (size_t g = 0; g < all.size(); g++) {
        const sample &s = *all[g];
        if (!s.is16) continue;
        // a16 counts words while the table holds byte offsets, hence the factor 2.
        h.smptab[g] = h.smpofs + h.smp8len + 2 * static_cast<uint32_t>(a16.size());
        for (int32_t v : s.points) a16.push_back(static_cast<uint16_t>(v));
        a16.push_back(static_cast<uint16_t>(guardof(s)));
    }
    while (a16.size() % 8) a16.push_back(0);
    // This length is in 16-bit points, not bytes.
    h.smp16len = static_cast<uint32_t>(a16.size());
    if (delta) {
        // The previous value is not reset between samples, so the differences run through guard
        // points and padding too. They wrap modulo 256: 5, 3, 10 becomes 5, 254, 7. Sizes do not
        // change, so the offsets in smptab still hold.
        uint8_t prev8 = 0;
        for (uint8_t &b : a8) {
            uint8_t v = b;
            b = static_cast<uint8_t>(v - prev8);
            prev8 = v;
        }
        uint16_t prev16 = 0;
        for (uint16_t &w : a16) {
            uint16_t v = w;
            w = static_cast<uint16_t>(v - prev16);
            prev16 = v;
        }
    }
    out.insert(out.end(), a8.begin(), a8.end());
    for (uint16_t w : a16) append(out, w);
    // The header goes in only now, when its offsets and lengths are all known.
    put(out, 0, h);
    return out;
}

image exactcopy(const std::vector<uint8_t> &v) {
    image im;
    im.size = v.size();
    // A zero-length array still gives a non-null pointer, and the copy is then skipped.
    im.bytes.reset(new uint8_t[v.size()]);
    if (!v.empty()) memcpy(im.bytes.get(), v.data(), v.size());
    return im;
}

module simplemodule(uint32_t channels) {
    module m;
    m.channels = channels;
    instrument ins;
    sample s;
    // Gives 32 points at -100, then 32 at 100. The loop spans all 64, so the guard point is the
    // first one, -100.
    for (int i = 0; i < 64; i++) s.points.push_back((i & 32) ? 100 : -100);
    s.loop = TRS_SMP_LOOP;
    s.loopstart = 0;
    s.loopend = 64;
    ins.samples.push_back(s);
    m.instruments.push_back(ins);
    return m;
}

}  // namespace trstest
