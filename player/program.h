// The console program's steps, apart from where its module and window come
// from, so that tests can run them against any sound backend.
#ifndef TRS_PLAYER_PROGRAM_H
#define TRS_PLAYER_PROGRAM_H

#include <stdint.h>
#include <stdio.h>

// Plays the image until a key arrives on keyfd, printing the two messages on
// out. Returns the exit status (always 0: there is nothing to report).
int tarslemain(void *window, uint8_t *image, int keyfd, FILE *out);

#endif
