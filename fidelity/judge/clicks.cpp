// Counting clicks: prefix sums of the squared second difference per side give
// each point's local RMS in two lookups.
#include "clicks.h"

#include <math.h>

#include <vector>

namespace trsjudge {

namespace {

constexpr size_t HALF = 441;   // 10 ms either side: the surrounding 20 ms
constexpr size_t APART = 441;  // at most one click per 10 ms
constexpr double FACTOR = 6, FLOOR = 2000;

}  // namespace

size_t countclicks(const int16_t *pcm, size_t frames, double gain) {
    if (frames < 3) return 0;
    std::vector<double> d[2], sum[2];
    for (int s = 0; s < 2; s++) {
        d[s].assign(frames, 0);
        sum[s].assign(frames + 1, 0);
        for (size_t n = 2; n < frames; n++) {
            auto x = [&](size_t i) { return gain * pcm[2 * i + static_cast<size_t>(s)]; };
            d[s][n] = x(n) - 2 * x(n - 1) + x(n - 2);
        }
        for (size_t n = 0; n < frames; n++) sum[s][n + 1] = sum[s][n] + d[s][n] * d[s][n];
    }
    size_t count = 0, next = 0;
    for (size_t n = 2; n < frames; n++) {
        if (n < next) continue;
        size_t a = n > HALF ? n - HALF : 0, b = n + HALF < frames ? n + HALF : frames;
        for (int s = 0; s < 2; s++) {
            double v = fabs(d[s][n]);
            if (v <= FLOOR) continue;
            double rms = sqrt((sum[s][b] - sum[s][a]) / static_cast<double>(b - a));
            if (v > FACTOR * rms) {
                count++;
                next = n + APART;
                break;
            }
        }
    }
    return count;
}

double rmsof(const int16_t *pcm, size_t frames) {
    double s = 0;
    for (size_t i = 0; i < 2 * frames; i++) s += double(pcm[i]) * pcm[i];
    return frames ? sqrt(s / (2.0 * static_cast<double>(frames))) : 0;
}

}  // namespace trsjudge
