// The module check as a C host calls it: the result, and the message cut to
// the buffer it is given, always terminated.
#include <gtest/gtest.h>

#include <string.h>

#include "trsbuild.h"
#include "trscheck.h"
#include "trsengine.h"

namespace {

TEST(CCheck, ResultAndMessage) {
    std::vector<uint8_t> good = trstest::build(trstest::simplemodule());
    char msg[200];
    memset(msg, 'x', sizeof msg);
    EXPECT_EQ(trs_check(good.data(), good.size(), msg, sizeof msg), TRS_OK);
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(trs_check(good.data(), good.size(), nullptr, 0), TRS_OK);

    std::vector<uint8_t> bad = good;
    bad[0] = 'X';
    ASSERT_EQ(trs_check(bad.data(), bad.size(), msg, sizeof msg), TRS_EFORMAT);
    size_t full = strlen(msg);
    EXPECT_GT(full, 4u);
    std::string whole = msg;
    char small[5];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(trs_check(bad.data(), bad.size(), small, sizeof small), TRS_EFORMAT);
    EXPECT_EQ(std::string(small), whole.substr(0, 4));
    EXPECT_EQ(trs_check(bad.data(), bad.size(), nullptr, 0), TRS_EFORMAT);
    EXPECT_EQ(trs_check(good.data(), 100, msg, sizeof msg), TRS_EFORMAT);  // cut short
    EXPECT_EQ(trs_check(nullptr, 0, msg, sizeof msg), TRS_EFORMAT);
}

}  // namespace
