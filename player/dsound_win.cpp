// The sound backend on Windows: the system's DirectSound behind the player's
// device interface. Each wrapper holds one reference to its native object and
// forwards every call as it stands; only the integer widths differ (DWORD is
// an unsigned long here), so values pass through locals.
#include <windows.h>
#include <dsound.h>
#include <stddef.h>

// The seam uses the native numbers under the native names, which the system
// headers define as macros: take their values, then make way for ours.
namespace sys {
// These must be typed constants, not macros: a constexpr takes the number while the system's macro
// still exists, whereas a macro would be expanded only at its use, after the #undef lines.
constexpr HRESULT ok = DS_OK, bufferlost = DSERR_BUFFERLOST, invalidparam = DSERR_INVALIDPARAM,
                  nodriver = DSERR_NODRIVER, outofmemory = DSERR_OUTOFMEMORY, invalidcall = DSERR_INVALIDCALL,
                  badformat = DSERR_BADFORMAT, generic = DSERR_GENERIC;
constexpr DWORD exclusive = DSSCL_EXCLUSIVE, primary = DSBCAPS_PRIMARYBUFFER,
                position2 = DSBCAPS_GETCURRENTPOSITION2, globalfocus = DSBCAPS_GLOBALFOCUS,
                entirebuffer = DSBLOCK_ENTIREBUFFER, looping = DSBPLAY_LOOPING;
constexpr WORD pcm = WAVE_FORMAT_PCM;
}  // namespace sys
#undef DS_OK
#undef DSERR_GENERIC
#undef DSERR_INVALIDPARAM
#undef DSERR_OUTOFMEMORY
#undef DSERR_INVALIDCALL
#undef DSERR_BADFORMAT
#undef DSERR_NODRIVER
#undef DSERR_BUFFERLOST
#undef DSSCL_EXCLUSIVE
#undef DSBCAPS_PRIMARYBUFFER
#undef DSBCAPS_GETCURRENTPOSITION2
#undef DSBCAPS_GLOBALFOCUS
#undef DSBLOCK_ENTIREBUFFER
#undef DSBPLAY_LOOPING
#undef WAVE_FORMAT_PCM

#include "heapobj.h"
#include "soundapi.h"

// So flags and results are handed on without translation.
static_assert(DS_OK == sys::ok && DSERR_BUFFERLOST == sys::bufferlost &&
                  DSERR_INVALIDPARAM == sys::invalidparam && DSERR_NODRIVER == sys::nodriver &&
                  DSERR_OUTOFMEMORY == sys::outofmemory && DSERR_INVALIDCALL == sys::invalidcall &&
                  DSERR_BADFORMAT == sys::badformat && DSERR_GENERIC == sys::generic,
              "results");
static_assert(DSSCL_EXCLUSIVE == sys::exclusive && DSBCAPS_PRIMARYBUFFER == sys::primary &&
                  DSBCAPS_GETCURRENTPOSITION2 == sys::position2 && DSBCAPS_GLOBALFOCUS == sys::globalfocus,
              "cooperative level and buffer flags");
static_assert(DSBLOCK_ENTIREBUFFER == sys::entirebuffer && DSBPLAY_LOOPING == sys::looping &&
                  WAVE_FORMAT_PCM == sys::pcm,
              "lock and play flags, PCM tag");
// The format description is handed on by address.
static_assert(sizeof(dswaveformat) == sizeof(WAVEFORMATEX), "format description size");
// Equal size alone would not catch two members that changed places, so three offsets spread over
// the structure are compared as well.
static_assert(offsetof(dswaveformat, nSamplesPerSec) == offsetof(WAVEFORMATEX, nSamplesPerSec) &&
                  offsetof(dswaveformat, nBlockAlign) == offsetof(WAVEFORMATEX, nBlockAlign) &&
                  offsetof(dswaveformat, cbSize) == offsetof(WAVEFORMATEX, cbSize),
              "format description layout");

namespace {

dsresult result(HRESULT r) { return static_cast<dsresult>(r); }

// Only the pointer type changes, so the caller's structure is read in place and a null format
// stays null. The size and offset checks above are what this cast rests on.
const WAVEFORMATEX *native(const dswaveformat *f) { return reinterpret_cast<const WAVEFORMATEX *>(f); }

// The constructor takes over the caller's reference without adding one, and release gives it back.
// The private destructor rules out delete and objects on the stack, which matters because release
// returns the memory with free.
class nativebuffer final : public dsbuffer {
public:
    explicit nativebuffer(IDirectSoundBuffer *b) : buf(b) {}
    dsresult setformat(const dswaveformat *wfx) override { return result(buf->SetFormat(native(wfx))); }
    // The buffer is a ring, so a range may come back in two parts: with 8000 bytes, a lock of 2000
    // at offset 7000 gives 1000 up to the end and 1000 from the start. p1 and b1 must not be null,
    // while p2 and b2 may be.
    dsresult lock(uint32_t offset, uint32_t bytes, void **p1, uint32_t *b1, void **p2, uint32_t *b2,
                  uint32_t flags) override {
        // Starting from zero and null means that a failed call which sets nothing hands out empty
        // parts, not stray values, since the copies below are made whatever the result.
        DWORD n1 = 0, n2 = 0;
        void *q1 = nullptr, *q2 = nullptr;
        HRESULT r = buf->Lock(offset, bytes, &q1, &n1, p2 != nullptr ? &q2 : nullptr,
                              b2 != nullptr ? &n2 : nullptr, flags);
        *p1 = q1;
        *b1 = static_cast<uint32_t>(n1);
        if (p2 != nullptr) *p2 = q2;
        if (b2 != nullptr) *b2 = static_cast<uint32_t>(n2);
        return result(r);
    }
    dsresult unlock(void *p1, uint32_t b1, void *p2, uint32_t b2) override {
        return result(buf->Unlock(p1, b1, p2, b2));
    }
    dsresult play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
        return result(buf->Play(reserved, priority, flags));
    }
    dsresult getcurrentposition(uint32_t *playcur, uint32_t *writecur) override {
        DWORD pc = 0, wc = 0;
        HRESULT r =
            buf->GetCurrentPosition(playcur != nullptr ? &pc : nullptr, writecur != nullptr ? &wc : nullptr);
        // Unlike lock, a failure here leaves the caller's variables untouched.
        if (SUCCEEDED(r)) {
            if (playcur != nullptr) *playcur = static_cast<uint32_t>(pc);
            if (writecur != nullptr) *writecur = static_cast<uint32_t>(wc);
        }
        return result(r);
    }
    dsresult restore() override { return result(buf->Restore()); }
    // The wrapper keeps no count of its own: the first call destroys it, even if the native object
    // reports references left. The pointer must not be used afterwards, not even for a second
    // release.
    uint32_t release() override {
        // The native release comes first because buf lives in the memory freed below; the count is
        // kept in a local for the same reason.
        ULONG left = buf->Release();
        this->~nativebuffer();
        free(this);
        return static_cast<uint32_t>(left);
    }

private:
    ~nativebuffer() = default;
    IDirectSoundBuffer *buf;
};

class nativedevice final : public dsdevice {
public:
    explicit nativedevice(IDirectSound *d) : ds(d) {}
    dsresult setcooperativelevel(void *window, uint32_t level) override {
        return result(ds->SetCooperativeLevel(static_cast<HWND>(window), level));
    }
    dsresult createsoundbuffer(const dsbufferdesc *desc, dsbuffer **out, void *outer) override {
        *out = nullptr;
        // The size is checked before any other member is read. A larger one is accepted, and the
        // extra part is ignored.
        if (desc == nullptr || desc->dwSize < sizeof(dsbufferdesc)) return DSERR_INVALIDPARAM;
        // The native description is longer (it ends in a 3D algorithm, none here).
        DSBUFFERDESC d{};
        // The native size goes in here, not the caller's dwSize; members not set below stay zero.
        d.dwSize = sizeof d;
        d.dwFlags = desc->dwFlags;
        d.dwBufferBytes = desc->dwBufferBytes;
        // The cast is needed only because the native member is not const.
        d.lpwfxFormat = const_cast<WAVEFORMATEX *>(native(desc->lpwfxFormat));
        IDirectSoundBuffer *b = nullptr;
        HRESULT r = ds->CreateSoundBuffer(&d, &b, static_cast<IUnknown *>(outer));
        if (FAILED(r)) return result(r);
        *out = heapnew<nativebuffer>(b);
        // No wrapper took over the native buffer, so its reference has to be given up here. *out
        // is already null for the caller.
        if (*out == nullptr) {
            b->Release();
            return DSERR_OUTOFMEMORY;
        }
        // Any native success code becomes plain DS_OK here, while the forwarding methods pass it
        // on unchanged.
        return DS_OK;
    }
    // As with the buffer, the first call ends the wrapper whatever count is returned.
    uint32_t release() override {
        ULONG left = ds->Release();
        this->~nativedevice();
        free(this);
        return static_cast<uint32_t>(left);
    }

private:
    ~nativedevice() = default;
    IDirectSound *ds;
};

}  // namespace

// A null guid selects the system's default playback device. On failure *out is null, and on
// success the caller owns the device until its release.
dsresult dscreate(const void *guid, dsdevice **out, void *outer) {
    *out = nullptr;
    IDirectSound *ds = nullptr;
    HRESULT r = DirectSoundCreate(static_cast<LPCGUID>(guid), &ds, static_cast<IUnknown *>(outer));
    if (FAILED(r)) return result(r);
    *out = heapnew<nativedevice>(ds);
    // Same duty as in createsoundbuffer: without a wrapper, nobody else would release the native
    // device.
    if (*out == nullptr) {
        ds->Release();
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}
