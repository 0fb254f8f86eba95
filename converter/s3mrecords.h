// The Scream Tracker 3 module records as the converter reads them, field by
// field from the little-endian source bytes: the song header with its channel
// settings, and the sample header behind each instrument's pointer.
#ifndef TRS_CONVERTER_S3MRECORDS_H
#define TRS_CONVERTER_S3MRECORDS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

enum {
    S3M_HEADERSIZE = 0x60,   // up to the order list
    S3M_SIGNATUREAT = 0x2C,  // "SCRM"
    S3M_TITLELEN = 28,
    S3M_CHANNELS = 32,        // channel settings in the header
    S3M_SAMPLEHEADER = 0x50,  // the instrument record a pointer leads to
    S3M_NAMELEN = 28,
    S3M_ROWS = 64,
    S3M_PANTABLE = 252,    // header byte: a default panning table follows the pointers
    S3M_ORDER_SKIP = 254,  // "+++": an order the song passes over
    S3M_ORDER_END = 255,   // "---": the song ends here
    S3M_NOTE_CUT = 254,
    S3M_NOTE_NONE = 255,
    S3M_VOL_NONE = 255,
    S3M_PACK_NONE = 0,
    S3M_PACK_ADPCM = 4,  // a later tracker's packing: 16 deltas and 4-bit indices
    S3M_ADPCMTABLE = 16,
    S3M_C4RATE = 8363  // the C-4 rate of a sample that names none
};

// header flags (offset 0x26)
enum { S3M_FLAG_VOL0OPT = 0x08, S3M_FLAG_AMIGALIMITS = 0x10, S3M_FLAG_FASTSLIDES = 0x40 };

// Instrument types (first byte of the record); 2..7 are AdLib voices.
enum { S3M_TYPE_EMPTY = 0, S3M_TYPE_PCM = 1 };

// sample flags
enum { S3M_SMP_LOOP = 1, S3M_SMP_STEREO = 2, S3M_SMP_16BIT = 4 };

struct s3mheader {
    uint16_t ordnum, insnum, patnum;
    uint16_t flags;
    uint16_t cwt;       // the tracker that saved it, 0x1300 = Scream Tracker 3.00
    uint16_t ffi;       // 1 signed, 2 unsigned sample data
    uint8_t globalvol;  // 0..64
    uint8_t speed, tempo;
    uint8_t mastervol;   // bit 7: stereo
    uint8_t defaultpan;  // S3M_PANTABLE when the table is there
    uint8_t channels[S3M_CHANNELS];
};

struct s3msample {
    uint8_t type;
    uint32_t datapos;                     // byte offset of the data
    uint32_t length, loopstart, loopend;  // points
    uint8_t volume;
    uint8_t pack;
    uint8_t flags;
    uint32_t c2spd;
};

bool iss3m(const uint8_t *p, size_t len);             // the signature is there
void parses3mheader(const uint8_t *p, s3mheader &h);  // S3M_HEADERSIZE bytes
void parses3msample(const uint8_t *p, s3msample &s);  // S3M_SAMPLEHEADER bytes

// Which tracker saved the file, for messages and its quirks ("Scream Tracker 3.20").
std::string s3mtrackername(uint16_t cwt);

#endif
