/* The engine's public interface for hosts (C99 and C++): a player object the
 * host owns, on which every call acts. Any number of players may play at once,
 * each on its own thread; calls on one player must not overlap.
 *
 * Output: 44100 frames per second (or the rate a host sets, trs_set_rate),
 * stereo, left then right. trs_render writes
 * 32-bit frames (the mix, not clipped: a loud song exceeds 16 bits);
 * trs_render16 writes them held within -TRS_CLIP16..TRS_CLIP16, as the
 * project's own players clip.
 * The engine allocates nothing, uses no floating point and gives the same
 * frames however a host slices its render calls.
 *
 * Untrusted bytes must pass trs_check (trscheck.h, target trsengine::trsformat)
 * before trs_load: the engine trusts every value the check bounds. */
#ifndef TRSENGINE_H
#define TRSENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRS_RATE     44100 /* frames per second, unless the host sets another */
#define TRS_RATE_MIN 8000  /* the rates trs_set_rate takes */
#define TRS_RATE_MAX 192000
#define TRS_CHANNELS 32 /* most channels a module has */
/* The bound of every 16-bit output, a little inside the 16-bit range: the
 * players, the WAV renderer, the web page and trs_render16 all clip to it. */
#define TRS_CLIP16 32500

/* Bytes of a player. The layout is private; hold it as plain memory
 * (static, on the stack of a long-lived thread, or from your allocator). */
#define TRS_PLAYER_BYTES 53248

typedef struct trs_player {
    union {
        uint64_t u;
        void *p;
    } opaque[TRS_PLAYER_BYTES / 8];
} trs_player;

/* Results of the calls that can fail. */
enum {
    TRS_OK = 0,
    TRS_EINVAL = -1,  /* an argument out of range (a null pointer, a channel past 31, ...) */
    TRS_EFORMAT = -2, /* not a TRS image, or shorter than its own tables say */
    TRS_ESTATE = -3   /* nothing loaded, or the song cannot start (initial tempo 0) */
};

/* Loads an image of len bytes into p, in place: delta-coded sample data is
 * restored and its flag cleared, so the image must stay writable and where it
 * is while p plays from it. p needs no preparation (load clears it). Two
 * players may share one image once it has been loaded by either. After a
 * load the player is stopped; repeat is -1 (loop forever), volume 64. */
int trs_load(trs_player *p, uint8_t *image, size_t len);

/* Starts at order n (an index at or past the order count plays from the
 * restart order). Restarts from there when already playing. A play from
 * order n ends where the once-through timeline of the subsong holding n
 * ends (a subsong: the orders a play from its first order reaches; the
 * first begins at order 0, each further one at the first order no earlier
 * one reached), and the clock (trs_status.position) begins at n's place on
 * that timeline. */
int trs_start(trs_player *p, uint32_t order);
void trs_stop(trs_player *p); /* silent from the next frame; trs_start plays again */

/* Pause keeps everything where it is (render writes silence); resume goes on
 * with exactly the frames an uninterrupted render would have given. */
void trs_pause(trs_player *p);
void trs_resume(trs_player *p);

/* While playing (or paused): the next frame rendered reads row `row` of order
 * `order`. Sounding notes go on until a cell changes them; volumes, panning,
 * command memories, tempo and speed stay as they are; a pending pattern delay
 * is dropped. A row past the pattern's end reads row 0. The pass goes on as
 * the once-through timeline of the subsong holding that order goes (it ends
 * where that timeline ends), and the clock moves to the row's frame on it.
 * An order at or past the count is the timeline's end: the song ends there
 * when played once, else the next pass begins. TRS_ESTATE when stopped. */
int trs_seek(trs_player *p, uint32_t order, uint32_t row);

void trs_set_volume(trs_player *p, uint8_t vol); /* 0..127, 64 = the song's own level */

/* Volume ramping, on by default where the module's tracker ramps (the
 * faithful XM playback: every volume and panning change, note start and cut
 * over up to 5 ms). 0 turns it off for the exact unramped mix, 1 back on; the
 * setting outlasts trs_start (trs_load turns it back on), and takes effect from the next
 * frame. Modules whose tracker does not ramp play the same either way. */
void trs_set_ramping(trs_player *p, int on);
/* The stereo separation of MOD modules, as MOD players offer it: 100 (the
 * default after trs_load) keeps the Amiga's channels hard left and right, 0
 * plays them all in the centre. TRS_EINVAL above 100. Other modules keep their
 * own panning. */
int trs_set_separation(trs_player *p, uint32_t percent);

/* The output rate in frames per second, TRS_RATE_MIN..TRS_RATE_MAX (else
 * TRS_EINVAL); 44100 after every trs_load. Set it after the load, while
 * stopped (TRS_ESTATE while playing or paused, or with nothing loaded). At
 * any rate the song plays as its tracker plays it there: each tick lasts its
 * rule's number of frames at that rate (frames per tick rate * 5 / (2 * BPM),
 * rounded down, for the faithful XM, MOD and their like; the exact 2.5 / BPM
 * seconds to 1/256 frame for the classic XM and S3M), notes keep their pitch
 * (within a small fraction of a cent), the volume ramp lasts its 5 ms, and
 * every frame count (trs_status, trs_duration, trs_locate, trs_seek_frame,
 * events, stems) counts frames at that rate. An engine built with
 * TRS_RATES=OFF (the small engine's footprint build) leaves this call out
 * and renders at 44100 only. */
int trs_set_rate(trs_player *p, uint32_t hz);

/* How often the song repeats: -1 forever (the default), 0 play once, n: n more
 * times. The end of a pass is the first row read that would repeat an
 * (order, row) already played, outside a running pattern loop. */
void trs_set_repeat(trs_player *p, int32_t count);

/* Write exactly `frames` frames at dest; return how many of them are the
 * song's. Fewer once the song has ended (the rest are silence), 0 after and
 * while stopped. While paused: silence, and `frames` (the song goes on later). */
uint32_t trs_render(trs_player *p, uint32_t frames, int32_t *dest);
/* The same frames, each sample held within -TRS_CLIP16..TRS_CLIP16. */
uint32_t trs_render16(trs_player *p, uint32_t frames, int16_t *dest);
#if !defined(TRS_SMALL_ENGINE) || !TRS_SMALL_ENGINE
/* The mixing loops this processor runs: "avx512vbmi", "avx512", "avx2" or
 * "sse2" on x86, "neon" on AArch64, "wasm-simd128" in the SIMD WebAssembly
 * module (or "scalar" where the build has no vector loops). The small engine has only its scalar loops
 * and leaves this call out. */
const char *trs_mixer_path(void);
#endif

typedef struct trs_status {
    uint32_t order;    /* order being played */
    uint32_t row;      /* row last read */
    uint32_t pattern;  /* pattern of that order */
    uint32_t rows;     /* rows of that pattern */
    uint32_t orders;   /* order count of the module */
    uint32_t channels; /* channels of the module */
    uint32_t speed;    /* ticks per row */
    uint32_t tempo;    /* BPM */
    uint64_t frame;    /* song frames rendered since trs_start */
    uint64_t position; /* the song clock: the next frame's place on the once-through
                                   * timeline (the frame at which the current row began there,
                                   * plus the frames since), after seeks and repeats too
                                   * (0 in an engine built without the clock) */
    uint8_t sync;      /* parameter of the last sync command */
    uint8_t playing;   /* 1 from trs_start to trs_stop or the song's end */
    uint8_t paused;
    uint8_t ended;    /* 1 once a play-once (or counted) song has ended */
    uint8_t faithful; /* 1 when the module asks for tracker-faithful playback */
    uint8_t volume;   /* master volume, as set */
} trs_status;

void trs_get_status(const trs_player *p, trs_status *out);
uint8_t trs_get_sync(const trs_player *p); /* parameter of the last sync command */
uint16_t trs_get_pos(const trs_player *p); /* order * 256 + row, low 8 bits each */

typedef struct trs_channel {
    uint8_t active;     /* 1 while a sample sounds */
    uint8_t note;       /* 1..96 (C-0 = 1), 0 none */
    uint8_t instrument; /* 1..128, 0 none */
    uint8_t volume;     /* 0..64, this tick's volume after envelopes and fades */
    uint8_t pan;        /* 0 left .. 255 right */
    uint8_t muted;
    uint8_t level; /* 0..255: loudness for a VU meter (0 silent) */
} trs_channel;

int trs_get_channel(const trs_player *p, uint32_t ch, trs_channel *out);
/* A muted channel goes on playing (its effects, envelopes and position move)
 * but adds nothing to the mix. */
int trs_mute(trs_player *p, uint32_t ch, int muted);

typedef struct trs_length {
    uint64_t frames;    /* once-through length in frames */
    uint8_t loops;      /* 1 when the song then repeats; 0 when no row repeated
                                   * within TRS_DURATION_LIMIT frames (frames is that limit) */
    uint32_t looporder; /* where the repeat begins */
    uint32_t looprow;
} trs_length;

/* trs_duration looks no further than 4 hours: this many frames at 44100, and
 * rate * 3600 * 4 at another rate. */
#define TRS_DURATION_LIMIT ((uint64_t)TRS_RATE * 3600 * 4)

/* Once-through length of the song loaded in p when started at `order`: the
 * frames trs_render gives with repeat 0 after trs_start(order), from there to
 * the end of its subsong's timeline. Computed without mixing; scratch is
 * working memory (another player, overwritten). p itself is not changed.
 * TRS_ESTATE when nothing is loaded. */
int trs_duration(const trs_player *p, uint32_t order, trs_player *scratch, trs_length *out);

/* The frame of the once-through timeline (of the subsong holding `order`) at
 * which row `row` of that order is first played: what trs_status.position
 * reads when that row begins. TRS_EINVAL for a row that timeline never plays
 * (or one past the order count or the pattern), TRS_ESTATE when nothing is
 * loaded. Computed without mixing in scratch, as trs_duration. */
int trs_locate(const trs_player *p, uint32_t order, uint32_t row, trs_player *scratch, uint64_t *frame);

/* Seek by time, exactly: the next frame rendered is frame `frame` of the
 * render that trs_start(p, order) begins (the same channels, effects,
 * envelopes and sample positions, bit for bit), as if those frames had been
 * rendered with the player's repeat count; computed without mixing, the song's
 * ticks run in full and the sample positions move as the mixer moves them.
 * A frame past the song's end leaves it ended. Errors as trs_start. */
int trs_seek_frame(trs_player *p, uint32_t order, uint64_t frame);

/* Game control. A jump to (order, row) made now (trs_seek), when the next
 * row begins, or when the current pattern ends (its last row played, or a
 * pattern break or position jump taken): the next row read is then that
 * row, tempo, speed and sounding notes staying, the pass and the clock going
 * on as the timeline does from it (as trs_seek). A later jump replaces one
 * still waiting; trs_start, trs_seek and trs_seek_frame drop it.
 * TRS_ESTATE when stopped. */
enum { TRS_JUMP_NOW = 0, TRS_JUMP_NEXTROW = 1, TRS_JUMP_PATTERNEND = 2 };
int trs_jump(trs_player *p, uint32_t order, uint32_t row, int when);

/* The host's volume for one channel, 0..64 (64, full, after a load), beside
 * the song's own and the mute; from the next frame. */
int trs_set_channel_volume(trs_player *p, uint32_t ch, uint8_t volume);

/* The song's subsongs: the first from order 0, each further one from the
 * first order no earlier one reached. */
typedef struct trs_subsong {
    uint32_t order;  /* its first order */
    uint64_t frames; /* its once-through length from there (trs_duration) */
} trs_subsong;
/* Writes up to max subsongs to list (list may be NULL with max 0) and their
 * number to *count; computed without mixing in scratch, as trs_duration. */
int trs_subsongs(const trs_player *p, trs_player *scratch, trs_subsong *list, uint32_t max, uint32_t *count);

/* Stems: trs_render's frames at dest, and each channel's own share of them
 * in planes[ch] (TRS_CHANNELS pointers, each NULL or room for `frames`
 * stereo 32-bit frames): the planes add up to dest bit for bit. For scopes
 * per channel, stem export and a game's audio buses. Returns as trs_render. */
uint32_t trs_render_stems(trs_player *p, uint32_t frames, int32_t *dest, int32_t *const *planes);

/* Events: what the song does, each at its exact frame, in the order it
 * happens, into a ring the host provides (no allocation). */
enum {
    TRS_EV_ROW = 1,     /* a row begins: order, row, pattern */
    TRS_EV_ORDER = 2,   /* play moves to another order, or starts in one after a start, a seek
                         * or a jump: before the first row played there (order, row, pattern) */
    TRS_EV_SYNC = 3,    /* a sync command (Sxx, Wxx, EFx): channel, value; repeats too */
    TRS_EV_NOTE = 4,    /* a note starts: channel, value = note 1..96, instrument, volume 0..64 */
    TRS_EV_RELEASE = 5, /* a held note is released (key off): channel, value = its note, instrument */
    TRS_EV_LOOP = 6,    /* a pattern loop jumps back: order, row = the row it plays again */
    TRS_EV_END = 7      /* the song has ended: order, row = the last row played */
};

typedef struct trs_event {
    uint64_t frame;               /* frames since trs_start (trs_status.frame) at which it happens:
                                   * the first frame of the tick that does it */
    uint8_t type;                 /* TRS_EV_* */
    uint8_t channel;              /* SYNC, NOTE, RELEASE */
    uint8_t value;                /* SYNC: the parameter; NOTE, RELEASE: the note */
    uint8_t instrument;           /* NOTE, RELEASE: 1..128 */
    uint8_t volume;               /* NOTE: 0..64 */
    uint16_t order, row, pattern; /* ROW, ORDER, LOOP, END */
} trs_event;

/* Gives the player a ring of `capacity` events at `ring` (the host's memory,
 * which must stay while attached); NULL or 0 detaches it. Attaching empties
 * it. trs_load detaches it, as do the seeks while they work (a seek by frame
 * tells nothing of the frames it passes). When the ring is full, further
 * events are not written but counted. */
int trs_set_events(trs_player *p, trs_event *ring, uint32_t capacity);

/* Moves up to `max` of the oldest events to `out` and returns how many; `lost`
 * (may be NULL) gets how many events did not fit since the last call (they
 * came after every event the ring held when it was full), and the count
 * starts again. */
uint32_t trs_get_events(trs_player *p, trs_event *out, uint32_t max, uint32_t *lost);

#ifdef __cplusplus
}
#endif

#endif
