// The handler table with its dispatch, and the sixteen volume-column commands.
// Tick-0 handlers of the volume column read the low nibble of the volume byte,
// which the sequencer leaves in cellvol; the high nibble is volcmd.
#include "fx.h"

extern "C" {

constexpr int VOLCOL_PORTA = 256;    // Fv: like 3xx with parameter v * 16

static void fxnone(playstate *, chanstate *) {}

// ---- volume column, tick 0

// 0x10..0x50 set the volume to byte - 16; 0x51..0x5F are held at 64.
static void vcsetvol0(playstate *st, chanstate *ch) {
    ch->vol = ch->curvol = clampto((ch->volcmd - TRS_VC_SETVOL) * 16 + st->cellvol, VOL_MAX);
}

// 6v, 7v, Dv, Ev share one amount, stored even when 0: 0x60 slides by nothing.
static void vcslide0(playstate *st, chanstate *ch) { ch->volcolparam = st->cellvol; }

// 8v takes v away from the volume, 9v adds it.
static void vcfine0(playstate *st, chanstate *ch) {
    int v = ch->volcmd == TRS_VC_FINEUP ? st->cellvol : -st->cellvol;
    ch->vol = ch->curvol = clampto(ch->vol + v, VOL_MAX);
}

static void vcvibspeed0(playstate *st, chanstate *ch) {
    if (st->cellvol != 0) ch->vibspeed = static_cast<uint8_t>(st->cellvol * MOD_DIGITSCALE);
}

static void vcvibdepth0(playstate *st, chanstate *ch) {
    if (st->cellvol != 0) ch->vibdepth = static_cast<uint8_t>(st->cellvol * MOD_DIGITSCALE);
}

// The faithful mode takes the digit as the high nibble, as the tracker does.
static void vcsetpan0(playstate *st, chanstate *ch) {
    ch->pan = ch->curpan = static_cast<uint8_t>(st->cellvol * (st->faithful ? 16 : PAN_NIBBLE));
}

static void vcportaspeed0(playstate *st, chanstate *ch) {
    if (st->cellvol != 0) ch->portaspeed = st->cellvol * VOLCOL_PORTA;
}

// ---- volume column, per tick: the value moves on later ticks only, but the
// lasting field and its copy are written on every tick.

// v moved by delta on a later tick, held within 0..hi.
static uint8_t slidestep(const playstate *st, int v, int delta, int hi) {
    return clampto(st->newrow ? v : v + delta, hi);
}

// 6v, 7v slide the volume down and up, Dv, Ev the panning left and right.
static void vcslidetick(playstate *st, chanstate *ch) {
    uint8_t c = ch->volcmd;
    int d = c == TRS_VC_SLIDEUP || c == TRS_VC_PANRIGHT ? ch->volcolparam : -ch->volcolparam;
    if (c >= TRS_VC_PANLEFT)
        ch->pan = ch->curpan = slidestep(st, ch->pan, d, PAN_MAX);
    else
        ch->vol = ch->curvol = slidestep(st, ch->vol, d, VOL_MAX);
}

// ---- the table: one entry per line, in number order

const fxhandler fxtable[] = {
    // tick 0 of the effects, 0..51
    arpeggio0,       // 0   0xy arpeggio
    portaup0,        // 1   1xx portamento up
    portadown0,      // 2   2xx portamento down
    toneporta0,      // 3   3xx tone portamento
    vibrato0,        // 4   4xy vibrato
    volslide0,       // 5   5xy tone portamento + volume slide
    volslide0,       // 6   6xy vibrato + volume slide
    tremolo0,        // 7   7xy tremolo
    setpan0,         // 8   8xx set panning
    fxnone,          // 9   9xx sample offset (the trigger applies it)
    volslide0,       // 10  Axy volume slide
    posjump0,        // 11  Bxx position jump
    setvol0,         // 12  Cxx set volume
    patbreak0,       // 13  Dxx pattern break
    fxnone,          // 14  (E is split into 36..51)
    speedtempo0,     // 15  Fxx set speed or tempo
    setglobalvol0,   // 16  Gxx set global volume
    gvolslide0,      // 17  Hxy global volume slide
    fxnone,          // 18  I
    fxnone,          // 19  J
    fxtick0,         // 20  Kxx key off
    envpos0,         // 21  Lxx set envelope position
    fxnone,          // 22  M
    fxnone,          // 23  N
    fxnone,          // 24  O
    panslide0,       // 25  Pxy panning slide
    fxnone,          // 26  Q
    multiretrig0,    // 27  Rxy multi retrigger
    sync0,           // 28  Sxx sync value
    tremor0,         // 29  Txy tremor
    fxnone,          // 30  U
    fxnone,          // 31  V
    sync0,           // 32  Wxx sync value
    xfineporta0,     // 33  Xxy extra fine portamento
    fxnone,          // 34  Y
    fxnone,          // 35  Z
    fxnone,          // 36  E0x
    fineportaup0,    // 37  E1x fine portamento up
    fineportadown0,  // 38  E2x fine portamento down
    glissando0,      // 39  E3x glissando control
    vibwave0,        // 40  E4x vibrato waveform
    fxnone,          // 41  E5x
    patloop0,        // 42  E6x pattern loop
    tremwave0,       // 43  E7x tremolo waveform
    setpannibble0,   // 44  E8x set panning
    fxtick0,         // 45  E9x retrigger
    finevolup0,      // 46  EAx fine volume slide up
    finevoldown0,    // 47  EBx fine volume slide down
    fxtick0,         // 48  ECx note cut
    fxtick0,         // 49  EDx note delay (the trigger holds the note back)
    patdelay0,       // 50  EEx pattern delay
    sync0,           // 51  EFx sync value
    // per tick of the effects, 52..103
    arpeggiotick,     // 52  0xy arpeggio
    portauptick,      // 53  1xx portamento up
    portadowntick,    // 54  2xx portamento down
    toneportatick,    // 55  3xx tone portamento
    vibratotick,      // 56  4xy vibrato
    toneportavoltick, // 57  5xy tone portamento + volume slide
    vibratovoltick,   // 58  6xy vibrato + volume slide
    tremolotick,      // 59  7xy tremolo
    fxnone,           // 60  8xx
    fxnone,           // 61  9xx
    volslidetick,     // 62  Axy volume slide
    fxnone,           // 63  Bxx
    fxnone,           // 64  Cxx
    fxnone,           // 65  Dxx
    fxnone,           // 66  (E)
    fxnone,           // 67  Fxx
    fxnone,           // 68  Gxx
    gvolslidetick,    // 69  Hxy global volume slide
    fxnone,           // 70  I
    fxnone,           // 71  J
    keyofftick,       // 72  Kxx key off
    fxnone,           // 73  Lxx
    fxnone,           // 74  M
    fxnone,           // 75  N
    fxnone,           // 76  O
    panslidetick,     // 77  Pxy panning slide
    fxnone,           // 78  Q
    multiretrigtick,  // 79  Rxy multi retrigger
    fxnone,           // 80  Sxx
    tremortick,       // 81  Txy tremor
    fxnone,           // 82  U
    fxnone,           // 83  V
    fxnone,           // 84  Wxx
    fxnone,           // 85  Xxy
    fxnone,           // 86  Y
    fxnone,           // 87  Z
    fxnone,           // 88  E0x
    fxnone,           // 89  E1x
    fxnone,           // 90  E2x
    fxnone,           // 91  E3x
    fxnone,           // 92  E4x
    fxnone,           // 93  E5x
    fxnone,           // 94  E6x
    fxnone,           // 95  E7x
    fxnone,           // 96  E8x
    retrigtick,       // 97  E9x retrigger
    fxnone,           // 98  EAx
    fxnone,           // 99  EBx
    notecuttick,      // 100 ECx note cut
    notedelaytick,    // 101 EDx note delay
    fxnone,           // 102 EEx
    fxnone,           // 103 EFx
    // tick 0 of the volume column, 104..119 (high nibble of the byte)
    fxnone,          // 104 0x00..0x0F no command
    vcsetvol0,       // 105 0x10..0x1F set volume 0..15
    vcsetvol0,       // 106 0x20..0x2F set volume 16..31
    vcsetvol0,       // 107 0x30..0x3F set volume 32..47
    vcsetvol0,       // 108 0x40..0x4F set volume 48..63
    vcsetvol0,       // 109 0x50..0x5F set volume 64
    vcslide0,        // 110 0x6v volume slide down
    vcslide0,        // 111 0x7v volume slide up
    vcfine0,         // 112 0x8v fine volume down
    vcfine0,         // 113 0x9v fine volume up
    vcvibspeed0,     // 114 0xAv vibrato speed
    vcvibdepth0,     // 115 0xBv vibrato depth
    vcsetpan0,       // 116 0xCv set panning
    vcslide0,        // 117 0xDv panning slide left
    vcslide0,        // 118 0xEv panning slide right
    vcportaspeed0,   // 119 0xFv tone portamento
    // per tick of the volume column, 120..135
    fxnone,           // 120 0x0v
    fxnone,           // 121 0x1v
    fxnone,           // 122 0x2v
    fxnone,           // 123 0x3v
    fxnone,           // 124 0x4v
    fxnone,           // 125 0x5v
    vcslidetick,      // 126 0x6v volume slide down
    vcslidetick,      // 127 0x7v volume slide up
    fxnone,           // 128 0x8v
    fxnone,           // 129 0x9v
    fxnone,           // 130 0xAv
    vibratotick,      // 131 0xBv vibrato
    fxnone,           // 132 0xCv
    vcslidetick,      // 133 0xDv panning slide left
    vcslidetick,      // 134 0xEv panning slide right
    toneportatick,    // 135 0xFv tone portamento
};

static_assert(sizeof fxtable / sizeof fxtable[0] == FX_COUNT, "one handler per number 0..135");

// n is 0..135: the sequencer passes only effects below 52 and volume nibbles.
// The faithful rules replace some entries; the rest are shared.
void fxdispatch(playstate *st, uint32_t n, chanstate *ch) {
    fxhandler h = st->faithful ? fxfaithful[n] : nullptr;
    (h != nullptr ? h : fxtable[n])(st, ch);
}

}  // extern "C"
