// WAV header and output.
#include "wavfile.h"

#include <errno.h>
#include <string.h>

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
    if (!stdout_) {
        fclose(f_);
        if (!finished_) remove(name_.c_str());
    } else {
        fflush(f_);
    }
}

std::string wavout::open(const std::string &name, uint32_t frames) {
    name_ = name;
    stdout_ = name == "-";
    f_ = stdout_ ? stdout : fopen(name.c_str(), "wb");
    if (f_ == nullptr) return oserror("cannot create", name);
    std::array<uint8_t, 44> h = wavheader(frames);
    if (fwrite(h.data(), 1, h.size(), f_) != h.size()) return oserror("cannot write", name);
    return {};
}

bool wavout::write(const int16_t *samples, uint32_t frames) {
    // The samples are little-endian already: the records need such a host.
    return fwrite(samples, 4, frames, f_) == frames;
}

std::string wavout::writeerror() const { return oserror("cannot write", name_); }

std::string wavout::finish(uint32_t frames) {
    if (!stdout_) {
        std::array<uint8_t, 44> h = wavheader(frames);
        if (fseek(f_, 0, SEEK_SET) != 0 || fwrite(h.data(), 1, h.size(), f_) != h.size())
            return oserror("cannot write", name_);
        FILE *f = f_;
        f_ = nullptr;
        if (fclose(f) != 0) {
            remove(name_.c_str());
            return oserror("cannot write", name_);
        }
    } else if (fflush(f_) != 0) {
        return oserror("cannot write", name_);
    }
    finished_ = true;
    return {};
}
