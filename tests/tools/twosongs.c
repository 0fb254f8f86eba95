/* An outside host: checks two TRS files, plays them at once on two players
 * (the second once through) and prints what each gave. Usage: twosongs A B */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "trscheck.h"
#include "trsengine.h"

static trs_player players[2], scratch;
static uint8_t *images[2];
/* Room for 1024 stereo frames. Both players render into it in turn, so each block is measured
   before the next call overwrites it. */
static int16_t out[2 * 1024];

/* Finds the size by seeking to the end, then reads the whole file. Returns NULL on failure;
   otherwise the buffer belongs to the caller. */
static uint8_t *readall(const char *path, size_t *len) {
    FILE *f = fopen(path, "rb");
    uint8_t *b;
    long n;
    if (f == NULL || fseek(f, 0, SEEK_END) != 0 || (n = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0)
        return NULL;
    /* The extra byte keeps an empty file from asking for malloc(0), which may return NULL and
       would look like a failure. */
    b = malloc((size_t)n + 1);
    if (b == NULL || fread(b, 1, (size_t)n, f) != (size_t)n) return NULL;
    fclose(f);
    *len = (size_t)n;
    return b;
}

int main(int argc, char **argv) {
    char why[200];
    int i;
    uint64_t peak[2] = {0, 0}, frames[2] = {0, 0};
    trs_length len;
    if (argc != 3) {
        fprintf(stderr, "usage: twosongs A.trs B.trs\n");
        return 2;
    }
    for (i = 0; i < 2; i++) {
        size_t n = 0;
        images[i] = readall(argv[1 + i], &n);
        if (images[i] == NULL) return 2;
        /* The check comes before trs_load, so a refused file is reported with its reason and never
           reaches a player. */
        if (trs_check(images[i], n, why, sizeof why) != 0) {
            fprintf(stderr, "%s: %s\n", argv[1 + i], why);
            return 1;
        }
        if (trs_load(&players[i], images[i], n) != TRS_OK) return 1;
    }
    if (trs_duration(&players[1], 0, &scratch, &len) != TRS_OK) return 1;
    /* With repeat off, the second player delivers fewer frames than asked once its song is over,
       and the loop below depends on that to end. */
    trs_set_repeat(&players[1], 0);
    trs_start(&players[0], 0);
    trs_start(&players[1], 0);
    for (;;) {
        uint32_t got[2], k;
        for (i = 0; i < 2; i++) {
            got[i] = trs_render16(&players[i], 1024, out);
            frames[i] += got[i];
            for (k = 0; k < 2 * got[i]; k++) {
                /* The sample is promoted to int before the minus, so -32768 gives 32768 without
                   overflow. */
                uint64_t v = (uint64_t)(out[k] < 0 ? -out[k] : out[k]);
                if (v > peak[i]) peak[i] = v;
            }
        }
        /* Both players have had their turn by now, so the first is ahead: with 42336 frames in the
           second song, the 42nd round brings 352 of them while the first reaches 43008. */
        if (got[1] < 1024) break;
    }
    printf("second song %llu frames (length %llu), first %llu frames; peaks %llu %llu\n",
           (unsigned long long)frames[1], (unsigned long long)len.frames, (unsigned long long)frames[0],
           (unsigned long long)peak[0], (unsigned long long)peak[1]);
    /* The once-through song ends at its length; the other plays on meanwhile. */
    return frames[1] == len.frames && frames[0] > frames[1] && peak[0] > 0 && peak[1] > 0 ? 0 : 1;
}
