// Field-by-field parsing of the XM records.
#include "xmrecords.h"

#include <string.h>

#include "xmread.h"

const char xmid[XM_IDLEN + 1] = "Extended Module: ";

namespace {

// The tracker names itself and pads the song title with spaces; programs that
// borrowed its name pad with zeros. Its clone names itself too.
bool savedbytracker(const uint8_t *prefix) {
    const uint8_t *title = prefix + 17, *tracker = prefix + 38;
    if (memcmp(tracker, "Fasttracker II clone", 20) == 0) return true;
    return memcmp(tracker, "FastTracker v2.00   ", 20) == 0 && memchr(title, 0, 20) == nullptr;
}

}  // namespace

void parseheader(const uint8_t *prefix, const uint8_t *fields, xmheader &h) {
    h.bytracker = savedbytracker(prefix);
    h.version = le16(prefix + 58);
    h.hdrsize = le32(prefix + 60);
    h.ordnum = le16(fields + 0);
    h.restart = le16(fields + 2);
    h.channels = le16(fields + 4);
    h.patnum = le16(fields + 6);
    h.insnum = le16(fields + 8);
    h.flags = le16(fields + 10);
    h.tempo = le16(fields + 12);
    h.bpm = le16(fields + 14);
    memcpy(h.orders, fields + 16, 256);
}

void parsepattern(const uint8_t *p, xmpattern &h) {
    h.hdrlen = le32(p);
    h.rows = le16(p + 5);  // byte 4, the packing type, is ignored
    h.packedsize = le16(p + 7);
}

void parsepattern102(const uint8_t *p, xmpattern &h) {
    h.hdrlen = le32(p);
    h.rows = static_cast<uint16_t>(p[5] + 1);
    h.packedsize = le16(p + 6);
}

void parseinstr(const uint8_t *p, xminstr &h) {
    h.size = le32(p);
    h.smpnum = le16(p + 27);  // name and type are ignored
}

void parseins2(const uint8_t *p, xmins2 &h) {
    h.smphdrsize = le32(p);
    memcpy(h.smpfornote, p + 4, 96);
    for (int j = 0; j < XM_ENVPOINTS; j++) {
        h.venv[j][0] = le16(p + 100 + 4 * j);
        h.venv[j][1] = le16(p + 102 + 4 * j);
        h.penv[j][0] = le16(p + 148 + 4 * j);
        h.penv[j][1] = le16(p + 150 + 4 * j);
    }
    h.vnum = p[196];
    h.pnum = p[197];
    h.vsustain = p[198];
    h.vloopstart = p[199];
    h.vloopend = p[200];
    h.psustain = p[201];
    h.ploopstart = p[202];
    h.ploopend = p[203];
    h.vtype = p[204];
    h.ptype = p[205];
    h.vibtype = p[206];
    h.vibsweep = p[207];
    h.vibdepth = p[208];
    h.vibrate = p[209];
    h.fadeout = le16(p + 210);
}

void parsesample(const uint8_t *p, xmsample &h) {
    h.length = le32(p);
    h.loopstart = le32(p + 4);
    h.looplen = le32(p + 8);
    h.volume = p[12];
    h.finetune = static_cast<int8_t>(p[13]);
    h.type = p[14];
    h.panning = p[15];
    h.relnote = static_cast<int8_t>(p[16]);
    h.reserved = p[17];
}
