// The ALSA backend's ring and device thread over a PCM of the test's own
// (streaming from the cursor, underruns, a lost device and its restore, a
// device that stalls while closing), and the sound library's own operations
// on a null device from an ALSA configuration of the test's own.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "alsapcm.h"
#include "platform.h"
#include "soundapi.h"

namespace {

constexpr size_t PERIOD = 882;  // frames, as ALSA gives for 20 ms at 44100 Hz
constexpr uint32_t RING = 65536;

// The fake PCM: takes every write at once (1 ms per period, so the thread
// does not spin), answers errors the test queues, and stalls on request as a
// stopped sound server does.
struct fakepcm {
    std::mutex m;
    std::condition_variable cv;
    std::vector<uint8_t> taken;     // every frame byte written, in order
    std::deque<long> writeresults;  // results for the next writes (instead of taking)
    std::deque<int> resumeresults;  // then 0
    int prepareresult = 0;
    bool stall = false;    // writes block while set
    bool stalled = false;  // a write is blocked now
    int recovers = 0, resumes = 0, prepares = 0, drops = 0, closes = 0;
    int lastrecover = 0;
};
fakepcm *fake = nullptr;

int fopen_(const char *, void **pcm) {
    *pcm = fake;
    return 0;
}
bool fconfigure(void *, unsigned rate, unsigned channels, size_t *period) {
    if (rate != 44100 || channels != 2) return false;
    *period = PERIOD;
    return true;
}
long fwrite_(void *, const void *frames, size_t count) {
    std::unique_lock<std::mutex> g(fake->m);
    if (fake->stall) {
        fake->stalled = true;
        fake->cv.notify_all();
        fake->cv.wait(g, [] { return !fake->stall; });
        fake->stalled = false;
    }
    if (!fake->writeresults.empty()) {
        long r = fake->writeresults.front();
        fake->writeresults.pop_front();
        fake->cv.notify_all();
        if (r < 0) return r;
        count = static_cast<size_t>(r);  // a short write
    }
    const uint8_t *p = static_cast<const uint8_t *>(frames);
    fake->taken.insert(fake->taken.end(), p, p + count * 4);
    fake->cv.notify_all();
    g.unlock();
    usleep(1000);
    return static_cast<long>(count);
}
int frecover(void *, int err) {
    std::lock_guard<std::mutex> g(fake->m);
    fake->recovers++;
    fake->lastrecover = err;
    return err == -EPIPE ? 0 : err;
}
int fresume(void *) {
    std::lock_guard<std::mutex> g(fake->m);
    fake->resumes++;
    if (fake->resumeresults.empty()) return 0;
    int r = fake->resumeresults.front();
    fake->resumeresults.pop_front();
    return r;
}
int fprepare(void *) {
    std::lock_guard<std::mutex> g(fake->m);
    fake->prepares++;
    return fake->prepareresult;
}
void fdrop(void *) {
    std::lock_guard<std::mutex> g(fake->m);
    fake->drops++;
    fake->cv.notify_all();
}
void fclose_(void *) {
    std::lock_guard<std::mutex> g(fake->m);
    fake->closes++;
    fake->cv.notify_all();
}
const pcmops fakeops = {fopen_, fconfigure, fwrite_, frecover, fresume, fprepare, fdrop, fclose_};

const dswaveformat format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
const dsbufferdesc primarydesc = {sizeof(dsbufferdesc), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
const dsbufferdesc ringdesc = {sizeof(dsbufferdesc), DSBCAPS_GETCURRENTPOSITION2, RING, 0, &format};

class AlsaRing : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &pcm;
        ASSERT_EQ(alsacreate(&fakeops, "test", &dev), DS_OK);
        ASSERT_EQ(dev->createsoundbuffer(&ringdesc, &ring, nullptr), DS_OK);
        // A ring whose every byte tells its offset.
        void *p1, *p2;
        uint32_t b1, b2;
        ASSERT_EQ(ring->lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DS_OK);
        ASSERT_EQ(b1, RING);
        for (uint32_t i = 0; i < RING; i++) static_cast<uint8_t *>(p1)[i] = pattern(i);
        ASSERT_EQ(ring->unlock(p1, b1, p2, b2), DS_OK);
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> g(pcm.m);
            pcm.stall = false;
            pcm.cv.notify_all();
        }
        if (ring != nullptr) ring->release();
        if (dev != nullptr) dev->release();
        // A ring left to a stalled thread frees itself once the write returns.
        waitfor([this] { return pcm.closes == 1; });
        fake = nullptr;
    }
    static uint8_t pattern(uint32_t offset) { return static_cast<uint8_t>(offset * 7 + offset / 251); }
    template <class F>
    bool waitfor(F done, int ms = 5000) {
        std::unique_lock<std::mutex> g(pcm.m);
        return pcm.cv.wait_for(g, std::chrono::milliseconds(ms), done);
    }
    size_t taken() {
        std::lock_guard<std::mutex> g(pcm.m);
        return pcm.taken.size();
    }
    uint32_t cursor() {
        uint32_t c = 0;
        EXPECT_EQ(ring->getcurrentposition(&c, nullptr), DS_OK);
        return c;
    }
    // What the device got from stream offset from on is the ring, wrapping.
    void expectstream(size_t from, uint32_t ringoffset) {
        std::lock_guard<std::mutex> g(pcm.m);
        for (size_t i = from; i < pcm.taken.size(); i++) {
            uint32_t o = static_cast<uint32_t>((ringoffset + i - from) % RING);
            ASSERT_EQ(pcm.taken[i], pattern(o)) << "stream byte " << i;
        }
    }

    fakepcm pcm;
    dsdevice *dev = nullptr;
    dsbuffer *ring = nullptr;
};

TEST_F(AlsaRing, StreamsTheRingFromTheCursorOnePeriodAtATime) {
    EXPECT_EQ(cursor(), 0u);
    ASSERT_EQ(ring->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(waitfor([this] { return pcm.taken.size() >= 2 * RING + 1000; }));
    expectstream(0, 0);
    // Held in a write: the cursor stands behind what the device took, and the
    // write cursor one period ahead of it.
    {
        std::lock_guard<std::mutex> g(pcm.m);
        pcm.stall = true;
    }
    ASSERT_TRUE(waitfor([this] { return pcm.stalled; }));
    EXPECT_EQ(taken() % (PERIOD * 4), 0u);
    uint32_t c = 0, w = 0;
    EXPECT_EQ(ring->getcurrentposition(&c, &w), DS_OK);
    EXPECT_EQ(c, taken() % RING);
    EXPECT_EQ(w, (c + PERIOD * 4) % RING);
    {
        std::lock_guard<std::mutex> g(pcm.m);
        pcm.stall = false;
        pcm.cv.notify_all();
    }
    ring->release();
    ring = nullptr;
    EXPECT_EQ(pcm.drops, 1);
    EXPECT_EQ(pcm.closes, 0) << "the device object still holds the PCM";
    dev->release();
    dev = nullptr;
    EXPECT_EQ(pcm.closes, 1);
}

TEST_F(AlsaRing, AnUnderrunRecoversAndAShortWriteGoesOnWhereItStopped) {
    pcm.writeresults = {-EPIPE, 100};
    ASSERT_EQ(ring->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(waitfor([this] { return pcm.taken.size() >= RING; }));
    EXPECT_EQ(pcm.recovers, 1);
    EXPECT_EQ(pcm.lastrecover, -EPIPE);
    expectstream(0, 0);  // nothing skipped, nothing twice
    EXPECT_EQ(ring->restore(), DS_OK);
}

// The device lost while writing: the buffer reports itself lost (cursor and
// lock) until restore, which resumes a suspended device or prepares it afresh;
// streaming then goes on from where the cursor stood.
TEST_F(AlsaRing, ALostDeviceIsRestoredAndStreamingGoesOnFromTheCursor) {
    const struct {
        const char *what;
        int error;
        std::deque<int> resumes;
        int wantresumes, wantprepares;
    } cases[] = {
        {"suspended, resumed on the second try", -ESTRPIPE, {-EAGAIN, 0}, 2, 0},
        {"suspended, resume not possible", -ESTRPIPE, {-ENOSYS}, 1, 1},
        {"device gone", -ENODEV, {}, 0, 1},
        {"another error that does not recover", -EIO, {}, 0, 1},
    };
    ASSERT_EQ(ring->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        size_t before;
        {
            std::lock_guard<std::mutex> g(pcm.m);
            pcm.resumeresults = c.resumes;
            pcm.resumes = pcm.prepares = 0;
            pcm.writeresults = {c.error};
            before = pcm.taken.size();
        }
        ASSERT_TRUE(waitfor([this] { return pcm.writeresults.empty(); }));
        uint32_t cur = 0;
        // Bounds far above the device thread's pace: a loaded machine may be slow to run it.
        for (int i = 0; i < 5000 && ring->getcurrentposition(&cur, nullptr) != DSERR_BUFFERLOST; i++)
            usleep(1000);
        ASSERT_EQ(ring->getcurrentposition(&cur, nullptr), DSERR_BUFFERLOST);
        void *p1, *p2;
        uint32_t b1, b2;
        EXPECT_EQ(ring->lock(0, 64, &p1, &b1, &p2, &b2, 0), DSERR_BUFFERLOST);
        size_t atloss = taken();
        usleep(30000);
        EXPECT_EQ(taken(), atloss) << "nothing is written while lost";

        dsresult r = DSERR_BUFFERLOST;
        for (int i = 0; i < 250 && r == DSERR_BUFFERLOST; i++) r = ring->restore();
        ASSERT_EQ(r, DS_OK);
        EXPECT_EQ(pcm.resumes, c.wantresumes);
        EXPECT_EQ(pcm.prepares, c.wantprepares);
        // The period that failed is written again, and what follows it.
        EXPECT_EQ(atloss, before);
        ASSERT_TRUE(waitfor([&] { return pcm.taken.size() >= atloss + 2 * PERIOD * 4; }));
        expectstream(atloss, static_cast<uint32_t>(before % RING));
    }
}

TEST_F(AlsaRing, ADeviceThatStaysGoneStaysLost) {
    pcm.prepareresult = -ENODEV;
    pcm.writeresults = {-ENODEV};
    ASSERT_EQ(ring->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(waitfor([this] { return pcm.writeresults.empty(); }));
    uint32_t cur;
    for (int i = 0; i < 5000 && ring->getcurrentposition(&cur, nullptr) != DSERR_BUFFERLOST; i++)
        usleep(1000);
    for (int i = 0; i < 5; i++) EXPECT_EQ(ring->restore(), DSERR_BUFFERLOST);
    EXPECT_GE(pcm.prepares, 1);
    {
        std::lock_guard<std::mutex> g(pcm.m);
        pcm.prepareresult = 0;
    }
    dsresult r = DSERR_BUFFERLOST;
    for (int i = 0; i < 250 && r == DSERR_BUFFERLOST; i++) r = ring->restore();
    EXPECT_EQ(r, DS_OK);
}

// A stopped sound server never returns the write: release must not wait for
// it beyond its bound, and the PCM is closed only once the thread is done.
TEST_F(AlsaRing, ReleaseDoesNotWaitForADeviceThatStalls) {
    ASSERT_EQ(ring->play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(waitfor([this] { return pcm.taken.size() >= RING; }));
    {
        std::lock_guard<std::mutex> g(pcm.m);
        pcm.stall = true;
    }
    ASSERT_TRUE(waitfor([this] { return pcm.stalled; }));
    auto start = std::chrono::steady_clock::now();
    ring->release();
    ring = nullptr;
    dev->release();
    dev = nullptr;
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(700));
    EXPECT_EQ(pcm.closes, 0) << "closed under a thread that still writes";
    {
        std::lock_guard<std::mutex> g(pcm.m);
        pcm.stall = false;
        pcm.cv.notify_all();
    }
    EXPECT_TRUE(waitfor([this] { return pcm.closes == 1; }));
    EXPECT_EQ(pcm.drops, 1);
}

// Whether a program that ends now through platexit runs its exit-time
// handlers: asked of a child, which ends with platexit's status.
bool exithandlersrun() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    static int handlerfd;
    handlerfd = fds[1];
    pid_t child = fork();
    if (child == 0) {
        atexit([] { (void)!write(handlerfd, "x", 1); });
        exit(platexit(3));
    }
    close(fds[1]);
    int status = 0;
    char c;
    bool ran = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    return ran;
}

// A sound server that never answers (stopped before the program started):
// opening gives up within its bound, the program's end does not race the
// thread left to it, and the device that opens late is closed.
TEST(AlsaOpen, GivesUpOnADeviceThatDoesNotAnswer) {
    static std::mutex m;
    static std::condition_variable cv;
    static bool answer = false;
    static int opens = 0, closes = 0;
    pcmops ops = fakeops;
    ops.open = [](const char *, void **pcm) {
        std::unique_lock<std::mutex> g(m);
        opens++;
        cv.wait(g, [] { return answer; });
        *pcm = &m;
        return 0;
    };
    ops.close = [](void *) {
        std::lock_guard<std::mutex> g(m);
        closes++;
        cv.notify_all();
    };
    dsdevice *dev = nullptr;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(alsacreate(&ops, std::string("late").c_str(), &dev), DSERR_NODRIVER);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dev, nullptr);
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    // While that thread lives, the program's end skips the exit-time
    // handlers, which could free what the thread still uses.
    EXPECT_FALSE(exithandlersrun());
    std::unique_lock<std::mutex> g(m);
    EXPECT_EQ(opens, 1);
    answer = true;
    cv.notify_all();
    EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [] { return closes == 1; }));
    g.unlock();
    // Once it has ended, the program ends as any other.
    bool ran = false;
    for (int i = 0; i < 100 && !ran; i++) {
        ran = exithandlersrun();
        if (!ran) usleep(10000);
    }
    EXPECT_TRUE(ran);
}

TEST_F(AlsaRing, RefusesWhatTheRingCannotBe) {
    dsbuffer *b = nullptr;
    dswaveformat mono = format;
    mono.nChannels = 1;
    mono.nBlockAlign = 2;
    dsbufferdesc d = ringdesc;
    d.lpwfxFormat = &mono;
    EXPECT_EQ(dev->createsoundbuffer(&d, &b, nullptr), DSERR_BADFORMAT);  // the PCM refuses it
    dswaveformat eight = format;
    eight.wBitsPerSample = 8;
    d.lpwfxFormat = &eight;
    EXPECT_EQ(dev->createsoundbuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(ring->play(0, 0, 0), DSERR_INVALIDPARAM);  // only looping is offered
    void *p1, *p2;
    uint32_t b1, b2;
    EXPECT_EQ(ring->lock(0, RING + 4, &p1, &b1, &p2, &b2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(ring->lock(RING - 32, 64, &p1, &b1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    ASSERT_EQ(ring->lock(RING - 32, 64, &p1, &b1, &p2, &b2, 0), DS_OK);
    EXPECT_EQ(b1, 32u);
    EXPECT_EQ(b2, 32u);
    ASSERT_EQ(dev->createsoundbuffer(&primarydesc, &b, nullptr), DS_OK);
    EXPECT_EQ(b->lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DSERR_INVALIDCALL);
    b->release();
}

// The library's own operations, on a device that ALSA_CONFIG_PATH defines as
// the null plugin: the period asked for, and a period that it takes.
TEST(AlsaLibrary, ConfiguresAndWritesANullDevice) {
    char dir[] = "/tmp/alsatestXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string conf = std::string(dir) + "/asound.conf";
    std::ofstream(conf) << "pcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    void *pcm = nullptr;
    ASSERT_EQ(alsaops.open("default", &pcm), 0);
    size_t period = 0;
    ASSERT_TRUE(alsaops.configure(pcm, 44100, 2, &period));
    EXPECT_GE(period, 441u);
    EXPECT_LE(period, 1764u);
    std::vector<int16_t> frames(period * 2, 1000);
    EXPECT_EQ(alsaops.write(pcm, frames.data(), period), static_cast<long>(period));
    alsaops.drop(pcm);
    alsaops.close(pcm);
    EXPECT_LT(alsaops.open("nosuchdevice", &pcm), 0);
    unsetenv("ALSA_CONFIG_PATH");
    unlink(conf.c_str());
    rmdir(dir);
}

}  // namespace
