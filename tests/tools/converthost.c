/* A host outside the tree, built against the installed package: reads a module
 * into memory, converts it with the converter's calls into a buffer of the
 * queried size, prints what the module says of itself, plays it from order 0
 * and holds SECONDS of its 16-bit frames against a WAV file's data (the
 * renderer's, 44-byte header). Exit 0 when every frame is the same. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trscheck.h"
#include "trsconvert.h"
#include "trsengine.h"

/* Works as one pass through main, and the order of the calls matters: both files are read whole, a
   size query comes before the conversion, and the image is checked, loaded and started before a
   frame is rendered. A stage that fails prints a line to standard error and ends the run with
   status 1; a wrong argument count gives 2. The comparison ends at the first sample that differs. */
static trs_player player;

/* The caller owns the returned buffer and frees it. On failure the result is NULL and *len keeps
   its old value. */
static unsigned char *readall(const char *path, size_t *len) {
    FILE *f = fopen(path, "rb");
    unsigned char *b = NULL;
    long n;
    if (!f) return NULL;
    /* The extra byte keeps the malloc size above zero, so an empty file gives a buffer and length
       0, not a failure. */
    if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0 &&
        (b = malloc((size_t)n + 1)) != NULL && fread(b, 1, (size_t)n, f) == (size_t)n) {
        *len = (size_t)n;
    } else {
        free(b);
        b = NULL;
    }
    fclose(f);
    return b;
}

int main(int argc, char **argv) {
    size_t srclen = 0, wavlen = 0, need = 0, frames, at;
    unsigned char *src, *wav, *buf;
    trs_conversion c;
    int16_t out[2 * 1024];
    char why[128];
    uint32_t i, s;
    int status;
    if (argc != 4) {
        fprintf(stderr, "usage: converthost MODULE SECONDS REFERENCE.wav\n");
        return 2;
    }
    src = readall(argv[1], &srclen);
    wav = readall(argv[3], &wavlen);
    /* The 44-byte minimum keeps the unsigned wavlen - 44 below from wrapping. */
    if (!src || !wav || wavlen < 44) {
        fprintf(stderr, "converthost: cannot read %s or %s\n", argv[1], argv[3]);
        return 1;
    }
    status = trs_convert_size(src, srclen, NULL, NULL, &need);
    if (status != TRS_CONV_OK || !(buf = malloc(need))) {
        fprintf(stderr, "converthost: size query gave %d\n", status);
        return 1;
    }
    status = trs_convert(src, srclen, NULL, NULL, buf, need, &c);
    if (status != TRS_CONV_OK) {
        fprintf(stderr, "converthost: %d: %s\n", status, c.refusal ? c.refusal : "");
        return 1;
    }
    for (i = 0; i < c.warningcount; i++) printf("warning: %s\n", c.warnings[i]);
    printf("format: %s\ntitle: %s\n", c.format, c.title);
    for (i = 0; i < c.instrumentcount; i++) {
        printf("instrument %u: %s\n", (unsigned)(i + 1), c.instruments[i].name);
        for (s = 0; s < c.instruments[i].samplecount; s++)
            printf("  sample %u: %s\n", (unsigned)s, c.instruments[i].samples[s]);
    }
    if (trs_check(c.image, c.imagelen, why, sizeof why) != 0 ||
        trs_load(&player, c.image, c.imagelen) != TRS_OK || trs_start(&player, 0) != TRS_OK) {
        fprintf(stderr, "converthost: the image does not play: %s\n", why);
        return 1;
    }
    frames = (size_t)atoi(argv[2]) * TRS_RATE;
    /* A frame is two 16-bit samples, 4 bytes: a file of 176444 bytes holds (176444 - 44) / 4 =
       44100 frames. */
    if ((wavlen - 44) / 4 != frames) {
        fprintf(stderr, "converthost: the reference holds %lu frames, not %lu\n",
                (unsigned long)((wavlen - 44) / 4), (unsigned long)frames);
        return 1;
    }
    for (at = 0; at < frames; at += 1024) {
        /* The last block may be short: 2500 frames go as 1024, 1024 and 452. */
        size_t n = frames - at < 1024 ? frames - at : 1024, k;
        trs_render16(&player, (uint32_t)n, out);
        for (k = 0; k < 2 * n; k++) {
            /* at counts frames and k single samples, so at 1024 and k 3 the sample starts at byte
               44 + 2 * (2048 + 3) = 4146. */
            const unsigned char *w = wav + 44 + 2 * (2 * at + k);
            int16_t ref = (int16_t)(uint16_t)(w[0] | w[1] << 8);
            if (out[k] != ref) {
                fprintf(stderr, "converthost: frame %lu differs: %d, the renderer %d\n",
                        (unsigned long)(at + k / 2), out[k], ref);
                return 1;
            }
        }
    }
    printf("frames: %lu the same\n", (unsigned long)frames);
    free(buf);
    free(src);
    free(wav);
    return 0;
}
