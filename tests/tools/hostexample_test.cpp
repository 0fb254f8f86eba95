// The C host example: built as C against the engine header, it renders in
// varying slices and must report what one render call in this process sees.
#include <stdio.h>
#include <unistd.h>

#include "engine.h"
#include "toolrun.h"
#include "trsbuild.h"

namespace {

playstate st;

TEST(HostExample, SlicedRenderMatchesOneCall) {
    trstest::module m = trstest::simplemodule(2);
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    m.patterns[0].set(4, trstest::cell{1, 61, 1, 0x30, 0, 0});
    m.patterns[0].set(9, trstest::cell{0, 0, 0, 0, TRS_FX_SYNCS, 0x12});  // S12: a sync value for the host
    std::vector<uint8_t> bytes = trstest::build(m);
    std::string path = trstest::scratchpath("host.trs");
    trstest::writefile(path, bytes);

    trstest::image img = trstest::exactcopy(bytes);
    ASSERT_TRUE(loadmodule(&st, img.data()));
    startplay(0);
    std::vector<int32_t> mix(2 * 88200);
    render(88200, mix.data());
    long peak = 0;
    for (int32_t v : mix) peak = std::max<long>(peak, v < 0 ? -long{v} : long{v});
    char want[128];
    snprintf(want, sizeof want, "frames 88200 position %u:%u sync %u peak %ld\n", getpos() >> 8,
             getpos() & 0xFFu, unsigned{getsync()}, peak);
    stopplay();

    trstest::runresult r = trstest::runtool(std::string(TRS_BINARY_DIR "/tools/hostexample ") + path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(trstest::runtool(TRS_BINARY_DIR "/tools/hostexample /nonexistent.trs 2>/dev/null").status, 1);
    unlink(path.c_str());
}

}  // namespace
