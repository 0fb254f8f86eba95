// The console program: open the output, start the song, wait for a key,
// stop and close. A device that cannot be opened only means silence, and a
// line on the error stream.
#include "program.h"

#include "consolekey.h"
#include "output.h"
#include "showname.h"

int tarslemain(void *window, uint8_t *image, size_t len, int keyfd, FILE *out, FILE *err) {
    // Without a device the song plays unheard; one line says so, apart from the output.
    if (!soundinit(window, image, len)) {
        fputs("tarsle: ", err);
        fputs(soundfailure(), err);
        fputs(", playing in silence\n", err);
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

int tarsleargs(int argc, const char *const *argv, FILE *err) {
    if (argc <= 1) return 0;
    // No formatted printing: the program stays free of a formatting library.
    // The argument is shown escaped: its bytes must not drive the terminal.
    fputs("tarsle: plays only the song it carries and takes no arguments (given: ", err);
    putname(argv[1], err);
    fputs(")\nto play a file, use: trsplay ", err);
    putname(argv[1], err);
    fputs("\n", err);
    fflush(err);
    return 2;
}
