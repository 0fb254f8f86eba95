/* A host of the engine in plain C: loads a TRS file, plays two seconds of it in
 * slices of its own choosing and reports what it saw. Built as C to keep the
 * host header free of C++.
 *
 * The engine trusts an image once its magic matches: this example is for files
 * the host made itself (trsconv output); bytes from elsewhere go through
 * checkmodule (format/check.h) before loadmodule. */
#include <stdio.h>
#include <stdlib.h>

#include "engine.h"

/* The host owns all memory: one zero-filled state, one mix buffer. */
static playstate state;
static int32_t mix[2 * 1000];

static uint8_t *readfile(const char *name) {
    FILE *f = fopen(name, "rb");
    uint8_t *image = NULL;
    long len;
    if (f == NULL) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (len = ftell(f)) > 0 && fseek(f, 0, SEEK_SET) == 0) {
        image = malloc((size_t)len);
        if (image != NULL && fread(image, 1, (size_t)len, f) != (size_t)len) {
            free(image);
            image = NULL;
        }
    }
    fclose(f);
    return image;
}

int main(int argc, char **argv) {
    uint8_t *image;
    uint32_t done = 0, slice = 1;
    int32_t peak = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: hostexample FILE.trs\n");
        return 2;
    }
    image = readfile(argv[1]);
    if (image == NULL) {
        fprintf(stderr, "hostexample: cannot read %s\n", argv[1]);
        return 1;
    }
    /* The image is changed in place and must stay put while it plays. */
    if (!loadmodule(&state, image)) {
        fprintf(stderr, "hostexample: %s is not a TRS image\n", argv[1]);
        free(image);
        return 1;
    }
    startplay(0);
    /* Any slice size gives the same frames; vary it to show that. */
    while (done < 2 * 44100) {
        uint32_t n = 2 * 44100 - done, i;
        if (n > slice) n = slice;
        render(n, mix);
        for (i = 0; i < 2 * n; i++) {
            int32_t v = mix[i] < 0 ? -mix[i] : mix[i];
            if (v > peak) peak = v;
        }
        done += n;
        slice = slice % 900 + 97; /* 1 .. 996, within the mix buffer */
    }
    printf("frames %u position %u:%u sync %u peak %ld\n", (unsigned)done, (unsigned)(getpos() >> 8),
           (unsigned)(getpos() & 0xFF), (unsigned)getsync(), (long)peak);
    stopplay();
    free(image);
    return 0;
}
