// Recognising MOD variants by their signature, and 15-sample files by a
// header that holds together.
#include "modformat.h"

#include <string.h>

namespace {

struct fixedsig {
    const char sig[5];
    modkind kind;
    unsigned channels;
    const char *tracker;
};

const fixedsig fixedsigs[] = {
    {"M.K.", modkind::protracker, 4, "ProTracker"},
    {"M!K!", modkind::protracker, 4, "ProTracker"},  // more than 64 patterns
    {"M&K!", modkind::amiga4, 4, "NoiseTracker"},
    {"N.T.", modkind::amiga4, 4, "NoiseTracker"},
    {"FEST", modkind::amiga4, 4, "His Master's Noise"},
    {"NSMS", modkind::amiga4, 4, "ProTracker-compatible"},
    {"LARD", modkind::amiga4, 4, "ProTracker-compatible"},
    {"FLT4", modkind::amiga4, 4, "Startrekker"},
    {"FLT8", modkind::startrekker8, 8, "Startrekker"},
    {"CD61", modkind::pc, 6, "Octalyser"},
    {"CD81", modkind::pc, 8, "Octalyser"},
    {"OKTA", modkind::pc, 8, "Oktalyzer"},
    {"OCTA", modkind::pc, 8, "Octalyser"},
    {"FA04", modkind::pc, 4, "Digital Tracker"},
    {"FA06", modkind::pc, 6, "Digital Tracker"},
    {"FA08", modkind::pc, 8, "Digital Tracker"},
};

bool isdigit(uint8_t c) { return c >= '0' && c <= '9'; }

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A 15-sample file has no signature: what makes one is a header whose every
// field lies where Soundtracker puts it and which names at least one sample
// with data.
bool plausible15(const uint8_t *b, size_t len) {
    if (len < MOD_HEADER15) return false;
    unsigned withdata = 0;
    for (unsigned s = 0; s < 15; s++) {
        const uint8_t *h = b + MOD_TITLELEN + s * MOD_SAMPLEHDR;
        const unsigned words = be16(h + 22);
        // Names are not judged: the trackers left control codes in them. The
        // byte before the volume (the high byte of a word in Soundtracker)
        // holds a finetune at most, which text never does.
        if (words > 0x8000 || h[24] > 15 || h[25] > 64) return false;
        if (words) withdata++;
    }
    const uint8_t *song = b + MOD_TITLELEN + 15 * MOD_SAMPLEHDR;
    if (song[0] == 0 || song[0] > MOD_ORDERS) return false;
    unsigned patterns = 0;
    for (unsigned k = 0; k < MOD_ORDERS; k++) {
        if (song[2 + k] >= MOD_ORDERS) return false;
        if (song[2 + k] + 1u > patterns) patterns = song[2 + k] + 1u;
    }
    // Whether the patterns are all there is the reader's to say: the
    // programs judge a source by its first bytes.
    return withdata > 0 && patterns > 0;
}

}  // namespace

modvariant modidentify(const uint8_t *b, size_t len) {
    modvariant v;
    if (len >= MOD_HEADER31) {
        const uint8_t *s = b + MOD_SIGOFS;
        for (const fixedsig &f : fixedsigs)
            if (memcmp(s, f.sig, 4) == 0) {
                v.kind = f.kind;
                v.channels = f.channels;
                v.tracker = f.tracker;
            }
        // xCHN (FastTracker), xxCH (FastTracker 2), xxCN (TakeTracker), TDZx (TakeTracker)
        if (v.kind == modkind::none) {
            unsigned n = 0;
            const char *t = "";
            if (isdigit(s[0]) && s[0] != '0' && memcmp(s + 1, "CHN", 3) == 0) {
                n = s[0] - '0';
                t = "FastTracker";
            } else if (isdigit(s[0]) && isdigit(s[1]) && s[2] == 'C' && (s[3] == 'H' || s[3] == 'N')) {
                n = (s[0] - '0') * 10u + (s[1] - '0');
                t = s[3] == 'H' ? "FastTracker 2" : "TakeTracker";
            } else if (memcmp(s, "TDZ", 3) == 0 && isdigit(s[3]) && s[3] != '0') {
                n = s[3] - '0';
                t = "TakeTracker";
            }
            if (n >= 1 && n <= 32) {
                v.kind = modkind::pc;
                v.channels = n;
                v.tracker = t;
            }
        }
        if (v.kind != modkind::none) {
            v.samples = 31;
            memcpy(v.signature, s, 4);
            return v;
        }
    }
    if (plausible15(b, len)) {
        v.kind = modkind::soundtracker15;
        v.channels = 4;
        v.samples = 15;
        v.tracker = "Soundtracker";
    }
    return v;
}
