// The output layer: the one static output context, opening and closing the
// sound device, and the render thread that keeps the device's ring filled.
#ifndef TRS_PLAYER_OUTPUT_H
#define TRS_PLAYER_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "platform.h"
#include "soundapi.h"
#include "trsengine.h"

constexpr uint32_t RING_BYTES = 65536;   // secondary buffer: 16384 frames, about 372 ms
constexpr uint32_t MIX_FRAMES = 65536;   // a cycle asks for at most 16376 frames
constexpr uint32_t REFILL_UNIT = 32;     // the ring is refilled in whole 32-byte units
constexpr uint32_t CYCLE_MS = 25;        // render thread sleep between refills
constexpr uint32_t STOP_WAIT_MS = 1000;  // soundclose's wait for the render thread

struct soundcontext {
    dsbuffer *secbuf;               // the ring that is streamed into
    dsbuffer *primbuf;              // primary buffer: only its format is set
    dsdevice *dsound;               // the device object
    std::atomic<uint32_t> stopreq;  // soundclose adds 1; the render thread ends when not 0
    platthread threadhandle;        // the render thread (valid = 0: none)
    void *lockptr1;                 // regions of the last lock of the ring
    uint32_t lockbytes1;
    void *lockptr2;
    uint32_t lockbytes2;
    uint32_t playcursor;             // ring offset in bytes, as last read
    uint32_t writepos;               // ring offset refilled up to, multiple of 32
    dswaveformat wfx;                // output format handed to the primary buffer
    trs_player player;               // the engine's player
    int32_t mixbuf[MIX_FRAMES * 2];  // interleaved left, right
};

// The player's output block, zero-filled by soundinit.
extern soundcontext soundctx;

// Clears the context, loads the image of len bytes into its player, opens the
// device with a silent looping ring of rate frames per second and starts the
// render thread. False (after releasing what was made) when the device cannot
// be opened or started. A rate other than 44100 is the caller's to set on the
// player (trs_set_rate) with every load.
// A program that plays several songs loads each into soundctx.player itself,
// between engineenter and engineleave.
bool soundinit(void *window, uint8_t *image, size_t len, uint32_t rate = TRS_RATE);

// Why the last soundinit returned false, in a few words ("" after a success).
const char *soundfailure();

// Stops the render thread and releases the buffers and the device; safe to
// run more than once.
void soundclose();

// The render thread's procedure (arg unused), and one cycle of it after the sleep.
void renderthread(void *arg);
void rendercycle();

// The engine has no lock of its own: every engine call of the main thread
// and the render thread is made between these two.
void engineenter();
void engineleave();
void lockedstartplay(uint32_t order);
void lockedstopplay();

#endif
