// The console program's steps, apart from where its module and window come
// from, so that tests can run them against any sound backend.
#ifndef TRS_PLAYER_PROGRAM_H
#define TRS_PLAYER_PROGRAM_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Plays the image of len bytes until a key arrives on keyfd, printing the two
// messages on out, and on err the one line that says the device could not be
// opened. Returns the exit status (always 0: playing in silence is no failure).
int tarslemain(void *window, uint8_t *image, size_t len, int keyfd, FILE *out, FILE *err);

// tarsle plays the song it carries and takes no arguments: given any, it says
// so on err, points to trsplay and returns 2; otherwise it returns 0.
int tarsleargs(int argc, const char *const *argv, FILE *err);

#endif
