// The sound backend over ALSA. The secondary buffer is a 64 KB ring in memory;
// a device thread writes it to the PCM one period at a time from the play
// cursor and then moves the cursor on, so the render thread, which refills only
// what lies behind the cursor, never touches the bytes being written out.
// Only the device thread calls the PCM once it plays (writes, recovery, the
// final drop): a device that stalls, as a stopped sound server does, holds up
// that thread alone, and closing waits for it a bounded time only.
#include <errno.h>
#include <string.h>

#include <atomic>

#include "alsapcm.h"
#include "heapobj.h"
#include "platform.h"

namespace {

constexpr uint32_t CLOSE_WAIT_MS = 300;   // release's wait for the device thread's last write
constexpr uint32_t RESTORE_WAIT_MS = 20;  // restore's wait for the device thread to restore
constexpr uint32_t OPEN_WAIT_MS = 2000;   // alsacreate's wait for the sound server to answer

class alsadevice final : public dsdevice {
public:
    alsadevice(const pcmops *o, void *p) : ops(o), pcm(p) {}
    dsresult setcooperativelevel(void *, uint32_t) override { return DS_OK; }  // no window here
    dsresult createsoundbuffer(const dsbufferdesc *desc, dsbuffer **out, void *outer) override;
    uint32_t release() override {
        // A ring left to its stalled device thread holds its reference on.
        uint32_t left = refs.fetch_sub(1) - 1;
        if (left == 0) {
            ops->close(pcm);
            this->~alsadevice();
            free(this);
        }
        return left;
    }
    void addref() { refs.fetch_add(1); }

    const pcmops *ops;
    void *pcm;

private:
    ~alsadevice() = default;
    std::atomic<uint32_t> refs{1};  // buffers hold one each, so the PCM outlives them
};

// Only the format is set on the primary buffer; the PCM is configured from
// the secondary buffer's own format.
class alsaprimary final : public dsbuffer {
public:
    explicit alsaprimary(alsadevice *d) : dev(d) { dev->addref(); }
    dsresult setformat(const dswaveformat *) override { return DS_OK; }
    dsresult lock(uint32_t, uint32_t, void **p1, uint32_t *b1, void **p2, uint32_t *b2, uint32_t) override {
        *p1 = nullptr;
        *b1 = 0;
        if (p2 != nullptr) *p2 = nullptr;
        if (b2 != nullptr) *b2 = 0;
        return DSERR_INVALIDCALL;
    }
    dsresult unlock(void *, uint32_t, void *, uint32_t) override { return DSERR_INVALIDCALL; }
    dsresult play(uint32_t, uint32_t, uint32_t) override { return DS_OK; }
    dsresult getcurrentposition(uint32_t *, uint32_t *) override { return DSERR_INVALIDCALL; }
    dsresult restore() override { return DS_OK; }
    uint32_t release() override {
        dev->release();
        this->~alsaprimary();
        free(this);
        return 0;
    }

private:
    ~alsaprimary() = default;
    alsadevice *dev;
};

class alsaring final : public dsbuffer {
public:
    alsaring(alsadevice *d, uint32_t bytes, uint32_t frame, size_t period)
        : dev(d),
          size(bytes),
          framebytes(frame),
          periodframes(period),
          ring(bytes, true),
          staging(period * frame, false) {
        dev->addref();
    }
    dsresult setformat(const dswaveformat *) override { return DSERR_INVALIDCALL; }
    dsresult lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *b1, void **p2, uint32_t *b2,
                  uint32_t flags) override;
    dsresult unlock(void *, uint32_t, void *, uint32_t) override {
        // Publishes what was written to the device thread.
        written.fetch_add(1, std::memory_order_release);
        return DS_OK;
    }
    dsresult play(uint32_t, uint32_t, uint32_t flags) override;
    dsresult getcurrentposition(uint32_t *playcur, uint32_t *writecur) override {
        if (lost.load() != 0) return DSERR_BUFFERLOST;
        uint32_t c = cursor.load(std::memory_order_acquire);
        if (playcur != nullptr) *playcur = c;
        // Everything up to one period ahead may already be with the device.
        if (writecur != nullptr) *writecur = (c + periodbytes()) % size;
        return DS_OK;
    }
    dsresult restore() override;
    bool allocated() const { return ring.get() != nullptr && staging.get() != nullptr; }
    uint32_t release() override;

private:
    ~alsaring() = default;
    uint32_t periodbytes() const { return static_cast<uint32_t>(periodframes) * framebytes; }
    static void devicethread(void *self) { static_cast<alsaring *>(self)->run(); }
    void run();
    bool writeperiod();
    void recoverdevice();
    void finish(bool bythread);

    alsadevice *dev;
    uint32_t size;
    uint32_t framebytes;
    size_t periodframes;
    heapbytes ring;
    heapbytes staging;
    std::atomic<uint32_t> cursor{0};      // play cursor, bytes into the ring
    std::atomic<uint32_t> written{0};     // unlock count: orders the ring's bytes
    std::atomic<int> lost{0};             // the error that lost the buffer, 0 = fine
    std::atomic<uint32_t> restorereq{0};  // restore asks the device thread to recover
    std::atomic<uint32_t> quit{0};
    std::atomic<uint32_t> ends{0};  // the device thread and release: the second frees
    platthread thread{};
    bool playing = false;
};

dsresult alsaring::lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *b1, void **p2, uint32_t *b2,
                        uint32_t flags) {
    *p1 = nullptr;
    *b1 = 0;
    if (p2 != nullptr) *p2 = nullptr;
    if (b2 != nullptr) *b2 = 0;
    if (lost.load() != 0) return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    // As the native call: nothing to lock, or more than the ring, is an error.
    if (bytes == 0 || bytes > size || offset >= size) return DSERR_INVALIDPARAM;
    uint32_t first = bytes < size - offset ? bytes : size - offset;
    if (first < bytes && (p2 == nullptr || b2 == nullptr)) return DSERR_INVALIDPARAM;
    *p1 = ring.get() + offset;
    *b1 = first;
    if (first < bytes) {
        *p2 = ring.get();
        *b2 = bytes - first;
    }
    return DS_OK;
}

dsresult alsaring::play(uint32_t, uint32_t, uint32_t flags) {
    if ((flags & DSBPLAY_LOOPING) == 0) return DSERR_INVALIDPARAM;  // only the ring is offered
    if (playing) return DS_OK;
    if (!platthreadcreate(&thread, devicethread, this)) return DSERR_GENERIC;
    playing = true;
    return DS_OK;
}

// Hands one period from the cursor to the device; false when the device is lost.
bool alsaring::writeperiod() {
    written.load(std::memory_order_acquire);
    uint32_t c = cursor.load(std::memory_order_relaxed);
    uint32_t pb = periodbytes();
    for (uint32_t i = 0; i < pb;) {
        uint32_t chunk = pb - i < size - c ? pb - i : size - c;
        memcpy(staging.get() + i, ring.get() + c, chunk);
        i += chunk;
        c = (c + chunk) % size;
    }
    const pcmops *ops = dev->ops;
    const uint8_t *p = staging.get();
    size_t left = periodframes;
    int failure = 0;
    while (left > 0 && failure == 0) {
        long r = ops->write(dev->pcm, p, left);
        if (r >= 0) {
            left -= static_cast<size_t>(r);
            p += static_cast<size_t>(r) * framebytes;
        } else if (r == -EINTR) {
            continue;
        } else if (r == -ESTRPIPE || r == -ENODEV) {
            failure = static_cast<int>(r);  // suspended or gone: the buffer is lost
        } else if (ops->recover(dev->pcm, static_cast<int>(r)) < 0) {
            failure = static_cast<int>(r);  // an underrun recovers; anything else is a loss
        }
        if (quit.load() != 0) return true;  // the rest of the period is not wanted
    }
    if (failure != 0) {
        lost.store(failure);
        return false;
    }
    cursor.store(c, std::memory_order_release);
    return true;
}

// A suspended device is resumed (it may take a while to wake), anything else
// prepared afresh; the buffer stays lost when neither works.
void alsaring::recoverdevice() {
    const pcmops *ops = dev->ops;
    int r = -1;
    if (lost.load() == -ESTRPIPE) {
        for (int tries = 0; tries < 100 && quit.load() == 0 && (r = ops->resume(dev->pcm)) == -EAGAIN;
             tries++)
            platsleep(10);
    }
    if (r < 0) r = ops->prepare(dev->pcm);
    if (r >= 0) lost.store(0);
}

void alsaring::run() {
    while (quit.load() == 0) {
        if (lost.load() != 0) {
            if (restorereq.exchange(0) != 0)
                recoverdevice();
            else
                platsleep(5);  // until restore
            continue;
        }
        writeperiod();
    }
    dev->ops->drop(dev->pcm);
    finish(true);
}

dsresult alsaring::restore() {
    if (lost.load() == 0) return DS_OK;
    restorereq.store(1);
    // A device that stays gone is retried at a gentle pace, by the caller.
    for (uint32_t waited = 0; waited < RESTORE_WAIT_MS && lost.load() != 0; waited++) platsleep(1);
    return lost.load() == 0 ? DS_OK : DSERR_BUFFERLOST;
}

uint32_t alsaring::release() {
    quit.store(1);
    if (!playing) {
        ends.fetch_add(1);  // no device thread to wait for
    } else if (!platthreadwait(&thread, CLOSE_WAIT_MS)) {
        // The device does not take the last write (a stalled sound server):
        // the thread is left to it, and frees the ring if it ever returns.
        platthreadleft(1);
        platthreaddetach(&thread);
    }
    finish(false);
    return 0;
}

void alsaring::finish(bool bythread) {
    if (ends.fetch_add(1) != 1) return;
    // The device thread ends last only when release gave up waiting for it.
    if (bythread) platthreadleft(-1);
    alsadevice *d = dev;
    this->~alsaring();
    free(this);
    d->release();
}

dsresult alsadevice::createsoundbuffer(const dsbufferdesc *desc, dsbuffer **out, void *) {
    *out = nullptr;
    if (desc == nullptr || desc->dwSize < sizeof(dsbufferdesc)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        *out = heapnew<alsaprimary>(this);
        return *out != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
    }
    const dswaveformat *f = desc->lpwfxFormat;
    if (f == nullptr || desc->dwBufferBytes == 0) return DSERR_INVALIDPARAM;
    if (f->wFormatTag != WAVE_FORMAT_PCM || f->wBitsPerSample != 16 || f->nChannels == 0 ||
        f->nBlockAlign != f->nChannels * 2 || desc->dwBufferBytes % f->nBlockAlign != 0)
        return DSERR_BADFORMAT;
    size_t period = 0;
    if (!ops->configure(pcm, f->nSamplesPerSec, f->nChannels, &period) || period == 0) return DSERR_BADFORMAT;
    alsaring *r = heapnew<alsaring>(this, desc->dwBufferBytes, f->nBlockAlign, period);
    if (r != nullptr && !r->allocated()) {
        r->release();  // before its thread starts, release ends it at once
        r = nullptr;
    }
    *out = r;
    return r != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}

// Opening waits for the sound server to answer; a server that never does
// (stopped, hung) must not hold the program before it has even started, so the
// open runs on a thread of its own and is given up after OPEN_WAIT_MS. A late
// open, if it ever comes, closes its device again.
struct openjob {
    const pcmops *ops = nullptr;
    char *name = nullptr;  // a copy (malloc'd): a late open outlives the caller's string
    void *pcm = nullptr;
    int result = -ETIMEDOUT;
    std::atomic<uint32_t> ends{0};  // the thread and alsacreate: the second one frees
    platthread thread{};
};

void freejob(openjob *j) {
    free(j->name);
    j->~openjob();
    free(j);
}

void runopen(void *p) {
    openjob *j = static_cast<openjob *>(p);
    j->result = j->ops->open(j->name, &j->pcm);
    if (j->ends.fetch_add(1) == 1) {  // given up on: nobody takes the device
        if (j->result >= 0) j->ops->close(j->pcm);
        freejob(j);
        platthreadleft(-1);
    }
}

}  // namespace

dsresult alsacreate(const pcmops *ops, const char *name, dsdevice **out) {
    *out = nullptr;
    openjob *j = heapnew<openjob>();
    if (j == nullptr) return DSERR_OUTOFMEMORY;
    j->ops = ops;
    j->name = strdup(name);
    if (j->name == nullptr) {
        freejob(j);
        return DSERR_OUTOFMEMORY;
    }
    if (!platthreadcreate(&j->thread, runopen, j)) {
        runopen(j);  // no thread to be had: open here, unbounded
    } else if (!platthreadwait(&j->thread, OPEN_WAIT_MS)) {
        platthreaddetach(&j->thread);
    }
    // Counted before the thread can see that it was left, and so uncount itself.
    platthreadleft(1);
    if (j->ends.fetch_add(1) == 0) return DSERR_NODRIVER;  // still opening: left to the thread
    platthreadleft(-1);
    int r = j->result;
    void *pcm = j->pcm;
    freejob(j);
    if (r < 0) return DSERR_NODRIVER;
    *out = heapnew<alsadevice>(ops, pcm);
    if (*out == nullptr) {
        ops->close(pcm);
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}
