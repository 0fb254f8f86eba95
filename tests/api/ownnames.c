/* A host with its own functions named like parts of a player (render, load,
 * start, playtick, mixchunk, ...) links against the engine and plays: the
 * engine's own parts are not visible to it. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trsengine.h"

static int calls;
int xmclassicrules[4] = {1, 2, 3, 4};
float render(float x) {
    calls++;
    return x * 2;
}
int load(const char *s) {
    calls++;
    return (int)strlen(s);
}
int start(void) {
    calls++;
    return 7;
}
void playtick(void) { calls++; }
void triggernote(void) { calls++; }
int mixchunk(int n) {
    calls++;
    return n + 1;
}
void loadmodule(void) { calls++; }

int main(int argc, char **argv) {
    static trs_player p;
    static int32_t mix[2 * 4410];
    FILE *f;
    static uint8_t image[1 << 22];
    size_t len;
    uint32_t i, got;
    int64_t energy = 0;
    if (argc != 2) return 2;
    f = fopen(argv[1], "rb");
    if (f == NULL) return 2;
    len = fread(image, 1, sizeof image, f);
    fclose(f);
    if (trs_load(&p, image, len) != TRS_OK || trs_start(&p, 0) != TRS_OK) return 1;
    got = trs_render(&p, 4410, mix);
    for (i = 0; i < 2 * 4410; i++) energy += mix[i] < 0 ? -mix[i] : mix[i];
    playtick();
    triggernote();
    loadmodule();
    if (got != 4410 || energy == 0 || render(1.5f) != 3.0f || load("abc") != 3 || start() != 7 ||
        mixchunk(1) != 2 || xmclassicrules[2] != 3 || calls != 7) {
        printf("host's own names broken: got %u energy %lld calls %d\n", got, (long long)energy, calls);
        return 1;
    }
    printf("played %u frames beside the host's own names\n", got);
    return 0;
}
