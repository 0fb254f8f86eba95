// The XM records as the converter reads them, field by field from the
// little-endian source bytes (never by overlaying host structs).
#ifndef TRS_CONVERTER_XMRECORDS_H
#define TRS_CONVERTER_XMRECORDS_H

#include <stddef.h>
#include <stdint.h>

enum {
    XM_IDLEN = 17,              // "Extended Module: "
    XM_PREFIXSIZE = 64,         // signature part: id, name, 0x1A, tracker, version, header size
    XM_HEADERSIZE = 272,        // fields read from offset 64 on
    XM_MINVERSION = 0x0104,     // classic conversion: the current layout only
    XM_OLDESTVERSION = 0x0102,  // earlier layouts that trackers still load
    XM_PATHEADER = 9,
    XM_PATHEADER102 = 8,  // 1.02: the row count is one byte, rows - 1
    XM_INSTR1 = 29,       // first part of an instrument header
    XM_INSTR2 = 214,      // second part, present when the instrument has samples
    XM_SAMPLEHEADER = 40,
    XM_ENVPOINTS = 12,
    XM_PACKEDSAMPLE = 0xAD,  // reserved sample byte: 8-bit data packed as 4-bit delta indices
    XM_PACKTABLE = 16        // the packed data's delta table, bytes before the indices
};

extern const char xmid[XM_IDLEN + 1];

struct xmheader {
    uint16_t version;
    uint32_t hdrsize;  // the first pattern starts at 60 + hdrsize
    uint16_t ordnum;   // song length
    uint16_t restart;
    uint16_t channels;
    uint16_t patnum;
    uint16_t insnum;
    uint16_t flags;  // bit 0: linear frequency table
    uint16_t tempo;  // default speed, ticks per row
    uint16_t bpm;
    uint8_t orders[256];
    bool bytracker;  // the tracker's panning law applies: the file's origin and mix mode say so (panlawsong)
};

struct xmpattern {
    uint32_t hdrlen;  // packed data starts this far from the header's start
    uint16_t rows;
    uint16_t packedsize;  // 0: every cell empty
};

struct xminstr {
    uint32_t size;  // whole instrument header
    uint16_t smpnum;
};

struct xmins2 {
    uint32_t smphdrsize;
    uint8_t smpfornote[96];          // sample number of notes 1..96
    uint16_t venv[XM_ENVPOINTS][2];  // [j][0] position in ticks, [j][1] value
    uint16_t penv[XM_ENVPOINTS][2];
    uint8_t vnum, pnum;
    uint8_t vsustain, vloopstart, vloopend;
    uint8_t psustain, ploopstart, ploopend;
    uint8_t vtype, ptype;  // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t vibtype, vibsweep, vibdepth, vibrate;
    uint16_t fadeout;
};

struct xmsample {
    uint32_t length;     // bytes
    uint32_t loopstart;  // bytes
    uint32_t looplen;    // bytes
    uint8_t volume;
    int8_t finetune;
    uint8_t type;  // bits 0-1 loop: 0 none, 1 forward, 2 ping-pong; bit 4 16-bit
    uint8_t panning;
    int8_t relnote;
    uint8_t reserved;  // XM_PACKEDSAMPLE marks packed 8-bit data
};

// Each parser takes exactly the record's size in bytes.
void parseheader(const uint8_t *prefix, const uint8_t *fields, xmheader &h);
void parsepattern(const uint8_t *p, xmpattern &h);
void parsepattern102(const uint8_t *p, xmpattern &h);
void parseinstr(const uint8_t *p, xminstr &h);
void parseins2(const uint8_t *p, xmins2 &h);
void parsesample(const uint8_t *p, xmsample &h);

// Whether the song of the whole XM file takes the tracker's panning law: saved
// by the tracker or its clone, or by a later tracker that played it with that law.
bool panlawsong(const uint8_t *file, size_t len);

#endif
