// Patterns: the pass that finds the first instrument, and the conversion of
// XM's packed cells into TRS rows (empty cells take no bytes, Ex becomes an
// effect of its own, instrument numbers go through the instrument map).
#include <string.h>

#include <string>

#include "convstate.h"

namespace {

std::string patname(uint32_t i) { return "pattern " + std::to_string(i); }

// Reads pattern i's header at the cursor and leaves the cursor at its data.
xmpattern patternheader(convstate &cs, uint32_t i) {
    uint64_t start = cs.in.pos();
    xmpattern ph;
    if (cs.shortpatternheader())
        parsepattern102(cs.in.take(XM_PATHEADER102, "the header of " + patname(i)), ph);
    else
        parsepattern(cs.in.take(XM_PATHEADER, "the header of " + patname(i)), ph);
    cs.in.seek(start + ph.hdrlen);
    return ph;
}

// The packed XM cell data of one pattern, read with a check on every byte.
struct cellinput {
    const uint8_t *p;
    size_t n;
    size_t at = 0;
    uint32_t pattern;
    uint8_t next() {
        if (at >= n) refuse(patname(pattern) + " data ends before its last cell\r\n");
        return p[at++];
    }
};

const uint8_t emptypattern[4 + 64] = {64};  // 64 rows, each the closing 0 byte

}  // namespace

void skippatterns(convstate &cs) {
    cs.in.seek(cs.firstpattern);
    for (uint32_t i = 0; i < cs.filepatterns; i++) {
        xmpattern ph = patternheader(cs, i);
        // Checked here, where it is stepped over: a source cut short inside its
        // patterns would otherwise only show as missing instruments.
        if (!cs.in.has(ph.packedsize)) refuse("source ends early (in the data of " + patname(i) + ")\r\n");
        cs.in.seek(cs.in.pos() + ph.packedsize);
    }
}

void convertpatterns(convstate &cs) {
    cs.in.seek(cs.firstpattern);
    const uint32_t channels = cs.hdr.channels;
    std::vector<uint8_t> rec;
    for (uint32_t i = 0; i < cs.filepatterns; i++) {
        xmpattern ph = patternheader(cs, i);
        if (ph.rows == 0 || ph.rows > TRS_MAXROWS)
            refuse(patname(i) + " has " + std::to_string(ph.rows) + " rows (1 to 256 allowed)\r\n");
        cellinput cin{cs.in.take(ph.packedsize, "the data of " + patname(i)), ph.packedsize, 0, i};

        rec.assign(4, 0);
        uint32_t rows = ph.rows;
        memcpy(rec.data(), &rows, 4);
        for (uint32_t row = 0; row < rows; row++) {
            // A packed size of 0 stores no cells at all: every row is empty.
            for (uint32_t ch = 0; ph.packedsize && ch < channels; ch++) {
                uint8_t note = 0, ins = 0, vol = 0, fx = 0, param = 0;
                uint8_t b = cin.next();
                if (b & 0x80) {
                    if (b & 0x01) note = cin.next();
                    if (b & 0x02) ins = cin.next();
                    if (b & 0x04) vol = cin.next();
                    if (b & 0x08) fx = cin.next();
                    if (b & 0x10) param = cin.next();
                } else {
                    note = b;
                    ins = cin.next();
                    vol = cin.next();
                    fx = cin.next();
                    param = cin.next();
                }
                // Only a damaged file has a note past key off; the player would
                // read past the note map with it.
                if (note > TRS_NOTE_KEYOFF) note = 0;
                if (fx == TRS_FX_XMEXTENDED) {  // Ex: each sub-command is an effect of its own
                    fx = static_cast<uint8_t>(TRS_FX_E + (param >> 4));
                    param &= 0x0F;
                } else if (!cs.opt.classic && fx == TRS_FX_FINEDELAY) {
                    fx = param = 0;  // no command of the format: nothing
                } else if (!cs.opt.classic && fx == TRS_FX_XFINEPORTA && (param >> 4) == 6) {
                    // X6y, a later tracker's fine pattern delay, which its files use
                    // and the test recordings of them play.
                    fx = TRS_FX_FINEDELAY;
                    param &= 0x0F;
                }
                uint8_t head = static_cast<uint8_t>(ch);
                if (note || ins) head |= TRS_CELL_NOTE;
                if (vol) head |= TRS_CELL_VOL;
                if (fx || param) head |= TRS_CELL_FX;
                if (head == ch) continue;
                rec.push_back(head);
                if (head & TRS_CELL_NOTE) {
                    rec.push_back(note);
                    rec.push_back(cs.insmap[ins]);
                }
                if (head & TRS_CELL_VOL) rec.push_back(vol);
                if (head & TRS_CELL_FX) {
                    rec.push_back(fx);
                    rec.push_back(param);
                }
            }
            rec.push_back(0);
        }
        cs.hdr.pattab[i] = appendout(cs, rec.data(), rec.size());
    }
    for (uint32_t i = cs.filepatterns; i < cs.hdr.patnum; i++)
        cs.hdr.pattab[i] = appendout(cs, emptypattern, sizeof emptypattern);
}
