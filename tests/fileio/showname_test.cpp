// Names in their visible form: nothing that drives a terminal or breaks a
// line gets through, valid text stays as it is, and widths are columns.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "showname.h"

namespace {

TEST(ShowName, EscapesWhatWouldDriveTheTerminal) {
    const struct {
        std::string name, shown;
        size_t cols;
    } cases[] = {
        {"songs/tune.xm", "songs/tune.xm", 13},
        {"x\x1b]0;PWNED\x07\x1b[2J\x1b[31mRED.xm", "x\\x1b]0;PWNED\\x07\\x1b[2J\\x1b[31mRED.xm", 38},
        {"two\nlines\r.xm", "two\\x0alines\\x0d.xm", 19},
        {std::string("nul\0.xm", 7), "nul\\x00.xm", 10},
        {"del\x7f", "del\\x7f", 7},
        {"C:\\music\\tune.xm", "C:\\music\\tune.xm", 16},                   // backslashes stay
        {"caf\xc3\xa9.xm", "caf\xc3\xa9.xm", 7},                            // valid UTF-8 stays
        {"\xe6\x97\xa5\xe6\x9c\xac.xm", "\xe6\x97\xa5\xe6\x9c\xac.xm", 7},  // wide: two columns each
        {"e\xcc\x81", "e\xcc\x81", 1},                                      // a combining mark: none
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009b2J", 11},                                 // a C1 control as UTF-8
        {"evil\xe2\x80\xaegnp.xm", "evil\\u202egnp.xm", 16},  // right-to-left override
        {"latin1-\xe9t\xe9", "latin1-\\xe9t\\xe9", 16},       // not UTF-8
        {"cut\xe6\x97", "cut\\xe6\\x97", 11},                 // a sequence cut short
        {"\xed\xa0\x80", "\\xed\\xa0\\x80", 12},              // a surrogate
        {"\xc0\xaf", "\\xc0\\xaf", 8},                        // an overlong '/'
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", 16},     // past U+10FFFF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(showname(c.name), c.shown);
        EXPECT_EQ(textcolumns(showname(c.name)), c.cols);
        EXPECT_EQ(showname(showname(c.name)), showname(c.name));  // the visible form is stable
    }
}

TEST(ShowName, CutsByColumns) {
    const std::string wide = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // three wide characters
    EXPECT_EQ(cutcolumns("abc" + wide, 6), "abc\xe6\x97\xa5");        // the half does not fit
    EXPECT_EQ(cutcolumns("abc" + wide, 7), "abc\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(cutcolumns("e\xcc\x81xyz", 2), "e\xcc\x81x");
    EXPECT_EQ(cutcolumnsleft("folder/song.xm", 14), "folder/song.xm");
    EXPECT_EQ(cutcolumnsleft("folder/song.xm", 10), "...song.xm");
    EXPECT_EQ(cutcolumnsleft(wide + ".xm", 8), "...\xe8\xaa\x9e.xm");
    EXPECT_EQ(cutcolumnsleft(wide + ".xm", 7), "....xm");
    EXPECT_EQ(cutcolumnsleft("folder/song.xm", 2), "..");
}

TEST(ShowName, PutsNamesWithoutTheFormattingLibrary) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    putname("x\x1b[2J\xff.xm", f);
    rewind(f);
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buf, n), "x\\x1b[2J\\xff.xm");
}

}  // namespace
