// The synthetic stress songs of the comparison, written as XM files so
// that every player renders the same music.
#ifndef TRS_BENCH_STRESSSONGS_H
#define TRS_BENCH_STRESSSONGS_H

#include <stdint.h>

#include <vector>

// Chip style: 24 channels of tiny forward-looped waveforms (2 to 64 points)
// at high notes, with arpeggios, so that every run between two loop wraps is
// a few frames long.
std::vector<uint8_t> chipsong();

// 32 channels of long looped samples (8-bit and 16-bit, forward and
// ping-pong) at spread pitches: the engine's raw mixing rate.
std::vector<uint8_t> widesong();

// 16 channels of long looped samples (8-bit and 16-bit, forward and
// ping-pong) at high notes: steps of 2 to 6 points a frame.
std::vector<uint8_t> highsong();

// 4 channels and no notes: what every frame costs with nothing to mix (the
// tick clock, the chunks, writing the silence).
std::vector<uint8_t> idlesong();

#endif
