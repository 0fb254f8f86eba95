// OpenMPT's MOD test cases and the verdict each carries. Amiga channels are
// panned left, right, right, left: most tests play the player's own output in
// a left channel and ProTracker's recording of it (a long sample) in a right
// one; PTInstrVolume plays a sound against its inverse on the left side. The
// kind of each was read from the channels it uses, its sample names and the
// test's description.
#include "cases.h"

#include <math.h>

namespace trsjudge {

namespace {

using K = kind;

const testcase MODCASES[] = {
    {"AmigaLimitsFinetune.mod", K::unjudged,
     "the two sides play an octave apart and must stay in tune: heard, not measured by a side-against-side "
     "judge"},
    {"ArpWraparound.mod", K::pitch,
     "arpeggio past ProTracker's table wraps to period 0 and the lowest octave"},
    {"DelayBreak.mod", K::leftright, "the target row of a Dxx beside an EEx is skipped"},
    {"InstrDelay.mod", K::leftright, "an instrument beside a note delay is taken on the first tick"},
    {"InstrSwapRetrigger.mod", K::leftright, "a lone instrument beside E9x swaps the sample at once"},
    {"NoteDelay-NextRow.mod", K::leftright,
     "a note delay past the speed plays on the next row, not restarted"},
    {"PTInstrSwap.mod", K::unjudged,
     "one side only: the description says when which sample must sound, no recording beside it"},
    {"PTInstrVolume.mod", K::quiet, "the volume set beside a lone instrument is kept when the note comes"},
    {"PTRetrigger.mod", K::leftright, "E9x retriggers at ProTracker's intervals, row delays included"},
    {"PTStoppedSwap.mod", K::leftright, "a stopped sample still swaps to a looped one"},
    {"PTSwapEmpty.mod", K::leftright, "swapping from an empty sample slot restarts the sample"},
    {"PTSwapNoLoop.mod", K::leftright, "swapping from and to samples without loops"},
    {"PatLoop-Break.mod", K::words,
     "a pattern break keeps the loop count: two noise bursts, then \"success\""},
    {"PatternDelaysRetrig.mod", K::leftright, "fine slides and note delays run on every repetition of EEx"},
    {"PatternJump.mod", K::unjudged,
     "Bxx undoes a Dxx to its left, so \"success\" plays, but the song then loops on one row and its "
     "once-through"
     " rendering ends inside the word"},
    {"PortaSmpChange.mod", K::leftright, "a new sample beside 3xx starts after the old one's loop"},
    {"PortaSwapPT.mod", K::leftright, "sample swaps with and without portamento, and their finetunes"},
    {"PortaTarget.mod", K::unjudged,
     "one channel only: what the portamento must do is described, not recorded"},
    {"TempoChange.mod", K::leftright, "a tempo change takes effect after the first tick"},
    {"VibratoReset.mod", K::pitch, "vibrato neither advances nor applies on the row's first tick"},
    {"finetune.mod", K::pitch, "E5x without a note, and under 3xx"},
    {"ptoffset.mod", K::leftright, "9xx added twice, as ProTracker 1 and 2 add it"},
};

// MOD: 125 BPM unless the first row sets a tempo (Fxx from 0x20).
double modtick(const std::vector<uint8_t> &b) {
    unsigned bpm = 125;
    if (b.size() >= 1084 + 16) {
        const unsigned pat = b[952];
        const size_t row = 1084 + size_t{pat} * 1024;
        for (unsigned ch = 0; ch < 4 && row + 4 * ch + 4 <= b.size(); ch++) {
            const uint8_t *c = &b[row + 4 * ch];
            if ((c[2] & 15) == 0xF && c[3] >= 0x20) bpm = c[3];
        }
    }
    return 2.5 / bpm;
}

// The words the spoken test says: "success" (sample 1) after two noise
// bursts, which are its first moments cut short.
const char *const MODWORDS[][2] = {
    {"PatLoop-Break.mod", "1 1 1"},
};

// The 31 samples of a 4-channel file in order (empty ones too, so that
// number k is entry k - 1), as 16-bit points at the output rate: each at the
// PAL rate of the first note the patterns play it with.
std::vector<std::vector<int16_t>> modvoices(const std::vector<uint8_t> &b) {
    std::vector<std::vector<int16_t>> out;
    if (b.size() < 1084) return out;
    unsigned patterns = 0;
    for (size_t k = 952; k < 1080; k++)
        if (b[k] + 1u > patterns) patterns = b[k] + 1u;
    unsigned period[32] = {};
    for (size_t k = 0; k < b[950] && k < 128; k++)
        for (size_t c = 0; c < 256; c++) {
            const size_t at = 1084 + size_t{b[952 + k]} * 1024 + 4 * c;
            if (at + 4 > b.size()) break;
            const unsigned s = (b[at] & 0xF0u) | b[at + 2] >> 4, p = (b[at] & 15u) << 8 | b[at + 1];
            if (s && p && !period[s]) period[s] = p;
        }
    size_t at = 1084 + size_t{patterns} * 1024;
    for (unsigned s = 0; s < 31; s++) {
        const size_t len = 2 * (size_t{b[20 + 30 * s + 22]} << 8 | b[20 + 30 * s + 23]);
        const int finetune = ((b[20 + 30 * s + 24] & 15) ^ 8) - 8;  // eighths of a semitone
        const double rate =
            3546895.0 / (period[s + 1] ? period[s + 1] : 428) / 44100 * pow(2.0, finetune / 96.0);
        std::vector<int16_t> v;
        for (double k = 0; k < static_cast<double>(len) && at + static_cast<size_t>(k) < b.size(); k += rate)
            v.push_back(static_cast<int16_t>(static_cast<int8_t>(b[at + static_cast<size_t>(k)]) * 256));
        out.push_back(v);
        at += len;
    }
    return out;
}

}  // namespace

// The recordings' word starts match their voices up to some 100 ms off (the
// tracker's period steps), so a word's continuation is looked for that far.
const caseset openmptmod = {"mod/tests-openmpt",
                            MODCASES,
                            sizeof MODCASES / sizeof MODCASES[0],
                            modtick,
                            modvoices,
                            MODWORDS,
                            sizeof MODWORDS / sizeof MODWORDS[0],
                            true,
                            4410};

}  // namespace trsjudge
