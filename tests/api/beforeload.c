/* The seven original calls before any loadmodule: each acts on no state,
 * so none may reach one. A program of its own, since the calls keep their
 * current state for the whole process. */
#include <stdio.h>

#include "engine.h"

int main(void) {
    int32_t frames[2 * 64];
    for (int i = 0; i < 2 * 64; i++) frames[i] = 1;
    setmastervol(50);
    startplay(0);
    stopplay();
    render(64, frames);
    for (int i = 0; i < 2 * 64; i++) {
        if (frames[i] != 0) {
            fprintf(stderr, "render before a load wrote %d at %d\n", (int)frames[i], i);
            return 1;
        }
    }
    if (getsync() != 0 || getpos() != 0) {
        fprintf(stderr, "sync %d, position %d before a load\n", getsync(), getpos());
        return 1;
    }
    return 0;
}
