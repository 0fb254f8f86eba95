// The renderer's loop: slices of the player's 32-bit render, clipped to 16
// bits as the player sends them to the device; a render to the end lets the
// player count one pass and stops where it reports the song's end.
#include "renderrun.h"

#include <algorithm>
#include <vector>

#include "clipcopy.h"

namespace {

constexpr uint32_t SLICE = 4096;  // frames per render call at most

}  // namespace

renderoutcome renderrun(trs_player *p, uint64_t maxframes, bool toend, const framesink &sink,
                        const progressfn &progress, const stemsink &stems) {
    std::vector<int32_t> mix(2 * SLICE);
    std::vector<int16_t> out(2 * SLICE);
    // Each channel's plane, 32-bit from the engine and clipped for the sink.
    std::vector<int32_t> planes(stems ? 2 * size_t{SLICE} * TRS_CHANNELS : 0);
    std::vector<int16_t> clipped(planes.size());
    int32_t *planeat[TRS_CHANNELS];
    int16_t *clippedto[TRS_CHANNELS];
    const int16_t *clippedat[TRS_CHANNELS];
    for (uint32_t c = 0; stems && c < TRS_CHANNELS; c++) {
        planeat[c] = &planes[2 * size_t{SLICE} * c];
        clippedat[c] = clippedto[c] = &clipped[2 * size_t{SLICE} * c];
    }
    if (toend) trs_set_repeat(p, 0);
    renderoutcome r;
    while (r.frames < maxframes) {
        uint64_t room = maxframes - r.frames;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(SLICE, room));
        uint32_t song = stems ? trs_render_stems(p, n, mix.data(), planeat) : trs_render(p, n, mix.data());
        // A render to the end keeps only the song's frames; a timed one all.
        uint32_t keep = toend ? song : n;
        clipcopy(mix.data(), out.data(), 4 * keep);
        if (keep != 0 && !sink(out.data(), keep)) {
            r.sinkfailed = true;
            return r;
        }
        if (stems && keep != 0) {
            for (uint32_t c = 0; c < TRS_CHANNELS; c++) clipcopy(planeat[c], clippedto[c], 4 * keep);
            if (!stems(clippedat, keep)) {
                r.sinkfailed = true;
                return r;
            }
        }
        r.frames += keep;
        if (progress) progress(r.frames);
        if (keep < n) return r;  // the song has ended (or never started)
    }
    r.capped = toend;
    return r;
}
