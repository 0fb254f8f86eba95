// Test support: loading and starting built modules.
#include "songrun.h"

namespace trstest {

// Builds a module if needed, copies its bytes into img, loads them into a zero-filled state and
// starts the song on request.
songrun::songrun(const module &m, bool start, uint32_t order) : songrun(build(m), start, order) {}

songrun::songrun(const std::vector<uint8_t> &bytes, bool start, uint32_t order)
    : img(exactcopy(bytes)), st(std::make_unique<playstate>()) {
    loadimage(st.get(), img.data());
    if (start) startsong(st.get(), order);
}

// A loopend of 0 is kept here; build later replaces it with the number of points.
sample makesample(std::vector<int32_t> points, bool is16, uint8_t loop, uint32_t loopstart,
                  uint32_t loopend) {
    sample s;
    s.points = std::move(points);
    s.is16 = is16;
    s.loop = loop;
    s.loopstart = loopstart;
    s.loopend = loopend;
    return s;
}

}  // namespace trstest
