// Rendering a loaded and started song into 16-bit stereo frames, exactly as the
// player sends them to the device: render into the 32-bit mix, then clipcopy.
#ifndef TRS_TOOLS_RENDERRUN_H
#define TRS_TOOLS_RENDERRUN_H

#include <stdint.h>

#include <functional>

#include "trsengine.h"

constexpr uint32_t RATE = 44100;
// One-pass renders stop after 30 minutes if the song never repeats a row.
constexpr uint64_t MAXSONGMINUTES = 30;
constexpr uint64_t MAXSONGFRAMES = MAXSONGMINUTES * 60 * RATE;

// Receives interleaved left/right samples; false stops the render (write error).
using framesink = std::function<bool(const int16_t *samples, uint32_t frames)>;
// Receives each channel's own frames (TRS_CHANNELS planes of interleaved
// left/right samples, each clipped as the mix is); false stops the render.
using stemsink = std::function<bool(const int16_t *const *planes, uint32_t frames)>;
// Told the frames produced so far, after every slice.
using progressfn = std::function<void(uint64_t frames)>;

struct renderoutcome {
    uint64_t frames = 0;      // frames handed to the sink
    bool capped = false;      // a render to the end stopped at maxframes instead
    bool sinkfailed = false;  // the sink refused frames
};

// Renders the loaded and started player p. With toend false, exactly maxframes
// frames. With toend true, one pass of the song (p's repeat count is set to
// 0): up to the first row read that repeats an earlier one outside a pattern
// loop, that row excluded, and never more than maxframes.
// With stems, the same render also hands each channel's share to stems.
renderoutcome renderrun(trs_player *p, uint64_t maxframes, bool toend, const framesink &sink,
                        const progressfn &progress = nullptr, const stemsink &stems = nullptr);

#endif
