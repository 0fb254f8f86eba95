// The XM signature and header: the checks that refuse a source before anything
// is built, the TRS header fields, the order list, the patterns that orders
// name beyond the file's own, and the provisional fixed part.
#include <stdio.h>
#include <string.h>

#include <string>

#include "convstate.h"

namespace {

// Initial channel panning by panmode, one repeating group per table.
struct pantable {
    uint8_t group[4];
    int len;
};
const pantable pantables[6] = {
    {{128}, 1},               // 0 XM panning: the samples' own panning applies
    {{0, 255, 255, 0}, 4},    // 1 MOD LRRL
    {{64, 192, 192, 64}, 4},  // 2 MOD, less extreme
    {{0, 255}, 2},            // 3 S3M LRLR
    {{64, 192}, 2},           // 4 S3M, less extreme
    {{128}, 1},               // 5 all centre, fixed
};

void limit(unsigned value, unsigned most, const char *what) {
    if (value <= most) return;
    refuse("too many " + std::string(what) + ": " + std::to_string(value) + " (at most " +
           std::to_string(most) + ")\r\n");
}

}  // namespace

uint32_t appendout(convstate &cs, const void *bytes, size_t n) {
    // Offsets are 32-bit; inputs are bounded by the source size, so only a
    // pathological source of several GiB could get here.
    if (cs.out.size() + n > UINT32_MAX) refuse("the TRS file would exceed 4 GiB\r\n");
    size_t at = cs.out.size();
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    cs.out.insert(cs.out.end(), b, b + n);
    return static_cast<uint32_t>(at);
}

void checksignature(convstate &cs) {
    xmreader &in = cs.in;
    if (in.size() < XM_IDLEN || memcmp(in.at(0), xmid, XM_IDLEN) != 0)
        refuse("not an XM file (no \"Extended Module: \" signature)\r\n");
    const uint8_t *prefix = in.take(XM_PREFIXSIZE, "the XM header");
    if (prefix[37] != 0x1A) refuse("not an XM file (byte 37 is not 0x1A)\r\n");
    uint16_t version = le16(prefix + 58);
    const unsigned oldest = cs.opt.classic ? XM_MINVERSION : XM_OLDESTVERSION;
    if (version < oldest) {
        char msg[80];
        snprintf(msg, sizeof msg, "XM version 0x%04X is too old (0x%04X or later needed)\r\n", version,
                 oldest);
        refuse(msg);
    }
    cs.info.format = "XM";
    cs.info.title = namefield(prefix + 17, 20);
    cs.info.tracker = namefield(prefix + 38, 20);
    parseheader(prefix, in.take(XM_HEADERSIZE, "the XM header"), cs.xm);
    cs.xm.bytracker = panlawsong(in.at(0), in.size());
}

void buildheader(convstate &cs) {
    const xmheader &xm = cs.xm;
    if (xm.channels == 0 || xm.ordnum == 0 || xm.patnum == 0) refuse("no channels/orders/patterns\r\n");
    limit(xm.channels, TRS_MAXCHANNELS, "channels");
    limit(xm.ordnum, TRS_MAXORDERS, "orders");
    limit(xm.patnum, TRS_MAXPATTERNS, "patterns");
    limit(xm.insnum, TRS_MAXINSTR, "instruments");
    // The tick length is divided by the tempo. The classic conversion keeps
    // the low byte, as earlier versions did; the faithful one takes the whole
    // word up to 1000, as files saved by later trackers hold it.
    const bool widetempo = !cs.opt.classic && xm.bpm > 255;
    if (!cs.opt.classic && xm.bpm > TRS_MAXEXTTEMPO)
        refuse("default BPM " + std::to_string(xm.bpm) + " is above " + std::to_string(TRS_MAXEXTTEMPO) +
               "\r\n");
    if (!widetempo && (xm.bpm & 0xFF) == 0)
        refuse("default BPM " + std::to_string(xm.bpm) + " has a low byte of 0 (tempo 0)\r\n");

    trsheader &h = cs.hdr;
    memset(&h, 0, sizeof h);
    memcpy(h.magic, TRS_MAGIC, TRS_MAGICSIZE);
    h.ordnum = xm.ordnum;
    h.channels = xm.channels;
    h.patnum = xm.patnum;
    h.insnum = xm.insnum;  // provisional: the kept instruments replace it
    // One past the song stays: play continues at the entry after the last.
    h.restart = xm.restart > xm.ordnum ? 0 : xm.restart;
    // ...unless the list is full and there is no entry after it.
    if (h.restart == TRS_MAXORDERS) h.restart = 0;
    h.initspeed = static_cast<uint8_t>(xm.tempo & 0xFF);
    // A wider tempo goes to the extension record; the byte says 255 to readers of the header alone.
    h.inittempo = static_cast<uint8_t>(widetempo ? 255 : xm.bpm & 0xFF);
    int mode = cs.opt.panmode;
    if (mode < 0 || mode > 5) mode = 0;
    h.flags = static_cast<uint16_t>(
        (xm.flags & TRS_FLAG_LINEAR) | (mode ? TRS_FLAG_FIXEDPAN : 0) | (cs.opt.delta ? TRS_FLAG_DELTA : 0) |
        (cs.opt.classic ? 0 : TRS_FLAG_FAITHFUL) | (!cs.opt.classic && xm.bytracker ? TRS_FLAG_POWERPAN : 0) |
        (widetempo ? TRS_FLAG_EXTENDED : 0));
    const pantable &pt = pantables[mode];
    for (int ch = 0; ch < TRS_MAXCHANNELS; ch++) h.initpan[ch] = pt.group[ch % pt.len];
    bool linear = (h.flags & TRS_FLAG_LINEAR) != 0;
    h.minpitch = linear ? TRS_LINEAR_MINPITCH : TRS_AMIGA_MINPITCH;
    h.maxpitch = linear ? TRS_LINEAR_MAXPITCH : TRS_AMIGA_MAXPITCH;
    memcpy(h.orders, xm.orders, sizeof h.orders);

    // Trackers play an order naming a pattern the file lacks as an empty
    // 64-row pattern; the player needs every played order to name a stored
    // one, so the missing ones are added behind the file's patterns.
    cs.filepatterns = xm.patnum;
    uint32_t needed = 0;
    uint32_t played = h.ordnum + (h.restart == h.ordnum ? 1 : 0);
    for (uint32_t k = 0; k < played; k++)
        if (h.orders[k] + 1u > needed) needed = h.orders[k] + 1u;
    if (needed > h.patnum) h.patnum = needed;

    cs.out.clear();
    appendout(cs, &h, sizeof h);  // tables still 0, insnum still the XM count
    if (widetempo) {
        trsextension x{};
        x.size = sizeof x;
        x.inittempo = xm.bpm;
        appendout(cs, &x, sizeof x);
    }
    cs.firstpattern = 60 + static_cast<uint64_t>(xm.hdrsize);
}
