// The sound-device interface the output layer streams through: a device object
// that makes buffers, a primary buffer whose format is set, and a looping
// secondary ring with a play cursor that is locked in one or two regions.
// Each backend (ALSA here, a test device in the tests, the native API on
// Windows) provides dscreate and these two object types.
#ifndef TRS_PLAYER_SOUNDAPI_H
#define TRS_PLAYER_SOUNDAPI_H

#include <stdint.h>

// Results: 0 is success, failures have the top bit set.
typedef int32_t dsresult;
constexpr dsresult DS_OK = 0;
constexpr dsresult DSERR_GENERIC = static_cast<dsresult>(0x80004005u);
constexpr dsresult DSERR_INVALIDPARAM = static_cast<dsresult>(0x80070057u);
constexpr dsresult DSERR_OUTOFMEMORY = static_cast<dsresult>(0x8007000Eu);
constexpr dsresult DSERR_INVALIDCALL = static_cast<dsresult>(0x88780032u);
constexpr dsresult DSERR_BADFORMAT = static_cast<dsresult>(0x88780064u);
constexpr dsresult DSERR_NODRIVER = static_cast<dsresult>(0x88780078u);
constexpr dsresult DSERR_BUFFERLOST = static_cast<dsresult>(0x88780096u);  // restore, then go on
inline bool dsfailed(dsresult r) { return r < 0; }

// Cooperative level, buffer, lock and play flags.
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint16_t WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
// PCM format description, laid out as the native one so a backend can hand it on.
struct dswaveformat {
    uint16_t wFormatTag;       // +0 1 = PCM
    uint16_t nChannels;        // +2
    uint32_t nSamplesPerSec;   // +4 frames per second
    uint32_t nAvgBytesPerSec;  // +8
    uint16_t nBlockAlign;      // +12 bytes per frame
    uint16_t wBitsPerSample;   // +14
    uint16_t cbSize;           // +16 extra bytes, 0 for PCM
};
#pragma pack(pop)
static_assert(sizeof(dswaveformat) == 18, "format description is 18 bytes");

// Buffer description in the short form (no 3D-algorithm field): 20 bytes on a
// 32-bit host, and dwSize is its size on this host.
struct dsbufferdesc {
    uint32_t dwSize;
    uint32_t dwFlags;        // DSBCAPS_*
    uint32_t dwBufferBytes;  // 0 for the primary buffer
    uint32_t dwReserved;
    const dswaveformat *lpwfxFormat;  // null for the primary buffer
};
static_assert(sizeof(dsbufferdesc) == 16 + sizeof(void *), "buffer description: short form");

// A sound buffer. Lock hands out one or two regions of the ring (the second
// from its start when the stretch wraps); the caller writes them and unlocks
// with the same four values. Objects end with release, never with delete.
struct dsbuffer {
    virtual dsresult setformat(const dswaveformat *wfx) = 0;
    virtual dsresult lock(uint32_t offset, uint32_t bytes, void **ptr1, uint32_t *bytes1, void **ptr2,
                          uint32_t *bytes2, uint32_t flags) = 0;
    virtual dsresult unlock(void *ptr1, uint32_t bytes1, void *ptr2, uint32_t bytes2) = 0;
    virtual dsresult play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    // Either cursor may be null when not wanted.
    virtual dsresult getcurrentposition(uint32_t *playcur, uint32_t *writecur) = 0;
    virtual dsresult restore() = 0;
    virtual uint32_t release() = 0;  // the reference count left

protected:
    ~dsbuffer() = default;
};

struct dsdevice {
    virtual dsresult setcooperativelevel(void *window, uint32_t level) = 0;
    virtual dsresult createsoundbuffer(const dsbufferdesc *desc, dsbuffer **out, void *outer) = 0;
    virtual uint32_t release() = 0;

protected:
    ~dsdevice() = default;
};

// Opens the device (null guid: the default one). Fails fast, printing nothing,
// when there is no device to open.
dsresult dscreate(const void *guid, dsdevice **out, void *outer);

#endif
