// The judge of the trackers' own test modules, from a player's rendered output
// alone (44100 Hz, interleaved 16-bit stereo): no engine state is read, so the
// same verdict holds for this engine in the suite and for the peers in
// `make fidelity`. Each case has a kind, read from the module itself (its
// pans, sample names and the test's description):
// - leftright: the left side is the player, the right side the tracker's own
//   recording (or a second channel that must sound the same); their 10 ms
//   loudness envelopes must agree.
// - pitch: as leftright, and the strongest spectral peak of each 93 ms frame
//   must agree within 25 cents.
// - quiet: the module cancels itself (a channel against its own inverse) and
//   must stay silent, except for the short pop where a note starts.
// - words: a spoken-word test (pattern loops and jumps choose which recorded
//   word plays next); each burst of sound is told by its likeness to the
//   module's own samples and the words must come in the order the case gives.
// - recorded: the module holds the tracker's own left and right output as two
//   samples it does not play; the player's left side is judged against the
//   first as leftright judges a pair, its right side against the second.
// - unjudged: the verdict needs ears or FT2's varying playback (see the table).
// Used by tests/trackercases (this engine, the pass set held there) and by
// fidelity (the peers as the reference count); the tables of files and kinds
// per format are in cases.h.
#ifndef TRS_FIDELITY_JUDGE_H
#define TRS_FIDELITY_JUDGE_H

#include <stddef.h>
#include <stdint.h>

#include <complex>
#include <string>
#include <vector>

namespace trsjudge {

enum class kind { leftright, pitch, quiet, words, recorded, unjudged };

const char *kindname(kind k);

struct verdict {
    bool pass = false;
    std::string why;  // what failed first and where, "" on a pass
};

// Judges `frames` interleaved stereo frames at 44100 Hz. `tickseconds` is the
// song's tick length at its initial tempo (2.5 / BPM), which sets how long an
// error may last (a tick and a half plus 5 ms, at least 25 ms).
verdict judge(kind k, const int16_t *pcm, size_t frames, double tickseconds);

// Judges a words test: `voices` are the module's samples as they play (one
// point a frame), `expected` the sample numbers (1 = voices[0]) in the order
// they must sound, space-separated, with a last group in brackets that goes
// on for as long as the rendering does, at least one word of it ("1 4 (2 3)").
// A burst after a quiet gap continues the word before when its voice goes on
// within `slack` frames of where the word's start matched it.
verdict judgewords(const int16_t *pcm, size_t frames, const std::vector<std::vector<int16_t>> &voices,
                   const char *expected, long slack = 441);

// Judges a recorded test: the output's sides against the recordings.
verdict judgerecorded(const int16_t *pcm, size_t frames, const std::vector<int16_t> &left,
                      const std::vector<int16_t> &right, double tickseconds);

// The words the bursts of pcm are told as (0 where none fits), for reports.
std::vector<int> heardwords(const int16_t *pcm, size_t frames,
                            const std::vector<std::vector<int16_t>> &voices, long slack = 441);

// The discrete Fourier transform of a in place (radix 2: a's size a power of
// two), for the pitch measures of the judge and of make fidelity.
void fft(std::vector<std::complex<double>> &a);

}  // namespace trsjudge

#endif
