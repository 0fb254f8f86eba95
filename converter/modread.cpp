// The MOD reader: the header, the 15 or 31 samples (lengths and loops in
// words, ProTracker's no-loop convention, loops held inside the sample), the
// patterns of 64 rows with periods turned into notes, and the MOD variants'
// layouts (FLT8's paired halves, Mod's Grave's 8 channels behind M.K.).
#include <string.h>

#include <string>

#include "convstate.h"
#include "modformat.h"
#include "modtiming.h"
#include "xmrecords.h"

namespace {

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// ProTracker's periods at finetune 0 for five octaves: the three it plays
// (856..113) and the one below and above that the PC trackers reach.
const uint16_t periods[60] = {1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907,
                              856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,
                              428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,
                              214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,
                              107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57};

// The note of octave 0's C: ProTracker's C-1 (856) is the note whose rate is
// half that of the C-4 the engine tunes to 428.
constexpr uint8_t FIRSTNOTE = 25;

// The note whose period lies nearest; 0 for no period.
uint8_t periodnote(unsigned period) {
    if (period == 0) return 0;
    unsigned best = 0, bestd = ~0u;
    for (unsigned i = 0; i < 60; i++) {
        unsigned d = period > periods[i] ? period - periods[i] : periods[i] - period;
        if (d < bestd) best = i, bestd = d;
    }
    return static_cast<uint8_t>(FIRSTNOTE + best);
}

struct modsample {
    uint32_t length, loopstart, looplen;  // bytes
    uint32_t stored = 0;                  // bytes its data takes in the file (packed: fewer)
    bool packed = false;                  // "ADPCM", a delta table and 4-bit indices
    int8_t finetune;                      // -8..7, eighths of a semitone
    uint8_t volume;
};

std::string smpname(unsigned s) { return "sample " + std::to_string(s); }

}  // namespace

void convertmod(convstate &cs, const modvariant &v) {
    xmreader &in = cs.in;
    const unsigned nsmp = v.samples;
    const uint64_t hdrlen = nsmp == 31 ? MOD_HEADER31 : MOD_HEADER15;
    const uint8_t *b = in.take(static_cast<size_t>(hdrlen), "the MOD header");
    const uint8_t *song = b + MOD_TITLELEN + nsmp * MOD_SAMPLEHDR;

    cs.info.format = "MOD";
    cs.info.tracker = v.tracker;
    cs.info.title = namefield(b, MOD_TITLELEN);

    modsample smp[31] = {};
    uint64_t smpbytes = 0;
    for (unsigned s = 0; s < nsmp; s++) {
        const uint8_t *h = b + MOD_TITLELEN + s * MOD_SAMPLEHDR;
        moduleinstrument names;
        names.name = namefield(h, MOD_NAMELEN);
        cs.info.instruments.push_back(std::move(names));
        modsample &m = smp[s];
        m.length = be16(h + 22) * 2u;
        m.finetune = static_cast<int8_t>((h[24] & 15) ^ 8) - 8;
        m.volume = h[25] > 64 ? uint8_t{64} : h[25];
        // Soundtracker gives the loop start in bytes, every later tracker in words.
        m.loopstart = nsmp == 15 ? be16(h + 26) : be16(h + 26) * 2u;
        m.looplen = be16(h + 28) * 2u;
        smpbytes += m.length;
    }

    unsigned songlen = song[0];
    if (songlen == 0) refuse("no orders (the song length is 0)\r\n");
    if (songlen > MOD_ORDERS) {
        cs.warnings.push_back("warning: song length " + std::to_string(songlen) +
                              " past the 128 order entries: 128 played\r\n");
        songlen = MOD_ORDERS;
    }
    // ProTracker stores as many patterns as the highest entry of the whole
    // list names; some writers left junk past the song, which then holds only
    // if the patterns it names are there.
    unsigned all = 0, played = 0;
    for (unsigned k = 0; k < MOD_ORDERS; k++) {
        if (song[2 + k] + 1u > all) all = song[2 + k] + 1u;
        if (k < songlen && song[2 + k] + 1u > played) played = song[2 + k] + 1u;
    }

    unsigned channels = v.channels;
    unsigned stored = all;  // 64-row patterns of `channels` channels in the file
    bool flt8 = v.kind == modkind::startrekker8;
    auto patbytes = [&](unsigned n, unsigned ch) { return uint64_t{n} * MOD_ROWS * ch * MOD_CELL; };
    if (flt8) {
        // The order list counts 4-channel halves: an 8-channel pattern is two of them.
        all = (all + 1) / 2 * 2;
        played = (played + 1) / 2 * 2;
        channels = 4;
    }
    const uint64_t size = in.size();
    if (v.kind == modkind::protracker && hdrlen + patbytes(all, 8) + smpbytes == size &&
        strcmp(v.signature, "M.K.") == 0 && song[1] == 0) {
        // Mod's Grave: M.K. with 8-channel patterns, told by the size and its
        // restart byte of 0 (ProTracker writes 127 there; some files carry
        // unused patterns that make the size fit as well).
        channels = 8;
        cs.info.tracker = "Mod's Grave";
    }
    if (hdrlen + patbytes(all, channels) > size && hdrlen + patbytes(played, channels) <= size) {
        cs.warnings.push_back(
            "warning: order entries past the song name patterns the file lacks: ignored\r\n");
        stored = played;
    } else {
        stored = all;
    }
    if (hdrlen + patbytes(stored, channels) > size) {
        uint64_t whole = (size - hdrlen) / patbytes(1, channels);
        refuse("source ends early (in the data of pattern " + std::to_string(whole) + " of " +
               std::to_string(stored) + ")\r\n");
    }
    const unsigned outchannels = flt8 ? 8 : channels;
    const unsigned patterns = flt8 ? stored / 2 : stored;
    if (patterns > TRS_MAXPATTERNS)
        refuse("too many patterns: " + std::to_string(patterns) + " (at most 256)\r\n");

    // The header.
    trsheader &h = cs.hdr;
    memset(&h, 0, sizeof h);
    memcpy(h.magic, TRS_MAGIC, TRS_MAGICSIZE);
    h.ordnum = songlen;
    h.channels = outchannels;
    h.patnum = patterns;
    // ProTracker starts again at the first order; NoiseTracker and the PC
    // trackers at the restart byte, where it names an order of the song.
    // Soundtracker's byte there is its tempo.
    h.restart = nsmp == 31 && v.kind != modkind::protracker && song[1] < songlen ? song[1] : 0;
    h.initspeed = 6;
    h.inittempo = 125;
    h.flags = static_cast<uint16_t>(unsigned{TRS_TRACKER_MOD} | TRS_FLAG_FAITHFUL | TRS_FLAG_FIXEDPAN |
                                    (cs.opt.delta ? TRS_FLAG_DELTA : 0));
    // Slides stop where the tracker stops them: the Amiga trackers at
    // ProTracker's periods 113..856 (in sixteenths here); the PC and Atari
    // trackers reach further, up to the engine's own bounds.
    const bool amigarange = v.kind != modkind::pc;
    h.minpitch = amigarange ? 113 * 16 : TRS_AMIGA_MINPITCH;
    h.maxpitch = amigarange ? 856 * 16 : TRS_AMIGA_MAXPITCH;
    // Amiga channels: left, right, right, left; another table when one is asked for.
    static const uint8_t lrrl[4] = {0, 255, 255, 0};
    static const uint8_t tables[6][4] = {{0, 255, 255, 0}, {0, 255, 255, 0},   {64, 192, 192, 64},
                                         {0, 255, 0, 255}, {64, 192, 64, 192}, {128, 128, 128, 128}};
    const uint8_t *pan = cs.opt.panmode > 0 && cs.opt.panmode <= 5 ? tables[cs.opt.panmode] : lrrl;
    for (int ch = 0; ch < TRS_MAXCHANNELS; ch++) h.initpan[ch] = pan[ch % 4];
    for (unsigned k = 0; k < songlen; k++) {
        uint8_t p = song[2 + k];
        h.orders[k] = static_cast<uint8_t>(flt8 ? p / 2 : p);
    }
    cs.out.clear();
    appendout(cs, &h, sizeof h);

    // Instruments: one per sample with data.
    memset(cs.insmap, TRS_DROPPEDINS, sizeof cs.insmap);
    cs.insmap[0] = 0;
    cs.samples.clear();
    uint64_t datapos = hdrlen + patbytes(stored, channels);
    // Some PC trackers pack a sample as its XM counterpart is packed, behind
    // the word "ADPCM": a table of 16 deltas and a 4-bit index a point, half
    // the bytes. Taken where the whole packed sample lies inside the file.
    bool anypacked = false;
    {
        uint64_t at = datapos;
        smpbytes = 0;
        for (unsigned k = 0; k < nsmp; k++) {
            modsample &m = smp[k];
            m.stored = m.length;
            const uint64_t packedlen = MOD_ADPCMTAG + XM_PACKTABLE + (uint64_t{m.length} + 1) / 2;
            if (m.length > packedlen && in.hasat(at, packedlen) &&
                memcmp(in.at(at), "ADPCM", MOD_ADPCMTAG) == 0) {
                m.packed = anypacked = true;
                m.stored = static_cast<uint32_t>(packedlen);
            }
            at += m.stored;
            smpbytes += m.stored;
        }
    }
    if (!anypacked && datapos + smpbytes > size + smpbytes / 4 && datapos + smpbytes / 2 <= size) {
        // Some writers stored the lengths in bytes where words belong: then
        // far more is missing than a cut file loses, and the data the file
        // holds is what the halved lengths take.
        cs.warnings.push_back(
            "warning: the sample lengths are twice what the file holds: taken as bytes\r\n");
        for (modsample &m : smp) {
            m.stored = m.length /= 2;
            m.loopstart /= 2;
            m.looplen /= 2;
        }
        smpbytes /= 2;
    }
    const uint64_t dataend = datapos + smpbytes;
    if (dataend > size) {
        cs.warnings.push_back("warning: source ends " + std::to_string(dataend - size) +
                              " bytes early, in the sample data: the missing points play as silence\r\n");
    } else if (dataend < size) {
        cs.warnings.push_back("warning: " + std::to_string(size - dataend) +
                              " bytes after the last sample ignored\r\n");
    }
    uint32_t k = 0;
    for (unsigned s = 0; s < nsmp; s++) {
        const modsample &m = smp[s];
        const uint64_t pos = datapos;
        datapos += m.stored;
        if (m.length == 0) continue;
        uint32_t len = m.length;
        // A loop of one word (or none) is ProTracker's "no loop".
        bool loop = m.looplen > 2;
        uint32_t ls = m.loopstart, le = m.loopstart + m.looplen;
        if (loop && ls >= len) loop = false;
        if (loop && le > len) {
            // ProTracker would play on into whatever follows the sample in
            // memory: the loop ends with the sample instead.
            cs.warnings.push_back("warning: " + smpname(s + 1) +
                                  ": loop past the sample's end: ended there\r\n");
            le = len;
        }
        if (loop && le - ls <= 2) loop = false;
        trsinstr rec;
        memset(&rec, 0, sizeof rec);
        rec.smpnum = 1;
        rec.fadeout = 0;
        rec.vsustain = rec.vloopend = rec.psustain = rec.ploopend = 255;
        rec.vpoints[0] = rec.vpoints[1] = envpoint{1, 64};
        rec.ppoints[0] = rec.ppoints[1] = envpoint{1, 32};
        // ProTracker's "no loop" repeats one word, the one at the loop start,
        // once the sample has played: kept as a loop over a copy of that word
        // after the sample. Its player clears each sample's first word, so a
        // repeat from the start is silent, as is one past the data.
        const uint32_t held = len;
        int64_t copyfrom = -1;
        if (!loop) {
            copyfrom = ls != 0 && ls + 2 <= len ? ls : len;
            ls = len;
            le = len += 2;
        }
        trssample sh;
        memset(&sh, 0, sizeof sh);
        sh.loopstart = ls;
        sh.loopend = le;
        sh.smpflags = uint8_t{TRS_SMP_LOOP};
        sh.defvol = m.volume;
        sh.defpan = 128;
        sh.relpitch = static_cast<int16_t>(m.finetune * 32);
        sh.dataindex = static_cast<uint16_t>(cs.samples.size());
        // Nothing past a loop's end is ever played.
        const uint32_t keep = le;
        uint64_t avail = pos >= size ? 0 : size - pos;
        if (avail > (loop ? keep : held)) avail = loop ? keep : held;
        // A sample the file has no byte of reads nothing from it.
        smpinfo si{avail ? pos : 0,
                   keep,
                   sh.loopstart,
                   sh.loopend,
                   sh.smpflags,
                   static_cast<uint16_t>(s + 1),
                   0,
                   keep,
                   false,
                   0};
        si.plain = !m.packed;
        si.avail = static_cast<uint32_t>(avail);
        si.copyfrom = copyfrom;
        if (m.packed) {
            si.pos = pos + MOD_ADPCMTAG;  // the delta table
            si.srclen = m.stored - MOD_ADPCMTAG;
            si.packed = true;
        }
        cs.samples.push_back(si);
        cs.hdr.instab[k] = static_cast<uint32_t>(cs.out.size());
        cs.insmap[s + 1] = static_cast<uint8_t>(++k);
        appendout(cs, &rec, sizeof rec);
        appendout(cs, &sh, sizeof sh);
    }
    if (k == 0) refuse("no sample holds any data\r\n");
    cs.hdr.insnum = k;

    // Patterns.
    const bool amiga = v.kind != modkind::pc;
    modflow flow;
    flow.channels = outchannels;
    flow.songlen = songlen;
    flow.orders = h.orders;
    flow.fx.assign(patterns, std::vector<uint16_t>(size_t{MOD_ROWS} * outchannels));
    std::vector<uint8_t> rec;
    for (unsigned p = 0; p < patterns; p++) {
        rec.assign(4, 0);
        const uint32_t rows = MOD_ROWS;
        memcpy(rec.data(), &rows, 4);
        for (unsigned row = 0; row < MOD_ROWS; row++) {
            for (unsigned ch = 0; ch < outchannels; ch++) {
                // FLT8: channels 0-3 from the even half, 4-7 from the odd one.
                const unsigned stp = flt8 ? p * 2 + ch / 4 : p;
                const unsigned sch = flt8 ? ch % 4 : ch;
                const uint8_t *c =
                    in.at(hdrlen + patbytes(stp, channels) + (uint64_t{row} * channels + sch) * MOD_CELL);
                const unsigned ins = (c[0] & 0xF0) | c[2] >> 4;
                uint8_t note = periodnote(static_cast<unsigned>((c[0] & 0x0F) << 8 | c[1]));
                uint8_t fx = c[2] & 0x0F, param = c[3];
                flow.fx[p][row * outchannels + ch] = static_cast<uint16_t>(fx << 8 | param);
                if (fx == TRS_FX_XMEXTENDED) {
                    fx = static_cast<uint8_t>(TRS_FX_E + (param >> 4));
                    param &= 0x0F;
                }
                // The Amiga trackers give 8xx and E8x no meaning; E0x switches
                // the Amiga's output filter, which is not played.
                if ((amiga && (fx == TRS_FX_SETPAN || fx == unsigned{TRS_FX_E} + TRS_EX_SETPAN)) ||
                    fx == TRS_FX_E) {
                    fx = 0;
                    param = 0;
                }
                uint8_t head = static_cast<uint8_t>(ch);
                if (note || ins) head |= TRS_CELL_NOTE;
                if (fx || param) head |= TRS_CELL_FX;
                if (head == ch) continue;
                rec.push_back(head);
                if (head & TRS_CELL_NOTE) {
                    rec.push_back(note);
                    rec.push_back(ins <= nsmp ? cs.insmap[ins] : uint8_t{TRS_DROPPEDINS});
                }
                if (head & TRS_CELL_FX) {
                    rec.push_back(fx);
                    rec.push_back(param);
                }
            }
            rec.push_back(0);
        }
        cs.hdr.pattab[p] = appendout(cs, rec.data(), rec.size());
    }
    // The Amiga trackers before CIA timing counted ticks in frames of the
    // display: a song that only ends in reason that way was written so.
    if (amiga && playsinvblank(flow)) cs.hdr.flags |= TRS_FLAG_MODVBLANK;
    convertsamples(cs);
}
