// Loading and starting a state: the magic, the header copy, relocation,
// in-place delta decoding, the rule set the header asks for and the tables
// it builds; the start of a song.
#include <string.h>

#include "internal.h"

extern "C" {

// First quarter of the sine table and its peak: 64 * sin(pi * i / 128), rounded.
static const int8_t sinequarter[65] = {0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24,
                                       26, 27, 29, 30, 32, 33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46,
                                       47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 56, 57, 58, 59, 59, 60, 60,
                                       61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

// Sine, ramp up, square and ramp down, one position of each at a time.
static void buildwaves(int8_t *w) {
    for (int i = 0; i < 256; i++) {
        int q = i & 127;  // the second half mirrors the first, negated
        int sine = sinequarter[q <= 64 ? q : 128 - q];
        int up = i <= 128 ? (i + 1) >> 1 : -((256 - i) >> 1);
        w[i] = static_cast<int8_t>(i < 128 ? sine : -sine);
        w[256 + i] = static_cast<int8_t>(up);
        w[512 + i] = static_cast<int8_t>(static_cast<unsigned>(i - 1) < 128 ? 64 : -64);
        w[768 + i] = static_cast<int8_t>(-up);
    }
}

// Running sums over each area, wrapping at its width; the sum carries across
// sample boundaries because the converter codes each area as one sequence.
static void decodedelta(uint8_t *image, const trsheader *h) {
    uint8_t *p8 = image + h->smpofs;
    uint8_t a8 = 0;
    for (uint32_t i = 0; i < h->smp8len; i++) {
        a8 = static_cast<uint8_t>(a8 + p8[i]);
        p8[i] = a8;
    }
    uint8_t *p16 = p8 + h->smp8len;  // may be odd: read the words bytewise
    uint16_t a16 = 0;
    for (uint32_t i = 0; i < h->smp16len; i++) {
        uint16_t w = static_cast<uint16_t>(p16[2 * i] | (p16[2 * i + 1] << 8));
        a16 = static_cast<uint16_t>(a16 + w);
        p16[2 * i] = static_cast<uint8_t>(a16);
        p16[2 * i + 1] = static_cast<uint8_t>(a16 >> 8);
    }
}

// The rules the image's tracker field asks for: a tracker's rule set is one
// case here. Until they have their own (or where a build leaves theirs out),
// MOD and S3M images play by XM's.
static const ruleset *selectrules(const trsheader *h) {
    switch (h->flags & TRS_FLAG_TRACKERMASK) {
#ifndef TRS_NO_MOD_RULES
    case TRS_TRACKER_MOD: return &protrackerrules;
#endif
#ifndef TRS_NO_S3M_RULES
    case TRS_TRACKER_S3M: return &s3mrules;
#endif
    default:  // TRS_TRACKER_XM: the flag picks the tracker's rules or the classic ones
        return (h->flags & TRS_FLAG_FAITHFUL) != 0 ? &xmfaithfulrules : &xmclassicrules;
    }
}

// What a load clears: the song's records, these, which lie in this order from
// mix up to the channels with nothing between them but padding (asserted), so
// that one memset clears each of them and nothing else. What must outlast a
// load (the render loop's rest, the host's fields and settings) lies outside;
// the channels are cleared by startplay, the tables behind them built again.
#define TRS_FOLLOWS(a, b)                                                                      \
    static_assert(offsetof(playstate, b) >= offsetof(playstate, a) + sizeof(playstate::a) &&   \
                      offsetof(playstate, b) - offsetof(playstate, a) - sizeof(playstate::a) < \
                          alignof(decltype(playstate::b)),                                     \
                  "a load clears " #a " and " #b ", which lie next to each other")
TRS_FOLLOWS(mix, seq);
TRS_FOLLOWS(seq, rules);
TRS_FOLLOWS(rules, hdr);
TRS_FOLLOWS(hdr, insaddr);
TRS_FOLLOWS(insaddr, pataddr);
TRS_FOLLOWS(pataddr, smpaddr);
TRS_FOLLOWS(smpaddr, patptr);
TRS_FOLLOWS(patptr, inittempo);
TRS_FOLLOWS(inittempo, clock);
TRS_FOLLOWS(clock, ev);
TRS_FOLLOWS(ev, chanatten);
TRS_FOLLOWS(chanatten, jump);
TRS_FOLLOWS(jump, chans);
TRS_FOLLOWS(chans, ramps);  // startplay clears the channels and their ramps together
#undef TRS_FOLLOWS
static_assert(offsetof(playstate, host) + sizeof(playstate::host) <= offsetof(playstate, mix),
              "the host's fields outlast a load");

bool loadimage(playstate *st, uint8_t *image) {
    memset(&st->mix, 0, offsetof(playstate, chans) - offsetof(playstate, mix));
    st->mix.master = 64;
    if (!trs_ismagic(image)) {
        st->host.playing = 0;
        return false;
    }
    memcpy(&st->hdr, image, TRS_FIXEDSIZE);
    st->rules = selectrules(&st->hdr);
    // An extended image's tempo is its extension record's (the check holds it
    // within 1..1000); every image has those bytes after its fixed part.
    uint16_t wide;
    memcpy(&wide, image + TRS_FIXEDSIZE + offsetof(trsextension, inittempo), sizeof wide);
    st->inittempo = (st->hdr.flags & TRS_FLAG_EXTENDED) ? wide : st->hdr.inittempo;
    // Every entry is relocated, 0 included: an absent entry points at the image
    // itself, and the bounds in the header keep the player away from it.
    static_assert(TRS_MAXINSTR <= TRS_MAXPATTERNS && TRS_MAXPATTERNS <= TRS_MAXSAMPLES,
                  "one loop relocates all");
    for (int i = 0; i < TRS_MAXSAMPLES; i++) {
        st->smpaddr[i] = image + st->hdr.smptab[i];
        if (i < TRS_MAXPATTERNS) st->pataddr[i] = image + st->hdr.pattab[i];
        if (i < TRS_MAXINSTR) st->insaddr[i] = reinterpret_cast<const trsinstr *>(image + st->hdr.instab[i]);
    }
    trsheader *imghdr = reinterpret_cast<trsheader *>(image);
    if (imghdr->flags & TRS_FLAG_DELTA) {
        // Cleared in the image so that loading it again does not decode twice.
        imghdr->flags = static_cast<uint16_t>(imghdr->flags & ~TRS_FLAG_DELTA);
        decodedelta(image, imghdr);
    }
    buildwaves(st->tab.waves);
#if TRS_RATES
    st->rate.hz = BASE_RATE;  // every load plays at 44100 until the host asks for another rate
    st->rate.stepscale = 1u << STEPSCALE_FRACBITS;
#endif
    st->rules->load(st);
    st->host.repeat = -1;  // stopped, not paused, not ended: trs_load has cleared the whole state
    return true;
}

bool startsong(playstate *st, uint32_t n) {
    // A failed load leaves a zero header, and a tempo of 0 would divide by
    // zero in the tick length: neither can be played.
    if (!trs_ismagic(st->hdr.magic) || st->hdr.inittempo == 0) return false;
    st->seq.order = n;
    // Every index is a pending jump, and one at or past ordnum plays from
    // restart; the one index that spells "no jump" is sent there too, or play
    // would go on from a stale pattern pointer (trs_start keeps this rule).
    st->seq.nextorder = n == TRS_NONE32 ? st->hdr.ordnum : n;
    st->seq.row = 0;
    memset(st->chans, 0, sizeof st->chans + sizeof st->ramps);
    for (int k = 0; k < TRS_MAXCHANNELS; k++) st->chans[k].pan.base = st->hdr.initpan[k];
    st->mix.global = 64;
    st->seq.nextrow = 0;
    st->seq.breakrow = 0;
    st->seq.syncval = 0;
    st->seq.speed = st->hdr.initspeed;
    st->seq.tick = static_cast<uint8_t>(st->seq.speed - 1);
    st->seq.tempo = st->inittempo;
    st->host.paused = 0;
    st->host.ended = 0;
    st->host.frame = 0;
#if TRS_CLOCK
    st->clock.songpos = 0;
#endif
    memset(st->seen, 0, sizeof st->seen);
    st->host.playing = 1;  // last, so that a render that sees it finds the state complete
    return true;
}

}  // extern "C"
