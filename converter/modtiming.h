// How long a MOD plays once through, from its song flow alone (speed and
// tempo, jumps, breaks, pattern loops and delays): the reader compares CIA
// timing (Fxx from 0x20 sets the tempo) with vblank timing (every Fxx sets
// the speed), as the players tell an old vblank song from its length.
#ifndef TRS_CONVERTER_MODTIMING_H
#define TRS_CONVERTER_MODTIMING_H

#include <stdint.h>

#include <vector>

struct modflow {
    unsigned channels = 4;
    unsigned songlen = 1;
    const uint8_t *orders = nullptr;  // songlen pattern numbers, each below patterns
    // The effect and parameter of every cell: [pattern][row * channels + channel],
    // Exy as effect 14 with its whole parameter.
    std::vector<std::vector<uint16_t>> fx;  // effect << 8 | parameter
};

// The seconds until the song first comes back to a row it played (outside a
// pattern loop), stops (F00) or reaches 30 minutes.
double modseconds(const modflow &f, bool vblank);

// CIA timing that makes a song last 8 minutes or more where vblank timing
// makes it shorter marks an old vblank song.
bool playsinvblank(const modflow &f);

#endif
