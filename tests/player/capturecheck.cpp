// Compares a recording of tarsle's output with what the engine and
// clip-and-convert make of the same image from its start.
//   capturecheck CAPTURE.wav IMAGE.trs [MINFRAMES]
// Both are aligned at their first non-zero frame; the run of identical frames
// from there must be at least MINFRAMES long (default 44100, one second).
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check.h"
#include "clipcopy.h"
#include "engine.h"

namespace {

// Static storage starts it zeroed and keeps it alive for the whole run: main gives its address to
// loadmodule, while startplay and render are called without a state.
playstate refstate;

bool readfile(const char *path, std::vector<uint8_t> &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

uint32_t le32(const uint8_t *p) {
    // The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit an int;
    // the lower three bytes do. Bytes 44 AC 00 00 give 0xAC44 = 44100.
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The 16-bit stereo 44100 Hz frames of a WAV file, as interleaved samples.
bool wavframes(const std::vector<uint8_t> &w, std::vector<int16_t> &out, std::string &why) {
    if (w.size() < 12 || memcmp(w.data(), "RIFF", 4) != 0 || memcmp(w.data() + 8, "WAVE", 4) != 0) {
        why = "not a WAV file";
        return false;
    }
    // Stays false until a matching fmt chunk is met, so a data chunk that comes before it is
    // refused too.
    bool fmtok = false;
    for (size_t at = 12; at + 8 <= w.size();) {
        uint32_t len = le32(w.data() + at + 4);
        const uint8_t *body = w.data() + at + 8;
        size_t avail = w.size() - at - 8;
        if (memcmp(w.data() + at, "fmt ", 4) == 0 && avail >= 16) {
            // PCM tag, two channels, rate and bits per sample; the last field ends at byte 16,
            // hence the length test above.
            fmtok =
                le16(body) == 1 && le16(body + 2) == 2 && le32(body + 4) == 44100 && le16(body + 14) == 16;
        } else if (memcmp(w.data() + at, "data", 4) == 0) {
            if (!fmtok) {
                why = "the recording is not 16-bit stereo PCM at 44100 Hz";
                return false;
            }
            // A recorder stopped early may leave the length open: take what is there.
            size_t n = len != 0 && len <= avail ? len : avail;
            // Whole frames only: 10 bytes give 4 samples, and the 2 bytes left over are dropped.
            // The copy below takes the bytes as they lie, which suits a little-endian host.
            out.resize(n / 4 * 2);
            memcpy(out.data(), body, out.size() * 2);
            return true;
        }
        // Chunks are padded to an even length: a 5-byte body moves on by 8 + 5 + 1 = 14.
        at += 8 + size_t{len} + (len & 1);
    }
    why = "no data chunk";
    return false;
}

size_t firstsound(const std::vector<int16_t> &s) {
    // Either channel counts as sound: a first non-zero sample at index 3 is the right side of
    // frame 1. Silence gives the frame count, which main tests for.
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] != 0) return i / 2;
    return s.size() / 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: capturecheck CAPTURE.wav IMAGE.trs [MINFRAMES]\n");
        return 2;
    }
    size_t minframes = argc > 3 ? std::stoul(argv[3]) : 44100;
    std::vector<uint8_t> wav, image;
    std::vector<int16_t> cap;
    std::string why;
    if (!readfile(argv[1], wav) || !wavframes(wav, cap, why)) {
        fprintf(stderr, "capturecheck: %s: %s\n", argv[1], why.empty() ? "cannot read" : why.c_str());
        return 1;
    }
    if (!readfile(argv[2], image)) {
        fprintf(stderr, "capturecheck: cannot read %s\n", argv[2]);
        return 1;
    }
    // Must come before loadmodule, which is given no size to check the image against.
    std::string refused = checkmodule(image.data(), image.size());
    if (!refused.empty()) {
        fprintf(stderr, "capturecheck: %s: %s\n", argv[2], refused.c_str());
        return 1;
    }
    size_t capframes = cap.size() / 2, capstart = firstsound(cap);
    printf("capture: %zu frames, sound from frame %zu\n", capframes, capstart);
    if (capstart == capframes) {
        fprintf(stderr, "capturecheck: the capture holds no sound\n");
        return 1;
    }

    // The reference, rendered in slices of the size a refill cycle asks for.
    loadmodule(&refstate, image.data());
    startplay(0);
    // Ten seconds more than the capture, so the reference still spans it when its leading silence
    // is up to 441000 frames longer.
    size_t refframes = capframes + 10 * 44100;
    std::vector<int32_t> mix(2 * 1100);
    std::vector<int16_t> ref(2 * refframes);
    for (size_t done = 0; done < refframes;) {
        // The last slice takes the remainder: 491000 frames end with one of 400.
        uint32_t n = static_cast<uint32_t>(refframes - done < 1100 ? refframes - done : 1100);
        render(n, mix.data());
        // The length is in output bytes, 4 per stereo frame, while the target offset counts
        // samples, 2 per frame.
        clipcopy(mix.data(), ref.data() + 2 * done, n * 4);
        done += n;
    }
    size_t refstart = firstsound(ref);
    if (refstart == refframes) {
        fprintf(stderr, "capturecheck: the reference is silent\n");
        return 1;
    }

    size_t same = 0;
    // Both bounds are tested before the samples are read; the match is exact, with no tolerance.
    while (capstart + same < capframes && refstart + same < refframes &&
           cap[2 * (capstart + same)] == ref[2 * (refstart + same)] &&
           cap[2 * (capstart + same) + 1] == ref[2 * (refstart + same) + 1])
        same++;
    printf("reference: sound from frame %zu; %zu frames (%.2f s) identical from there\n", refstart, same,
           static_cast<double>(same) / 44100.0);
    // A difference after minframes matching frames still passes.
    if (same < minframes) {
        size_t c = capstart + same, r = refstart + same;
        if (c < capframes)
            fprintf(stderr, "capturecheck: frame %zu differs: captured %d,%d, rendered %d,%d\n", same,
                    cap[2 * c], cap[2 * c + 1], ref[2 * r], ref[2 * r + 1]);
        fprintf(stderr, "capturecheck: fewer than %zu identical frames\n", minframes);
        return 1;
    }
    return 0;
}
