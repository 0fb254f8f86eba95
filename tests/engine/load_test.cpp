// Loading and control: magic, header copy, relocation, delta decoding, start and stop.
#include <gtest/gtest.h>

#include "engine.h"
#include "trsbuild.h"

namespace {

playstate st;

TEST(Load, AcceptsBuiltModuleAndRefusesBadMagic) {
    std::vector<uint8_t> img = trstest::build(trstest::simplemodule());
    EXPECT_TRUE(loadmodule(&st, img.data()));
    img[3] = 'X';
    EXPECT_FALSE(loadmodule(&st, img.data()));
    EXPECT_EQ(st.mastervol, 64);
    EXPECT_EQ(getpos(), 0);
}

}  // namespace
