// The output layer against the scripted device: the order of initialisation
// and its failures, the refill cycles of the real render thread (wrap, empty
// stretch, lost buffers), the engine lock, shutdown, and clip-and-convert.
#include <gtest/gtest.h>
#include <pthread.h>
#include <string.h>

#include "clipcopy.h"
#include "output.h"
#include "scripted.h"
#include "trsbuild.h"

namespace {

// Four channels of a looped sample, loud enough that the mix is never silent
// once the mixer runs.
std::vector<uint8_t> songimage() {
    trstest::module m = trstest::simplemodule(4);
    for (uint8_t ch = 0; ch < 4; ch++)
        m.patterns[0].set(0, trstest::cell{ch, static_cast<uint8_t>(49 + 7 * ch), 1, 0, 0, 0});
    return trstest::build(m);
}

// What the device should receive: the song from its start, clipped, as bytes.
std::vector<uint8_t> reference(const std::vector<uint8_t> &img, uint32_t bytes) {
    static trs_player p;  // large: keep it off the stack
    std::vector<uint8_t> copy = img;
    EXPECT_EQ(trs_load(&p, copy.data(), copy.size()), TRS_OK);
    trs_start(&p, 0);
    std::vector<int32_t> mix(bytes / 2);
    trs_render(&p, bytes / 4, mix.data());
    std::vector<uint8_t> out(bytes);
    clipcopy(mix.data(), reinterpret_cast<int16_t *>(out.data()), bytes);
    return out;
}

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        scripted::reset();
        img = songimage();
        ref = reference(img, 2 * RING_BYTES);
    }
    void TearDown() override {
        scripted::freerun();
        soundclose();
    }
    // soundinit and startplay as the program runs them, then a ring the test
    // can tell apart from anything written.
    void start() {
        ASSERT_TRUE(soundinit(reinterpret_cast<void *>(0x1234), img.data(), img.size()));
        lockedstartplay(0);
        memset(scripted::ring(), 0xAA, RING_BYTES);
    }
    // Ring bytes [from, to) hold the stream bytes that start at streampos.
    void expectring(uint32_t from, uint32_t to, uint32_t streampos) {
        EXPECT_EQ(0, memcmp(scripted::ring() + from, ref.data() + streampos, to - from))
            << "ring " << from << ".." << to;
    }
    void expectuntouched(uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; i++)
            ASSERT_EQ(scripted::ring()[i], 0xAA) << "ring byte " << i << " written";
    }
    std::vector<uint8_t> img, ref;
};

TEST_F(Output, InitialisesInOrderWithASilentLoopingRing) {
    ASSERT_TRUE(soundinit(reinterpret_cast<void *>(0x1234), img.data(), img.size()));
    const size_t sz = sizeof(dsbufferdesc);
    std::vector<std::string> want{
        "create",
        "coop 3 w=4660",
        "buffer size=" + std::to_string(sz) + " flags=1 bytes=0 fmt=none",
        "buffer size=" + std::to_string(sz) + " flags=98304 bytes=65536 fmt=1,2,44100,176400,4,16,0",
        "setformat primary 1,2,44100,176400,4,16,0",
        "lock 0 0 2",
        "unlock",
        "play 0 0 1"};
    EXPECT_EQ(scripted::calls(), want);
    EXPECT_EQ(scripted::formatptr(), &soundctx.wfx);
    for (uint32_t i = 0; i < RING_BYTES; i++) ASSERT_EQ(scripted::ring()[i], 0) << i;
    EXPECT_EQ(soundctx.threadhandle.valid, 1);

    scripted::freerun();
    soundclose();
    std::vector<std::string> all = scripted::calls();
    std::vector<std::string> tail(all.end() - 3, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"release secondary", "release primary", "release device"}));
    EXPECT_EQ(soundctx.threadhandle.valid, 0);
}

TEST_F(Output, FailedStepReleasesWhatWasMadeOnceEvenWhenClosedTwice) {
    struct failcase {
        const char *call;
        bool ok;
        size_t steps;                    // calls made before the releases
        int device, primary, secondary;  // releases expected
    } cases[] = {
        {"create", false, 1, 0, 0, 0},    {"coop", false, 2, 1, 0, 0},     {"primary", false, 3, 1, 0, 0},
        {"secondary", false, 4, 1, 1, 0}, {"lock", false, 6, 1, 1, 1},     {"unlock", false, 7, 1, 1, 1},
        {"play", false, 8, 1, 1, 1},      {"setformat", true, 8, 1, 1, 1},
    };
    for (const failcase &fc : cases) {
        SCOPED_TRACE(fc.call);
        scripted::reset();
        scripted::failat(fc.call);
        EXPECT_EQ(soundinit(nullptr, img.data(), img.size()), fc.ok);
        EXPECT_EQ(soundctx.threadhandle.valid, fc.ok ? 1 : 0);
        scripted::freerun();
        soundclose();
        std::vector<std::string> all = scripted::calls();
        size_t made = 0;
        while (made < all.size() && all[made].rfind("release", 0) != 0) made++;
        EXPECT_EQ(made, fc.steps);
        soundclose();
        EXPECT_EQ(scripted::releases("device"), fc.device);
        EXPECT_EQ(scripted::releases("primary"), fc.primary);
        EXPECT_EQ(scripted::releases("secondary"), fc.secondary);
    }
}

TEST_F(Output, CyclesRefillWhatWasPlayedInWholeUnitsAcrossTheWrap) {
    start();
    // 4400 rounds down to 4384; the first cycle fills 0..4384 with the song's start.
    scripted::pushcursor(4400);
    ASSERT_TRUE(scripted::waitunlocks(1));
    expectring(0, 4384, 0);
    expectuntouched(4384, RING_BYTES);

    // Less than 32 bytes on: nothing locked, nothing rendered, nothing copied.
    soundctx.mixbuf[0] = 0x5555;
    scripted::pushcursor(4415);
    ASSERT_TRUE(scripted::waitunlocks(2));
    EXPECT_EQ(soundctx.mixbuf[0], 0x5555);
    expectuntouched(4384, RING_BYTES);

    scripted::pushcursor(60000);
    // Past the end of the ring: two regions, the second continuing the stream.
    scripted::pushcursor(4020);
    ASSERT_TRUE(scripted::waitunlocks(4));
    auto locks = scripted::cyclelocks();
    ASSERT_EQ(locks.size(), 4u);
    EXPECT_EQ(locks[0].offset, 0u);
    EXPECT_EQ(locks[0].bytes, 4384u);
    EXPECT_EQ(locks[1].offset, 4384u);
    EXPECT_EQ(locks[1].bytes, 0u);
    EXPECT_EQ(locks[2].bytes, 60000u - 4384u);
    EXPECT_EQ(locks[3].offset, 60000u);
    EXPECT_EQ(locks[3].bytes, 4000u + 65536u - 60000u);
    for (const auto &l : locks) EXPECT_EQ(l.flags, 0u);
    expectring(0, 4000, 65536);
    expectring(4000, RING_BYTES, 4000);
    EXPECT_EQ(soundctx.writepos, 4000u);
}

TEST_F(Output, LostBufferIsRestoredAndTheCursorReadAgain) {
    struct lostcase {
        const char *where;
        bool atlock;
    } cases[] = {{"cursor read", false}, {"lock", true}};
    for (const lostcase &lc : cases) {
        SCOPED_TRACE(lc.where);
        scripted::reset();
        start();
        if (lc.atlock) {
            // The stretch 0..4384 is skipped; writepos stays at 4384.
            scripted::pushlockresult(DSERR_BUFFERLOST);
            scripted::pushcursor(4400);
            ASSERT_TRUE(scripted::waitrestores(1));
            scripted::pushcursor(8800);
            ASSERT_TRUE(scripted::waitunlocks(1));
            auto locks = scripted::cyclelocks();
            ASSERT_EQ(locks.size(), 2u);
            EXPECT_EQ(locks[0].result, DSERR_BUFFERLOST);
            EXPECT_EQ(locks[1].offset, 4384u);
            EXPECT_EQ(locks[1].bytes, 8800u - 4384u);
            expectuntouched(0, 4384);
            expectring(4384, 8800, 0);
        } else {
            scripted::pushcursor(0, DSERR_BUFFERLOST);
            scripted::pushcursor(4400);
            ASSERT_TRUE(scripted::waitunlocks(1));
            ASSERT_EQ(scripted::cyclelocks().size(), 1u);
            expectring(0, 4384, 0);
        }
        EXPECT_EQ(scripted::restores(), 1);
        scripted::freerun();
        soundclose();
    }
}

TEST_F(Output, CursorReadErrorKeepsThePreviousCursor) {
    start();
    scripted::pushcursor(4400);
    scripted::pushcursor(9999, DSERR_GENERIC);
    ASSERT_TRUE(scripted::waitunlocks(2));
    EXPECT_EQ(soundctx.playcursor, 4400u);
    EXPECT_EQ(scripted::cyclelocks()[1].bytes, 0u);
}

TEST_F(Output, RenderWaitsForTheEngineLock) {
    start();
    engineenter();
    scripted::pushcursor(4400);
    // The cycle cannot finish while the main thread is inside the engine.
    EXPECT_FALSE(scripted::waitunlocks(1, 150));
    engineleave();
    EXPECT_TRUE(scripted::waitunlocks(1));
}

TEST_F(Output, StopEndsAFreeRunningThreadThenReleases) {
    start();
    scripted::freerun(4400);
    ASSERT_TRUE(scripted::waitunlocks(3));
    soundclose();
    EXPECT_EQ(soundctx.threadhandle.valid, 0);
    EXPECT_EQ(scripted::releases("secondary"), 1);
    EXPECT_EQ(soundctx.stopreq.load(), 1u);
}

TEST_F(Output, StopEndsAThreadWhoseBufferStaysLost) {
    start();
    scripted::freerun(0, true);
    ASSERT_TRUE(scripted::waitrestores(3));
    soundclose();  // would wait forever for a thread stuck restoring
    EXPECT_EQ(soundctx.threadhandle.valid, 0);
    EXPECT_EQ(scripted::releases("secondary"), 1);
    EXPECT_TRUE(scripted::cyclelocks().empty());
}

TEST_F(Output, FailedThreadCreationStillSucceedsAndCloseDoesNotWait) {
    // A stack larger than any address space makes the next thread creation fail.
    pthread_attr_t def, huge;
    ASSERT_EQ(pthread_getattr_default_np(&def), 0);
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 52);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    bool ok = soundinit(nullptr, img.data(), img.size());
    pthread_setattr_default_np(&def);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&def);

    EXPECT_TRUE(ok);
    EXPECT_EQ(soundctx.threadhandle.valid, 0);
    soundclose();
    EXPECT_EQ(scripted::releases("secondary"), 1);
    EXPECT_EQ(scripted::releases("device"), 1);
}

TEST(Clip, HoldsSamplesWithinPlusMinus32500) {
    // Nineteen values: two blocks of eight and a tail of three, extremes in both.
    const int32_t in[] = {40000, -40000, 32500, -32500, 12345, 32501, -32501,    0,     INT32_MAX, INT32_MIN,
                          32767, -32768, 65536, -65537, 1,     -1,    INT32_MIN, 32501, -7};
    const int16_t want[] = {32500, -32500, 32500, -32500, 12345, 32500, -32500, 0,     32500, -32500,
                            32500, -32500, 32500, -32500, 1,     -1,    -32500, 32500, -7};
    int16_t out[19];
    clipcopy(in, out, sizeof out);
    for (int i = 0; i < 19; i++) EXPECT_EQ(out[i], want[i]) << in[i];
}

}  // namespace
