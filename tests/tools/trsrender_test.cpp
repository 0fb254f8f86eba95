// The trsrender program: exact frame counts, WAV to a file or to standard
// output, TRS input told by its content, refusals with a message and a
// non-zero status, and no crash on malformed XM files.
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine.h"
#include "renderrun.h"
#include "toolrun.h"
#include "trsbuild.h"

namespace {

const std::string TRSRENDER = TRS_BINARY_DIR "/tools/trsrender";
const std::string SONG = TRS_CORPUS "/songs/milkytracker/milky.xm";

bool havecorpus() { return access(SONG.c_str(), R_OK) == 0; }

uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// The frame count that a WAV's header states, after checking it matches the size.
uint32_t wavframes(const std::vector<uint8_t> &w) {
    EXPECT_GE(w.size(), 44u);
    if (w.size() < 44) return 0;
    EXPECT_EQ(le32(w, 4), w.size() - 8);
    EXPECT_EQ(le32(w, 40), w.size() - 44);
    return le32(w, 40) / 4;
}

TEST(TrsRender, TimedRenderToFileAndToStandardOutput) {
    if (!havecorpus()) GTEST_SKIP() << "no corpus";
    std::string out = trstest::scratchpath("ten.wav");
    trstest::runresult r = trstest::runtool(TRSRENDER + " -s 10 " + SONG + " " + out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");  // nothing but a WAV ever goes to standard output
    std::vector<uint8_t> file = trstest::readfile(out);
    EXPECT_EQ(wavframes(file), 441000u);

    r = trstest::runtool(TRSRENDER + " -q -s 10 " + SONG + " -");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.end()), file);
    unlink(out.c_str());
}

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
        const uint8_t *p = reinterpret_cast<const uint8_t *>(s);
        want.insert(want.end(), p, p + 4 * size_t{n});
        return true;
    });
    EXPECT_TRUE(std::equal(want.begin(), want.end(), wav.begin() + 44));
    unlink(in.c_str());
}

TEST(TrsRender, OnceThroughTheSameToAFileAndThroughAPipe) {
    // Two orders of four rows at speed 6, tempo 125: the song repeats after 48 ticks.
    trstest::module m = trstest::simplemodule(1);
    m.orders = {0, 0};
    m.patterns[0].rows = 4;
    m.patterns[0].set(0, trstest::cell{0, 49, 1, 0, 0, 0});
    std::string in = trstest::scratchpath("once.trs"), out = trstest::scratchpath("once.wav");
    trstest::writefile(in, trstest::build(m));
    // A file is completed afterwards; a pipe, and a file opened for appending, get the
    // length first; standard output redirected to a file is completed where it began.
    std::string appended = trstest::scratchpath("appended.wav"), redirected = trstest::scratchpath("redir.wav");
    trstest::writefile(appended, {'x', 'y'});
    trstest::writefile(redirected, {'x', 'y'});
    trstest::runresult f = trstest::runtool(TRSRENDER + " -q " + in + " " + out);
    trstest::runresult p = trstest::runtool(TRSRENDER + " -q " + in + " -");
    trstest::runresult a = trstest::runtool(TRSRENDER + " -q " + in + " - >>" + appended);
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
        ASSERT_GT(w.size(), 2u);
        EXPECT_EQ(std::vector<uint8_t>(w.begin() + 2, w.end()), file) << two;
    }
    for (const std::string &x : {in, out, appended, redirected}) unlink(x.c_str());
}

TEST(TrsRender, RefusalsReportAndFail) {
    std::vector<uint8_t> damaged = trstest::build(trstest::simplemodule());
    damaged[4] = 0;  // ordnum 0: the check refuses it
    std::string bad = trstest::scratchpath("damaged.trs");
    trstest::writefile(bad, damaged);
    std::string junk = trstest::scratchpath("junk.xm");
    trstest::writefile(junk, std::vector<uint8_t>(100, 'x'));
    std::string out = trstest::scratchpath("refused.wav");
    struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {bad + " " + out, 1, "trsrender: " + bad + ": "},
        {junk + " " + out, 1, "trsrender: " + junk + ": not an XM file"},
        {"/nonexistent.xm " + out, 1, "trsrender: cannot read /nonexistent.xm"},
        {"/ " + out, 1, "trsrender: cannot read /"},  // a folder opens but cannot be read
        {junk, 2, "trsrender: needs an INPUT and an OUTPUT"},
        {"-s x " + junk + " " + out, 2, "trsrender: -s needs"},
    };
    std::string err = trstest::scratchpath("stderr.txt");
    for (const auto &c : cases) {
        trstest::runresult r = trstest::runtool(TRSRENDER + " " + c.args + " 2>" + err);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        std::vector<uint8_t> e = trstest::readfile(err);
        EXPECT_EQ(std::string(e.begin(), e.end()).substr(0, c.message.size()), c.message) << c.args;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "no output for a refused input: " << c.args;
    }
    trstest::runresult r = trstest::runtool(TRSRENDER + " --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("rendered once through"), std::string::npos);  // says how the end is found
    for (const std::string &f : {bad, junk, err}) unlink(f.c_str());
}

TEST(TrsRender, MalformedXmNeverCrashes) {
    std::vector<std::string> files = trstest::findfiles(TRS_CORPUS "/tests/libxmp-malformed", "");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    std::string out = trstest::scratchpath("malformed.wav");
    for (const std::string &f : files) {
        trstest::runresult r = trstest::runtool(TRSRENDER + " -q -s 2 " + f + " " + out + " 2>/dev/null");
        EXPECT_TRUE(r.status == 0 || r.status == 1) << f << " ended with " << r.status;
    }
    unlink(out.c_str());
}

}  // namespace
