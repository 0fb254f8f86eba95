// The Scream Tracker 3 reader: S3M bytes into a TRS image played by that
// tracker's rules. Channel settings pick the played channels and their
// panning, the order list loses its skip markers and ends at its end marker,
// every instrument keeps its number (AdLib and empty ones as a silent sample),
// and the sample data becomes signed mono points.
#include "s3m.h"

#include <string.h>

#include <cmath>

#include <string>
#include <vector>

#include "deltacode.h"
#include "moduleinfo.h"
#include "runreader.h"
#include "s3mrecords.h"
#include "trs.h"
#include "xmread.h"

namespace {

struct s3msmp {
    s3msample rec;
    uint32_t points = 0;  // kept, after the loop end and the source's end
    bool is16 = false;
    bool stereo = false;  // left points, then right ones, mixed to one
    uint32_t index = 0;   // dataindex of its area entry
    bool loop = false;
    uint32_t loopstart = 0;
};

struct s3mstate {
    s3mstate(const uint8_t *src, size_t len, const convoptions &o) : in(src, len), opt(o) {}
    xmreader in;
    const convoptions &opt;
    s3mheader h{};
    trsheader hdr{};
    std::vector<uint8_t> out;
    std::vector<uint16_t> inspara, patpara;
    uint8_t chanmap[S3M_CHANNELS];  // S3M channel -> TRS channel, 255 = not played
    uint8_t ordermap[256];          // S3M order index -> image order index
    uint32_t filepatterns = 0;
    std::vector<s3msmp> smps;
    std::vector<std::string> warnings;
    moduleinfo info;
    uint32_t adlibchannels = 0;
};

constexpr uint8_t NOCHANNEL = 255;

uint32_t append(s3mstate &cs, const void *bytes, size_t n) {
    if (cs.out.size() + n > UINT32_MAX) refuse("the TRS file would exceed 4 GiB\r\n");
    size_t at = cs.out.size();
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    cs.out.insert(cs.out.end(), b, b + n);
    return static_cast<uint32_t>(at);
}

void readheader(s3mstate &cs) {
    xmreader &in = cs.in;
    if (!iss3m(in.at(0), in.size())) refuse("not an S3M file (no \"SCRM\" signature)\r\n");
    const uint8_t *hp = in.take(S3M_HEADERSIZE, "the S3M header");
    parses3mheader(hp, cs.h);
    cs.info.format = "S3M";
    cs.info.title = namefield(hp, S3M_TITLELEN);
    cs.info.tracker = s3mtrackername(cs.h.cwt);
    const s3mheader &h = cs.h;
    if (h.insnum > TRS_MAXINSTR)
        refuse("too many instruments: " + std::to_string(h.insnum) + " (at most 128)\r\n");
    if (h.patnum > TRS_MAXPATTERNS)
        refuse("too many patterns: " + std::to_string(h.patnum) + " (at most 256)\r\n");
    const uint8_t *ords = in.take(h.ordnum, "the order list");
    const uint8_t *ip = in.take(2u * h.insnum, "the instrument pointers");
    const uint8_t *pp = in.take(2u * h.patnum, "the pattern pointers");
    for (uint32_t i = 0; i < h.insnum; i++) cs.inspara.push_back(le16(ip + 2 * i));
    for (uint32_t i = 0; i < h.patnum; i++) cs.patpara.push_back(le16(pp + 2 * i));
    const uint8_t *pantable = h.defaultpan == S3M_PANTABLE ? in.trytake(S3M_CHANNELS) : nullptr;

    trsheader &t = cs.hdr;
    memset(&t, 0, sizeof t);
    memcpy(t.magic, TRS_MAGIC, TRS_MAGICSIZE);

    // Orders: skip markers pass, the end marker ends the song. A jump names
    // the file's index; it lands on the next kept order at or after it.
    uint32_t kept = 0;
    bool ended = false;
    for (uint32_t k = 0; k < 256 || k < h.ordnum; k++) {
        if (k < 256) cs.ordermap[k] = static_cast<uint8_t>(kept > 255 ? 255 : kept);
        if (ended || k >= h.ordnum) continue;
        const uint8_t o = ords[k];
        if (o == S3M_ORDER_END) {
            ended = true;
            continue;
        }
        if (o == S3M_ORDER_SKIP) continue;
        if (kept == TRS_MAXORDERS) refuse("too many orders: more than 256 to play\r\n");
        t.orders[kept++] = o;
    }
    if (kept == 0) refuse("no orders to play\r\n");
    t.ordnum = kept;
    t.restart = 0;

    // Channels: PCM channels 0..15 play (0..7 on the left, 8..15 on the
    // right); AdLib channels are not played, disabled ones neither.
    uint32_t played = 0, adlib = 0;
    const bool stereo = (h.mastervol & 0x80) != 0;
    for (uint32_t c = 0; c < S3M_CHANNELS; c++) {
        const uint8_t set = h.channels[c];
        cs.chanmap[c] = NOCHANNEL;
        if (set >= 128) continue;
        if (set >= 16) {
            if (set < 32) adlib++;
            continue;
        }
        uint8_t pan = !stereo ? 128 : set < 8 ? 64 : 192;
        if (pantable && (pantable[c] & 0x20)) pan = static_cast<uint8_t>((pantable[c] & 15) * 17);
        t.initpan[played] = pan;
        cs.chanmap[c] = static_cast<uint8_t>(played++);
    }
    cs.adlibchannels = adlib;
    // A song of AdLib channels alone still plays: one silent channel.
    t.channels = played ? played : 1;
    if (!played) t.initpan[0] = 128;
    for (uint32_t c = t.channels; c < TRS_MAXCHANNELS; c++) t.initpan[c] = 128;

    t.patnum = h.patnum ? h.patnum : 1;
    cs.filepatterns = h.patnum;
    uint32_t needed = 0;
    for (uint32_t k = 0; k < t.ordnum; k++)
        if (t.orders[k] + 1u > needed) needed = t.orders[k] + 1u;
    if (needed > t.patnum) t.patnum = needed;

    t.insnum = h.insnum ? h.insnum : 1;
    // Speed 0 and 255 and tempos below 33 are not the tracker's: its defaults.
    t.initspeed = h.speed == 0 || h.speed == 255 ? 6 : h.speed;
    t.inittempo = h.tempo < 33 ? 125 : h.tempo;
    uint16_t flags = TRS_FLAG_FIXEDPAN | TRS_FLAG_FAITHFUL | TRS_TRACKER_S3M;
    if (cs.opt.delta) flags |= TRS_FLAG_DELTA;
    // Scream Tracker 3.00 slid volumes on every tick, whatever the flag says.
    if ((h.flags & S3M_FLAG_FASTSLIDES) || h.cwt == 0x1300) flags |= TRS_FLAG_S3MFASTSLIDES;
    if (h.flags & S3M_FLAG_AMIGALIMITS) flags |= TRS_FLAG_S3MAMIGALIMITS;
    if (h.flags & S3M_FLAG_VOL0OPT) flags |= TRS_FLAG_S3MVOL0OPT;
    t.flags = flags;
    t.minpitch = TRS_AMIGA_MINPITCH;
    t.maxpitch = TRS_AMIGA_MAXPITCH;

    append(cs, &t, sizeof t);
}

// Effects: see the S3M part of trs.h. Returns false for a command dropped.
bool translatecmd(s3mstate &cs, uint8_t cmd, uint8_t &fx, uint8_t &param) {
    const uint8_t p = param;
    switch (cmd) {
    case 1:  // A speed
        if (p == 0) return false;
        fx = p < 32 ? TRS_S3M_SPEED : TRS_S3M_SPEEDHIGH;
        return true;
    case 2:
        fx = TRS_FX_POSJUMP;
        param = cs.ordermap[p];
        return true;                                                                         // B
    case 3: fx = TRS_FX_PATBREAK; return true;                                               // C
    case 4: fx = TRS_FX_VOLSLIDE; return true;                                               // D
    case 5: fx = TRS_FX_PORTADOWN; return true;                                              // E
    case 6: fx = TRS_FX_PORTAUP; return true;                                                // F
    case 7: fx = TRS_FX_TONEPORTA; return true;                                              // G
    case 8: fx = TRS_FX_VIBRATO; return true;                                                // H
    case 9: fx = TRS_FX_TREMOR; return true;                                                 // I
    case 10: fx = p ? uint8_t{TRS_FX_ARPEGGIO} : uint8_t{TRS_S3M_ARPEGGIOMEM}; return true;  // J
    case 11: fx = TRS_FX_VIBRATOVOL; return true;                                            // K
    case 12: fx = TRS_FX_TONEPORTAVOL; return true;                                          // L
    case 15: fx = TRS_FX_OFFSET; return true;                                                // O
    case 17: fx = TRS_FX_MULTIRETRIG; return true;                                           // Q
    case 18: fx = TRS_FX_TREMOLO; return true;                                               // R
    case 19: {                                                                               // S
        if (p == 0) {
            fx = TRS_S3M_SMEMORY;
            return true;
        }
        const uint8_t f = trs_s3m_scommand(p >> 4);
        if (f == 0) return false;  // S5, S7, S9 and SF: other trackers' commands
        fx = f;
        param = p & 15;
        return true;
    }
    case 20:  // T tempo; below 33 the tracker ignores it
        if (p < 33) return false;
        fx = TRS_FX_SPEEDTEMPO;
        return true;
    case 21: fx = TRS_S3M_FINEVIBRATO; return true;  // U
    case 22: fx = TRS_FX_GLOBALVOL; return true;     // V
    case 24:  // X panning 0..0x80; 0xA4 (surround) and beyond are not the tracker's
        if (p > 0x80) return false;
        fx = TRS_FX_SETPAN;
        param = static_cast<uint8_t>(p >= 0x80 ? 255 : p * 2);
        return true;
    default: return false;  // M, N, P, W, Y, Z and the rest: not Scream Tracker 3's
    }
}

// Every command, played or not, leaves a non-zero parameter in the memory.
bool translate(s3mstate &cs, uint8_t cmd, uint8_t &fx, uint8_t &param) {
    const uint8_t p = param;
    if (translatecmd(cs, cmd, fx, param)) return true;
    if (p == 0) return false;
    fx = TRS_S3M_MEMORY;
    param = p;
    return true;
}

const uint8_t emptypattern[4 + 64] = {64};  // 64 rows, each the closing 0 byte

struct cell {
    uint8_t note = 0, ins = 0, vol = 0, fx = 0, param = 0;
    bool used = false;
};

// One stored pattern as TRS rows; with setgv, the song's initial global volume
// goes on the first row as a Vxx. False when the source ends inside it.
bool convertpattern(s3mstate &cs, uint32_t i, bool setgv, std::vector<uint8_t> &rec) {
    xmreader &in = cs.in;
    // The stored length (2 bytes, counting itself) is wrong in files from
    // several trackers: the rows are read up to the source's end instead.
    in.seek(uint64_t{cs.patpara[i]} * 16 + 2);
    rec.assign(4, 0);
    const uint32_t rows = S3M_ROWS;
    memcpy(rec.data(), &rows, 4);
    bool cut = !in.has(0);
    for (uint32_t row = 0; row < rows; row++) {
        cell cells[TRS_MAXCHANNELS];
        while (!cut) {
            const uint8_t *b = in.trytake(1);
            if (!b) {
                cut = true;
                break;
            }
            const uint8_t what = *b;
            if (what == 0) break;
            const uint32_t n =
                ((what & 0x20) ? 2u : 0u) + ((what & 0x40) ? 1u : 0u) + ((what & 0x80) ? 2u : 0u);
            const uint8_t *d = in.trytake(n);
            if (!d) {
                cut = true;
                break;
            }
            const uint8_t ch = cs.chanmap[what & 31];
            if (ch == NOCHANNEL) continue;
            cell &c = cells[ch];
            c.used = true;
            if (what & 0x20) {
                const uint8_t note = d[0];
                if (note == S3M_NOTE_CUT)
                    c.note = TRS_NOTE_KEYOFF;
                else if (note != S3M_NOTE_NONE && (note & 15) < 12 && (note >> 4) < 8)
                    c.note = static_cast<uint8_t>((note >> 4) * 12 + (note & 15) + 1);
                c.ins = d[1] <= cs.h.insnum ? d[1] : 0;
                d += 2;
            }
            if (what & 0x40) {
                const uint8_t v = *d++;
                if (v != S3M_VOL_NONE) c.vol = static_cast<uint8_t>(0x10 + (v > 64 ? 64 : v));
            }
            if (what & 0x80) {
                uint8_t fx = 0, param = d[1];
                if (translate(cs, d[0], fx, param)) {
                    c.fx = fx;
                    c.param = param;
                }
            }
        }
        if (row == 0 && setgv) {
            uint32_t ch = 0;
            while (ch < cs.hdr.channels && (cells[ch].fx || cells[ch].param)) ch++;
            // Every channel busy: a silent one added for it, while there is room.
            if (ch == cs.hdr.channels && ch < TRS_MAXCHANNELS) {
                cs.hdr.channels++;
                cs.hdr.initpan[ch] = 128;
            }
            if (ch < cs.hdr.channels) {
                cells[ch].used = true;
                cells[ch].fx = TRS_FX_GLOBALVOL;
                cells[ch].param = cs.h.globalvol > 64 ? 64 : cs.h.globalvol;
            } else {
                cs.warnings.push_back("warning: no room on the first row for the initial global volume " +
                                      std::to_string(cs.h.globalvol) + ": the song starts at 64\r\n");
            }
        }
        for (uint32_t ch = 0; ch < cs.hdr.channels; ch++) {
            const cell &c = cells[ch];
            if (!c.used) continue;
            uint8_t head = static_cast<uint8_t>(ch);
            if (c.note || c.ins) head |= TRS_CELL_NOTE;
            if (c.vol) head |= TRS_CELL_VOL;
            // Effect 0 with parameter 0 is no effect: J00 has a number of its own.
            if (c.fx || c.param) head |= TRS_CELL_FX;
            if (head == ch) continue;
            rec.push_back(head);
            if (head & TRS_CELL_NOTE) {
                rec.push_back(c.note);
                rec.push_back(c.ins);
            }
            if (head & TRS_CELL_VOL) rec.push_back(c.vol);
            if (head & TRS_CELL_FX) {
                rec.push_back(c.fx);
                rec.push_back(c.param);
            }
        }
        rec.push_back(0);
    }
    return !cut;
}

void convertpatterns(s3mstate &cs) {
    trsheader &t = cs.hdr;
    // The initial global volume rides on the first played pattern; when the
    // song plays that pattern again, on a copy of it that only the first order names.
    const bool setgv = cs.h.globalvol != 64;
    const uint32_t first = t.orders[0];
    bool again = false;
    for (uint32_t k = 1; k < t.ordnum; k++) again |= t.orders[k] == first;
    uint32_t copy = 0;
    if (setgv && again) {
        if (t.patnum == TRS_MAXPATTERNS) {
            cs.warnings.push_back(
                "warning: no room for a copy of the first pattern: the initial global volume " +
                std::to_string(cs.h.globalvol) + " holds wherever it plays\r\n");
        } else {
            copy = t.patnum++;
            t.orders[0] = static_cast<uint8_t>(copy);
        }
    }
    std::vector<uint8_t> rec;
    uint32_t cut = 0;
    for (uint32_t i = 0; i < t.patnum; i++) {
        const uint32_t src = copy && i == copy ? first : i;
        const bool gv = setgv && i == t.orders[0];
        if (src < cs.filepatterns && cs.patpara[src] != 0) {
            if (!convertpattern(cs, src, gv, rec)) cut++;
        } else {
            // Not in the file, or no data: an empty pattern (the volume on an empty row).
            rec.assign(emptypattern, emptypattern + sizeof emptypattern);
            if (gv) {
                rec[4] = TRS_CELL_FX;
                const uint8_t v[3] = {TRS_FX_GLOBALVOL,
                                      static_cast<uint8_t>(cs.h.globalvol > 64 ? 64 : cs.h.globalvol), 0};
                rec.insert(rec.begin() + 5, v, v + 3);
            }
        }
        t.pattab[i] = append(cs, rec.data(), rec.size());
    }
    if (cut)
        cs.warnings.push_back("warning: " + std::to_string(cut) + " pattern" + (cut > 1 ? "s end" : " ends") +
                              " with the source: the rest of " + (cut > 1 ? "their" : "its") +
                              " rows empty\r\n");
}

}  // namespace

namespace {

// Instruments: one record and one sample header each, in the file's numbering.
void convertinstruments(s3mstate &cs) {
    xmreader &in = cs.in;
    uint32_t adlib = 0, shortdata = 0, dp30 = 0;
    cs.hdr.insnum = cs.h.insnum ? cs.h.insnum : 1;
    for (uint32_t i = 0; i < cs.hdr.insnum; i++) {
        s3msmp sm{};
        const bool listed = i < cs.h.insnum;  // else the silent stand-in of a file without instruments
        const uint64_t at = listed ? uint64_t{cs.inspara[i]} * 16 : 0;
        const bool present = at && in.hasat(at, S3M_SAMPLEHEADER);
        if (present)
            parses3msample(in.at(at), sm.rec);
        else if (at)
            cs.warnings.push_back("warning: instrument " + std::to_string(i + 1) +
                                  " lies past the source's end: silent\r\n");
        const s3msample &r = sm.rec;
        if (listed)
            cs.info.instruments.push_back(
                moduleinstrument{present ? namefield(in.at(at) + 0x30, S3M_NAMELEN) : std::string(), {}});
        if (r.type >= 2 && r.type <= 7) adlib++;
        uint32_t len = 0;
        uint32_t ls = 0, le = 0;
        bool loop = false;
        if (r.type == S3M_TYPE_PCM && r.length) {
            if (r.pack != S3M_PACK_NONE && r.pack != S3M_PACK_ADPCM) {
                dp30++;
            } else {
                len = r.length;
                sm.is16 = (r.flags & S3M_SMP_16BIT) && r.pack == S3M_PACK_NONE;
                sm.stereo = (r.flags & S3M_SMP_STEREO) && r.pack == S3M_PACK_NONE;
                loop = (r.flags & S3M_SMP_LOOP) && r.loopend > r.loopstart && r.loopstart < len;
                if (loop) {
                    ls = r.loopstart;
                    le = r.loopend < len ? r.loopend : len;
                    len = le;  // nothing after the loop end is ever played
                }
                // Data cut short by the source's end: what is there plays.
                const uint64_t bytes = r.datapos < in.size() ? in.size() - r.datapos : 0;
                uint64_t avail;
                if (r.pack == S3M_PACK_ADPCM) {
                    avail = bytes > S3M_ADPCMTABLE ? (bytes - S3M_ADPCMTABLE) * 2 : 0;
                } else {
                    const uint64_t stored = bytes / (sm.is16 ? 2u : 1u);
                    // Stereo data holds all left points, then all right ones: both halves must be there.
                    avail = !sm.stereo                  ? stored
                            : stored >= 2ull * r.length ? r.length
                            : stored > r.length         ? stored - r.length
                                                        : 0;
                }
                if (avail < len) {
                    shortdata++;
                    len = static_cast<uint32_t>(avail);
                    if (le > len) le = len;
                    if (loop && ls >= le) loop = false;
                }
                if (len > (uint32_t{1} << 29))
                    refuse("instrument " + std::to_string(i + 1) + " is too long\r\n");
            }
        }
        sm.points = len;
        if (!loop) ls = 0, le = len;
        sm.loop = loop;
        sm.loopstart = ls;

        trsinstr rec{};
        rec.smpnum = 1;
        // The tracker cuts a note at once: no envelopes, a release ends it.
        rec.fadeout = 0xFFFF;
        rec.vsustain = rec.vloopend = rec.psustain = rec.ploopend = TRS_NOSAMPLE;
        rec.vpoints[0] = rec.vpoints[1] = envpoint{1, 64};
        rec.ppoints[0] = rec.ppoints[1] = envpoint{1, 32};
        uint32_t c2 = r.c2spd ? r.c2spd : uint32_t{S3M_C4RATE};
        if (c2 > 65535) c2 = 65535;
        rec.c2spd = c2;
        cs.hdr.instab[i] = append(cs, &rec, sizeof rec);
        trssample sh{};
        sh.loopstart = ls;
        sh.loopend = le;
        sh.smpflags = static_cast<uint8_t>((sm.is16 ? TRS_SMP_16BIT : 0) | (loop ? TRS_SMP_LOOP : 0));
        sh.defvol = r.volume > 64 ? 64 : r.volume;
        sh.defpan = 128;
        // The rate as a pitch for rules that read relpitch: 1/256 semitone.
        sh.relpitch = static_cast<int16_t>(std::lround(3072.0 * std::log2(c2 / double{S3M_C4RATE})));
        sh.dataindex = static_cast<uint16_t>(i);
        sm.index = i;
        append(cs, &sh, sizeof sh);
        cs.smps.push_back(sm);
    }
    const uint32_t ac = cs.adlibchannels;
    if (adlib || ac)
        cs.warnings.push_back("warning: AdLib voices are not played (" + std::to_string(ac) + " channel" +
                              (ac == 1 ? "" : "s") + ", " + std::to_string(adlib) + " instrument" +
                              (adlib == 1 ? "" : "s") + ")\r\n");
    if (dp30)
        cs.warnings.push_back("warning: " + std::to_string(dp30) + " sample" + (dp30 > 1 ? "s" : "") +
                              " in an unknown packing not played\r\n");
    if (shortdata)
        cs.warnings.push_back("warning: the source ends inside the data of " + std::to_string(shortdata) +
                              " sample" + (shortdata > 1 ? "s" : "") + ": what is there plays\r\n");
}

}  // namespace

namespace {

uint64_t roundup(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// The sample areas: signed points, stereo data mixed to one channel (the
// mean of its two), a guard point behind each sample, optionally delta-coded.
void convertsamples(s3mstate &cs) {
    const bool unsignedsmp = cs.h.ffi != 1;  // 2 is unsigned; players read other values so too
    uint64_t sum8 = 0, sum16 = 0;
    for (const s3msmp &sm : cs.smps) (sm.is16 ? sum16 : sum8) += uint64_t{sm.points} + 1;
    const uint64_t len8 = roundup(sum8, 16), len16 = roundup(sum16, 8);
    const uint64_t smpofs = cs.out.size();
    if (smpofs + len8 + 2 * len16 > UINT32_MAX) refuse("the TRS file would exceed 4 GiB\r\n");
    trsheader &h = cs.hdr;
    h.smpofs = static_cast<uint32_t>(smpofs);
    h.smp8len = static_cast<uint32_t>(len8);
    h.smp16len = static_cast<uint32_t>(len16);
    std::vector<uint8_t> area8(static_cast<size_t>(len8), 0);
    std::vector<uint16_t> area16(static_cast<size_t>(len16), 0);
    size_t p8 = 0, p16 = 0;
    for (const s3msmp &sm : cs.smps) {
        const s3msample &r = sm.rec;
        const uint32_t n = sm.points;
        const bool stereo = sm.stereo;
        // The interpolator reads one point past the one it plays.
        const uint32_t guard = n == 0 ? 0 : sm.loop ? sm.loopstart : n - 1;
        if (!sm.is16) {
            uint8_t *d = &area8[p8];
            const uint8_t *src = n ? cs.in.at(r.datapos) : nullptr;
            if (n && r.pack == S3M_PACK_ADPCM) {
                const uint8_t *table = src, *index = src + S3M_ADPCMTABLE;
                uint8_t sum = 0;
                for (uint32_t k = 0; k < n; k++) {
                    const uint8_t b = index[k / 2];
                    d[k] = sum = static_cast<uint8_t>(sum + table[(k & 1) ? b >> 4 : b & 15]);
                }
            } else {
                const uint8_t flip = unsignedsmp ? 0x80 : 0;
                for (uint32_t k = 0; k < n; k++) {
                    int v = static_cast<int8_t>(src[k] ^ flip);
                    if (stereo) v = (v + static_cast<int8_t>(src[r.length + k] ^ flip)) >> 1;
                    d[k] = static_cast<uint8_t>(v);
                }
            }
            d[n] = n ? d[guard] : 0;
            h.smptab[sm.index] = static_cast<uint32_t>(smpofs + p8);
            p8 += n + 1;
        } else {
            uint16_t *d = &area16[p16];
            const uint8_t *src = cs.in.at(r.datapos);
            const uint16_t flip = unsignedsmp ? 0x8000 : 0;
            for (uint32_t k = 0; k < n; k++) {
                int v = static_cast<int16_t>(le16(src + 2 * k) ^ flip);
                if (stereo)
                    v = (v + static_cast<int16_t>(le16(src + 2 * (uint64_t{r.length} + k)) ^ flip)) >> 1;
                d[k] = static_cast<uint16_t>(v);
            }
            d[n] = n ? d[guard] : 0;
            h.smptab[sm.index] = static_cast<uint32_t>(smpofs + len8 + 2 * p16);
            p16 += n + 1;
        }
    }
    if (cs.opt.delta) {
        deltacode(area8);
        deltacode(area16);
    }
    append(cs, area8.data(), area8.size());
    append(cs, area16.data(), area16.size() * 2);
    memcpy(cs.out.data(), &h, sizeof h);
}

}  // namespace

convresult converts3m(const uint8_t *src, size_t len, const convoptions &opt) {
    convresult r;
    if (opt.classic) {
        r.error = "classic playback is for XM only\r\n";
        return r;
    }
    return runreader<s3mstate>(src, len, opt, [](s3mstate &cs) {
        readheader(cs);
        convertinstruments(cs);
        convertpatterns(cs);
        convertsamples(cs);
    });
}
