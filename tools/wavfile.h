// WAV output: 16-bit stereo at the render's rate (44100 Hz unless asked),
// behind the plain 44-byte header, to a file or to standard output.
#ifndef TRS_TOOLS_WAVFILE_H
#define TRS_TOOLS_WAVFILE_H

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <array>
#include <vector>
#include <string>

#include "safeout.h"

// Largest frame count whose sizes still fit the header's 32-bit fields.
constexpr uint64_t MAXWAVFRAMES = (uint64_t{0xFFFFFFFF} - 36) / 4;

// The header for a file of the given number of frames (at most MAXWAVFRAMES)
// at rate frames per second.
std::array<uint8_t, 44> wavheader(uint32_t frames, uint32_t rate = 44100);

// An open WAV output. A named file is written through a temporary file that
// replaces it only when finished, so its provisional header can be completed
// at the end; standard output (unless it is a file opened for writing at its
// start), a pipe or a device cannot be rewound, so their header needs the final
// frame count before the first frame.
class wavout {
public:
    wavout() = default;
    wavout(const wavout &) = delete;
    wavout &operator=(const wavout &) = delete;
    ~wavout();  // closes; an unfinished file never takes the output's name

    // name "-" is standard output. Returns an empty string, or why the output
    // cannot be opened. A name that is the input file (source) is refused.
    std::string open(const std::string &name, const fileio::fileid &source = fileio::fileid{});
    // True when finish can still correct the header.
    bool rewindable() const { return regular_; }
    // The header, with the final count or (rewindable outputs) a provisional
    // one, at rate frames per second (finish keeps it).
    std::string start(uint32_t frames, uint32_t rate = 44100);
    bool write(const int16_t *samples, uint32_t frames);
    std::string writeerror() const;  // why the last write failed
    // Completes the header (rewindable outputs) and closes; empty string or the error.
    std::string finish(uint32_t frames);

private:
    bool write16(const void *bytes, size_t n);
    bool flush();
    static constexpr size_t BUFBYTES = 256 * 1024;
    std::vector<uint8_t> buf_;  // bytes for the file not yet written
    FILE *f_ = nullptr;         // standard output
    fileio::safeout file_;
    std::string lasterror_;
    bool stdout_ = false;
    bool regular_ = false;
    bool finished_ = false;
    off_t origin_ = 0;  // where the header starts
    uint32_t rate_ = 44100;
    std::string name_;
};

#endif
