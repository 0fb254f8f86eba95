// Instruments and sample headers: drops empty samples and instruments left
// without samples, numbers the rest afresh, turns envelopes into tick
// distances and loops into the boundaries the mixer tests, and records where
// each kept sample's data lies in the source.
#include <string.h>

#include <algorithm>
#include <string>

#include "convstate.h"

namespace {

// One XM instrument with all of its headers, as read before it is judged.
struct xminstrument {
    moduleinstrument names;
    xminstr h{};
    xmins2 i2{};
    std::vector<xmsample> smps;
    uint64_t datastart = 0;  // source offset of its first sample's data
};

// Reads instrument headers at the cursor; false when the source ends inside
// them. Leaves the cursor at the instrument's sample data.
bool readinstrument(xmreader &in, xminstrument &ri) {
    uint64_t start = in.pos();
    const uint8_t *p = in.trytake(XM_INSTR1);
    if (!p) return false;
    parseinstr(p, ri.h);
    ri.names.name = namefield(p + 4, 22);
    if (ri.h.smpnum == 0) {
        in.seek(start + ri.h.size);
        ri.datastart = in.pos();
        return true;
    }
    if (!(p = in.trytake(XM_INSTR2))) return false;
    parseins2(p, ri.i2);
    in.seek(start + ri.h.size);
    for (uint32_t s = 0; s < ri.h.smpnum; s++) {
        uint64_t hs = in.pos();
        if (!(p = in.trytake(XM_SAMPLEHEADER))) return false;
        ri.smps.emplace_back();
        parsesample(p, ri.smps.back());
        ri.names.samples.push_back(namefield(p + 18, 22));
        in.seek(hs + ri.i2.smphdrsize);
    }
    ri.datastart = in.pos();
    return true;
}

std::string insname(uint32_t x) { return "instrument " + std::to_string(x); }

// One envelope into last/sustain/loop/points; false when it stays off.
struct envout {
    uint8_t &last, &sustain, &loopstart, &loopend;
    envpoint *points;
};

// Envelope values run 0..64; a larger one from a damaged file counts as full.
uint16_t value(uint16_t v) { return v > 64 ? uint16_t{64} : v; }

bool convertenv(convstate &cs, uint32_t x, const char *what, uint8_t type, uint8_t num,
                const uint16_t (&pts)[XM_ENVPOINTS][2], uint8_t sustain, uint8_t loopstart, uint8_t loopend,
                envout e) {
    if (!(type & 1)) return false;
    if (num == 0) return false;  // on without points: nothing to follow, so off
    if (num > TRS_ENVPOINTS)
        refuse(insname(x) + ": " + what + " envelope has " + std::to_string(num) +
               " points (at most 12)\r\n");
    e.last = static_cast<uint8_t>(num - 1);
    uint32_t pos = pts[0][0];  // where the current point lies, once moved
    std::string moved;
    for (int j = 0; j < e.last; j++) {
        uint32_t next = pts[j + 1][0];
        // A delta of 0 or a wrapped one would break the envelope's tick arithmetic.
        if (next <= pos) {
            if (cs.opt.classic)
                refuse(insname(x) + ": " + what + " envelope positions do not increase (point " +
                       std::to_string(j + 1) + ")\r\n");
            // Trackers pass over such a point at once: the tick after the one before.
            moved += (moved.empty() ? " " : ", ") + std::to_string(j + 1) + " (" + std::to_string(next) +
                     " to " + std::to_string(pos + 1) + ")";
            next = pos + 1;
        }
        e.points[j] = envpoint{static_cast<uint16_t>(next - pos), value(pts[j][1])};
        pos = next;
    }
    if (!moved.empty())
        cs.warnings.push_back("warning: " + insname(x) + ": " + what +
                              " envelope positions do not increase: moved point" +
                              (moved.find(',') != std::string::npos ? "s" : "") + moved + "\r\n");
    e.points[e.last] = envpoint{0, value(pts[e.last][1])};
    if (type & 2) e.sustain = sustain;  // taken as it stands
    if (type & 4) {
        // A loop start at or past the point count would reach a segment of delta 0.
        e.loopstart = loopstart < num ? loopstart : 0;
        e.loopend = loopend;
    }
    return true;
}

const uint8_t avtypes[4] = {0, 2, 3, 1};  // XM vibrato type -> player waveform order

}  // namespace

void convertinstruments(convstate &cs) {
    memset(cs.insmap, TRS_DROPPEDINS, sizeof cs.insmap);
    cs.insmap[0] = 0;
    cs.samples.clear();
    uint32_t k = 0;
    const uint32_t count = cs.xm.insnum;
    const bool old = cs.oldlayout();
    uint64_t olddata = 0;  // old layout: where the next data lies in the data area
    for (uint32_t x = 1; x <= count; x++) {
        xminstrument ri;
        if (!readinstrument(cs.in, ri)) {
            // Here the patterns come after the instruments: nothing usable is left.
            if (old) refuse("source ends early (in " + insname(x) + ")\r\n");
            // Several trackers save files that end inside unused trailing
            // instruments: keep what came before.
            cs.warnings.push_back("warning: source ends inside " + insname(x) + " of " +
                                  std::to_string(count) + ": instruments from " + std::to_string(x) +
                                  " on dropped\r\n");
            break;
        }
        cs.info.instruments.push_back(std::move(ri.names));
        uint64_t datapos = old ? olddata : ri.datastart;
        // The classic conversion keeps samples 0..15, as the tracker's own
        // instruments hold; the faithful one any of the first 128 that a
        // keymap may name (more than 16 kept set the header's flag).
        const uint32_t maxsmp = cs.opt.classic ? uint32_t{TRS_MAXSMPPERINS} : uint32_t{TRS_MAXMANYSMPPERINS};
        trssample pending[TRS_MAXMANYSMPPERINS];
        uint8_t smpmap[256];
        memset(smpmap, TRS_NOSAMPLE, sizeof smpmap);
        uint32_t kept = 0;
        for (uint32_t s = 0; s < ri.smps.size(); s++) {
            const xmsample &xs = ri.smps[s];
            uint64_t pos = datapos;
            // Packed 8-bit data (a tracker extension) is a table of 16 deltas
            // followed by one 4-bit index per point, low nibble first.
            const bool packed = xs.reserved == XM_PACKEDSAMPLE && !(xs.type & 0x10);
            const uint64_t srclen = packed ? XM_PACKTABLE + (uint64_t{xs.length} + 1) / 2 : xs.length;
            datapos += srclen;
            // Notes name samples by a byte; past the kept range they are stepped over.
            if (xs.length == 0 || s >= maxsmp) continue;

            uint32_t len = xs.length, ls = xs.loopstart, ll = xs.looplen;
            unsigned loop = xs.type & 3u;
            if (ls > len) loop = 0;
            uint32_t sum = ls + ll;  // 32-bit, as the fields are
            // A looped sum that wraps past 32 bits is past the end as well;
            // taken as it wrapped, the loop would end before it starts.
            if (sum > len || (loop && sum < ls)) ll = len - ls;
            if (ll == 0) loop = 0;
            bool is16 = (xs.type & 0x10) != 0;
            if (is16 && ((len | ls | ll) & 1)) refuse("16 bit sample point odd\r\n");
            if (cs.samples.size() >= TRS_MAXSAMPLES) refuse("too many samples: more than 2048 kept\r\n");

            trssample &sh = pending[kept];
            memset(&sh, 0, sizeof sh);
            sh.loopstart = loop ? ls : 0;
            // Classic 8-bit loops play one point more than the loop holds; the
            // halving of 16-bit ones drops that point.
            const uint64_t extra = cs.opt.classic ? 1 : 0;
            sh.loopend =
                loop ? static_cast<uint32_t>(std::min<uint64_t>(uint64_t{ls} + ll + extra, len)) : len;
            // A faithful image unfolds a ping-pong loop into a forward one that
            // holds the loop and then the loop reversed: the tracker plays each
            // turn's point twice, as that forward loop does, interpolated the
            // way it travels.
            const bool unfold = loop >= 2 && !cs.opt.classic;
            sh.smpflags = static_cast<uint8_t>((loop == 1 ? TRS_SMP_LOOP : 0) |
                                               (loop >= 2 ? TRS_SMP_LOOP | TRS_SMP_PINGPONG : 0) |
                                               (is16 ? TRS_SMP_16BIT : 0));
            if (unfold)
                sh.smpflags = static_cast<uint8_t>((sh.smpflags & ~TRS_SMP_PINGPONG) | TRS_SMP_UNFOLDED);
            sh.defvol = xs.volume > 64 ? uint8_t{64} : xs.volume;  // volumes run 0..64; more plays too loud
            sh.defpan = xs.panning;
            // 16-bit wrap as the field is
            sh.relpitch = static_cast<int16_t>(static_cast<uint16_t>(xs.relnote * 256 + xs.finetune * 2));
            sh.dataindex = static_cast<uint16_t>(cs.samples.size());
            // Nothing after a loop's end is ever played: a faithful image keeps the
            // data up to it, so that the point read behind the loop's last one is
            // the guard (the loop start, or the turn's own point) as trackers
            // interpolate it, not the data that follows in the file.
            const uint32_t keeplen = loop && !cs.opt.classic ? sh.loopend : len;
            const uint32_t mirror = unfold ? sh.loopend - sh.loopstart : 0;
            if (uint64_t{sh.loopend} + mirror > UINT32_MAX) refuse("the TRS file would exceed 4 GiB\r\n");
            sh.loopend += mirror;
            cs.samples.push_back(smpinfo{pos, keeplen, sh.loopstart, sh.loopend, sh.smpflags,
                                         static_cast<uint16_t>(x), static_cast<uint16_t>(s), srclen, packed,
                                         mirror});
            smpmap[s] = static_cast<uint8_t>(kept++);
        }
        if (old)
            olddata = datapos;  // the next instrument's headers follow these ones
        else
            cs.in.seek(datapos);
        if (kept == 0) continue;

        cs.hdr.instab[k] = static_cast<uint32_t>(cs.out.size());
        cs.insmap[x] = static_cast<uint8_t>(++k);

        trsinstr rec;
        memset(&rec, 0, sizeof rec);
        rec.smpnum = kept;
        if (kept > TRS_MAXSMPPERINS)
            cs.hdr.flags = static_cast<uint16_t>(cs.hdr.flags | TRS_FLAG_MANYSAMPLES);
        for (int n = 0; n < TRS_NOTES; n++) {
            uint8_t sn = ri.i2.smpfornote[n];
            rec.notemap[n] = smpmap[sn];  // a sample not kept: no sample
        }
        // Defaults first: an envelope that is on with one point keeps point 1.
        // Classic: without a volume envelope a released note ends at once. The
        // tracker fades such a note as well (after silencing it through its volume).
        rec.fadeout = cs.opt.classic ? uint16_t{0xFFFF} : ri.i2.fadeout;
        rec.vsustain = rec.vloopend = rec.psustain = rec.ploopend = 255;
        rec.vpoints[0] = rec.vpoints[1] = envpoint{1, 64};
        rec.ppoints[0] = rec.ppoints[1] = envpoint{1, 32};
        const xmins2 &i2 = ri.i2;
        if (convertenv(cs, x, "volume", i2.vtype, i2.vnum, i2.venv, i2.vsustain, i2.vloopstart, i2.vloopend,
                       envout{rec.vlast, rec.vsustain, rec.vloopstart, rec.vloopend, rec.vpoints}))
            rec.fadeout = i2.fadeout;
        convertenv(cs, x, "panning", i2.ptype, i2.pnum, i2.penv, i2.psustain, i2.ploopstart, i2.ploopend,
                   envout{rec.plast, rec.psustain, rec.ploopstart, rec.ploopend, rec.ppoints});
        if (i2.vibdepth) {
            rec.avtype = i2.vibtype < 4 ? avtypes[i2.vibtype] : 0;
            rec.avsweep = i2.vibsweep;
            rec.avdepth = i2.vibdepth;
            rec.avrate = i2.vibrate;
        }
        appendout(cs, &rec, sizeof rec);
        for (uint32_t i = 0; i < kept; i++) {
            trssample &sh = pending[i];
            if (sh.smpflags & TRS_SMP_16BIT) {  // the header counts 16-bit points
                sh.loopstart /= 2;
                sh.loopend /= 2;
            }
            appendout(cs, &sh, sizeof sh);
        }
    }
    cs.hdr.insnum = k;
    if (k == 0) refuse("no instruments\r\n");
}
