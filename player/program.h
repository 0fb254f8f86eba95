// The console program's steps, apart from where its module and window come
// from, so that tests can run them against any sound backend.
#ifndef TRS_PLAYER_PROGRAM_H
#define TRS_PLAYER_PROGRAM_H

#include <stdint.h>
#include <stdio.h>

// Plays the image until a key arrives on keyfd, printing the two messages on
// out, and on err the one line that says the device could not be opened.
// Returns the exit status (always 0: playing in silence is no failure).
int tarslemain(void *window, uint8_t *image, int keyfd, FILE *out, FILE *err);

#endif
