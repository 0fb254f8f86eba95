// WAV header and output.
#include "wavfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "showname.h"

namespace {

void put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t *p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

std::array<uint8_t, 44> wavheader(uint32_t frames, uint32_t rate) {
    std::array<uint8_t, 44> h{};
    uint32_t data = frames * 4;
    memcpy(&h[0], "RIFF", 4);
    put32(&h[4], 36 + data);
    memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);        // fmt chunk size
    put16(&h[20], 1);         // PCM
    put16(&h[22], 2);         // channels
    put32(&h[24], rate);      // frames per second
    put32(&h[28], rate * 4);  // bytes per second
    put16(&h[32], 4);         // bytes per frame
    put16(&h[34], 16);        // bits per sample
    memcpy(&h[36], "data", 4);
    put32(&h[40], data);
    return h;
}

wavout::~wavout() {
    if (stdout_) fflush(f_);
}

std::string wavout::open(const std::string &name, const fileio::fileid &source) {
    name_ = name;
    stdout_ = name == "-";
    if (!stdout_) {
        std::string why = file_.open(name, source);
        if (!why.empty()) return "cannot write " + showname(name) + ": " + why;
        regular_ = file_.rewindable();
        return {};
    }
    f_ = stdout;
    // Standard output may be a file already written to, or one opened for
    // appending, where a rewritten header would land at the end.
    struct stat sb;
    int fd = fileno(f_);
#ifndef _WIN32
    // Standard output is checked against the input as any named output is
    // (`trsrender song.xm - >> song.xm` would append the WAV to the song).
    if (source.known && fstat(fd, &sb) == 0 && static_cast<uint64_t>(sb.st_dev) == source.dev &&
        static_cast<uint64_t>(sb.st_ino) == source.ino)
        return "cannot write standard output: it is the input file";
#endif
    origin_ = lseek(fd, 0, SEEK_CUR);
#ifdef _WIN32
    // The Windows C runtime does not tell whether a stream appends: never rewind it.
    bool appends = true;
#else
    bool appends = (fcntl(fd, F_GETFL) & O_APPEND) != 0;
#endif
    regular_ = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && origin_ != -1 && !appends;
    return {};
}

std::string wavout::start(uint32_t frames, uint32_t rate) {
    rate_ = rate;
    std::array<uint8_t, 44> h = wavheader(frames, rate_);
    if (!write16(h.data(), h.size())) return writeerror();
    return {};
}

bool wavout::write16(const void *bytes, size_t n) {
    if (stdout_) {
        if (fwrite(bytes, 1, n, f_) == n) return true;
        lasterror_ = strerror(errno);
        return false;
    }
    // Gathered into large writes: the render hands over one tick at a time.
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    buf_.insert(buf_.end(), b, b + n);
    return buf_.size() < BUFBYTES || flush();
}

bool wavout::flush() {
    lasterror_ = file_.write(buf_.data(), buf_.size());
    buf_.clear();
    return lasterror_.empty();
}

bool wavout::write(const int16_t *samples, uint32_t frames) {
    // The samples are little-endian already: the records need such a host.
    return write16(samples, size_t{frames} * 4);
}

std::string wavout::writeerror() const {
    return "cannot write " + (stdout_ ? std::string("standard output") : showname(name_)) + ": " + lasterror_;
}

std::string wavout::finish(uint32_t frames) {
    std::array<uint8_t, 44> h = wavheader(frames, rate_);
    if (!stdout_) {
        if (!flush()) return writeerror();
        if (regular_) lasterror_ = file_.writeat(0, h.data(), h.size());
        if (lasterror_.empty()) lasterror_ = file_.commit();
        if (!lasterror_.empty()) return writeerror();
        finished_ = true;
        return {};
    }
    if (regular_ && (fseeko(f_, origin_, SEEK_SET) != 0 || fwrite(h.data(), 1, h.size(), f_) != h.size())) {
        lasterror_ = strerror(errno);
        return writeerror();
    }
    if (fflush(f_) != 0) {
        lasterror_ = strerror(errno);
        return writeerror();
    }
    finished_ = true;
    return {};
}
