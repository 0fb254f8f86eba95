// The sound backend over ALSA. The secondary buffer is a 64 KB ring in memory;
// a device thread writes it to the PCM one period at a time from the play
// cursor and then moves the cursor on, so the render thread, which refills only
// what lies behind the cursor, never touches the bytes being written out.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <string.h>

#include <memory>
#include <new>

#include "platform.h"
#include "soundapi.h"

namespace {

constexpr unsigned BUFFER_US = 80000;  // device latency asked for
constexpr unsigned PERIOD_US = 20000;  // one write of the device thread

// ALSA prints its complaints on stderr by default; the program prints nothing.
void silent(const char *, int, const char *, int, const char *, ...) {}

class alsadevice final : public dsdevice {
public:
    explicit alsadevice(snd_pcm_t *p) : pcm(p) {}
    dsresult setcooperativelevel(void *, uint32_t) override { return DS_OK; }  // no window here
    dsresult createsoundbuffer(const dsbufferdesc *desc, dsbuffer **out, void *outer) override;
    uint32_t release() override {
        uint32_t left = --refs;
        if (left == 0) {
            snd_pcm_close(pcm);
            delete this;
        }
        return left;
    }
    void addref() { ++refs; }

    snd_pcm_t *pcm;

private:
    ~alsadevice() = default;
    uint32_t refs = 1;  // buffers hold one each, so the PCM outlives them
};

// Only the format is set on the primary buffer; the PCM is configured from
// the secondary buffer's own format.
class alsaprimary final : public dsbuffer {
public:
    explicit alsaprimary(alsadevice *d) : dev(d) { dev->addref(); }
    dsresult setformat(const dswaveformat *) override { return DS_OK; }
    dsresult lock(uint32_t, uint32_t, void **p1, uint32_t *b1, void **p2, uint32_t *b2,
                  uint32_t) override {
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
        delete this;
        return 0;
    }

private:
    ~alsaprimary() = default;
    alsadevice *dev;
};

class alsaring final : public dsbuffer {
public:
    alsaring(alsadevice *d, uint32_t bytes, uint32_t frame, snd_pcm_uframes_t period)
        : dev(d), size(bytes), framebytes(frame), periodframes(period),
          ring(new uint8_t[bytes]()), staging(new uint8_t[period * frame]) {
        dev->addref();
    }
    dsresult setformat(const dswaveformat *) override { return DSERR_INVALIDCALL; }
    dsresult lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *b1, void **p2,
                  uint32_t *b2, uint32_t flags) override;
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
    uint32_t release() override;

private:
    ~alsaring() = default;
    uint32_t periodbytes() const { return static_cast<uint32_t>(periodframes) * framebytes; }
    static void devicethread(void *self) { static_cast<alsaring *>(self)->run(); }
    void run();
    bool writeperiod();

    alsadevice *dev;
    uint32_t size;
    uint32_t framebytes;
    snd_pcm_uframes_t periodframes;
    std::unique_ptr<uint8_t[]> ring;
    std::unique_ptr<uint8_t[]> staging;
    std::atomic<uint32_t> cursor{0};   // play cursor, bytes into the ring
    std::atomic<uint32_t> written{0};  // unlock count: orders the ring's bytes
    std::atomic<int> lost{0};          // the error that lost the buffer, 0 = fine
    std::atomic<uint32_t> quit{0};
    platlock pcmlock = PLATLOCK_INIT;  // the device thread and restore share the PCM
    platthread thread{};
    bool playing = false;
};

dsresult alsaring::lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *b1, void **p2,
                        uint32_t *b2, uint32_t flags) {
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
    platlockenter(&pcmlock);
    const uint8_t *p = staging.get();
    snd_pcm_uframes_t left = periodframes;
    int failure = 0;
    while (left > 0 && failure == 0) {
        snd_pcm_sframes_t r = snd_pcm_writei(dev->pcm, p, left);
        if (r >= 0) {
            left -= static_cast<snd_pcm_uframes_t>(r);
            p += static_cast<size_t>(r) * framebytes;
        } else if (r == -EINTR) {
            continue;
        } else if (r == -ESTRPIPE || r == -ENODEV) {
            failure = static_cast<int>(r);  // suspended or gone: the buffer is lost
        } else if (snd_pcm_recover(dev->pcm, static_cast<int>(r), 1) < 0) {
            failure = static_cast<int>(r);  // an underrun recovers; anything else is a loss
        }
    }
    platlockleave(&pcmlock);
    if (failure != 0) {
        lost.store(failure);
        return false;
    }
    cursor.store(c, std::memory_order_release);
    return true;
}

void alsaring::run() {
    while (quit.load() == 0) {
        if (lost.load() != 0) {
            platsleep(5);  // until restore
            continue;
        }
        writeperiod();
    }
}

dsresult alsaring::restore() {
    int why = lost.load();
    if (why == 0) return DS_OK;
    platlockenter(&pcmlock);
    int r = -1;
    if (why == -ESTRPIPE) {
        for (int tries = 0; tries < 100 && (r = snd_pcm_resume(dev->pcm)) == -EAGAIN; tries++)
            platsleep(10);
    }
    if (r < 0) r = snd_pcm_prepare(dev->pcm);
    platlockleave(&pcmlock);
    if (r < 0) {
        platsleep(10);  // a device that stays gone is retried at a gentle pace
        return DSERR_BUFFERLOST;
    }
    lost.store(0);
    return DS_OK;
}

uint32_t alsaring::release() {
    quit.store(1);
    if (playing) platthreadjoin(&thread);  // at most one blocking write away
    snd_pcm_drop(dev->pcm);
    dev->release();
    delete this;
    return 0;
}

bool configure(snd_pcm_t *pcm, const dswaveformat &f, snd_pcm_uframes_t *period) {
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = f.nSamplesPerSec, buffer = BUFFER_US, periodus = PERIOD_US;
    int dir = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, f.nChannels) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, &dir) < 0 ||
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodus, &dir) < 0 ||
        snd_pcm_hw_params(pcm, hw) < 0 ||
        snd_pcm_hw_params_get_period_size(hw, period, &dir) < 0 || *period == 0)
        return false;
    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
        snd_pcm_sw_params_set_start_threshold(pcm, sw, *period) < 0 ||
        snd_pcm_sw_params(pcm, sw) < 0)
        return false;
    return snd_pcm_prepare(pcm) >= 0;
}

dsresult alsadevice::createsoundbuffer(const dsbufferdesc *desc, dsbuffer **out, void *) {
    *out = nullptr;
    if (desc == nullptr || desc->dwSize < sizeof(dsbufferdesc)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        *out = new (std::nothrow) alsaprimary(this);
        return *out != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
    }
    const dswaveformat *f = desc->lpwfxFormat;
    if (f == nullptr || desc->dwBufferBytes == 0) return DSERR_INVALIDPARAM;
    if (f->wFormatTag != WAVE_FORMAT_PCM || f->wBitsPerSample != 16 || f->nChannels == 0 ||
        f->nBlockAlign != f->nChannels * 2 || desc->dwBufferBytes % f->nBlockAlign != 0)
        return DSERR_BADFORMAT;
    snd_pcm_uframes_t period = 0;
    if (!configure(pcm, *f, &period)) return DSERR_BADFORMAT;
    *out = new (std::nothrow) alsaring(this, desc->dwBufferBytes, f->nBlockAlign, period);
    return *out != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}

}  // namespace

dsresult dscreate(const void *guid, dsdevice **out, void *outer) {
    *out = nullptr;
    if (guid != nullptr || outer != nullptr) return DSERR_INVALIDPARAM;  // the default device only
    snd_lib_error_set_handler(silent);
    snd_pcm_t *pcm = nullptr;
    // Opened without blocking so that a busy device fails at once, then switched
    // to blocking writes for the device thread.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return DSERR_NODRIVER;
    if (snd_pcm_nonblock(pcm, 0) < 0) {
        snd_pcm_close(pcm);
        return DSERR_NODRIVER;
    }
    *out = new (std::nothrow) alsadevice(pcm);
    if (*out == nullptr) {
        snd_pcm_close(pcm);
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}
