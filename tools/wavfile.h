// WAV output: 44100 Hz, 16-bit, stereo, behind the plain 44-byte header, to a
// file or to standard output.
#ifndef TRS_TOOLS_WAVFILE_H
#define TRS_TOOLS_WAVFILE_H

#include <stdint.h>
#include <stdio.h>

#include <array>
#include <string>

// Largest frame count whose sizes still fit the header's 32-bit fields.
constexpr uint64_t MAXWAVFRAMES = (uint64_t{0xFFFFFFFF} - 36) / 4;

// The header for a file of the given number of frames (at most MAXWAVFRAMES).
std::array<uint8_t, 44> wavheader(uint32_t frames);

// An open WAV output. A file is written with a provisional header that finish
// completes; standard output, which may be a pipe, needs the frame count first.
class wavout {
public:
    wavout() = default;
    wavout(const wavout &) = delete;
    wavout &operator=(const wavout &) = delete;
    ~wavout();  // closes; an output that was not finished is removed (a file) or left short

    // name "-" is standard output, for which frames must be the final count.
    // Returns an empty string, or why the output cannot be opened.
    std::string open(const std::string &name, uint32_t frames);
    bool write(const int16_t *samples, uint32_t frames);
    std::string writeerror() const;  // why the last write failed
    // Writes the final header (files) and closes; empty string or the error.
    std::string finish(uint32_t frames);
    bool tostdout() const { return stdout_; }

private:
    FILE *f_ = nullptr;
    bool stdout_ = false;
    bool finished_ = false;
    std::string name_;
};

#endif
