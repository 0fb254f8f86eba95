// What the parts of the conversion core share: the source cursor, the fixed
// part being built, the destination bytes, the instrument map and the records
// of the kept samples. One convstate lives for one convertxm call.
#ifndef TRS_CONVERTER_CONVSTATE_H
#define TRS_CONVERTER_CONVSTATE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "trs.h"
#include "convert.h"
#include "xmread.h"
#include "xmrecords.h"

// Where a kept sample's data lies in the source, for the sample areas.
struct smpinfo {
    uint64_t pos;           // source offset of its XM data
    uint32_t length;        // bytes kept (a faithful looped sample ends at its loop end)
    uint32_t loopstart;     // bytes, 0 without loop
    uint32_t loopend;       // bytes
    uint8_t smpflags;       // TRS_SMP_*
    uint16_t xmins;         // XM instrument number 1.., for messages
    uint16_t xmsmp;         // XM sample number in it 0..
    uint64_t srclen;        // bytes its data takes in the source
    bool packed;            // 8-bit data as a delta table and 4-bit indices
    uint32_t mirror;        // bytes of the loop stored again reversed after it (unfolded ping-pong)
    bool plain = false;     // the source holds the points themselves (MOD), not XM's differences
    uint32_t avail = 0;     // with plain: bytes present in the source, the rest of length reads as 0
    int64_t copyfrom = -1;  // MOD: the last 2 of length's bytes repeat the 2 kept from here, -1 = none
};

struct convstate {
    convstate(const uint8_t *src, size_t len, const convoptions &o) : in(src, len), opt(o) {}

    xmreader in;
    const convoptions &opt;
    xmheader xm{};
    trsheader hdr{};               // the fixed part, completed step by step
    std::vector<uint8_t> out;      // the destination, fixed part first
    uint64_t firstpattern = 0;     // source offset of the first pattern header
    uint32_t filepatterns = 0;     // patterns the XM file holds; hdr.patnum may be more
    uint8_t insmap[256];           // XM instrument -> TRS instrument, 255 = dropped
    std::vector<smpinfo> samples;  // kept samples in global order (dataindex)
    std::vector<std::string> warnings;
    moduleinfo info;  // title and names, filled as the records are read

    // Before 1.04 the instruments (headers only) follow the header, the
    // patterns follow them and every sample's data comes after the last pattern.
    bool oldlayout() const { return xm.version < XM_MINVERSION; }
    bool shortpatternheader() const { return xm.version < 0x0103; }
};

// The steps, in the order convertxm runs them.
void checksignature(convstate &cs);      // header.cpp
void buildheader(convstate &cs);         // header.cpp: header, orders, provisional fixed part
void skippatterns(convstate &cs);        // patterns.cpp
void convertinstruments(convstate &cs);  // instruments.cpp
void readxmmessage(convstate &cs);       // xmtext.cpp: after the last sample's data, where the cursor is
void convertpatterns(convstate &cs);     // patterns.cpp
void convertsamples(convstate &cs);      // samples.cpp: areas, then the final fixed part

// The MOD reader (modread.cpp): header, samples, patterns, then convertsamples.
struct modvariant;
void convertmod(convstate &cs, const modvariant &v);

// Appends to the destination and returns the offset it was put at.
uint32_t appendout(convstate &cs, const void *bytes, size_t n);

#endif
