// The console program: open the output, start the song, wait for a key,
// stop and close. A device that cannot be opened only means silence.
#include "program.h"

#include "consolekey.h"
#include "output.h"

int tarslemain(void *window, uint8_t *image, int keyfd, FILE *out) {
    soundinit(window, image);  // not examined: without a device the song plays unheard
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
