// The trsrender program: exact frame counts, WAV to a file or to standard
// output, TRS input told by its content, refusals with a message and a
// non-zero status, and no crash on malformed XM files.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "check.h"
#include "corpus.h"
#include "engine.h"
#include "renderargs.h"
#include "renderrun.h"
#include "toolrun.h"
#include "trsbuild.h"
#include "xmbuild.h"

namespace {

// The directory comes in as a string literal macro, joined to the rest at compile time, so the
// tests run the program from the build tree and not one found on the PATH.
const std::string TRSRENDER = TRS_BINARY_DIR "/tools/trsrender";
const std::string SONG = TRS_CORPUS "/songs/milkytracker/milky.xm";

bool havecorpus() { return access(SONG.c_str(), R_OK) == 0; }

// Reads four bytes, low byte first, whatever the host's order: 44 AC 00 00 gives 44100. Each byte
// is widened to unsigned before its shift, so a top byte of 0x80 or more does not run into a sign
// bit. The caller makes sure that at + 3 is inside b.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The frame count that a WAV's header states, after checking it matches the size.
uint32_t wavframes(const std::vector<uint8_t> &w) {
    // A fatal ASSERT cannot be used in a function that returns a value, so the size is tested
    // again below and a short file returns 0 before le32 reads up to byte 43.
    EXPECT_GE(w.size(), 44u);
    if (w.size() < 44) return 0;
    EXPECT_EQ(le32(w, 4), w.size() - 8);
    EXPECT_EQ(le32(w, 40), w.size() - 44);
    // A frame is two 16-bit samples, hence 4 bytes.
    return le32(w, 40) / 4;
}

TEST(TrsRender, TimedRenderToFileAndToStandardOutput) {
    TRS_NEED_CORPUS(havecorpus());
    std::string out = trstest::scratchpath("ten.wav");
    // Run without -q, so the closing message is produced too; the check on r.out shows that it
    // stays off standard output.
    trstest::runresult r = trstest::runtool(TRSRENDER + " -s 10 " + SONG + " " + out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");  // nothing but a WAV ever goes to standard output
    std::vector<uint8_t> file = trstest::readfile(out);
    EXPECT_EQ(wavframes(file), 441000u);

    r = trstest::runtool(TRSRENDER + " -q -s 10 " + SONG + " -");
    EXPECT_EQ(r.status, 0);
    // Compares the header as well as the samples: the piped WAV must be the same file byte for
    // byte.
    EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.end()), file);
    unlink(out.c_str());
}

// A song of three subsongs: -i lists them, --subsong N renders what -o with
// its first order renders, and a subsong the song lacks is refused.
TEST(TrsRender, SubsongsListedAndChosen) {
    const std::string mod = TRS_CORPUS "/mod/songs/CV_BOSS.MOD";
    TRS_NEED_CORPUS(access(mod.c_str(), R_OK) == 0);
    trstest::runresult r = trstest::runtool(TRSRENDER + " -i " + mod);
    EXPECT_EQ(r.status, 0);
    // The listing starts with the path just as it was given on the command line. The first orders
    // shown here are what -o takes, which is why order 14 below stands for subsong 3.
    EXPECT_EQ(r.out, mod +
                         ": 3 subsongs\n  subsong 1: order 0, 1:37.9\n  subsong 2: order 13, 1:36.0\n"
                         "  subsong 3: order 14, 1:53.2\n");
    std::string a = trstest::scratchpath("subsong.wav"), b = trstest::scratchpath("order.wav");
    EXPECT_EQ(trstest::runtool(TRSRENDER + " -q -s 3 --subsong 3 " + mod + " " + a).status, 0);
    EXPECT_EQ(trstest::runtool(TRSRENDER + " -q -s 3 -o 14 " + mod + " " + b).status, 0);
    std::vector<uint8_t> wa = trstest::readfile(a);
    EXPECT_EQ(wavframes(wa), 3u * 44100);
    EXPECT_TRUE(wa == trstest::readfile(b));
    // runtool captures standard output only, so 2>&1 brings the error message into r.out where it
    // can be searched.
    r = trstest::runtool(TRSRENDER + " -q --subsong 4 " + mod + " " + a + " 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(mod + ": --subsong 4: the song has subsongs 1..3\n"), std::string::npos) << r.out;
    unlink(a.c_str());
    unlink(b.c_str());
}

// Renders the same bytes twice, by the program and by the engine in this process, and compares the
// samples. The -m 80 of the command has its counterpart in trs_set_volume, and 1.5 s at 44100 are
// 66150 frames for both.
TEST(TrsRender, TrsInputToldByContentPlaysAsTheEngineDoes) {
    trstest::module m = trstest::simplemodule(2);
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    m.patterns[0].set(3, trstest::cell{1, 52, 1, 0x20, 0, 0});
    std::vector<uint8_t> bytes = trstest::build(m);
    std::string in = trstest::scratchpath("named.xm");  // the name says XM; the bytes say TRS
    trstest::writefile(in, bytes);
    trstest::runresult r = trstest::runtool(TRSRENDER + " -s 1.5 -m 80 " + in + " -");
    ASSERT_EQ(r.status, 0);
    std::vector<uint8_t> wav(r.out.begin(), r.out.end());
    ASSERT_EQ(wavframes(wav), 66150u);

    static trs_player p;
    trstest::image img = trstest::exactcopy(bytes);
    ASSERT_EQ(trs_load(&p, img.data(), img.size), TRS_OK);
    trs_set_volume(&p, 80);
    trs_start(&p, 0);
    std::vector<uint8_t> want;
    renderrun(&p, 66150, false, [&](const int16_t *s, uint32_t n) {
        // Takes the samples as raw bytes, 4 a frame, which match the WAV's little-endian data on a
        // little-endian host.
        const uint8_t *b = reinterpret_cast<const uint8_t *>(s);
        want.insert(want.end(), b, b + 4 * size_t{n});
        return true;
    });
    // Skips the 44-byte header. This form of std::equal reads want.size() bytes from wav without a
    // bound of its own, so it relies on the frame count asserted above.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), wav.begin() + 44));
    unlink(in.c_str());
}

TEST(TrsRender, OnceThroughTheSameToAFileAndThroughAPipe) {
    // Two orders of four rows at speed 6, tempo 125: the song repeats after 48 ticks.
    trstest::module m = trstest::simplemodule(1);
    // Pattern 0 played twice: 2 orders of 4 rows of 6 ticks make 48 ticks, and at 882 frames a
    // tick the song has 42336 frames.
    m.orders = {0, 0};
    m.patterns[0].rows = 4;
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    std::string in = trstest::scratchpath("once.trs"), out = trstest::scratchpath("once.wav");
    trstest::writefile(in, trstest::build(m));
    // A file is completed afterwards; a pipe, and a file opened for appending, get the
    // length first; standard output redirected to a file is completed where it began.
    std::string appended = trstest::scratchpath("appended.wav"),
                redirected = trstest::scratchpath("redir.wav");
    // Two bytes ahead of the WAV make its start differ from the start of the file, so a header
    // completed at offset 0 would overwrite them and leave the WAV itself wrong.
    trstest::writefile(appended, {'x', 'y'});
    trstest::writefile(redirected, {'x', 'y'});
    trstest::runresult f = trstest::runtool(TRSRENDER + " -q " + in + " " + out);
    trstest::runresult p = trstest::runtool(TRSRENDER + " -q " + in + " -");
    // With >> each write lands at the end of the file wherever the program seeks, so a header
    // written again afterwards would be appended instead of replacing the first.
    trstest::runresult a = trstest::runtool(TRSRENDER + " -q " + in + " - >>" + appended);
    // The shell empties the file, then echo and trsrender share one open file and its offset: the
    // WAV begins at offset 2, and that is where its header has to be completed.
    trstest::runresult r = trstest::runtool("(echo -n xy; " + TRSRENDER + " -q " + in + " -) >" + redirected);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(r.status, 0);
    std::vector<uint8_t> file = trstest::readfile(out);
    EXPECT_EQ(wavframes(file), 48u * 882);
    EXPECT_EQ(std::vector<uint8_t>(p.out.begin(), p.out.end()), file);
    for (const std::string &two : {appended, redirected}) {
        std::vector<uint8_t> w = trstest::readfile(two);
        // Stops here when nothing was written after the two bytes, as begin() + 2 below needs them
        // to be there.
        ASSERT_GT(w.size(), 2u);
        EXPECT_EQ(std::vector<uint8_t>(w.begin() + 2, w.end()), file) << two;
    }
    for (const std::string &x : {in, out, appended, redirected}) unlink(x.c_str());
}

// -f renders at that rate: the header says it, the song lasts its ticks at
// that rate (48 ticks of 2.5 / 125 s), and the frames are the engine's there.
TEST(TrsRender, RendersAtTheRateAsked) {
    trstest::module m = trstest::simplemodule(1);
    m.orders = {0, 0};
    m.patterns[0].rows = 4;
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    std::vector<uint8_t> bytes = trstest::build(m);
    std::string in = trstest::scratchpath("rate.trs");
    trstest::writefile(in, bytes);
    trstest::runresult r = trstest::runtool(TRSRENDER + " -q -f 48000 " + in + " -");
    ASSERT_EQ(r.status, 0);
    std::vector<uint8_t> wav(r.out.begin(), r.out.end());
    // A tick lasts 2.5 / 125 = 0.02 s, which is 960 frames at 48000 against 882 at 44100, so the
    // song has 46080 frames.
    ASSERT_EQ(wavframes(wav), 48u * 960);
    // Byte 24 holds the sample rate and byte 28 the bytes a second, 4 for each frame.
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(le32(wav, 28), 4u * 48000);

    static trs_player p;
    trstest::image img = trstest::exactcopy(bytes);
    ASSERT_EQ(trs_load(&p, img.data(), img.size), TRS_OK);
    // The engine has to be given the same rate before trs_start, or the frames would be those of
    // another rate and differ from the program's.
    ASSERT_EQ(trs_set_rate(&p, 48000), TRS_OK);
    trs_start(&p, 0);
    std::vector<uint8_t> want;
    renderrun(&p, 48u * 960, false, [&](const int16_t *s, uint32_t n) {
        const uint8_t *b = reinterpret_cast<const uint8_t *>(s);
        want.insert(want.end(), b, b + 4 * size_t{n});
        return true;
    });
    EXPECT_TRUE(std::equal(want.begin(), want.end(), wav.begin() + 44));
    r = trstest::runtool(TRSRENDER + " -f 200000 " + in + " - 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("-f needs an output rate 8000..192000"), std::string::npos) << r.out;
    unlink(in.c_str());
}

// Every refusal names the path and the cause, on one line.
TEST(TrsRender, RefusalsReportAndFail) {
    // Status 1 stands for a file that cannot be read, used or written, status 2 for a command line
    // that is wrong in itself or for this song. The cases with status 2 also print the usage text
    // after the message.
    std::vector<uint8_t> damaged = trstest::build(trstest::simplemodule());
    damaged[4] = 0;  // ordnum 0: the check refuses it
    std::string bad = trstest::scratchpath("damaged.trs");
    trstest::writefile(bad, damaged);
    std::string junk = trstest::scratchpath("junk.xm");
    trstest::writefile(junk, std::vector<uint8_t>(100, 'x'));
    std::string good = trstest::scratchpath("good.trs");
    // Its single order is number 0, so -o 1 below is just past the end and the message gives the
    // range as 0..0.
    trstest::writefile(good, trstest::build(trstest::simplemodule()));  // one order
    std::string out = trstest::scratchpath("refused.wav");
    const std::string usage = "\n" + std::string(RENDERUSAGE);
    struct {
        std::string args;
        int status;
        std::string message;  // the whole of standard error
    } cases[] = {
        {bad + " " + out, 1, "trsrender: " + bad + ": " + checkmodule(damaged.data(), damaged.size()) + "\n"},
        {junk + " " + out, 1, "trsrender: " + junk + ": not a module (no XM, MOD or S3M signature)\n"},
        {"/nonexistent.xm " + out, 1, "trsrender: cannot read /nonexistent.xm: No such file or directory\n"},
        {"/ " + out, 1, "trsrender: cannot read /: Is a directory\n"},
        {good + " /nonexistent/x.wav", 1,
         "trsrender: cannot write /nonexistent/x.wav: No such file or directory\n"},
        {good + " /", 1, "trsrender: cannot write /: Is a directory\n"},
        {good + " " + good, 1, "trsrender: cannot write " + good + ": it is the input file\n"},
        {"-o 1 " + good + " " + out, 2, "trsrender: -o 1: " + good + " has orders 0..0 only" + usage},
        {junk, 2, "trsrender: needs an INPUT and an OUTPUT" + usage},
        {"-s x " + junk + " " + out, 2, "trsrender: -s needs a number of seconds, not 'x'" + usage},
    };
    // Standard error goes to a file of its own, so that each case can compare the whole message
    // and still check that standard output stayed empty.
    std::string err = trstest::scratchpath("stderr.txt");
    for (const auto &c : cases) {
        trstest::runresult r = trstest::runtool(TRSRENDER + " " + c.args + " 2>" + err);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        std::vector<uint8_t> e = trstest::readfile(err);
        EXPECT_EQ(std::string(e.begin(), e.end()), c.message) << c.args;
        // The same output path serves many cases and is never created by any of them, so a file
        // found here was left by the refused run.
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "no output for a refused input: " << c.args;
    }
    // Help wins over the other arguments, even over a lone x that would otherwise lack its OUTPUT.
    // It counts as success and goes to standard output.
    for (const char *help : {" --help", " -h", " -q --help x"}) {
        trstest::runresult r = trstest::runtool(TRSRENDER + help);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, RENDERUSAGE);
    }
    EXPECT_NE(std::string(RENDERUSAGE).find("rendered once through"),
              std::string::npos);  // says how the end is found
    trstest::runresult r = trstest::runtool(TRSRENDER + " --version");
    EXPECT_EQ(r.status, 0);
    // Compares only the 10 characters of the name and its space; what follows is free to change.
    EXPECT_EQ(r.out.compare(0, 10, "trsrender "), 0) << r.out;
    for (const std::string &f : {bad, junk, good, err}) unlink(f.c_str());
}

// What a successful render says: the converter's warnings once each, and one
// closing line with the length and the frames written; -- ends the switches.
TEST(TrsRender, WarningsAndClosingLine) {
    xmtest::xmmod m = xmtest::simplexm();
    // The header now announces more instruments than the file holds, which makes the converter
    // warn and still deliver a song.
    m.insnum = 3;
    std::string dir = trstest::scratchpath("dashdir");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    trstest::writefile(dir + "/-song.xm", xmtest::buildxm(m));
    std::string err = dir + "/stderr.txt";
    // The file names must begin with a dash to look like switches, and a full path would begin
    // with a slash. Hence the cd into the folder, and the -- in front of the names.
    trstest::runresult r =
        trstest::runtool("cd " + dir + " && " + TRSRENDER + " -s 1.5 -- -song.xm -out.wav 2>stderr.txt");
    EXPECT_EQ(r.status, 0);
    std::vector<uint8_t> e = trstest::readfile(err);
    EXPECT_EQ(
        std::string(e.begin(), e.end()),
        "trsrender: -song.xm: warning: source ends inside instrument 2 of 3: instruments from 2 on dropped\n"
        "trsrender: -out.wav: 0:01.5 (66150 frames) written\n");
    EXPECT_EQ(trstest::readfile(dir + "/-out.wav").size(), 44u + 66150 * 4);
    // The status of a pipeline is that of wc, so the byte count is what tells success here: 44 +
    // 176400 = 176444. The redirection empties stderr.txt first, so the earlier warning cannot
    // linger in it.
    r = trstest::runtool("cd " + dir + " && " + TRSRENDER + " -q -s 1 -- -song.xm - 2>stderr.txt | wc -c");
    EXPECT_EQ(r.out, std::to_string(44 + 44100 * 4) + "\n");
    EXPECT_TRUE(trstest::readfile(err).empty());  // -q: not a word
    // rmdir removes only an empty folder, so the files in it go first.
    for (const char *f : {"/-song.xm", "/-out.wav", "/stderr.txt"}) unlink((dir + f).c_str());
    rmdir(dir.c_str());
}

TEST(TrsRender, MalformedXmNeverCrashes) {
    std::vector<std::string> files = trstest::findfiles(TRS_CORPUS "/tests/libxmp-malformed", "");
    TRS_NEED_CORPUS(!files.empty());
    std::string out = trstest::scratchpath("malformed.wav");
    for (const std::string &f : files) {
        trstest::runresult r = trstest::runtool(TRSRENDER + " -q -s 2 " + f + " " + out + " 2>/dev/null");
        // A song may be rendered or refused. A crash gives neither 0 nor 1: runtool reports -1 for
        // a program ended by a signal, and a shell in between reports a status above 128.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << f << " ended with " << r.status;
    }
    unlink(out.c_str());
}

// --stems: the mix as without it, and one file a channel beside it whose
// samples add up to the mix's where nothing clips (the carried song).
TEST(TrsRender, StemsBesideTheMix) {
    // This song comes from the source tree, so the test needs no corpus check.
    const std::string song = TRS_SOURCE_DIR "/songs/theme.xm";
    std::string dir = trstest::scratchpath("stems"), plain = trstest::scratchpath("plain.wav");
    mkdir(dir.c_str(), 0755);
    trstest::runresult r =
        trstest::runtool(TRSRENDER + " -q -s 3 --stems " + dir + " " + song + " " + dir + "/mix.wav");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(trstest::runtool(TRSRENDER + " -q -s 3 " + song + " " + plain).status, 0);
    std::vector<uint8_t> mix = trstest::readfile(dir + "/mix.wav");
    EXPECT_EQ(mix, trstest::readfile(plain));
    // One 32-bit slot for each 16-bit sample of the mix, so partial sums over the channels may
    // leave the 16-bit range without wrapping.
    std::vector<int32_t> sum((mix.size() - 44) / 2, 0);
    int files = 0;
    // Stems are numbered from 01 without gaps. The loop ends at the first number for which
    // readfile returns nothing, and the number of channels need not be known here.
    for (int c = 1;; c++) {
        char name[16];
        snprintf(name, sizeof name, "/%02d.wav", c);
        std::vector<uint8_t> w = trstest::readfile(dir + name);
        if (w.empty()) break;
        files++;
        // Every stem must be as long as the mix, which also keeps the indexes below inside w.
        ASSERT_EQ(wavframes(w), 3u * 44100);
        // Two bytes are joined to a value 0..65535 and then narrowed to give the sign back: FF FF
        // is 65535 and becomes -1.
        for (size_t i = 0; i < sum.size(); i++)
            sum[i] += static_cast<int16_t>(w[44 + 2 * i] | w[45 + 2 * i] << 8);
        unlink((dir + name).c_str());
    }
    EXPECT_GT(files, 1);
    // Adding up exactly works only while the mix stays inside 16 bits; a clipped sample would
    // differ from its sum.
    for (size_t i = 0; i < sum.size(); i++)
        ASSERT_EQ(sum[i], static_cast<int16_t>(mix[44 + 2 * i] | mix[45 + 2 * i] << 8)) << i;
    // A stems folder that does not exist is a failure with status 1.
    r = trstest::runtool(TRSRENDER + " -q -s 1 --stems " + dir + "/missing " + song + " " + plain + " 2>&1");
    EXPECT_EQ(r.status, 1);
    unlink((dir + "/mix.wav").c_str());
    unlink(plain.c_str());
    rmdir(dir.c_str());
}

}  // namespace
