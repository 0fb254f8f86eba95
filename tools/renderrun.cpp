// The renderer's loop: slices the render at tick boundaries when it looks for
// the song's end, so that each tick's row can be seen before its frames count.
#include "renderrun.h"

#include <algorithm>
#include <vector>

#include "clipcopy.h"
#include "engine.h"
#include "songend.h"

namespace {

constexpr uint32_t SLICE = 4096;  // frames per render call at most

}  // namespace

renderoutcome renderrun(const playstate &st, uint64_t maxframes, bool toend, const framesink &sink,
                        const progressfn &progress) {
    std::vector<int32_t> mix(2 * SLICE);
    std::vector<int16_t> out(2 * SLICE);
    songend end;
    renderoutcome r;
    while (r.frames < maxframes) {
        uint64_t room = maxframes - r.frames;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(SLICE, room));
        if (toend) {
            // A stopped state never reads a row: nothing to wait for.
            if (st.playing == 0) return r;
            uint32_t tickframes = st.tickrest >> 8;  // whole frames before the next tick
            if (tickframes == 0) {
                // The next frame starts a tick: render just it, then look at the row read.
                end.beforetick(st);
                render(1, mix.data());
                if (end.repeated(st)) return r;  // that frame belongs to the repeat
                n = 1;
            } else {
                n = std::min(n, tickframes);
                render(n, mix.data());
            }
        } else {
            render(n, mix.data());
        }
        clipcopy(mix.data(), out.data(), 4 * n);
        if (!sink(out.data(), n)) {
            r.sinkfailed = true;
            return r;
        }
        r.frames += n;
        if (progress) progress(r.frames);
    }
    r.capped = toend;
    return r;
}
