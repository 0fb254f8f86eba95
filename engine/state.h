/* The engine's state block: one song's position, timing, header view,
 * 32 channel records, waveform tables and render-loop fields. Private to
 * the engine: hosts own it as a player's memory (trsengine.h), zero-filled
 * once before the first load; the engine never allocates. Plain C, as the
 * engine's parts are C-callable. */
#ifndef TRS_ENGINE_STATE_H
#define TRS_ENGINE_STATE_H

#include <stdint.h>

#include "trs.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ruleset;

#define TRS_NONE32 0xFFFFFFFFu /* nextorder: no jump pending */

/* A voice fading out: what the mixer reads of a sample that sounded on a
 * channel before a new note or a cut replaced it, with the channel's names,
 * so that one mixing loop takes both. */
typedef struct voicecopy {
    const uint8_t *smpdata;
    int32_t loopend, loopstart, pos;
    uint32_t step, frac;
    uint16_t from[2]; /* left and right gains (before the 8-bit factor) it fades out from */
} voicecopy;

/* A channel's effect memories, one record per effect (all bytes, so that
 * nesting them leaves the channel's layout as it was). */
typedef struct vibstate { /* 4xy, 6xy, Av, Bv vibrato, E4x waveform */
    uint8_t speed;        /* 4xy x*4; shared with volume column Av */
    uint8_t depth;        /* 4xy y*4; shared with volume column Bv */
    uint8_t pos;          /* 0..255 waveform position */
    uint8_t wave;         /* 0..3 */
} vibstate;

typedef struct tremstate { /* 7xy tremolo, E7x waveform, and the volume it leaves (faithful) */
    uint8_t pos;           /* 0..255 */
    uint8_t speed;         /* 7xy x*4 */
    uint8_t depth;         /* 7xy y*4 */
    uint8_t wave;          /* 0..3; faithful 0..7, bit 2: the place stays at an instrument byte */
    uint8_t hold;          /* faithful: 1 while the volume tremolo left lasts */
    uint8_t vol;           /* faithful: that volume, 0..64 */
} tremstate;

typedef struct retrigstate { /* Rxy multi retrigger */
    uint8_t count;           /* tick counter */
    uint8_t interval;        /* y */
    uint8_t vol;             /* x */
} retrigstate;

typedef struct tremorstate { /* Txy tremor */
    uint8_t count;           /* position in the cycle */
    uint8_t len;             /* x + y + 2 */
    uint8_t on;              /* x + 1 */
    uint8_t mute;            /* faithful: 1 while tremor's silence lasts */
    uint8_t param;           /* faithful: last non-zero Txy */
    uint8_t vol;             /* faithful: the volume tremor silenced */
} tremorstate;

typedef struct delaystate { /* EDx: the cell held back (faithful) */
    uint8_t ins;            /* its instrument byte */
    uint8_t vol;            /* its volume-column digit */
    uint8_t off;            /* 1 when it is a key-off */
} delaystate;

typedef struct patloopstate { /* E6x pattern loop */
    uint8_t count;            /* jumps made by the running loop, 0..15; 0 = none running */
    uint8_t row;              /* loop start row, 0..255 of the current pattern */
} patloopstate;

/* The channel's other records, one per concern. */
typedef struct sampleplace { /* the sample that plays and its place in it, for the mixer */
    int32_t loopend;         /* points: the boundary ahead in the current direction */
    int32_t loopstart;       /* points: the other boundary (swapped at every ping-pong turn) */
    int32_t jumppos;         /* points: position request for the next mixer run, -1 = none */
    uint32_t step; /* increment per frame in points, 24 fraction bits (classic: 10-bit values << 14) */
    int32_t pos;   /* whole points */
    uint32_t frac; /* 1/2^32 point */
} sampleplace;

typedef struct pitchchain { /* the pitch: lasting, this tick, the sample's relative note; autovibrato */
    int32_t base;           /* 1/256 semitone (linear) or period (Amiga); larger = lower */
    int32_t cur;            /* this tick, in base's unit; within minpitch..maxpitch once clamped */
    int16_t rel;            /* current sample's relative note and finetune, 1/256 semitone */
    uint8_t avibpos;        /* autovibrato waveform position, wraps */
    uint8_t avibsweep;      /* ticks since the note, counting up to avsweep */
} pitchchain;

typedef struct tonestate { /* 3xx, 5xy, Fv tone portamento, E3x glissando */
    int32_t target;        /* tone portamento target pitch */
    int32_t speed;         /* 3xx: xx*16; shared with volume column Fv: v*256 */
    uint8_t dir;           /* faithful: tone portamento direction, 0 none, 1 down, 2 up */
    uint8_t gliss;         /* E3x: 0 off */
    uint8_t held;          /* faithful: 1 while a glissando's note plays on (its pitches: chanstate.held) */
} tonestate;

typedef struct portastate { /* 1xx, 2xx, E1x, E2x, X1y, X2y portamentos */
    int32_t up;             /* 1xx: xx*16 pitch units per tick */
    int32_t down;           /* 2xx: xx*16 */
    uint8_t fineup;         /* E1x: x */
    uint8_t finedown;       /* E2x: x */
    uint8_t xfineup;        /* X1y: y */
    uint8_t xfinedown;      /* X2y: y */
} portastate;

typedef struct mixplay { /* what the mixer plays this tick */
    uint16_t vol;        /* 0..128 in normal use, never above 255 */
    uint8_t pan;         /* 0 left .. 255 right */
    uint8_t active;      /* 1 while the sample sounds; mixer clears it at the end of an unlooped sample */
    uint8_t flags;       /* TRS_SMP_*: 0x04 16-bit, 0x08 loop, 0x10 ping-pong, 0x20 backwards (mixer only) */
    uint8_t tickramp;    /* faithful: 1 when this tick's change of the gains ramps over the whole tick */
} mixplay;

/* The volume: lasting, this tick, after the update; the fade; the sample's default. */
typedef struct volchain {
    uint8_t base;  /* lasting, 0..64 */
    uint8_t cur;   /* this tick as the commands leave it, 0..64 (faithful: 0xFF while none set it) */
    uint8_t out;   /* this tick after the update: 0..128, the mixer's scale before muting */
    uint16_t fade; /* fade level, 32768 = full, 0 = silent */
    uint8_t keyon; /* 1 while the note is held */
    uint8_t smp;   /* default volume of the current sample, 0..64 */
} volchain;

typedef struct panchain { /* the panning: lasting, this tick; the sample's default */
    uint8_t base;         /* lasting, 0..255, from initpan at start */
    uint8_t cur;          /* this tick: 0 left .. 255 right */
    uint8_t smp;          /* default panning of the current sample */
} panchain;

typedef struct rowcmds { /* the row's commands and the note they act on */
    uint8_t fx;          /* effect whose per-tick handler runs, 0..51; 255 = none */
    uint8_t vol;         /* volume-column command 0..15; 0 = none */
    uint8_t tick;        /* tick argument shared by Kxx, E9x, ECx, EDx */
    uint8_t ins;         /* current instrument 1..insnum, 0 = none yet */
    uint8_t note;        /* last note 1..96 seen on the channel */
} rowcmds;

typedef struct arpstate { /* 0xy arpeggio */
    uint8_t step;         /* 0..2 */
    uint8_t offs[3];      /* semitones 0, x, y */
} arpstate;

typedef struct slidestate { /* volume slides Axy (5xy, 6xy), volume column 6v..Ev, EAx, EBx, Hxy; Pxy */
    uint8_t vol;            /* Axy, shared with 5xy and 6xy: whole parameter */
    uint8_t volcol;         /* volume column 6,7,D,E shared slide amount, stored even when 0 */
    uint8_t fineup;         /* EAx: x */
    uint8_t finedown;       /* EBx: x */
    uint8_t gvol;           /* Hxy: whole parameter (per channel; the volume is song-wide) */
    uint8_t pan;            /* Pxy: whole parameter */
} slidestate;

typedef struct keptparams { /* 9xx's memory; parameters taken after the row tick (faithful) */
    uint8_t offset;         /* 9xx */
    uint8_t param;          /* faithful: effect parameter taken after the row tick */
    uint8_t vol;            /* faithful: volume-column digit taken after the row tick */
} keptparams;

typedef struct envplace { /* the envelopes' places and Lxx's mark */
    uint16_t vtick;       /* ticks spent in the volume envelope's segment starting at vpos */
    uint16_t ptick;       /* ticks spent in the panning envelope's segment starting at ppos */
    uint8_t stop;         /* faithful: bit 0 volume, bit 1 panning envelope stopped past its end by Lxx */
    uint32_t vpos;        /* volume envelope point index */
    uint32_t ppos;        /* panning envelope point index */
} envplace;

typedef struct chanptrs { /* the sample's points and the instrument record */
    const uint8_t *data;  /* first point of the sample inside the image */
    const trsinstr *ins;  /* record of the last note started with an instrument byte, NULL = none */
} chanptrs;

typedef struct heldnote { /* faithful: the pitch a glissando's held note plays (while tone.held) */
    int32_t pitch;        /* that note's pitch; without one, what the last tick played */
    int32_t base;         /* the channel pitch it was rounded from */
} heldnote;

typedef struct ptchan { /* the ProTracker rule set's own */
    int32_t lastpos;    /* the position the last tick left, to see a loop turn */
    int32_t start;      /* the point notes start from (9xx moves it on), -1 = past the end: the loop alone */
    uint8_t swap;       /* instrument whose sample takes over where the playing one's loop ends, 0 = none,
                          255 = an empty slot: the voice ends there */
    uint8_t delaynote;  /* the note 1..96 an EDx holds back until its tick, 0 = none */
} ptchan;

typedef struct s3mchan { /* the Scream Tracker 3 rule set's own */
    uint32_t c2spd;      /* the current sample's C-4 rate in Hz, 1..65535 */
    int32_t arpperiod;   /* the period the last arpeggio tick played */
    int32_t offset;      /* points: where the last note started, for a note without instrument */
    int32_t slideper;    /* Exx, Fxx: period change per tick after the row tick (negative: up) */
    int32_t slidefine;   /* Exx, Fxx: period change on the row's first ticks (fine forms) */
    uint8_t mem;         /* last non-zero parameter of any command */
    uint8_t note;        /* the note playing, 0..95 */
    uint8_t finevib;     /* 1: the vibrato is Uxy's, a quarter of Hxy's depth */
    uint8_t vibdepth;    /* Hxy, Uxy: the depth digit y */
    uint8_t arplast;     /* 1: the last row's command was an arpeggio */
    uint8_t cut;         /* 1: the note was cut (^^ or SCx), which no retrigger restarts */
    uint8_t delaynote;   /* SDx: the cell held back, note 0 none, 1..97 */
    uint8_t delayins;
    uint8_t delayvol;  /* volume byte, 0 none */
    uint8_t tickdelay; /* the first channel's: S6x's extra ticks for the row, 0 none */
    uint8_t ticktaken; /* the first channel's: extra ticks this pass of the row has played */
    uint8_t vol0rows;  /* rows in a row a looped note has had volume 0, up to 3 */
} s3mchan;

/* One channel, a record per concern. The records reached on every tick lie
 * within a one-byte displacement, which keeps the small engine's code short
 * (internal.h asserts it): the 32-bit records first, then the 16-bit ones,
 * then the bytes, so that none needs padding, and the envelopes' places last
 * (their point indices, read once a tick, start past 127 bytes). The
 * pointers, a held glissando's pitches and the other trackers' records
 * follow. */
typedef struct chanstate {
    sampleplace smp;      /* the sample's place, for the mixer */
    pitchchain pitch;     /* the pitch chain, with autovibrato's place */
    tonestate tone;       /* tone portamento and glissando */
    portastate porta;     /* the portamentos */
    mixplay mix;          /* what the mixer plays this tick */
    volchain vol;         /* the volume chain */
    panchain pan;         /* the panning chain */
    rowcmds cmd;          /* the row's commands */
    vibstate vib;         /* 4xy, 6xy, Av, Bv vibrato, E4x waveform */
    tremstate trem;       /* 7xy tremolo, E7x waveform, and the volume it leaves (faithful) */
    arpstate arp;         /* 0xy arpeggio */
    slidestate slide;     /* volume and panning slides */
    retrigstate retrig;   /* Rxy multi retrigger */
    tremorstate tremor;   /* Txy tremor */
    patloopstate patloop; /* E6x pattern loop */
    keptparams kept;      /* 9xx's memory, parameters taken after the row tick (faithful) */
    delaystate delay;     /* faithful: the cell held back by EDx */
    envplace env;         /* the envelopes' places */
    chanptrs ptr;         /* the sample's points and the instrument record */
    heldnote held;        /* faithful: a glissando's held note */
    ptchan pt;            /* MOD */
    s3mchan s3m;          /* S3M */
    uint8_t started;      /* the song clock's: 1 once a note started, until the events have told it */
} chanstate;

/* A channel's volume ramp, the mixer's alone (rule sets with rampframes):
 * every change of the gains moves over rampframes frames, a new note fades in
 * from 0 and the voice it replaces (or a cut one) fades out beside it. Gains
 * before the 8-bit factor 256, as the panning gives them (within 16 bits). */
typedef struct chanramp {
    const uint8_t *lastdata; /* the sample the last chunk played (NULL: none sounded), with its */
    int32_t lastloopend, lastloopstart, lastpos; /* boundaries, place, step and flags */
    uint32_t lastfrac, laststep;
    uint16_t rampfrom[2]; /* gains the running ramp starts from */
    uint16_t rampto[2];   /* the gains it moves to, and mixes at once it ends */
    uint16_t rampleft;    /* frames of the ramp still to mix, 0 = none runs (5 ms: below 1000 at 192000) */
    uint16_t tailleft;    /* frames of the fade-out still to mix, 0 = none */
    uint16_t ramplen;     /* the running ramp's frames (its longer side's) */
    uint8_t lastflags, tailflags;
    uint8_t rampwhole; /* 1: the running ramp moves both sides over ramplen frames, to the next tick */
    voicecopy tail;    /* the voice fading out */
} chanramp;

/* The song's records, one per concern. */
/* The render loop: only tickrest carries from one call to the next; never reset by load or start. */
typedef struct renderloop {
    uint32_t framesleft; /* frames still to produce in this call */
    uint32_t tickrest;   /* rest of the current tick, 1/256 frame */
} renderloop;

typedef struct hoststate { /* the host interface's own fields: set up by load and start */
    uint64_t frame;        /* song frames rendered since the start */
    uint32_t muted;        /* bit k: channel k mixes nothing; kept by start, cleared by trs_load */
    int32_t repeat;        /* passes still to play after this one, -1 forever */
    uint8_t playing;       /* 0 stopped, 1 playing */
    uint8_t paused;        /* 1: render writes silence and moves nothing */
    uint8_t ended;         /* 1 once the last counted pass has ended */
    uint8_t looping;       /* a pattern loop was counting before the current tick */
    uint16_t loopticks;    /* ticks since a pattern loop began counting, held at 65535 */
    uint8_t flowonly;      /* 1: ticks move rows, orders, speed and tempo only (length count) */
} hoststate;

typedef struct songmix { /* the song's levels and panning law */
    uint8_t master;      /* 64 = song level, keep within 0..127; load: 64, start keeps it */
    uint8_t global;      /* 0..64; start: 64 */
    uint8_t powerpan;    /* 1: the tracker's constant-power panning, set by the faithful rule set's load */
} songmix;

typedef struct seqstate { /* the sequencer; "start" marks what startplay sets */
    uint32_t row;         /* start: 0 */
    uint32_t order;       /* start: n */
    uint32_t nextorder;   /* pending order, TRS_NONE32 = none; start: n */
    uint32_t nextrow;     /* row where the pending order begins; start: 0 */
    uint32_t patrows;     /* rows of the current pattern */
    uint32_t tempo;       /* BPM; start: inittempo */
    uint32_t breakrow;    /* row where the next pattern starts when this one runs out; start: 0 */
    uint8_t tick;         /* tick within the row; start: speed - 1 */
    uint8_t speed;        /* ticks per row; start: initspeed */
    uint8_t newrow;       /* 1 on a tick that read a row */
    uint8_t patdelay;     /* row-long waits left; survives startplay */
    uint8_t syncval;      /* last sync command parameter; start: 0 */
    uint8_t loopjump;     /* faithful: 1 when a pattern loop set nextorder, as the last to set it */
    uint8_t tickdelay;    /* ticks each pass of the row plays on past its last one (a fine pattern delay) */
    uint8_t ticktaken;    /* of those, the ones this pass has played */
} seqstate;

typedef struct songclock { /* the song's place on its once-through timeline */
    uint64_t songpos;      /* the next frame's place on the timeline */
    uint64_t loopframe;    /* the timeline's frame of the row a further pass begins at */
    uint64_t tickframe;    /* frames since the start at which the current tick began */
} songclock;

typedef struct eventring { /* the host's event ring, NULL = none */
    void *ring;            /* trs_event[cap] */
    uint32_t cap;          /* its slots */
    uint32_t head;         /* the oldest event's slot */
    uint32_t count;        /* events held */
    uint32_t lost;         /* events that did not fit since the host last took them */
} eventring;

typedef struct hostjump { /* a host's jump waiting */
    uint8_t when;         /* 0 none, TRS_JUMP_NEXTROW, TRS_JUMP_PATTERNEND */
    uint8_t ordertold;    /* 1 from a start, seek or jump until a row is read: the events tell its order */
    uint32_t order;       /* where it goes */
    uint32_t row;
} hostjump;

typedef struct loadtables { /* built by load: the waves, and the faithful mode's own tables */
    int8_t waves[4 * 256];  /* sine, ramp up, square, ramp down; index table*256 + position */
    uint16_t panpower[257]; /* constant-power pan gain in 1/65536 for a side's share k of 256 */
    trsinstr ghost;         /* what a note plays whose instrument number names no instrument */
    uint32_t expcoarse[48]; /* 2^31 * 2^(-64 i / 3072), rounded: the coarse part of a fraction of an octave */
    uint32_t expfine[64];   /* 2^31 * 2^(-i / 3072), rounded: the fine part */
} loadtables;

typedef struct hostsettings { /* the host's, kept by load and start */
    uint8_t noramp;           /* 1: the host asked for the unramped mix */
    uint8_t narrowing;        /* MOD: 100 - the stereo separation in percent; 0 (full) after trs_load */
} hostsettings;

typedef struct ptsong { /* the ProTracker rule set's own, kept by load and start */
    uint8_t oldtempo;   /* the tempo before the one Fxx set on row setrow */
    uint32_t setrow;    /* order * 256 + row + 1 of that Fxx, 0 = none */
} ptsong;

typedef struct outputrate { /* the output rate: 44100 after every load, set by trs_set_rate while stopped */
    uint32_t hz;            /* frames per second */
    uint32_t stepscale;     /* 44100 / hz in 2^-24: the rule sets' steps, given at 44100, to the rate */
} outputrate;

typedef struct playstate {
    /* The records reached most often come first, where a one-byte
     * displacement reaches them; those reached seldom wait behind the tables. */
    renderloop loop; /* never reset by load or start */
    hoststate host;  /* kept by a load (trs_load clears the whole state) */

    /* From here to the channels: what a load clears, record by record (control.cpp). */
    songmix mix;
    seqstate seq;
    const struct ruleset *rules; /* the rules that play the module, chosen by load from the header */

    /* header copy: the first TRS_FIXEDSIZE bytes of the image. The tables keep
     * their offsets; their relocated form is held as native pointers below,
     * since an address does not fit a 32-bit entry on every host. */
    trsheader hdr;
    const trsinstr *insaddr[TRS_MAXINSTR];   /* image + instab[n]; image itself for 0 */
    const uint8_t *pataddr[TRS_MAXPATTERNS]; /* image + pattab[n] */
    const uint8_t *smpaddr[TRS_MAXSAMPLES];  /* image + smptab[n] */

    /* reached seldom */
    const uint8_t *patptr; /* the sequencer's: next row's first byte in the current pattern */
    uint32_t inittempo;    /* BPM at the start: the header's, or its extension record's (1..1000) */
    songclock clock;
    eventring ev;
    uint8_t chanatten[TRS_MAXCHANNELS]; /* 64 - the host's volume for channel k (0..64) */
    hostjump jump;

    chanstate chans[TRS_MAXCHANNELS]; /* zeroed by startplay */
    /* What play moves lies before hdr or from patptr to here: the song clock's
     * walks (clock.cpp) run on the state itself and put those bytes back. */
    chanramp ramps[TRS_MAXCHANNELS]; /* the channels' ramps, zeroed with them */

    loadtables tab;

    uint8_t seen[(TRS_MAXORDERS + 1) * TRS_MAXROWS / 8]; /* rows read in this pass, bit order * 256 + row */
    /* behind everything load and start clear */
    hostsettings opt;
    ptsong pt;
    outputrate rate;
} playstate;

#ifdef __cplusplus
}
#endif

#endif
