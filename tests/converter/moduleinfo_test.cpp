// The song information beside the conversion: the title and the instrument and
// sample names as the file holds them, padding removed, for every layout, and
// as far as a damaged file was read.
#include "convhelp.h"
#include "corpus.h"
#include "files.h"

namespace {

using namespace std::string_literals;
using convtest::convertbytes;
using xmtest::xmins;
using xmtest::xmmod;

TEST(ModuleInfo, NamesAsTheFileHoldsThem) {
    for (uint16_t version : {uint16_t{0x0104}, uint16_t{0x0103}, uint16_t{0x0102}}) {
        xmmod m;
        m.version = version;
        m.title = "  the  day  ";            // inner and leading spaces stay
        m.tracker = "MilkyTracker 1.00.00";  // all 20 bytes, no zero
        xmins a;
        a.name = "abcdefghijklmnopqrstuv";  // all 22 bytes
        a.samples = {xmtest::ramp(4), xmtest::xmsmp{}, xmtest::ramp(2)};
        a.samples[0].name = "kick\0garbage"s;  // cut at the zero
        a.samples[1].name = "";                // an empty sample keeps its place
        a.samples[2].name = "\x1b]0;x\x07  ";  // bytes as they are, only padding goes
        xmins text;                            // no samples: a line of text
        text.name = "greets to all";
        xmins b;
        b.name = "";
        b.samples = {xmtest::ramp(3)};
        m.instruments = {a, text, b};
        convresult r = convertbytes(xmtest::buildxm(m));
        ASSERT_TRUE(r.ok()) << r.error;
        const moduleinfo &i = r.info;
        EXPECT_EQ(i.format, "XM");
        EXPECT_EQ(i.title, "  the  day");
        EXPECT_EQ(i.tracker, "MilkyTracker 1.00.00");
        EXPECT_EQ(i.message, "");
        ASSERT_EQ(i.instruments.size(), 3u) << std::hex << version;
        EXPECT_EQ(i.instruments[0].name, "abcdefghijklmnopqrstuv");
        EXPECT_EQ(i.instruments[0].samples, (std::vector<std::string>{"kick", "", "\x1b]0;x\x07"}));
        EXPECT_EQ(i.instruments[1].name, "greets to all");
        EXPECT_TRUE(i.instruments[1].samples.empty());
        EXPECT_EQ(i.instruments[2].name, "");
        EXPECT_EQ(i.instruments[2].samples, (std::vector<std::string>{"sample"}));
    }
}

// The message a tracker keeps after the last sample's data, in a "text"
// chunk: its lines end in "\n" whatever they ended in; a chunk cut short keeps
// what is there; a file without one, or one where the data do not end, has none.
TEST(ModuleInfo, TheSongMessageBehindTheSamples) {
    std::vector<uint8_t> xm = xmtest::buildxm(xmtest::simplexm());
    auto with = [&](const std::string &chunk) {
        std::vector<uint8_t> b = xm;
        b.insert(b.end(), chunk.begin(), chunk.end());
        convresult r = convertbytes(b);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.info.message;
    };
    EXPECT_EQ(with("text\x0e\0\0\0greets\rto\r\nall"s), "greets\nto\nall\n");
    EXPECT_EQ(with("text\x40\0\0\0cut short\r"s), "cut short\n");
    EXPECT_EQ(with("text\x08\0\0\0two\0\0\0\0\0"s), "two\n");
    EXPECT_EQ(with("txet\x04\0\0\0none"s), "");
    EXPECT_EQ(with("tex"), "");
    std::vector<uint8_t> song = trstest::readfile(TRS_CORPUS "/songs/raylib/mini1111.xm");
    TRS_NEED_CORPUS(!song.empty());
    convresult r = convertbytes(song);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.info.message.substr(0, 31), "cHipTuNE 1:02 looped\n<i wANNA w");
}

// A file that ends inside a trailing instrument lists those before it; a
// refused one keeps what was read before the refusal.
TEST(ModuleInfo, DamagedFiles) {
    xmmod m = xmtest::simplexm();
    m.instruments.push_back(m.instruments[0]);
    m.instruments[1].name = "lost";
    std::vector<uint8_t> xm = xmtest::buildxm(m);
    xm.resize(xm.size() - 16 - 40 - 10);  // into the second instrument's header
    convresult r = convertbytes(xm);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.info.instruments.size(), 1u);
    EXPECT_EQ(r.info.instruments[0].name, "instrument");

    m = xmtest::simplexm();
    m.channels = 33;
    r = convertbytes(xmtest::buildxm(m));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.info.title, "test song");
    EXPECT_TRUE(r.info.instruments.empty());

    r = convertbytes(std::vector<uint8_t>(400, 'x'));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.info.format, "");
}

}  // namespace
