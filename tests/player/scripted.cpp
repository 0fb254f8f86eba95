// The scripted sound device behind the output layer's interface (see scripted.h).
#include "scripted.h"

#include <string.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace scripted {
namespace {

// Stands in for a sound device and lets a test drive the render thread cycle by cycle. Test and
// render thread meet in the one global S, guarded by its mutex: the test queues cursors and
// results, the device objects consume them and log what they were asked. A successful play
// switches the log from the text list of initialisation calls to the counters and lock records of
// render cycles; releasing the secondary buffer switches it back. A test calls reset first,
// scripts failures before initialisation, and calls freerun before closing, since a cursor read
// would otherwise keep the thread waiting.
constexpr uint32_t RING = 65536;

struct script {
    std::mutex m;
    // Serves both directions: the render thread waits here for a cursor, the test for unlock and
    // restore counts. Hence each notify wakes all waiters, and each wait rechecks its own
    // condition.
    std::condition_variable cv;
    std::map<std::string, dsresult> failures;
    std::deque<std::pair<uint32_t, dsresult>> cursors;
    std::deque<dsresult> lockresults;
    bool freerunning = false;
    bool staylost = false;
    uint32_t freestep = 0;
    // Shared by queued and free-running reads, so a free run continues from the last cursor that
    // was handed over successfully.
    uint32_t lastcursor = 0;
    bool playing = false;
    std::vector<std::string> calls;
    std::vector<lockcall> cyclelocks;
    size_t cycleunlocks = 0;
    int restores = 0;
    std::map<std::string, int> releases;
    const void *formatptr = nullptr;
    uint8_t ring[RING];
} S;

// Takes a scripted failure of this call, once.
dsresult takefailure(const std::string &call) {
    auto it = S.failures.find(call);
    if (it == S.failures.end()) return DS_OK;
    dsresult r = it->second;
    S.failures.erase(it);
    return r;
}

std::string fmt(const dswaveformat *f) {
    if (f == nullptr) return "none";
    return std::to_string(f->wFormatTag) + "," + std::to_string(f->nChannels) + "," +
           std::to_string(f->nSamplesPerSec) + "," + std::to_string(f->nAvgBytesPerSec) + "," +
           std::to_string(f->nBlockAlign) + "," + std::to_string(f->wBitsPerSample) + "," +
           std::to_string(f->cbSize);
}

// Holds nothing but its name. The ring lives in S, so a test can still inspect the bytes after the
// buffer has been released.
class buffer final : public dsbuffer {
public:
    explicit buffer(bool primary) : name(primary ? "primary" : "secondary") {}
    dsresult setformat(const dswaveformat *wfx) override {
        std::lock_guard<std::mutex> g(S.m);
        S.calls.push_back("setformat " + name + " " + fmt(wfx));
        // The address is kept beside the text form because a test checks that the caller passed
        // its own structure, not merely equal values.
        S.formatptr = wfx;
        return takefailure("setformat");
    }
    dsresult lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *b1, void **p2, uint32_t *b2,
                  uint32_t flags) override {
        std::lock_guard<std::mutex> g(S.m);
        *p1 = nullptr;
        *b1 = 0;
        *p2 = nullptr;
        *b2 = 0;
        dsresult r;
        // Before play, a lock is logged as text and can fail through failat; afterwards it takes
        // its result from the queue, or succeeds when the queue is empty.
        if (!S.playing) {
            S.calls.push_back("lock " + std::to_string(offset) + " " + std::to_string(bytes) + " " +
                              std::to_string(flags));
            r = takefailure("lock");
        } else if (!S.lockresults.empty()) {
            r = S.lockresults.front();
            S.lockresults.pop_front();
        } else {
            r = DS_OK;
        }
        if (r == DS_OK) {
            if (flags & DSBLOCK_ENTIREBUFFER) {
                offset = 0;
                bytes = RING;
            }
            // As the native call: an empty stretch cannot be locked.
            if (bytes == 0 || bytes > RING || offset >= RING) {
                r = DSERR_INVALIDPARAM;
            } else {
                // A stretch past the end is split in two: offset 60000 with 9536 bytes gives 5536
                // bytes at 60000 and 4000 at the start of the ring.
                uint32_t first = bytes < RING - offset ? bytes : RING - offset;
                *p1 = S.ring + offset;
                *b1 = first;
                if (first < bytes) {
                    *p2 = S.ring;
                    *b2 = bytes - first;
                }
            }
        }
        // Failed locks are recorded too, with their result, so an empty stretch shows up as an
        // entry of 0 bytes.
        if (S.playing) S.cyclelocks.push_back(lockcall{offset, bytes, flags, r});
        return r;
    }
    dsresult unlock(void *, uint32_t, void *, uint32_t) override {
        std::lock_guard<std::mutex> g(S.m);
        if (!S.playing) {
            S.calls.push_back("unlock");
            return takefailure("unlock");
        }
        // Counts the call whatever the preceding lock returned, so a cycle with an empty stretch
        // still advances waitunlocks.
        S.cycleunlocks++;
        S.cv.notify_all();
        return DS_OK;
    }
    dsresult play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
        std::lock_guard<std::mutex> g(S.m);
        S.calls.push_back("play " + std::to_string(reserved) + " " + std::to_string(priority) + " " +
                          std::to_string(flags));
        dsresult r = takefailure("play");
        if (r == DS_OK) S.playing = true;
        return r;
    }
    dsresult getcurrentposition(uint32_t *playcur, uint32_t *writecur) override {
        std::unique_lock<std::mutex> g(S.m);
        // Waiting gives up the mutex, which lets the test push a cursor meanwhile.
        S.cv.wait(g, [] { return S.freerunning || !S.cursors.empty(); });
        dsresult r = DS_OK;
        // Queued cursors go first even when free-running, so none pushed before freerun is lost.
        if (!S.cursors.empty()) {
            // Copies the pair; a reference would dangle after the pop.
            auto [c, res] = S.cursors.front();
            S.cursors.pop_front();
            r = res;
            if (r == DS_OK) S.lastcursor = c;
        } else if (S.staylost) {
            r = DSERR_BUFFERLOST;
        } else {
            // Wraps like a real play position: 61600 plus a step of 4400 gives 464.
            S.lastcursor = (S.lastcursor + S.freestep) % RING;
        }
        // On failure the caller's variables stay unwritten, which is how a test can see that the
        // previous cursor is kept.
        if (r == DS_OK) {
            *playcur = S.lastcursor;
            if (writecur != nullptr) *writecur = S.lastcursor;
        }
        return r;
    }
    dsresult restore() override {
        std::lock_guard<std::mutex> g(S.m);
        S.restores++;
        S.cv.notify_all();
        return DS_OK;
    }
    uint32_t release() override {
        {
            std::lock_guard<std::mutex> g(S.m);
            S.calls.push_back("release " + name);
            S.releases[name]++;
            if (name == "secondary") S.playing = false;
        }
        // There is no reference count: the first release destroys the object, and the private
        // destructor leaves no other way to delete it from outside.
        delete this;
        return 0;
    }

private:
    ~buffer() = default;
    std::string name;
};

class device final : public dsdevice {
public:
    dsresult setcooperativelevel(void *window, uint32_t level) override {
        std::lock_guard<std::mutex> g(S.m);
        S.calls.push_back("coop " + std::to_string(level) +
                          " w=" + std::to_string(reinterpret_cast<uintptr_t>(window)));
        return takefailure("coop");
    }
    dsresult createsoundbuffer(const dsbufferdesc *d, dsbuffer **out, void *outer) override {
        std::lock_guard<std::mutex> g(S.m);
        // The flag also picks the failure name, so the two creations can be made to fail
        // separately.
        bool primary = (d->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
        S.calls.push_back("buffer size=" + std::to_string(d->dwSize) + " flags=" +
                          std::to_string(d->dwFlags) + " bytes=" + std::to_string(d->dwBufferBytes) +
                          " fmt=" + fmt(d->lpwfxFormat) + (outer != nullptr ? " outer" : ""));
        *out = nullptr;
        dsresult r = takefailure(primary ? "primary" : "secondary");
        if (r == DS_OK) *out = new buffer(primary);
        return r;
    }
    uint32_t release() override {
        {
            std::lock_guard<std::mutex> g(S.m);
            S.calls.push_back("release device");
            S.releases["device"]++;
        }
        delete this;
        return 0;
    }

private:
    ~device() = default;
};

}  // namespace

// Ends no thread and wakes none, so the previous render thread must have finished before this is
// called.
void reset() {
    std::lock_guard<std::mutex> g(S.m);
    S.failures.clear();
    S.cursors.clear();
    S.lockresults.clear();
    S.freerunning = false;
    S.staylost = false;
    S.freestep = 0;
    S.lastcursor = 0;
    S.playing = false;
    S.calls.clear();
    S.cyclelocks.clear();
    S.cycleunlocks = 0;
    S.restores = 0;
    S.releases.clear();
    S.formatptr = nullptr;
    memset(S.ring, 0xAA, RING);
}

void failat(const std::string &call, dsresult r) {
    std::lock_guard<std::mutex> g(S.m);
    S.failures[call] = r;
}

void pushcursor(uint32_t cursor, dsresult r) {
    std::lock_guard<std::mutex> g(S.m);
    S.cursors.emplace_back(cursor, r);
    S.cv.notify_all();
}

// Notifies nobody because no wait depends on this queue. Push the result before the cursor that
// starts the cycle, or that cycle may lock without it.
void pushlockresult(dsresult r) {
    std::lock_guard<std::mutex> g(S.m);
    S.lockresults.push_back(r);
}

// Each call replaces both settings, so a plain freerun() also ends a lasting buffer loss.
void freerun(uint32_t step, bool lost) {
    std::lock_guard<std::mutex> g(S.m);
    S.freerunning = true;
    S.staylost = lost;
    S.freestep = step;
    S.cv.notify_all();
}

// The count runs from the last reset, not from the previous wait: after waiting for 2, two further
// cycles need n = 4.
bool waitunlocks(size_t n, int ms) {
    std::unique_lock<std::mutex> g(S.m);
    return S.cv.wait_for(g, std::chrono::milliseconds(ms), [n] { return S.cycleunlocks >= n; });
}

bool waitrestores(int n, int ms) {
    std::unique_lock<std::mutex> g(S.m);
    return S.cv.wait_for(g, std::chrono::milliseconds(ms), [n] { return S.restores >= n; });
}

std::vector<std::string> calls() {
    std::lock_guard<std::mutex> g(S.m);
    return S.calls;
}

std::vector<lockcall> cyclelocks() {
    std::lock_guard<std::mutex> g(S.m);
    return S.cyclelocks;
}

int restores() {
    std::lock_guard<std::mutex> g(S.m);
    return S.restores;
}

int releases(const std::string &object) {
    std::lock_guard<std::mutex> g(S.m);
    auto it = S.releases.find(object);
    return it == S.releases.end() ? 0 : it->second;
}

const void *formatptr() {
    std::lock_guard<std::mutex> g(S.m);
    return S.formatptr;
}

// Handed out without the mutex. Waiting for a cycle's unlock first makes that cycle's bytes
// visible to the test.
uint8_t *ring() { return S.ring; }

}  // namespace scripted

dsresult dscreate(const void *guid, dsdevice **out, void *outer) {
    {
        std::lock_guard<std::mutex> g(scripted::S.m);
        scripted::S.calls.push_back(std::string("create") + (guid != nullptr ? " guid" : "") +
                                    (outer != nullptr ? " outer" : ""));
        *out = nullptr;
        dsresult r = scripted::takefailure("create");
        if (r != DS_OK) return r;
    }
    *out = new scripted::device();
    return DS_OK;
}
