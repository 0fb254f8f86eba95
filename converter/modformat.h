// The MOD variants: which signature means how many channels and which
// tracker, and the plausibility check that recognises the 15-sample
// Soundtracker files, which carry no signature at all.
#ifndef TRS_CONVERTER_MODFORMAT_H
#define TRS_CONVERTER_MODFORMAT_H

#include <stddef.h>
#include <stdint.h>

enum {
    MOD_TITLELEN = 20,
    MOD_SAMPLEHDR = 30,  // name 22, length, finetune, volume, loop start, loop length
    MOD_NAMELEN = 22,
    MOD_ORDERS = 128,
    MOD_SIGOFS = 1080,    // 20 + 31 * 30 + 2 + 128
    MOD_HEADER31 = 1084,  // patterns follow the signature
    MOD_HEADER15 = 600,   // 20 + 15 * 30 + 2 + 128, no signature
    MOD_ROWS = 64,
    MOD_CELL = 4,
    MOD_ADPCMTAG = 5  // "ADPCM" before a packed sample's delta table
};

enum class modkind {
    none,
    protracker,     // M.K., M!K!: ProTracker's period range and rules
    amiga4,         // other 4-channel Amiga trackers (NoiseTracker, Startrekker FLT4, ...)
    startrekker8,   // FLT8: each pattern stored as two 4-channel halves
    pc,             // PC and Atari trackers (xCHN, xxCH, xxCN, CD61/81, FA0x, TDZx): wider periods
    soundtracker15  // no signature: 15 samples, loop start in bytes
};

struct modvariant {
    modkind kind = modkind::none;
    unsigned channels = 0;
    unsigned samples = 0;      // 31 or 15
    const char *tracker = "";  // for the programs' display
    char signature[5] = {};    // the four signature bytes, "" for 15 samples
};

// From the first bytes (SOURCESIGNATUREBYTES suffice). A Mod's Grave file
// carries M.K. and is told apart by its size only, which the reader knows.
modvariant modidentify(const uint8_t *b, size_t len);

#endif
