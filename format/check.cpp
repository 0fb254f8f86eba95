// The module check: follows every record the engine will follow and refuses
// the image at the first constraint it breaks. Every offset and extent is
// formed in 64 bits and compared with the image length before a byte is read;
// records are copied out with memcpy, so the image needs no alignment.
#include "check.h"

#include <string.h>

#include "trs.h"

namespace {

constexpr uint32_t KNOWNFLAGS = TRS_FLAG_LINEAR | TRS_FLAG_FIXEDPAN | TRS_FLAG_DELTA | TRS_FLAG_FAITHFUL |
                                TRS_FLAG_POWERPAN | TRS_FLAG_EXTENDED | TRS_FLAG_MANYSAMPLES |
                                TRS_FLAG_TRACKERMASK | TRS_FLAG_S3MFASTSLIDES | TRS_FLAG_S3MAMIGALIMITS |
                                TRS_FLAG_S3MVOL0OPT | TRS_FLAG_MODVBLANK;
constexpr uint32_t S3MFLAGS = TRS_FLAG_S3MFASTSLIDES | TRS_FLAG_S3MAMIGALIMITS | TRS_FLAG_S3MVOL0OPT;
constexpr uint32_t MODFLAGS = TRS_FLAG_MODVBLANK;
// Scream Tracker 3 divides by the C-4 rate, which its files hold in 16 bits.
constexpr uint32_t MAXC2SPD = 65535;
constexpr uint64_t MAXAREAPOINTS = uint64_t{1} << 30;

std::string num(uint64_t v) { return std::to_string(v); }

class checker {
public:
    checker(const uint8_t *image, size_t len) : img_(image), len_(len) {}

    std::string run() {
        if (len_ < TRS_FIXEDSIZE)
            return "image of " + num(len_) + " bytes is shorter than its fixed part (" + num(TRS_FIXEDSIZE) +
                   ")";
        if (!trs_ismagic(img_)) return "not a TRS image (bad magic)";
        memcpy(&h_, img_, sizeof h_);
        std::string e = header();
        if (e.empty()) e = orders();
        for (uint32_t p = 0; e.empty() && p < h_.patnum; p++) e = pattern(p);
        for (uint32_t i = 0; e.empty() && i < h_.insnum; i++) e = instrument(i);
        return e;
    }

private:
    const uint8_t *img_;
    uint64_t len_;
    trsheader h_;
    uint64_t area8_ = 0;                 // 8-bit area start (smpofs)
    uint64_t area16_ = 0;                // 16-bit area start, directly after the 8-bit area
    uint64_t areaend_ = 0;               // end of both areas
    uint64_t fixedend_ = TRS_FIXEDSIZE;  // the fixed part and its extension record, if any

    bool s3m() const { return (h_.flags & TRS_FLAG_TRACKERMASK) == TRS_TRACKER_S3M; }

    bool inside(uint64_t ofs, uint64_t n) const { return ofs <= len_ && n <= len_ - ofs; }

    // The loader rewrites the sample areas in place after the check has run,
    // so any record that shares bytes with them would be checked in one form
    // and played in another. Refused whether or not the data is delta-coded.
    bool overlapsareas(uint64_t beg, uint64_t end) const { return beg < areaend_ && area8_ < end; }

    static std::string range(const char *field, uint64_t v, uint64_t lo, uint64_t hi) {
        return std::string(field) + " " + num(v) + " outside " + num(lo) + ".." + num(hi);
    }

    std::string header() {
        if (h_.ordnum < 1 || h_.ordnum > TRS_MAXORDERS) return range("ordnum", h_.ordnum, 1, 256);
        if (h_.restart > h_.ordnum) return range("restart", h_.restart, 0, h_.ordnum);
        if (h_.channels < 1 || h_.channels > TRS_MAXCHANNELS) return range("channels", h_.channels, 1, 32);
        if (h_.patnum < 1 || h_.patnum > TRS_MAXPATTERNS) return range("patnum", h_.patnum, 1, 256);
        if (h_.insnum < 1 || h_.insnum > TRS_MAXINSTR) return range("insnum", h_.insnum, 1, 128);
        if (h_.inittempo == 0) return "inittempo is 0";
        if (h_.flags & ~KNOWNFLAGS)
            return "flags " + num(h_.flags) + " has unknown bits " + num(h_.flags & ~KNOWNFLAGS);
        if ((h_.flags & TRS_FLAG_TRACKERMASK) == TRS_FLAG_TRACKERMASK)
            return "flags " + num(h_.flags) + " name tracker 3, which does not exist";
        if ((h_.flags & S3MFLAGS) && !s3m())
            return "flags " + num(h_.flags) + " has Scream Tracker 3 bits in an image of another tracker";
        const bool mod = (h_.flags & TRS_FLAG_TRACKERMASK) == TRS_TRACKER_MOD;
        if ((h_.flags & MODFLAGS) && !mod)
            return "flags " + num(h_.flags) + " has MOD bits in an image of another tracker";
        // ProTracker's period table and clamp are Amiga periods.
        if (mod && (h_.flags & TRS_FLAG_LINEAR))
            return "flags " + num(h_.flags) + " ask for linear frequencies in a MOD image";
        if ((h_.flags & TRS_FLAG_MANYSAMPLES) &&
            (!(h_.flags & TRS_FLAG_FAITHFUL) || (h_.flags & TRS_FLAG_TRACKERMASK) != TRS_TRACKER_XM))
            return "flags " + num(h_.flags) +
                   " ask for instruments of many samples outside a faithful XM image";
        if (h_.flags & TRS_FLAG_EXTENDED) {
            if (!(h_.flags & TRS_FLAG_FAITHFUL) || (h_.flags & TRS_FLAG_TRACKERMASK) != TRS_TRACKER_XM)
                return "flags " + num(h_.flags) + " ask for an extension record outside a faithful XM image";
            if (!inside(TRS_FIXEDSIZE, sizeof(trsextension)))
                return "extension record past the image end " + num(len_);
            trsextension x;
            memcpy(&x, img_ + TRS_FIXEDSIZE, sizeof x);
            if (x.size != sizeof x) return range("extension size", x.size, sizeof x, sizeof x);
            if (x.inittempo < 1 || x.inittempo > TRS_MAXEXTTEMPO)
                return range("extension inittempo", x.inittempo, 1, TRS_MAXEXTTEMPO);
            if (x.reserved != 0) return "extension reserved field " + num(x.reserved) + " is not 0";
            fixedend_ += sizeof x;
        }
        if (h_.minpitch > h_.maxpitch)
            return "minpitch " + std::to_string(h_.minpitch) + " above maxpitch " +
                   std::to_string(h_.maxpitch);
        // Slides, vibratos and the arpeggio move a clamped pitch by at most a
        // few thousand units before the next clamp: within the mode's standard
        // range that fits 32 bits with room to spare, and the highest note
        // steps about 12 points per frame.
        const bool linear = (h_.flags & TRS_FLAG_LINEAR) != 0;
        const int32_t lo = linear ? TRS_LINEAR_MINPITCH : TRS_AMIGA_MINPITCH;
        const int32_t hi = linear ? TRS_LINEAR_MAXPITCH : TRS_AMIGA_MAXPITCH;
        const char *mode = linear ? " (linear frequencies)" : " (Amiga periods)";
        if (h_.minpitch < lo || h_.maxpitch > hi)
            return std::string(h_.minpitch < lo ? "minpitch " : "maxpitch ") +
                   std::to_string(h_.minpitch < lo ? h_.minpitch : h_.maxpitch) + " outside " +
                   std::to_string(lo) + ".." + std::to_string(hi) + mode;
        if (h_.smpofs < fixedend_) return "smpofs " + num(h_.smpofs) + " inside the fixed part";
        if (h_.smp8len % 16 != 0) return "smp8len " + num(h_.smp8len) + " not a multiple of 16";
        if (h_.smp16len % 8 != 0) return "smp16len " + num(h_.smp16len) + " not a multiple of 8";
        area8_ = h_.smpofs;
        area16_ = area8_ + h_.smp8len;
        areaend_ = area16_ + 2 * static_cast<uint64_t>(h_.smp16len);
        if (areaend_ > len_)
            return "sample areas end at " + num(areaend_) + ", past the image end " + num(len_);
        // Fewer than 2^30 points per area keeps every position, loop bound and
        // ping-pong mirror (twice a loop end, in 32.32 fixed point) inside 64 bits.
        if (h_.smp8len > MAXAREAPOINTS - 16) return range("smp8len", h_.smp8len, 0, MAXAREAPOINTS - 16);
        if (h_.smp16len > MAXAREAPOINTS - 8) return range("smp16len", h_.smp16len, 0, MAXAREAPOINTS - 8);
        return {};
    }

    std::string orders() const {
        for (uint32_t k = 0; k < h_.ordnum; k++)
            if (h_.orders[k] >= h_.patnum)
                return "order " + num(k) + " names pattern " + num(h_.orders[k]) + ", not below patnum " +
                       num(h_.patnum);
        // Play goes on at orders[ordnum] when restart equals ordnum.
        if (h_.restart == h_.ordnum) {
            if (h_.ordnum == TRS_MAXORDERS) return "restart 256 names no order entry";
            if (h_.orders[h_.ordnum] >= h_.patnum)
                return "restart order " + num(h_.ordnum) + " names pattern " + num(h_.orders[h_.ordnum]) +
                       ", not below patnum " + num(h_.patnum);
        }
        return {};
    }

    std::string pattern(uint32_t p) const {
        const std::string where = "pattern " + num(p);
        const uint64_t ofs = h_.pattab[p];
        if (ofs < fixedend_) return where + ": offset " + num(ofs) + " inside the fixed part";
        if (!inside(ofs, 4)) return where + ": offset " + num(ofs) + " past the image end";
        if (overlapsareas(ofs, ofs + 4)) return where + ": overlaps the sample data";
        uint32_t rows;
        memcpy(&rows, img_ + ofs, 4);
        if (rows < 1 || rows > TRS_MAXROWS) return where + ": " + range("rows", rows, 1, 256);
        uint64_t at = ofs + 4;
        for (uint32_t r = 0; r < rows; r++) {
            // Built only on failure: a clean image allocates no message per row.
            auto rw = [&] { return where + " row " + num(r); };
            int prev = -1;
            for (;;) {
                if (at >= len_) return rw() + ": runs past the image end";
                if (overlapsareas(at, at + 1)) return where + ": overlaps the sample data";
                const uint8_t head = img_[at++];
                if (head == 0) break;
                const uint32_t ch = head & TRS_CELL_CHANMASK;
                if ((head & (TRS_CELL_NOTE | TRS_CELL_VOL | TRS_CELL_FX)) == 0)
                    return rw() + ": cellhead " + num(head) + " carries nothing";
                if (ch >= h_.channels)
                    return rw() + ": channel " + num(ch) + " not below channels " + num(h_.channels);
                if (static_cast<int>(ch) <= prev)
                    return rw() + ": channel " + num(ch) + " not after channel " +
                           num(static_cast<uint64_t>(prev));
                prev = static_cast<int>(ch);
                const uint64_t n = trs_cellbodysize(head);
                if (!inside(at, n)) return rw() + ": cell runs past the image end";
                if (overlapsareas(at, at + n)) return where + ": overlaps the sample data";
                // Instrument, volume and effect bytes may hold any value: the
                // engine gives every one a meaning. The note indexes notemap.
                if ((head & TRS_CELL_NOTE) && img_[at] > TRS_NOTE_KEYOFF)
                    return rw() + ": " + range("note", img_[at], 0, TRS_NOTE_KEYOFF);
                at += n;
            }
        }
        return {};
    }

    static std::string envelope(const std::string &where, const char *name, uint8_t last, uint8_t loopstart,
                                const envpoint *pts) {
        const std::string w = where + ": " + name + " envelope";
        if (last >= TRS_ENVPOINTS) return w + " " + range("last point", last, 0, 11);
        for (uint32_t k = 0; k <= last; k++) {
            if (k < last && pts[k].delta == 0) return w + " point " + num(k) + " has delta 0";
            if (pts[k].value > 64) return w + " point " + num(k) + " " + range("value", pts[k].value, 0, 64);
        }
        // Sustain and loop end may name any point: the position never passes
        // the last point, so one beyond it is simply never reached.
        if (loopstart > last) return w + " loop start " + num(loopstart) + " past the last point";
        return {};
    }

    std::string instrument(uint32_t i) const {
        const std::string where = "instrument " + num(i + 1);
        const uint64_t ofs = h_.instab[i];
        if (ofs < fixedend_) return where + ": offset " + num(ofs) + " inside the fixed part";
        if (!inside(ofs, TRS_INSTRSIZE))
            return where + ": record at " + num(ofs) + " runs past the image end";
        // The overlap test comes before any field is trusted: inside the areas
        // the stored bytes are not the bytes the engine will read.
        if (overlapsareas(ofs, ofs + TRS_INSTRSIZE)) return where + ": overlaps the sample data";
        trsinstr rec;
        memcpy(&rec, img_ + ofs, sizeof rec);
        const uint32_t maxsmp =
            (h_.flags & TRS_FLAG_MANYSAMPLES) ? uint32_t{TRS_MAXMANYSMPPERINS} : uint32_t{TRS_MAXSMPPERINS};
        if (rec.smpnum < 1 || rec.smpnum > maxsmp)
            return where + ": " + range("smpnum", rec.smpnum, 1, maxsmp);
        const uint64_t end = ofs + TRS_INSTRSIZE + uint64_t{TRS_SAMPLESIZE} * rec.smpnum;
        if (end > len_) return where + ": sample headers run past the image end";
        if (overlapsareas(ofs, end)) return where + ": overlaps the sample data";
        if (rec.avtype > 3) return where + ": " + range("avtype", rec.avtype, 0, 3);
        if (s3m() && (rec.c2spd < 1 || rec.c2spd > MAXC2SPD))
            return where + ": " + range("c2spd", rec.c2spd, 1, MAXC2SPD);
        std::string e = envelope(where, "volume", rec.vlast, rec.vloopstart, rec.vpoints);
        if (e.empty()) e = envelope(where, "panning", rec.plast, rec.ploopstart, rec.ppoints);
        for (uint32_t k = 0; e.empty() && k < rec.smpnum; k++)
            e = sample(where + " sample " + num(k), ofs + TRS_INSTRSIZE + uint64_t{TRS_SAMPLESIZE} * k);
        return e;
    }

    std::string sample(const std::string &where, uint64_t ofs) const {
        trssample s;
        memcpy(&s, img_ + ofs, sizeof s);
        if (s.smpflags & ~(TRS_SMP_16BIT | TRS_SMP_LOOP | TRS_SMP_PINGPONG | TRS_SMP_UNFOLDED))
            return where + ": smpflags " + num(s.smpflags) + " has bits other than 4, 8, 16 and 64";
        if ((s.smpflags & (TRS_SMP_LOOP | TRS_SMP_PINGPONG)) == TRS_SMP_PINGPONG)
            return where + ": ping-pong flag without the loop flag";
        // The volume scaling keeps 8 bits between its stages only up to 64.
        if (s.defvol > 64) return where + ": " + range("defvol", s.defvol, 0, 64);
        if (s.dataindex >= TRS_MAXSAMPLES)
            return where + ": " + range("dataindex", s.dataindex, 0, TRS_MAXSAMPLES - 1);
        const bool is16 = (s.smpflags & TRS_SMP_16BIT) != 0;
        const uint64_t beg = is16 ? area16_ : area8_;
        const uint64_t end = is16 ? areaend_ : area16_;
        const uint64_t size = is16 ? 2 : 1;
        const uint64_t start = h_.smptab[s.dataindex];
        // The interpolation reads up to point loopend (the guard point when the
        // sample plays to its end). A looped sample's loopstart lies below its
        // loopend, so it is covered too; one whose loopend is not above its
        // loopstart plays unlooped and never reads at loopstart.
        if (start < beg || start > end || (end - start) / size < uint64_t{s.loopend} + 1)
            return where + ": data at " + num(start) + " with points 0.." + num(s.loopend) +
                   " not inside the " + (is16 ? "16" : "8") + "-bit area";
        return {};
    }
};

}  // namespace

std::string checkmodule(const uint8_t *image, size_t len) { return checker(image, len).run(); }
