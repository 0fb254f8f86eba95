// OpenMPT's S3M test cases and the verdict each carries: most play the
// player's own channel on the left and Scream Tracker 3's recording (or a
// second channel that must sound the same) on the right; the quiet ones play a
// sound against its inverse. Kinds read from the pans, the sample names and
// the tests' descriptions; the AdLib tests sound only through an FM synthesis
// this engine does not have.
#include "cases.h"

namespace trsjudge {

namespace {

using K = kind;

const testcase S3MCASES[] = {
    {"AdlibZeroVolumeNote.s3m", K::unjudged, "AdLib voices, which this engine does not play"},
    {"AmigaLimits.s3m", K::pitch, "slides held within the Amiga's three octaves"},
    {"FreqLimits.s3m", K::pitch, "a period slid below the lowest stops the note"},
    {"LoopReset.s3m", K::unjudged,
     "seven notes each time pattern 1 plays: counted by ear, no recording decides"},
    {"NOP.s3m", K::unjudged, "AdLib voices, which this engine does not play"},
    {"NoCombinedSlidesOnFirstTick-Fast.s3m", K::leftright,
     "Kxy and Lxy slide on no first tick, fast slides on"},
    {"NoCombinedSlidesOnFirstTick-Normal.s3m", K::leftright, "the same, fast slides off"},
    {"OffsetLoopWraparound.s3m", K::leftright, "an offset past a loop's end wraps into the loop"},
    {"OffsetPastSampleEnd.s3m", K::leftright, "an offset past the end of an unlooped sample stops it"},
    {"OxxMemory.s3m", K::quiet, "a note without instrument recalls the last note's offset, unsummed"},
    {"OxxMemoryWithRetrig.s3m", K::leftright, "Oxx against Qxy, with and without instrument numbers"},
    {"ParamMemory.s3m", K::quiet, "the one memory of D, E, F, I, J, K, L, Q, R and S"},
    {"PatternDelays.s3m", K::leftright, "only the first row delay of a row counts"},
    {"PatternDelaysRetrig.s3m", K::pitch, "every repeat of a delayed row has a first tick"},
    {"PeriodLimit.s3m", K::pitch, "the output period held at 64, period 0 silent"},
    {"PeriodLimitUpper.s3m", K::pitch, "the period held at 32767"},
    {"PortaAfterArp.s3m", K::pitch, "a portamento after an arpeggio slides from its last note"},
    {"PortaSmpChange.s3m", K::leftright, "a new sample beside a portamento: the old sample, the new volume"},
    {"RetrigAfterNoteCut.s3m", K::leftright, "Qxy restarts no note cut by ^^ or SCx"},
    {"RetrigSlide.s3m", K::unjudged,
     "its first rows play an AdLib voice, in the tracker's recording too, which this engine does not play"},
    {"TonePortamentoWithAdlibNote.s3m", K::unjudged, "AdLib voices, which this engine does not play"},
    {"VibratoTypeChange.s3m", K::quiet, "Hxy and Uxy share the depth; Kxy's vibrato is Hxy's"},
    {"weirdloop.s3m", K::words, "a broken pattern loop: says 1, then 4 2 1 2 over and over"},
};

// S3M: the initial tempo is byte 0x32 (the tick is 2.5 / tempo s).
double s3mtick(const std::vector<uint8_t> &b) {
    unsigned t = b.size() > 0x32 ? b[0x32] : 125;
    return 2.5 / (t >= 33 ? t : 125);
}

const char *const S3MWORDS[][2] = {
    {"weirdloop.s3m", "1 (4 2 1 2)"},
};

unsigned le16(const std::vector<uint8_t> &b, size_t at) { return b[at] | unsigned{b[at + 1]} << 8; }

// Every instrument's sample as it plays at C-4, taken to the output rate by
// its C-4 rate (nearest point): 8-bit unsigned or signed mono data.
std::vector<std::vector<int16_t>> s3mvoices(const std::vector<uint8_t> &b) {
    std::vector<std::vector<int16_t>> out;
    if (b.size() < 0x60) return out;
    const unsigned orders = le16(b, 0x20), instruments = le16(b, 0x22);
    const bool signedsmp = le16(b, 0x2A) == 1;
    for (unsigned i = 0; i < instruments; i++) {
        std::vector<int16_t> v;
        const size_t ptr = 0x60 + orders + 2 * size_t{i};
        if (ptr + 2 > b.size()) break;
        const size_t h = size_t{le16(b, ptr)} * 16;
        if (h + 0x50 <= b.size() && b[h] == 1 && !(b[h + 0x1F] & 6)) {
            const size_t data = (size_t{b[h + 0x0D]} << 16 | le16(b, h + 0x0E)) * 16;
            const size_t len = le16(b, h + 0x10) | size_t{le16(b, h + 0x12)} << 16;
            size_t rate = le16(b, h + 0x20) | size_t{le16(b, h + 0x22)} << 16;
            if (rate == 0) rate = 8363;
            for (size_t f = 0;; f++) {
                const size_t k = f * rate / 44100;
                if (k >= len || data + k >= b.size()) break;
                const uint8_t x = b[data + k];
                v.push_back(static_cast<int16_t>((signedsmp ? static_cast<int8_t>(x) : x - 128) * 256));
            }
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace

const caseset openmpts3m = {"s3m/tests-openmpt", S3MCASES, sizeof S3MCASES / sizeof S3MCASES[0], s3mtick,
                            s3mvoices,           S3MWORDS, sizeof S3MWORDS / sizeof S3MWORDS[0]};

}  // namespace trsjudge
