// Test support: loading and starting built modules.
#include "songrun.h"

#include <string.h>

namespace trstest {

// Prepares a player state for tests from a module description or from raw file bytes. The first
// constructor builds the bytes and delegates to the second, which copies them into img, loads that
// image into a new state and starts the song if asked. After loading, sound can set a channel's
// mixer fields directly from a sample header.
songrun::songrun(const module &m, bool start, uint32_t order) : songrun(build(m), start, order) {}

songrun::songrun(const std::vector<uint8_t> &bytes, bool start, uint32_t order)
    : img(exactcopy(bytes)), st(std::make_unique<playstate>()) {
    loadimage(st.get(), img.data());
    if (start) startsong(st.get(), order);
}

void songrun::sound(int i, uint16_t idx, uint16_t vol) {
    chanstate &c = ch(i);
    trssample h;
    memcpy(&h, sampleheader(st->insaddr[0], idx), sizeof h);
    c.mix.active = 1;
    // dataindex is the sample's number across all instruments, unlike idx, which counts within the
    // first one.
    c.ptr.data = st->smpaddr[h.dataindex];
    c.smp.loopstart = static_cast<int32_t>(h.loopstart);
    c.smp.loopend = static_cast<int32_t>(h.loopend);
    c.mix.flags = h.smpflags;
    c.smp.jumppos = 0;
    c.smp.step = 1u << STEP_FRACBITS;
    c.mix.vol = vol;
    c.mix.pan = 128;
}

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
