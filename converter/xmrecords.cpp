// Field-by-field parsing of the XM records.
#include "xmrecords.h"

#include <string.h>

#include "xmread.h"

// Turns little-endian source bytes into host structs by reading each field at its fixed offset.
// The parsers get bare pointers and check no length or value, so the caller must have the whole
// record in memory first and must range-check counts, sizes and indices afterwards.
const char xmid[XM_IDLEN + 1] = "Extended Module: ";

namespace {

// The tracker names itself and pads the song title with spaces; programs that
// borrowed its name pad with zeros. Its clone names itself too.
bool savedbytracker(const uint8_t *prefix) {
    // The title fills bytes 17..36 and the tracker name 38..57, so each compare covers 20 bytes.
    const uint8_t *title = prefix + 17, *tracker = prefix + 38;
    if (memcmp(tracker, "Fasttracker II clone", 20) == 0) return true;
    // One zero byte anywhere in the title rules the tracker out; the clone is accepted without
    // this test.
    return memcmp(tracker, "FastTracker v2.00   ", 20) == 0 && memchr(title, 0, 20) == nullptr;
}

// "OpenMPT 1.22.07.19": the version as four hex pairs (0x01220719), 0 for any other name.
uint32_t openmptversion(const uint8_t *tracker) {
    if (memcmp(tracker, "OpenMPT ", 8) != 0) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 10; i++) {
        uint8_t c = tracker[8 + i];
        if (i % 3 == 1) {
            if (c != '.') return 0;
            continue;
        }
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return 0;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    return v;
}

// The mix mode a song extension at the end of the file names (its tags read
// "STPM", then code, 16-bit size, data each, up to the file's last byte):
// -1 when there is none.
int32_t mixmode(const uint8_t *file, size_t len) {
    for (size_t at = len; at >= 4; at--) {
        if (memcmp(file + at - 4, "STPM", 4) != 0) continue;
        int32_t mode = -1;
        size_t p = at;
        while (len - p >= 6) {
            uint16_t n = le16(file + p + 4);
            if (n > len - p - 6) break;
            if (memcmp(file + p, ".MMP", 4) == 0 && n == 4) mode = static_cast<int32_t>(le32(file + p + 6));
            p += 6 + size_t{n};
        }
        return p == len ? mode : -1;  // tags that miss the end are no extension
    }
    return -1;
}

}  // namespace

// From 1.22.07.19 on the later tracker plays an XM with the tracker's panning
// law unless the song's mix mode says otherwise: its own mode for that law (5),
// or, up to 1.23.01.03, its compatible mode (4), which included the law then.
bool panlawsong(const uint8_t *file, size_t len) {
    if (savedbytracker(file)) return true;
    const uint32_t v = openmptversion(file + 38);
    const int32_t mode = mixmode(file, len);
    if (mode == 5) return true;
    if (v < 0x01220719) return false;
    return mode == -1 || (mode == 4 && v < 0x01230104);
}

void parseheader(const uint8_t *prefix, const uint8_t *fields, xmheader &h) {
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
    // The sum is an int, so a stored 255 gives 256 rows instead of wrapping to 0.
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
    // Each envelope takes 12 * 4 = 48 bytes: volume 100..147, panning 148..195, right up to the
    // counts at 196.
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
    // Signed: a stored 0xF0 becomes -16.
    h.finetune = static_cast<int8_t>(p[13]);
    h.type = p[14];
    h.panning = p[15];
    h.relnote = static_cast<int8_t>(p[16]);
    h.reserved = p[17];
}
