// Test support: a module built by trsbuild, copied to its exact size (so that
// AddressSanitizer sees reads past its end), loaded into a fresh state and
// optionally started. Tick-level tests then drive playtick and read channels.
#ifndef TRS_TESTS_SONGRUN_H
#define TRS_TESTS_SONGRUN_H

#include <memory>

#include "internal.h"
#include "trsbuild.h"

namespace trstest {

struct songrun {
    image img;
    std::unique_ptr<playstate> st;  // zero-filled, as a host provides it
    explicit songrun(const module &m, bool start = true, uint32_t order = 0);
    // From file bytes as they are (a test may patch what the builder writes).
    explicit songrun(const std::vector<uint8_t> &bytes, bool start = true, uint32_t order = 0);
    chanstate &ch(int i) { return st->chans[i]; }
    // Channel i sounding sample idx of the first instrument from its start,
    // a point a frame, centred, at volume vol: the mixer's input without a note.
    void sound(int i, uint16_t idx, uint16_t vol);
};

// One 8-bit or 16-bit sample holding the points, with a loop kind and bounds.
sample makesample(std::vector<int32_t> points, bool is16 = false, uint8_t loop = 0, uint32_t loopstart = 0,
                  uint32_t loopend = 0);

}  // namespace trstest

#endif
