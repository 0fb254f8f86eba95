/* SPDX-License-Identifier: Zlib */
/* The converter for hosts (C99 and C++): module bytes in memory to a TRS image
 * that trs_load (trsengine.h) plays, with the options of trsconv, its warnings
 * and refusals as text, and the title and names the module holds.
 *
 * Everything the conversion gives lands in one buffer the host provides:
 *
 *     size_t need;
 *     trs_convert_size(bytes, len, NULL, NULL, &need);     // converts once to measure
 *     void *buf = my_alloc(need);
 *     trs_conversion c;
 *     if (trs_convert(bytes, len, NULL, NULL, buf, need, &c) == TRS_CONV_OK)
 *         trs_load(&player, c.image, c.imagelen);           // checked already
 *
 * With no allocator (mem NULL) the size covers the conversion's working
 * memory too, and trs_convert allocates nothing: it works inside the buffer.
 * With an allocator, the working memory comes from it (and is given back
 * before the call returns), and the size covers the result alone. Pass the
 * same source, options and allocator (or none) to both calls. The size query
 * itself takes its working memory from the allocator, or from malloc without
 * one. (A refused source costs the C++ runtime one small exception object
 * from malloc in either call.)
 *
 * The buffer holds the image and every string the result points to; the
 * result stays valid as long as the buffer does. Names are the module's own
 * bytes (ASCII mostly, sometimes a DOS code page, never checked): escape
 * them before printing them on a terminal.
 *
 * Calls on different buffers may run at once on different threads. */
#ifndef TRSCONVERT_H
#define TRSCONVERT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TRS_CONV_OK = 0,
    TRS_CONV_EINVAL = -1,   /* a null pointer where one is needed, or a panning table past 5 */
    TRS_CONV_EREFUSED = -4, /* the source cannot be converted: the result's refusal says why */
    TRS_CONV_ESPACE = -5,   /* the buffer is smaller than the size query gave */
    TRS_CONV_ENOMEM = -6    /* the allocator (or, in the size query, malloc) gave no memory */
};

/* trsconv's switches; all zero (or NULL) is trsconv without switches. */
typedef struct trs_convopts {
    int panmode; /* 0..5: the initial channel panning table, as -p0..-p5 */
    int plain;   /* nonzero: sample data stored plain, as -d+ (default: delta-coded) */
    int classic; /* nonzero: the classic image and its refusals, as -c */
} trs_convopts;

/* Working memory. alloc returns size bytes aligned for any type, or NULL;
 * free gets back what alloc gave, with the same size. */
typedef struct trs_allocator {
    void *(*alloc)(void *user, size_t size);
    void (*free)(void *user, void *ptr, size_t size);
    void *user;
} trs_allocator;

typedef struct trs_instrument {
    const char *name;
    uint32_t samplecount;       /* 0 where the format's instruments are samples (MOD, S3M) */
    const char *const *samples; /* the names of its samples, in the file's order */
} trs_instrument;

typedef struct trs_conversion {
    uint8_t *image; /* the TRS image, checked, writable for trs_load; NULL when refused */
    size_t imagelen;
    const char *refusal;         /* why the source was refused, one line; NULL on success */
    uint32_t warningcount;       /* things converted with a change the user should know */
    const char *const *warnings; /* one line each, without a line end */
    const char *format;          /* "XM", "MOD", "S3M": the format read; "" when not recognised */
    const char *tracker;         /* the program that saved the module, where the file names it */
    const char *title;
    const char *message;      /* the song's message, lines ending in '\n'; "" where the format has none */
    uint32_t instrumentcount; /* every instrument the file holds, empty ones included */
    const trs_instrument *instruments; /* instrument k (as the notes number them) is instruments[k - 1] */
} trs_conversion;

/* The buffer size trs_convert needs for this source, options and allocator:
 * TRS_CONV_OK, or TRS_CONV_EREFUSED (*size then holds the refusal's text),
 * TRS_CONV_ENOMEM, TRS_CONV_EINVAL. opts and mem may be NULL. */
int trs_convert_size(const uint8_t *src, size_t len, const trs_convopts *opts, const trs_allocator *mem,
                     size_t *size);

/* Converts into buf (any alignment) and fills *out: TRS_CONV_OK, or
 * TRS_CONV_EREFUSED with out->refusal, TRS_CONV_ESPACE, TRS_CONV_ENOMEM,
 * TRS_CONV_EINVAL (then *out is zeroed). */
int trs_convert(const uint8_t *src, size_t len, const trs_convopts *opts, const trs_allocator *mem, void *buf,
                size_t bufsize, trs_conversion *out);

#ifdef __cplusplus
}
#endif

#endif
