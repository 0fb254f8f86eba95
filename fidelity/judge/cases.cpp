// Looking cases up in a set, and judging one rendering of a case.
#include "cases.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>

namespace trsjudge {

// Names are compared exactly, case included, and the first match wins. The pointer returned points
// into the set's own table, so it is good for as long as that table is.
const testcase *findcase(const caseset &set, const std::string &file) {
    for (size_t i = 0; i < set.count; i++)
        if (file == set.cases[i].file) return &set.cases[i];
    return nullptr;
}

namespace {

// Both sides through a one-pole high-pass at about 35 Hz (44100 Hz): what is
// heard of them, without a still offset or the slow return of one.
std::vector<int16_t> withoutdc(const int16_t *pcm, size_t frames) {
    std::vector<int16_t> out(2 * frames);
    for (size_t side = 0; side < 2; side++) {
        double last = 0, y = 0;
        for (size_t i = 0; i < frames; i++) {
            double x = pcm[2 * i + side];
            // Since last starts at 0, a steady -256 enters as a step and dies away by 0.995 a
            // frame: -256, then -254.72, and about -28 after 441 frames (10 ms).
            y = x - last + 0.995 * y;
            last = x;
            // A jump from -32768 to 32767 gives a difference near 65535, beyond 16 bits, so y is
            // clamped before the cast. The unclamped y is what carries over to the next frame.
            out[2 * i + side] = static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, y))));
        }
    }
    return out;
}

}  // namespace

verdict judgecase(const caseset &set, const testcase &c, const std::vector<uint8_t> &bytes,
                  const int16_t *pcm, size_t frames) {
    if (c.k == kind::recorded) {
        std::vector<std::vector<int16_t>> v = set.voices(bytes);
        for (size_t i = 0; i < set.wordcount; i++)
            if (strcmp(set.words[i][0], c.file) == 0) {
                unsigned l = 0, r = 0;
                // The numbers count from 1, hence l - 1 and r - 1 below. A file cut short can
                // yield fewer voices than the table names, so both are checked against v.size()
                // before indexing.
                if (sscanf(set.words[i][1], "%u %u", &l, &r) == 2 && l >= 1 && r >= 1 && l <= v.size() &&
                    r <= v.size())
                    return judgerecorded(pcm, frames, v[l - 1], v[r - 1], set.tickseconds(bytes));
            }
    }
    if (c.k != kind::words && c.k != kind::recorded) {
        if (!set.stilloffset) return judge(c.k, pcm, frames, set.tickseconds(bytes));
        // The filtered copy must outlive the call, as judge gets a bare pointer into it. Word and
        // recorded cases are judged on the unfiltered pcm.
        std::vector<int16_t> ac = withoutdc(pcm, frames);
        return judge(c.k, ac.data(), frames, set.tickseconds(bytes));
    }
    for (size_t i = 0; i < set.wordcount; i++)
        if (strcmp(set.words[i][0], c.file) == 0)
            return judgewords(pcm, frames, set.voices(bytes), set.words[i][1], set.wordslack);
    verdict v;
    v.why = "no words or recordings listed for it";
    return v;
}

size_t judgedcount(const caseset &set) {
    size_t n = 0;
    for (size_t i = 0; i < set.count; i++) n += set.cases[i].k != kind::unjudged;
    return n;
}

}  // namespace trsjudge
