// The output layer: soundinit, soundclose and the render thread that refills
// the stretch of the ring the device has played since the last cycle.
#include "output.h"

#include <stdio.h>
#include <string.h>

#include "clipcopy.h"

soundcontext soundctx;

// Serialises the engine calls of the two threads; statically initialised so
// that it outlives every zero-fill of soundctx.
static platlock enginelock = PLATLOCK_INIT;

static const dswaveformat outformat = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
static const dsbufferdesc primarydesc = {sizeof(dsbufferdesc), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
static const dsbufferdesc secondarydesc = {
    sizeof(dsbufferdesc), DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS, RING_BYTES, 0, &outformat};

void engineenter() { platlockenter(&enginelock); }
void engineleave() { platlockleave(&enginelock); }

void lockedstartplay(uint32_t order) {
    engineenter();
    trs_start(&soundctx.player, order);
    engineleave();
}

void lockedstopplay() {
    engineenter();
    trs_stop(&soundctx.player);
    engineleave();
}

// What the last soundinit failed at, for the program's one-line notice.
static const char *failedstep = nullptr;
static dsresult failedresult = DS_OK;
static char failtext[96];

static bool failinit(const char *step, dsresult r) {
    failedstep = step;
    failedresult = r;
    soundclose();
    return false;
}

const char *soundfailure() {
    if (failedstep == nullptr) return "";
    if (failedstep[0] == '\0') return "no sound device";  // none could be opened
    // Put together by hand: the player carries no formatting library.
    static const char lead[] = "the sound device failed at ";
    size_t n = 0;
    for (const char *p = lead; *p != '\0'; p++) failtext[n++] = *p;
    for (const char *p = failedstep; *p != '\0' && n < sizeof failtext - 16; p++) failtext[n++] = *p;
    failtext[n++] = ' ';
    failtext[n++] = '(';
    failtext[n++] = '0';
    failtext[n++] = 'x';
    for (int shift = 28; shift >= 0; shift -= 4)
        failtext[n++] = "0123456789abcdef"[(static_cast<uint32_t>(failedresult) >> shift) & 15];
    failtext[n++] = ')';
    failtext[n] = '\0';
    return failtext;
}

bool soundinit(void *window, uint8_t *image, size_t len, uint32_t rate) {
    soundcontext &c = soundctx;
    // The atomic and the thread record are plain memory while no thread runs.
    memset(static_cast<void *>(&c), 0, sizeof c);

    // A refused image leaves the engine empty; the device is opened all the same.
    engineenter();
    trs_load(&c.player, image, len);
    engineleave();

    failedstep = nullptr;
    dsresult r;
    if (dsfailed(r = dscreate(nullptr, &c.dsound, nullptr))) return failinit("", r);
    if (dsfailed(r = c.dsound->setcooperativelevel(window, DSSCL_EXCLUSIVE)))
        return failinit("the cooperative level", r);
    if (dsfailed(r = c.dsound->createsoundbuffer(&primarydesc, &c.primbuf, nullptr)))
        return failinit("the primary buffer", r);
    c.wfx = outformat;
    c.wfx.nSamplesPerSec = rate;
    c.wfx.nAvgBytesPerSec = rate * c.wfx.nBlockAlign;
    dsbufferdesc ring = secondarydesc;  // in the format at the rate asked
    ring.lpwfxFormat = &c.wfx;
    if (dsfailed(r = c.dsound->createsoundbuffer(&ring, &c.secbuf, nullptr)))
        return failinit("the ring buffer", r);
    c.primbuf->setformat(&c.wfx);  // not examined: the secondary carries its own format

    if (dsfailed(r = c.secbuf->lock(0, 0, &c.lockptr1, &c.lockbytes1, &c.lockptr2, &c.lockbytes2,
                                    DSBLOCK_ENTIREBUFFER)))
        return failinit("the first lock", r);
    if (c.lockptr1 != nullptr) memset(c.lockptr1, 0, c.lockbytes1);
    if (c.lockptr2 != nullptr) memset(c.lockptr2, 0, c.lockbytes2);
    if (dsfailed(r = c.secbuf->unlock(c.lockptr1, c.lockbytes1, c.lockptr2, c.lockbytes2)))
        return failinit("the first unlock", r);
    if (dsfailed(r = c.secbuf->play(0, 0, DSBPLAY_LOOPING))) return failinit("starting", r);

    // Neither result is examined: without the thread the program runs in silence.
    if (platthreadcreate(&c.threadhandle, renderthread, nullptr))
        platthreadpriority(&c.threadhandle, PLAT_PRIORITY_HIGHEST);
    return true;
}

void soundclose() {
    soundcontext &c = soundctx;
    c.stopreq.fetch_add(1);
    // The thread ends within one cycle of the request; the buffers must not go
    // while it may still use them, so a thread late after the wait is waited for.
    if (!platthreadwait(&c.threadhandle, STOP_WAIT_MS)) platthreadjoin(&c.threadhandle);
    if (c.secbuf != nullptr) {
        c.secbuf->release();
        c.secbuf = nullptr;
    }
    if (c.primbuf != nullptr) {
        c.primbuf->release();
        c.primbuf = nullptr;
    }
    if (c.dsound != nullptr) {
        c.dsound->release();
        c.dsound = nullptr;
    }
}

void rendercycle() {
    soundcontext &c = soundctx;
    c.lockptr1 = nullptr;
    c.lockptr2 = nullptr;
    uint32_t n;
    for (;;) {
        uint32_t cursor;
        dsresult r;
        while ((r = c.secbuf->getcurrentposition(&cursor, nullptr)) == DSERR_BUFFERLOST) {
            // A buffer that stays lost must not keep the thread from seeing a
            // stop request: soundclose waits for this thread to end.
            if (c.stopreq.load() != 0) return;
            c.secbuf->restore();
        }
        if (!dsfailed(r)) c.playcursor = cursor;  // on other errors the old value stands

        uint32_t p = c.playcursor & ~(REFILL_UNIT - 1);
        uint32_t old = c.writepos;
        n = (p - old) & (RING_BYTES - 1);  // negative differences wrap by one ring length
        c.writepos = p;
        r = c.secbuf->lock(old, n, &c.lockptr1, &c.lockbytes1, &c.lockptr2, &c.lockbytes2, 0);
        if (r != DSERR_BUFFERLOST) break;
        // The stretch old..p stays unwritten this cycle; writepos keeps p.
        c.secbuf->restore();
        if (c.stopreq.load() != 0) return;
    }

    // Rendered whether or not the lock succeeded, so the song keeps time.
    engineenter();
    trs_render(&c.player, n / 4, c.mixbuf);
    engineleave();

    if (c.lockptr1 != nullptr) clipcopy(c.mixbuf, static_cast<int16_t *>(c.lockptr1), c.lockbytes1);
    // The second region continues the stream where the first one stopped.
    if (c.lockptr2 != nullptr)
        clipcopy(c.mixbuf + c.lockbytes1 / 2, static_cast<int16_t *>(c.lockptr2), c.lockbytes2);
    c.secbuf->unlock(c.lockptr1, c.lockbytes1, c.lockptr2, c.lockbytes2);
}

void renderthread(void *) {
    // The first engine call comes after the first sleep.
    while (soundctx.stopreq.load() == 0) {
        platsleep(CYCLE_MS);
        rendercycle();
    }
}
