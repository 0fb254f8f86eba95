// trsplay's command line and status display: what the options set, which
// arguments are refused, and a display that fits the terminal and shows the
// state the keys change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playargs.h"
#include "showname.h"
#include "statusview.h"
#include "trs.h"

namespace {

// Checks the argument parser, the status lines and the instrument list by comparing returned
// strings with exact text, so the wording itself is under test. The parse helper puts a program
// name in front of the arguments, as a real argv has, and hands back the parser's answer, which is
// empty on success. The display tests fill a snapshot by hand, format it for several terminal
// sizes and check what survives. The list test feeds the lines of instrumentlines into
// instrumentpage.
std::string parse(std::vector<const char *> args, playoptions &o) {
    args.insert(args.begin(), "trsplay");
    return parseplayargs(static_cast<int>(args.size()), args.data(), o);
}

TEST(TrsplayArgs, OptionsAndRefusals) {
    playoptions o;
    // Mixes both ways of giving a value: -o takes the next argument, -m96 carries its own. After
    // -- even "-b.trs" is a file name.
    EXPECT_EQ(parse({"-l", "-o", "3", "-m96", "-p3", "-d+", "-c", "-q", "a.xm", "--", "-b.trs"}, o), "");
    EXPECT_EQ(o.repeat, -1);
    EXPECT_EQ(o.order, 3u);
    EXPECT_EQ(o.volume, 96);
    EXPECT_EQ(o.conv.panmode, 3);
    EXPECT_FALSE(o.conv.delta);
    EXPECT_TRUE(o.conv.classic);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.xm", "-b.trs"}));

    playoptions r;
    EXPECT_EQ(parse({"-r", "2", "x.xm"}, r), "");
    EXPECT_EQ(r.repeat, 2);
    playoptions sub;
    EXPECT_EQ(parse({"--subsong", "3", "-i", "x.xm"}, sub), "");
    EXPECT_EQ(sub.subsong, 3u);
    EXPECT_TRUE(sub.info);

    // Here -r takes the next argument whatever it is, so "a.xm" is quoted as a bad count. An
    // explicit -r0 still clashes with -l, and --version is honoured even after a file name.
    struct refusal {
        std::vector<const char *> args;
        std::string want;
    } cases[] = {
        {{}, "needs at least one FILE"},
        {{"-o", "256", "a.xm"}, "-o needs an order 0..255, not '256'"},
        {{"-m", "loud", "a.xm"}, "-m needs a master volume 0..127, not 'loud'"},
        {{"-r", "a.xm"}, "-r needs a repeat count 0..65535, not 'a.xm'"},
        {{"-p9", "a.xm"}, "invalid panning type -p9"},
        {{"-x", "a.xm"}, "unknown switch -x"},
        {{"-r", "2", "-l", "a.xm"}, "-l and -r exclude each other (-l loops each song, -r COUNT repeats it)"},
        {{"-l", "-r0", "a.xm"}, "-l and -r exclude each other (-l loops each song, -r COUNT repeats it)"},
        {{"--subsong", "0", "a.xm"}, "--subsong needs a subsong 1..256, not '0'"},
        {{"-o", "1", "--subsong", "2", "a.xm"},
         "-o and --subsong exclude each other (both choose where to start)"},
        {{"--help"}, "help"},
        {{"a.xm", "--version"}, "version"},
    };
    for (const refusal &c : cases) {
        // Fresh options for each row, so that a -l or -r from one row cannot clash with the next.
        playoptions p;
        EXPECT_EQ(parse(c.args, p), c.want);
    }
}

playsnapshot someplay() {
    playsnapshot p;
    p.st.order = 4;
    p.st.orders = 12;
    p.st.row = 33;
    p.st.rows = 64;
    p.st.speed = 6;
    p.st.tempo = 125;
    p.st.volume = 64;
    // 75 seconds at 44100 frames per second, shown as 1:15.
    p.st.frame = 44100 * 75;
    p.st.position = 44100 * 75;
    p.st.faithful = 1;
    p.st.channels = 4;
    p.chans.resize(4);
    p.chans[0] = trs_channel{1, 49, 1, 64, 128, 0, 200};
    // Differs from the first channel in the sixth value alone, and that turns its mark from @ to
    // m.
    p.chans[1] = trs_channel{1, 49, 1, 64, 128, 1, 200};
    p.chans[2] = trs_channel{0, 0, 0, 0, 128, 0, 0};
    p.chans[3] = trs_channel{1, 49, 1, 8, 128, 0, 4};
    return p;
}

TEST(TrsplayDisplay, ShowsTheStateAndFitsTheTerminal) {
    // The length is 173 seconds, shown as 2:53.
    songinfo s{"song.xm", "A Title", 2, 3, 44100 * 173, true, ""};
    playsnapshot p = someplay();
    std::vector<std::string> lines = statuslines(s, p, 200, 24);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[2/3] \"A Title\"  faithful  song.xm");
    EXPECT_EQ(lines[1], "1:15 / 2:53  order 4/12  row 33/64  pattern 0  speed 6  tempo 125  vol 64");
    EXPECT_EQ(lines[2], "channels [@m.-]");  // loud, muted, silent, quiet
    EXPECT_EQ(lines[3],
              "space pause  left/right order  n/p file  +/- volume  1-9,0 mute channel  l loop  i "
              "instruments  q quit");
    p.st.paused = 1;
    p.loop = true;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(statuslines(s, p, 200, 24)[1].rfind("PAUSED  loop  1:15", 0), 0u);

    // Narrow and low terminals: every line fits (in columns), the least
    // wanted parts and lines go first, q quit and the volume stay.
    s.name =
        "some/long/folder/of/songs/\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c-the-day-they-landed.xm";
    s.title = "the day they landed";
    p.st.order = 100, p.st.orders = 145, p.st.pattern = 100, p.st.volume = 127;
    for (int width : {1, 2, 10, 20, 40, 80, 81})
        for (int height : {1, 3, 4, 10, 24}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            lines = statuslines(s, p, width, height);
            EXPECT_EQ(lines.size(), static_cast<size_t>(height < 4 ? height : 4));
            // A line stays at least one column short of the width: at most 79 in 80 columns. Width
            // 1 is the exception, where one column is still allowed.
            for (const std::string &l : lines)
                EXPECT_LT(textcolumns(l), static_cast<size_t>(width > 1 ? width : 2)) << l;
            if (width >= 10 && height >= 3) {
                EXPECT_NE(lines.back().find("q quit"), std::string::npos) << lines.back();
            }
            // The state line is the second one from height 3 up; at height 1 it is the only line
            // left.
            if (width >= 40) { EXPECT_NE(lines[height >= 3 ? 1 : 0].find("vol 127"), std::string::npos); }
        }
    lines = statuslines(s, p, 80, 24);
    // The path is cut from the left to fill 79 columns exactly: 39 up to the path, 3 for the dots,
    // 6 for "songs/", 8 for four double-width characters and 23 for the rest. Counting bytes would
    // give 12 for those four and cut too early.
    EXPECT_EQ(lines[0],
              "[2/3] \"the day they landed\"  faithful  "
              "...songs/\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\xad\x8c-the-day-they-landed.xm");
    // Also exactly 79 columns, reached by dropping the instruments key and shortening "mute
    // channel" to "mute".
    EXPECT_EQ(lines[3], "space pause  left/right order  n/p file  +/- volume  1-9,0 mute  l loop  q quit");
    // The title is cut in mid-word at 9 columns, while the other two lines lose whole parts.
    // Height 3 costs the channel meter.
    EXPECT_EQ(statuslines(s, p, 10, 3), (std::vector<std::string>{"[2/3] \"th", "PAUSED", "q quit"}));
    EXPECT_EQ(statuslines(s, p, 40, 1), (std::vector<std::string>{"PAUSED  loop  1:15 / 2:53  vol 127"}));
    EXPECT_EQ(startline({"song.xm", "A Title", 2, 3, 44100 * 173, true, ""}, true, 8),
              "playing song.xm \"A Title\" (2:53 before it repeats, 8 channels, tracker-faithful)");
    // Another tracker's rules are named instead.
    EXPECT_EQ(
        startline({"song.mod", "", 1, 1, 44100 * 3, false, rulesname(TRS_TRACKER_MOD | TRS_FLAG_FAITHFUL)},
                  true, 4),
        "playing song.mod (0:03, 4 channels, MOD)");
    EXPECT_EQ(rulesname(TRS_FLAG_FAITHFUL), "");
}

}  // namespace

// The i key's list: numbered instruments, sample names where they add
// something, names escaped; paged below the status with a heading.
TEST(TrsplayDisplay, InstrumentList) {
    moduleinfo m;
    // Covers a sample name equal to its instrument's (not repeated), an empty sample name
    // (skipped) and a name with control bytes that must not reach the terminal raw.
    m.instruments = {{"kick", {"kick"}}, {"", {}}, {"hats", {"closed", "", "open"}}, {"x\x1b]0;t\x07", {}}};
    const std::vector<std::string> all = instrumentlines(m);
    EXPECT_EQ(all, (std::vector<std::string>{"  1 kick", "  2 ", "  3 hats", "      closed", "      open",
                                             "  4 " + showname("x\x1b]0;t\x07")}));
    EXPECT_EQ(all.back().find('\x1b'), std::string::npos);
    EXPECT_EQ(instrumentlines(moduleinfo{}),
              (std::vector<std::string>{"no instrument names (a TRS file keeps none)"}));

    // A value no call here should give, so the check below proves that pages was written.
    size_t pages = 9;
    EXPECT_EQ(instrumentpage(all, 0, 20, 80, pages),
              (std::vector<std::string>{"instruments", "  1 kick", "  2 ", "  3 hats", "      closed",
                                        "      open", all[5]}));
    EXPECT_EQ(pages, 1u);
    // Three rows are a heading and two items, so six lines make three pages. Page 5 falls back to
    // index 2, which holds the last two lines.
    std::vector<std::string> last = instrumentpage(all, 5, 3, 12, pages);  // past the last page: the last
    EXPECT_EQ(pages, 3u);
    EXPECT_EQ(last, (std::vector<std::string>{"instruments ", "      open", cutcolumns(all[5], 12)}));
    // The page argument counts from 0, the heading from 1.
    EXPECT_EQ(instrumentpage(all, 0, 3, 40, pages)[0], "instruments (page 1/3, i for the next)");
    // One row would hold the heading alone, so nothing is returned.
    EXPECT_TRUE(instrumentpage(all, 0, 1, 80, pages).empty());
}
