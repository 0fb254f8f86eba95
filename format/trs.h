// TRS module records and constants: the one definition shared by the converter,
// the engine, the player and the tools.
//
// Byte order: a TRS file is little-endian, and these records are read and written
// by overlaying them on the file's bytes, so the code only builds for
// little-endian hosts (checked below). Records are packed; a record that mirrors
// the file has its size and every field offset checked.
#ifndef TRS_FORMAT_TRS_H
#define TRS_FORMAT_TRS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "TRS records are overlaid on little-endian file bytes: this host is not little-endian"
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TRS_FIXEDSIZE = 0x2750,    // header plus the four tables, copied by the loader
    TRS_TABLEOFS = 0x150,      // first relocated table entry (instab)
    TRS_TABLEENTRIES = 0x980,  // 128 + 256 + 2048 relocated entries
    TRS_MAXORDERS = 256,
    TRS_MAXINSTR = 128,
    TRS_MAXPATTERNS = 256,
    TRS_MAXSAMPLES = 2048,  // smptab entries, dataindex 0..2047
    TRS_MAXCHANNELS = 32,
    TRS_MAXROWS = 256,
    TRS_MAXSMPPERINS = 16,
    TRS_ENVPOINTS = 12,
    TRS_INSTRSIZE = 256,  // trsinstr; its sample headers follow at +0x100
    TRS_SAMPLESIZE = 16,
    TRS_NOTES = 96,
    TRS_NOTE_KEYOFF = 97,
    TRS_MAXEFFECT = 51,   // effects 0..51 run (TRS_FX_*)
    TRS_NOSAMPLE = 255,   // notemap entry, envelope sustain/loop end "none"
    TRS_DROPPEDINS = 255  // cell instrument byte of a dropped instrument
};

// header flags
enum {
    TRS_FLAG_LINEAR = 0x01,      // linear frequencies; clear = Amiga periods
    TRS_FLAG_FIXEDPAN = 0x02,    // a note start leaves the channel panning alone
    TRS_FLAG_DELTA = 0x04,       // the sample areas are stored as differences
    TRS_FLAG_FAITHFUL = 0x08,    // play as the tracker did (finer pitch, its effect rules); clear = classic
    TRS_FLAG_POWERPAN = 0x10,    // with FAITHFUL: constant-power panning (the song was saved by the tracker)
    TRS_FLAG_EXTENDED = 0x20,    // with FAITHFUL: a trsextension record follows the fixed part
    TRS_FLAG_MANYSAMPLES = 0x40  // with FAITHFUL: an instrument may hold up to TRS_MAXMANYSMPPERINS samples
};

// The samples an instrument may hold with TRS_FLAG_MANYSAMPLES (notemap
// entries index them; 255 stays "no sample").
enum { TRS_MAXMANYSMPPERINS = 128 };

// The tempo range an extension record holds (the header's byte holds 1..255).
enum { TRS_MAXEXTTEMPO = 1000 };

// header flags: the tracker whose rules play the image (one field of two bits)
enum {
    TRS_FLAG_TRACKERMASK = 0x0300,
    TRS_TRACKER_XM = 0x0000,  // FAITHFUL picks the tracker's rules or the classic ones
    TRS_TRACKER_MOD = 0x0100,
    TRS_TRACKER_S3M = 0x0200
};

// header flags of Scream Tracker 3 images (with TRS_TRACKER_S3M only)
enum {
    TRS_FLAG_S3MFASTSLIDES = 0x1000,   // volume slides run on tick 0 too (the song's flag, or saved by 3.00)
    TRS_FLAG_S3MAMIGALIMITS = 0x2000,  // periods held within the Amiga's three octaves
    TRS_FLAG_S3MVOL0OPT = 0x4000       // a voice whose volume stays 0 is stopped
};

// header flags of MOD images (with TRS_TRACKER_MOD only)
enum {
    TRS_FLAG_MODVBLANK = 0x0400  // vblank timing: Fxx always sets the speed, never the tempo
};

// smpflags
enum {
    TRS_SMP_16BIT = 0x04,
    TRS_SMP_LOOP = 0x08,
    TRS_SMP_PINGPONG = 0x10,   // only together with TRS_SMP_LOOP
    TRS_SMP_BACKWARDS = 0x20,  // engine working copy only; 0 in every file
    TRS_SMP_UNFOLDED =
        0x40  // with LOOP: a ping-pong loop stored both ways, its second half the first reversed
};

// cellhead bits
enum {
    TRS_CELL_CHANMASK = 0x1F,
    TRS_CELL_NOTE = 0x20,  // note and instrument bytes follow
    TRS_CELL_VOL = 0x40,   // volume-column byte follows
    TRS_CELL_FX = 0x80     // effect and parameter bytes follow
};

// The first four bytes of every image: 'T', 'R', 'S', 0 (the literal's own 0).
#define TRS_MAGIC     "TRS"
#define TRS_MAGICSIZE 4

// As one 32-bit comparison: the compiler folds the copy of the constant.
static inline int trs_ismagic(const uint8_t *p) {
    uint32_t have, want;
    memcpy(&have, p, sizeof have);
    memcpy(&want, TRS_MAGIC, sizeof want);
    return have == want;
}

// Effect numbers of a cell: XM's 0..9 and A..Z keep their numbers 0..35; XM's
// Exy is stored as effect TRS_FX_E + x with parameter y, so number 14 (E
// itself) never occurs in an image.
enum {
    TRS_FX_ARPEGGIO = 0,      // 0xy
    TRS_FX_PORTAUP = 1,       // 1xx
    TRS_FX_PORTADOWN = 2,     // 2xx
    TRS_FX_TONEPORTA = 3,     // 3xx
    TRS_FX_VIBRATO = 4,       // 4xy
    TRS_FX_TONEPORTAVOL = 5,  // 5xy tone portamento + volume slide
    TRS_FX_VIBRATOVOL = 6,    // 6xy vibrato + volume slide
    TRS_FX_TREMOLO = 7,       // 7xy
    TRS_FX_SETPAN = 8,        // 8xx
    TRS_FX_OFFSET = 9,        // 9xx sample offset
    TRS_FX_VOLSLIDE = 10,     // Axy
    TRS_FX_POSJUMP = 11,      // Bxx
    TRS_FX_SETVOL = 12,       // Cxx
    TRS_FX_PATBREAK = 13,     // Dxx
    TRS_FX_XMEXTENDED = 14,   // XM's Exy: split by the converter
    TRS_FX_SPEEDTEMPO = 15,   // Fxx
    TRS_FX_GLOBALVOL = 16,    // Gxx
    TRS_FX_GVOLSLIDE = 17,    // Hxy
    TRS_FX_KEYOFF = 20,       // Kxx
    TRS_FX_ENVPOS = 21,       // Lxx
    TRS_FX_PANSLIDE = 25,     // Pxy
    TRS_FX_MULTIRETRIG = 27,  // Rxy
    TRS_FX_SYNCS = 28,        // Sxx
    TRS_FX_TREMOR = 29,       // Txy
    TRS_FX_SYNCW = 32,        // Wxx
    TRS_FX_XFINEPORTA = 33,   // Xxy: X1y up, X2y down
    TRS_FX_FINEDELAY = 22,    // faithful XM: X6y, the row y ticks longer (written by the faithful conversion)
    TRS_FX_E = 36             // Ex: effect TRS_FX_E + TRS_EX_*
};

// Scream Tracker 3 images keep each command under the number of the nearest
// XM effect, its parameter byte as the file holds it (that tracker's memory
// reads the whole byte); Sxy is stored as effect TRS_FX_E + sub-command with
// parameter y. Bxx names the image's order, Xxx holds a 0..255 panning and
// Axx/Txx are split by range into speed and tempo. Its commands without an
// XM counterpart take numbers no XM effect uses; a cell whose command the
// tracker does not play keeps its parameter, which the memory still takes:
enum {
    TRS_S3M_MEMORY = 18,                // any other command: the parameter for the memory alone
    TRS_S3M_SPEED = TRS_FX_SPEEDTEMPO,  // Axx, xx 1..31 (Txx 32..255 is the tempo)
    TRS_S3M_SPEEDHIGH = 24,             // Axx, xx 32..255
    TRS_S3M_ARPEGGIOMEM = 19,           // J00: the arpeggio from the memory
    TRS_S3M_SMEMORY = 26,               // S00: the S command the memory names
    TRS_S3M_FINEVIBRATO = 30,           // Uxy
    TRS_S3M_STEREOCTRL = 31,            // SAy
    TRS_S3M_TICKDELAY = 22,  // S6y: the row y ticks longer (other trackers' command, in their S3M files)
    // Sxy sub-commands by the effect that carries them
    TRS_S3M_SFILTER = TRS_FX_E + 0x0,     // S0y
    TRS_S3M_SGLISSANDO = TRS_FX_E + 0x3,  // S1y
    TRS_S3M_SFINETUNE = TRS_FX_E + 0x5,   // S2y
    TRS_S3M_SVIBWAVE = TRS_FX_E + 0x4,    // S3y
    TRS_S3M_STREMWAVE = TRS_FX_E + 0x7,   // S4y
    TRS_S3M_SPAN = TRS_FX_E + 0x8,        // S8y
    TRS_S3M_SLOOP = TRS_FX_E + 0x6,       // SBy
    TRS_S3M_SCUT = TRS_FX_E + 0xC,        // SCy
    TRS_S3M_SDELAY = TRS_FX_E + 0xD,      // SDy
    TRS_S3M_SPATDELAY = TRS_FX_E + 0xE    // SEy
};

// The effect an S command's x (Sxy) is stored as; 0 for S5, S7, S9 and SF,
// other trackers' commands. The converter maps the cells by it, and S00
// replays the command its memory names by it.
static inline uint8_t trs_s3m_scommand(uint8_t x) {
    static const uint8_t fx[16] = {TRS_S3M_SFILTER,    TRS_S3M_SGLISSANDO,
                                   TRS_S3M_SFINETUNE,  TRS_S3M_SVIBWAVE,
                                   TRS_S3M_STREMWAVE,  0,
                                   TRS_S3M_TICKDELAY,  0,
                                   TRS_S3M_SPAN,       0,
                                   TRS_S3M_STEREOCTRL, TRS_S3M_SLOOP,
                                   TRS_S3M_SCUT,       TRS_S3M_SDELAY,
                                   TRS_S3M_SPATDELAY,  0};
    return fx[x & 15];
}

// Ex sub-commands (the x of Exy)
enum {
    TRS_EX_FINEPORTAUP = 0x1,
    TRS_EX_FINEPORTADOWN = 0x2,
    TRS_EX_GLISSANDO = 0x3,
    TRS_EX_VIBWAVE = 0x4,
    TRS_EX_FINETUNE = 0x5,
    TRS_EX_PATLOOP = 0x6,
    TRS_EX_TREMWAVE = 0x7,
    TRS_EX_SETPAN = 0x8,
    TRS_EX_RETRIG = 0x9,
    TRS_EX_FINEVOLUP = 0xA,
    TRS_EX_FINEVOLDOWN = 0xB,
    TRS_EX_NOTECUT = 0xC,
    TRS_EX_NOTEDELAY = 0xD,
    TRS_EX_PATDELAY = 0xE,
    TRS_EX_SYNC = 0xF
};

// Extra fine portamento directions (the x of Xxy)
enum { TRS_XFINE_UP = 1, TRS_XFINE_DOWN = 2 };

// Volume-column commands: the high nibble of the volume byte, v its low nibble.
enum {
    TRS_VC_NONE = 0x0,    // 0x00..0x0F
    TRS_VC_SETVOL = 0x1,  // 0x10..0x50: volume = byte - 16; 0x51..0x5F hold 64
    TRS_VC_SETVOLLAST = 0x5,
    TRS_VC_SLIDEDOWN = 0x6,
    TRS_VC_SLIDEUP = 0x7,
    TRS_VC_FINEDOWN = 0x8,
    TRS_VC_FINEUP = 0x9,
    TRS_VC_VIBSPEED = 0xA,
    TRS_VC_VIBDEPTH = 0xB,
    TRS_VC_SETPAN = 0xC,
    TRS_VC_PANLEFT = 0xD,
    TRS_VC_PANRIGHT = 0xE,
    TRS_VC_TONEPORTA = 0xF
};

// Bytes that follow a cellhead: 2 for note and instrument, 1 for the volume
// byte, 2 for effect and parameter. A row is cells ended by a 0 byte.
static inline uint32_t trs_cellbodysize(uint8_t head) {
    return ((head & TRS_CELL_NOTE) ? 2u : 0u) + ((head & TRS_CELL_VOL) ? 1u : 0u) +
           ((head & TRS_CELL_FX) ? 2u : 0u);
}

// pitch bounds the converter writes, by frequency mode
#define TRS_LINEAR_MINPITCH (-18432)
#define TRS_LINEAR_MAXPITCH 24576
#define TRS_AMIGA_MINPITCH  107
#define TRS_AMIGA_MAXPITCH  438272

#pragma pack(push, 1)

typedef struct envpoint {
    uint16_t delta;  // +0 ticks to the next point, >= 1; 0 on the last point
    uint16_t value;  // +2 0..64
} envpoint;

typedef struct trsheader {
    uint8_t magic[4];       // 0x00 'T','R','S',0
    uint32_t ordnum;        // 0x04 1..256
    uint32_t restart;       // 0x08 0..ordnum
    uint32_t channels;      // 0x0C 1..32
    uint32_t patnum;        // 0x10 1..256
    uint32_t insnum;        // 0x14 1..128
    uint8_t initspeed;      // 0x18 ticks per row
    uint8_t inittempo;      // 0x19 BPM, never 0
    uint16_t flags;         // 0x1A TRS_FLAG_*
    uint32_t smpofs;        // 0x1C offset of the 8-bit area
    uint32_t smp8len;       // 0x20 bytes, multiple of 16
    uint32_t smp16len;      // 0x24 16-bit words, multiple of 8
    int32_t minpitch;       // 0x28 pitch clamp, module's mode
    int32_t maxpitch;       // 0x2C
    uint8_t initpan[32];    // 0x30 0 left .. 255 right
    uint8_t orders[256];    // 0x50 pattern per order
    uint32_t instab[128];   // 0x150 offset of instrument n+1, 0 = absent
    uint32_t pattab[256];   // 0x350 offset of pattern n
    uint32_t smptab[2048];  // 0x750 offset of the data of dataindex n
} trsheader;                // 0x2750

// What the fixed part cannot hold, right after it when TRS_FLAG_EXTENDED is
// set (XM images of the faithful conversion only): every record, pattern and
// sample area then lies past it.
typedef struct trsextension {
    uint32_t size;       // 0x00 bytes of the record: 8
    uint16_t inittempo;  // 0x04 BPM 1..1000, in place of the header's byte
    uint16_t reserved;   // 0x06 0
} trsextension;          // 0x08

typedef struct trsinstr {
    uint32_t smpnum;       // 0x00 1..16 sample headers follow
    uint8_t notemap[96];   // 0x04 sample index per note, 255 = none
    uint16_t fadeout;      // 0x64 per tick from 0x8000 after release
    uint8_t avtype;        // 0x66 0 sine, 1 ramp up, 2 square, 3 ramp down
    uint8_t avsweep;       // 0x67 ticks to full depth, 0 = at once
    uint8_t avdepth;       // 0x68 0 = none
    uint8_t avrate;        // 0x69 added to the position every tick
    uint8_t vlast;         // 0x6A last point index 0..11
    uint8_t vsustain;      // 0x6B 255 = none
    uint8_t vloopstart;    // 0x6C
    uint8_t vloopend;      // 0x6D 255 = none
    envpoint vpoints[12];  // 0x6E values 0..64
    uint8_t plast;         // 0x9E
    uint8_t psustain;      // 0x9F
    uint8_t ploopstart;    // 0xA0
    uint8_t ploopend;      // 0xA1
    envpoint ppoints[12];  // 0xA2 values 0..64, 32 = centre
    uint8_t reserved[42];  // 0xD2
    uint32_t c2spd;        // 0xFC Scream Tracker 3 images: the sample's C-4 rate in Hz, 1..65535
} trsinstr;                // 0x100

typedef struct trssample {
    uint32_t loopstart;  // 0x0 points; 0 without loop
    uint32_t loopend;    // 0x4 points: end of play or turn
    uint8_t smpflags;    // 0x8 TRS_SMP_*
    uint8_t defvol;      // 0x9 0..64
    uint8_t defpan;      // 0xA 0..255
    int16_t relpitch;    // 0xB 1/256 semitone, relnote*256 + finetune*2
    uint16_t dataindex;  // 0xD smptab index 0..2047
    uint8_t reserved;    // 0xF
} trssample;             // 0x10

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define TRS_STATIC_ASSERT static_assert
#else
#define TRS_STATIC_ASSERT _Static_assert
#endif

TRS_STATIC_ASSERT(TRS_MAGICSIZE == 4, "the magic is read as one 32-bit word");
TRS_STATIC_ASSERT(sizeof(envpoint) == 4, "envpoint");
TRS_STATIC_ASSERT(sizeof(trsheader) == TRS_FIXEDSIZE, "fixed part");
TRS_STATIC_ASSERT(offsetof(trsheader, ordnum) == 0x04, "ordnum");
TRS_STATIC_ASSERT(offsetof(trsheader, restart) == 0x08, "restart");
TRS_STATIC_ASSERT(offsetof(trsheader, channels) == 0x0C, "channels");
TRS_STATIC_ASSERT(offsetof(trsheader, patnum) == 0x10, "patnum");
TRS_STATIC_ASSERT(offsetof(trsheader, insnum) == 0x14, "insnum");
TRS_STATIC_ASSERT(offsetof(trsheader, initspeed) == 0x18, "initspeed");
TRS_STATIC_ASSERT(offsetof(trsheader, inittempo) == 0x19, "inittempo");
TRS_STATIC_ASSERT(sizeof(trsextension) == 8, "extension record");
TRS_STATIC_ASSERT(offsetof(trsextension, inittempo) == 4, "extension inittempo");
TRS_STATIC_ASSERT(offsetof(trsheader, flags) == 0x1A, "flags");
TRS_STATIC_ASSERT(offsetof(trsheader, smpofs) == 0x1C, "smpofs");
TRS_STATIC_ASSERT(offsetof(trsheader, smp8len) == 0x20, "smp8len");
TRS_STATIC_ASSERT(offsetof(trsheader, smp16len) == 0x24, "smp16len");
TRS_STATIC_ASSERT(offsetof(trsheader, minpitch) == 0x28, "minpitch");
TRS_STATIC_ASSERT(offsetof(trsheader, maxpitch) == 0x2C, "maxpitch");
TRS_STATIC_ASSERT(offsetof(trsheader, initpan) == 0x30, "initpan");
TRS_STATIC_ASSERT(offsetof(trsheader, orders) == 0x50, "orders");
TRS_STATIC_ASSERT(offsetof(trsheader, instab) == 0x150, "instab");
TRS_STATIC_ASSERT(offsetof(trsheader, pattab) == 0x350, "pattab");
TRS_STATIC_ASSERT(offsetof(trsheader, smptab) == 0x750, "smptab");
TRS_STATIC_ASSERT(sizeof(trsinstr) == TRS_INSTRSIZE, "instrument record");
TRS_STATIC_ASSERT(offsetof(trsinstr, notemap) == 0x04, "notemap");
TRS_STATIC_ASSERT(offsetof(trsinstr, fadeout) == 0x64, "fadeout");
TRS_STATIC_ASSERT(offsetof(trsinstr, avtype) == 0x66, "avtype");
TRS_STATIC_ASSERT(offsetof(trsinstr, avsweep) == 0x67, "avsweep");
TRS_STATIC_ASSERT(offsetof(trsinstr, avdepth) == 0x68, "avdepth");
TRS_STATIC_ASSERT(offsetof(trsinstr, avrate) == 0x69, "avrate");
TRS_STATIC_ASSERT(offsetof(trsinstr, vlast) == 0x6A, "vlast");
TRS_STATIC_ASSERT(offsetof(trsinstr, vsustain) == 0x6B, "vsustain");
TRS_STATIC_ASSERT(offsetof(trsinstr, vloopstart) == 0x6C, "vloopstart");
TRS_STATIC_ASSERT(offsetof(trsinstr, vloopend) == 0x6D, "vloopend");
TRS_STATIC_ASSERT(offsetof(trsinstr, vpoints) == 0x6E, "vpoints");
TRS_STATIC_ASSERT(offsetof(trsinstr, plast) == 0x9E, "plast");
TRS_STATIC_ASSERT(offsetof(trsinstr, psustain) == 0x9F, "psustain");
TRS_STATIC_ASSERT(offsetof(trsinstr, ploopstart) == 0xA0, "ploopstart");
TRS_STATIC_ASSERT(offsetof(trsinstr, ploopend) == 0xA1, "ploopend");
TRS_STATIC_ASSERT(offsetof(trsinstr, ppoints) == 0xA2, "ppoints");
TRS_STATIC_ASSERT(offsetof(trsinstr, reserved) == 0xD2, "reserved");
TRS_STATIC_ASSERT(offsetof(trsinstr, c2spd) == 0xFC, "c2spd");
TRS_STATIC_ASSERT(sizeof(trssample) == TRS_SAMPLESIZE, "sample header");
TRS_STATIC_ASSERT(offsetof(trssample, loopend) == 0x4, "loopend");
TRS_STATIC_ASSERT(offsetof(trssample, smpflags) == 0x8, "smpflags");
TRS_STATIC_ASSERT(offsetof(trssample, defvol) == 0x9, "defvol");
TRS_STATIC_ASSERT(offsetof(trssample, defpan) == 0xA, "defpan");
TRS_STATIC_ASSERT(offsetof(trssample, relpitch) == 0xB, "relpitch");
TRS_STATIC_ASSERT(offsetof(trssample, dataindex) == 0xD, "dataindex");
TRS_STATIC_ASSERT(offsetof(trssample, reserved) == 0xF, "reserved");

#endif
