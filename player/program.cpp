// The console program: open the output, start the song, wait for a key,
// stop and close. A device that cannot be opened only means silence, and a
// line on the error stream.
#include "program.h"

#include "consolekey.h"
#include "output.h"

int tarslemain(void *window, uint8_t *image, int keyfd, FILE *out, FILE *err) {
    // Without a device the song plays unheard; one line says so, apart from the output.
    if (!soundinit(window, image)) {
        fprintf(err, "tarsle: %s, playing in silence\n", soundfailure());
        fflush(err);
    }
    lockedstartplay(0);
    fputs("playing...\n", out);
    fflush(out);
    waitkey(keyfd);
    lockedstopplay();
    soundclose();
    fputs("we are very good.\n", out);
    fflush(out);
    return 0;
}
