// WAV header and output.
#include "wavfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t *p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

std::string oserror(const std::string &what, const std::string &name) {
    return what + " " + (name == "-" ? "standard output" : name) + ": " + strerror(errno);
}

}  // namespace

std::array<uint8_t, 44> wavheader(uint32_t frames) {
    std::array<uint8_t, 44> h{};
    uint32_t data = frames * 4;
    memcpy(&h[0], "RIFF", 4);
    put32(&h[4], 36 + data);
    memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);      // fmt chunk size
    put16(&h[20], 1);       // PCM
    put16(&h[22], 2);       // channels
    put32(&h[24], 44100);   // frames per second
    put32(&h[28], 176400);  // bytes per second
    put16(&h[32], 4);       // bytes per frame
    put16(&h[34], 16);      // bits per sample
    memcpy(&h[36], "data", 4);
    put32(&h[40], data);
    return h;
}

wavout::~wavout() {
    if (f_ == nullptr) return;
    if (stdout_) {
        fflush(f_);
        return;
    }
    fclose(f_);
    // Only a file of our own making is removed; a pipe or a device stays.
    if (!finished_ && regular_) remove(name_.c_str());
}

std::string wavout::open(const std::string &name) {
    name_ = name;
    stdout_ = name == "-";
    f_ = stdout_ ? stdout : fopen(name.c_str(), "wb");
    if (f_ == nullptr) return oserror("cannot create", name);
    // Standard output may be a file already written to, or one opened for
    // appending, where a rewritten header would land at the end.
    struct stat sb;
    int fd = fileno(f_);
    origin_ = lseek(fd, 0, SEEK_CUR);
    regular_ = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && origin_ != -1 &&
               (fcntl(fd, F_GETFL) & O_APPEND) == 0;
    return {};
}

std::string wavout::start(uint32_t frames) {
    std::array<uint8_t, 44> h = wavheader(frames);
    if (fwrite(h.data(), 1, h.size(), f_) != h.size()) return oserror("cannot write", name_);
    return {};
}

bool wavout::write(const int16_t *samples, uint32_t frames) {
    // The samples are little-endian already: the records need such a host.
    return fwrite(samples, 4, frames, f_) == frames;
}

std::string wavout::writeerror() const { return oserror("cannot write", name_); }

std::string wavout::finish(uint32_t frames) {
    if (regular_) {
        std::array<uint8_t, 44> h = wavheader(frames);
        if (fseeko(f_, origin_, SEEK_SET) != 0 || fwrite(h.data(), 1, h.size(), f_) != h.size())
            return oserror("cannot write", name_);
    }
    if (fflush(f_) != 0) return oserror("cannot write", name_);
    if (!stdout_) {
        FILE *f = f_;
        f_ = nullptr;
        if (fclose(f) != 0) {
            if (regular_) remove(name_.c_str());
            return oserror("cannot write", name_);
        }
    }
    finished_ = true;
    return {};
}
