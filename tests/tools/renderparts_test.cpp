// The renderer's parts: the WAV header, the command line, and the frame count
// of a timed render.
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "engine.h"
#include "renderargs.h"
#include "renderrun.h"
#include "trsbuild.h"
#include "wavfile.h"

namespace {

// Both sizes follow from the frame count: data is 4 bytes a frame, and the RIFF size is that plus
// the 36 header bytes after its own field. 441000 frames give 1764000 and 1764036. At MAXWAVFRAMES
// the RIFF size is 0xFFFFFFFC, so one frame more would overflow its 32 bits.
TEST(WavFile, HeaderFields) {
    struct {
        uint32_t frames;
        uint32_t riff, data;
    } cases[] = {{0, 36, 0},
                 {441000, 1764036, 1764000},
                 {static_cast<uint32_t>(MAXWAVFRAMES), 0xFFFFFFFCu, 0xFFFFFFD8u}};
    for (const auto &c : cases) {
        std::array<uint8_t, 44> h = wavheader(c.frames);
        uint32_t riff, data;
        // Copied in the host's byte order, so the comparisons below hold on a little-endian
        // machine, the order the header itself uses.
        memcpy(&riff, &h[4], 4);
        memcpy(&data, &h[40], 4);
        EXPECT_EQ(riff, c.riff);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(0, memcmp(&h[0], "RIFF", 4));
        // Bytes 8 to 39 in one piece: PCM, two channels, 44100 frames and 176400 bytes a second, 4
        // bytes a frame, 16 bits a sample. The literal contains NULs, so its length is given as a
        // number.
        EXPECT_EQ(
            0, memcmp(&h[8], "WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0data", 32));
    }
    // At another rate: its frames and bytes per second.
    std::array<uint8_t, 44> h = wavheader(48000, 48000);
    // 48000 is 0xBB80 and its byte rate, 192000, is 0x2EE00, both stored low byte first from byte
    // 24 on.
    EXPECT_EQ(0, memcmp(&h[24], "\x80\xBB\0\0\0\xEE\x02\0", 8));
    h = wavheader(0, 192000);
    EXPECT_EQ(0, memcmp(&h[24], "\0\xEE\x02\0\0\xB8\x0B\0", 8));
}

// Half a frame at 44100 is 1/88200 s, or 0.00001133786848... The two long strings differ only in
// their last digit and lie on either side of that half. As doubles they would be equal, so the
// result has to come from the decimal digits.
TEST(RenderArgs, SecondsRoundToFrames) {
    struct {
        const char *s;
        bool ok;
        uint64_t frames;
    } cases[] = {
        {"10", true, 441000},
        {"0", true, 0},
        {"1.5", true, 66150},
        {".5", true, 22050},
        {"2.", true, 88200},
        {"0.0000113378", true, 0},
        {"0.0000113379", true, 1},
        {"0.00001133786848", true, 0},  // 0.49999... frames
        {"0.0000113378684807256235827664399092970521541950113378684807256235827664399093", true, 1},
        {"0.0000113378684807256235827664399092970521541950113378684807256235827664399092", true, 0},
        {"007.25", true, 319725},
        {"", false, 0},
        {".", false, 0},
        {"-1", false, 0},
        {"1e3", false, 0},
        {"1,5", false, 0},
        {"99999999999999", false, 0},
    };
    for (const auto &c : cases) {
        // A value no case expects, so a call that returns true without setting f still fails.
        // After a refusal f is not looked at.
        uint64_t f = 12345;
        EXPECT_EQ(parseseconds(c.s, f), c.ok) << c.s;
        if (c.ok) { EXPECT_EQ(f, c.frames) << c.s; }
    }
    // At another rate, rounded the same way.
    struct {
        const char *s;
        uint32_t rate;
        // Half a frame at 48000 is 1/96000 s, about 0.00001041667, so the two short times fall on
        // either side of it. 0.1234567 s at 22050 is 2722.2 frames, rounded down.
        uint64_t frames;
    } rated[] = {{"1.5", 48000, 72000}, {"0.0000104166", 48000, 0}, {"0.0000104167", 48000, 1},
                 {"2.5", 8000, 20000},  {"7", 192000, 1344000},     {"0.1234567", 22050, 2722}};
    for (const auto &c : rated) {
        uint64_t f = 12345;
        EXPECT_TRUE(parseseconds(c.s, f, c.rate)) << c.s;
        EXPECT_EQ(f, c.frames) << c.s << " at " << c.rate;
    }
}

// The length limit depends on the rate: 30000 s at 44100 are 1323000000 frames, above the
// 1073741814 of MAXWAVFRAMES, while 80000 s at 8000 are 640000000 and pass.
TEST(RenderArgs, SwitchesAndNames) {
    struct {
        std::vector<const char *> args;
        std::string error;  // prefix; empty = accepted
        int panmode;
        bool delta;
        bool classic = false;
    } cases[] = {
        {{"in.xm", "out.wav"}, "", 0, true},
        {{"-p3", "-d+", "in.xm", "-"}, "", 3, false},  // -d+ stores plain data, as in trsconv
        {{"-P12", "-d-", "in.xm", "-"}, "", 1, true},
        {{"-c", "in.xm", "-"}, "", 0, true, true},  // classic conversion, as trsconv -c
        {{"-cx", "in.xm", "-"}, "unknown switch", 0, true},
        {{"-p6", "in.xm", "out.wav"}, "invalid panning type", 0, true},
        {{"-x", "in.xm", "out.wav"}, "unknown switch", 0, true},
        {{"in.xm"}, "needs an INPUT and an OUTPUT", 0, true},
        {{"a", "b", "c"}, "needs an INPUT and an OUTPUT", 0, true},
        {{"-m", "128", "a", "b"}, "-m needs", 0, true},
        {{"-o256", "a", "b"}, "-o needs", 0, true},
        {{"-s", "30000", "a", "b"}, "-s: too long", 0, true},
        {{"-s"}, "-s needs", 0, true},
        {{"-o", "1", "--subsong", "2", "a", "b"}, "-o and --subsong exclude each other", 0, true},
        {{"--subsong", "0", "a", "b"}, "--subsong needs a subsong 1..256", 0, true},
        {{"--subsong", "257", "a", "b"}, "--subsong needs a subsong 1..256", 0, true},
        {{"--subsong", "2", "a", "b"}, "", 0, true},
        {{"-i", "a"}, "", 0, true},
        {{"-i", "a", "b"}, "-i needs one INPUT and no OUTPUT", 0, true},
        {{"-f", "7999", "a", "b"}, "-f needs an output rate 8000..192000", 0, true},
        {{"-f192001", "a", "b"}, "-f needs", 0, true},
        {{"-f", "48k", "a", "b"}, "-f needs", 0, true},
        {{"-f", "8000", "-s", "80000", "a", "b"}, "", 0, true},  // too long at 44100, not at 8000
        {{"a", "--help"}, "help", 0, true},
    };
    for (const auto &c : cases) {
        // parseargs takes a main-style argv, so the program's name fills the first slot.
        std::vector<const char *> argv{"trsrender"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        renderoptions o;
        std::string err = parseargs(static_cast<int>(argv.size()), argv.data(), o);
        EXPECT_EQ(err.substr(0, c.error.size()), c.error) << c.args[0];
        // An empty expected prefix matches any message at all, so acceptance needs this check of
        // its own.
        EXPECT_EQ(err.empty(), c.error.empty()) << c.args[0] << ": " << err;
        if (!c.error.empty()) continue;
        EXPECT_EQ(o.conv.panmode, c.panmode);
        EXPECT_EQ(o.conv.delta, c.delta);
        EXPECT_EQ(o.conv.classic, c.classic);
    }
    renderoptions o;
    const char *argv[] = {"trsrender", "-s", "2.5", "-o", "3", "-m80", "-q", "in.trs", "-"};
    ASSERT_EQ(parseargs(9, argv, o), "");
    EXPECT_TRUE(o.timed);
    EXPECT_EQ(o.frames, 110250u);
    EXPECT_EQ(o.order, 3u);
    EXPECT_EQ(o.mastervol, 80);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.input, "in.trs");
    EXPECT_EQ(o.output, "-");
    // -s counts frames at the rate -f gives, before or after it.
    const char *rated[] = {"trsrender", "-s", "2.5", "-f", "48000", "in.trs", "-"};
    // The same o still holds 110250 frames from the call before. Converting 2.5 s as soon as -s is
    // read, at 44100, would give that number again instead of 120000.
    ASSERT_EQ(parseargs(7, rated, o), "");
    EXPECT_EQ(o.rate, 48000u);
    EXPECT_EQ(o.frames, 120000u);
}

}  // namespace
