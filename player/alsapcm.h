// The PCM operations the ALSA backend uses, as a table: alsapcm.cpp fills it
// from the sound library, and tests put a device of their own below the
// backend (to lose it, or to make it stall as a stopped sound server does).
#ifndef TRS_PLAYER_ALSAPCM_H
#define TRS_PLAYER_ALSAPCM_H

#include <stddef.h>

#include "soundapi.h"

struct pcmops {
    // Opens the named playback device for blocking writes; 0 or a negative errno.
    int (*open)(const char *name, void **pcm);
    // Interleaved 16-bit frames at the rate and channel count given, started by
    // the first period written; the period it got, in frames, goes to *period.
    bool (*configure)(void *pcm, unsigned rate, unsigned channels, size_t *period);
    // Frames written, or a negative errno (-EPIPE underrun, -ESTRPIPE suspended,
    // -ENODEV gone, -EINTR interrupted).
    long (*write)(void *pcm, const void *frames, size_t count);
    int (*recover)(void *pcm, int err);  // after an underrun: 0 or a negative errno
    int (*resume)(void *pcm);            // after a suspend: 0, -EAGAIN or another errno
    int (*prepare)(void *pcm);
    void (*drop)(void *pcm);  // stops at once, discarding what is queued
    void (*close)(void *pcm);
};

// The sound library's own operations.
extern const pcmops alsaops;

// The backend's dscreate over any operations and device name.
dsresult alsacreate(const pcmops *ops, const char *name, dsdevice **out);

#endif
