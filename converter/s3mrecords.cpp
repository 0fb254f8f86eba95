// Reading the Scream Tracker 3 records field by field.
#include "s3mrecords.h"

#include <stdio.h>
#include <string.h>

#include "xmread.h"

// Recognises the format by its signature, then copies fixed-offset fields into plain structs
// without judging their values. Only iss3m takes a length, and it tests that before touching the
// signature; the parsers read unchecked, so their caller must have made sure of the bytes.
bool iss3m(const uint8_t *p, size_t len) {
    return len >= S3M_HEADERSIZE && memcmp(p + S3M_SIGNATUREAT, "SCRM", 4) == 0;
}

void parses3mheader(const uint8_t *p, s3mheader &h) {
    h.ordnum = le16(p + 0x20);
    h.insnum = le16(p + 0x22);
    h.patnum = le16(p + 0x24);
    h.flags = le16(p + 0x26);
    h.cwt = le16(p + 0x28);
    h.ffi = le16(p + 0x2A);
    h.globalvol = p[0x30];
    h.speed = p[0x31];
    h.tempo = p[0x32];
    h.mastervol = p[0x33];
    h.defaultpan = p[0x35];
    // Ends at 0x40 + 32 = 0x60, exactly S3M_HEADERSIZE, so the length iss3m demands covers every
    // read here.
    memcpy(h.channels, p + 0x40, S3M_CHANNELS);
}

// Paragraphs are 16 bytes: high byte 0x01 and low word 0x1234 give 0x11234 * 16 = 0x112340. The
// largest result, 0xFFFFFF0, still fits 32 bits.
void parses3msample(const uint8_t *p, s3msample &s) {
    s.type = p[0];
    // The data's paragraph: a high byte, then the low word.
    s.datapos = (static_cast<uint32_t>(p[0x0D]) << 16 | le16(p + 0x0E)) * 16u;
    s.length = le32(p + 0x10);
    s.loopstart = le32(p + 0x14);
    s.loopend = le32(p + 0x18);
    s.volume = p[0x1C];
    s.pack = p[0x1E];
    s.flags = p[0x1F];
    s.c2spd = le32(p + 0x20);
}

std::string s3mtrackername(uint16_t cwt) {
    static const char *const names[] = {nullptr,           "Scream Tracker", "Imago Orpheus",
                                        "Impulse Tracker", "Schism Tracker", "OpenMPT",
                                        "BeRoTracker",     "CreamTracker"};
    // The top nibble picks the name and the rest is the version in hex digits: 0x1320 gives
    // "Scream Tracker 3.20".
    const unsigned kind = cwt >> 12;
    char buf[64];
    // Keeps the null entry 0 away from %s and kinds 8 to 15 from indexing past the table.
    if (kind >= 1 && kind <= 7)
        snprintf(buf, sizeof buf, "%s %x.%02x", names[kind], (cwt >> 8) & 15, cwt & 0xFF);
    else
        snprintf(buf, sizeof buf, "an unknown tracker (0x%04X)", cwt);
    return buf;
}
