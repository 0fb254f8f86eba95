// Smoke program: builds a tiny module, loads it, plays a second and prints
// what it saw. Runs without a sound device.
#include <stdio.h>

#include <vector>

#include "engine.h"
#include "trsbuild.h"

static playstate st;

int main() {
    trstest::module m = trstest::simplemodule(1);
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    std::vector<uint8_t> img = trstest::build(m);
    if (!loadmodule(&st, img.data())) {
        fprintf(stderr, "smoke: the built module was refused\n");
        return 1;
    }
    startplay(0);
    std::vector<int32_t> buf(2 * 44100);
    render(44100, buf.data());
    long peak = 0;
    for (int32_t v : buf) peak = v > peak ? v : (-v > peak ? -v : peak);
    printf("smoke: loaded %zu bytes, rendered 44100 frames, peak %ld, position %04x\n", img.size(),
           peak, getpos());
    stopplay();
    return 0;
}
