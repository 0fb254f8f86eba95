// The judge's measures: loudness envelopes, their alignment, error runs, the
// level offset, spectral peaks, and the quiet test.
#include "judge.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <complex>
#include <vector>

namespace trsjudge {

namespace {

constexpr double RATE = 44100;
constexpr double FLOORDB = -60;   // envelope floor
constexpr int WINDOW = 441;       // 10 ms RMS window
constexpr double STEP = 44.1;     // envelope sampled each 1 ms
constexpr int MAXLAG = 5;         // alignment searched within +-5 ms
constexpr double ERRDB = 10;      // a block is an error past this difference...
constexpr double SOUNDSDB = -50;  // ...while either side is above this
constexpr double LOUDDB = -30;    // both above this: the mean level difference counts
constexpr double MEANDB = 3;      // the largest mean level difference
constexpr double QUIETDB = -45;   // a quiet test stays below this
constexpr int FFTBITS = 12;       // pitch: 4096-point frames, 93 ms
constexpr int FFTN = 1 << FFTBITS;
constexpr int PADBITS = 2;       // zero-padded four times for the peak's place
constexpr double PITCHDB = -40;  // a frame is compared when both sides are above this
constexpr double CENTS = 25;     // the largest peak difference
constexpr double LOWHZ = 40, HIGHZ = 12000;

// The 10 ms RMS level in dB (floor -60) of one side, each 1 ms.
std::vector<double> envelope(const int16_t *pcm, size_t frames, int side) {
    std::vector<double> sum(frames + 1, 0);
    for (size_t i = 0; i < frames; i++) {
        double x = pcm[2 * i + static_cast<size_t>(side)] / 32768.0;
        sum[i + 1] = sum[i] + x * x;
    }
    std::vector<double> env;
    for (size_t b = 0;; b++) {
        size_t at = static_cast<size_t>(static_cast<double>(b) * STEP);
        if (at + WINDOW > frames) break;
        double ms = (sum[at + WINDOW] - sum[at]) / WINDOW;
        env.push_back(ms > 0 ? std::max(FLOORDB, 10 * log10(ms)) : FLOORDB);
    }
    return env;
}

std::string at(size_t ms) {
    char b[32];
    snprintf(b, sizeof b, "%.3f s", static_cast<double>(ms) / 1000);
    return b;
}

// The right side's envelope shifted by lag ms against the left.
double rightat(const std::vector<double> &r, size_t i, int lag) {
    long j = static_cast<long>(i) + lag;
    if (j < 0 || j >= static_cast<long>(r.size())) return FLOORDB;
    return r[static_cast<size_t>(j)];
}

// The lag (ms) within +-5 that brings the two envelopes closest.
int alignment(const std::vector<double> &l, const std::vector<double> &r) {
    int best = 0;
    double bestd = 1e300;
    for (int lag = -MAXLAG; lag <= MAXLAG; lag++) {
        double d = 0;
        for (size_t i = 0; i < l.size(); i++) d += fabs(l[i] - rightat(r, i, lag));
        if (d < bestd - 1e-9) {
            bestd = d;
            best = lag;
        }
    }
    return best;
}

verdict loudness(const std::vector<double> &l, const std::vector<double> &r, double tickseconds) {
    verdict v;
    int lag = alignment(l, r);
    size_t errors = 0, run = 0, longest = 0, longestend = 0, firsterr = 0;
    double diffsum = 0;
    size_t loud = 0;
    // The recording on the right ends where the tracker's output fell silent;
    // what a player renders past it (a longer tail, another turn of the
    // order list before its end is found) is not what the test shows.
    size_t end = 0;
    for (size_t i = 0; i < r.size(); i++)
        if (r[i] > SOUNDSDB) end = i + 1;
    end = std::min(end, l.size());
    for (size_t i = 0; i < end; i++) {
        double a = l[i], b = rightat(r, i, lag);
        bool sounds = a > SOUNDSDB || b > SOUNDSDB;
        // Each block may meet the other side anywhere within +-5 ms of the
        // common alignment: a tick that starts a frame or two apart is no error.
        double d = fabs(a - b);
        for (int k = -MAXLAG; k <= MAXLAG; k++) d = std::min(d, fabs(a - rightat(r, i, k)));
        bool err = sounds && d > ERRDB;
        if (err) {
            if (errors == 0) firsterr = i;
            errors++;
            run++;
            if (run > longest) {
                longest = run;
                longestend = i;
            }
        } else {
            run = 0;
        }
        if (a > LOUDDB && b > LOUDDB) {
            diffsum += a - b;
            loud++;
        }
    }
    double maxrun = std::max(25.0, 1000 * 1.5 * tickseconds + 5);
    // The test's playing time: the whole rendering.
    double maxerrors = std::max(40.0, 0.05 * static_cast<double>(l.size()));
    char b[160];
    if (static_cast<double>(longest) > maxrun) {
        snprintf(b, sizeof b, "left and right differ by more than 10 dB for %zu ms from ", longest);
        v.why = b + at(longestend + 1 - longest);
        return v;
    }
    if (static_cast<double>(errors) > maxerrors) {
        snprintf(b, sizeof b, "left and right differ by more than 10 dB for %zu ms in all, first at ",
                 errors);
        v.why = b + at(firsterr);
        return v;
    }
    double mean = loud ? diffsum / static_cast<double>(loud) : 0;
    if (fabs(mean) > MEANDB) {
        snprintf(b, sizeof b, "left is %+.1f dB against right where both are loud", mean);
        v.why = b;
        return v;
    }
    v.pass = true;
    return v;
}

}  // namespace

// In place, radix 2: a's size is a power of two.
void fft(std::vector<std::complex<double>> &a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double ang = -2 * M_PI / static_cast<double>(len);
        std::complex<double> wl(cos(ang), sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; k++) {
                std::complex<double> u = a[i + k], x = a[i + k + len / 2] * w;
                a[i + k] = u + x;
                a[i + k + len / 2] = u - x;
                w *= wl;
            }
        }
    }
}

namespace {

// The frequency (Hz) of the strongest spectral peak of one side's frame, and
// the frame's RMS level in dB.
double peak(const int16_t *pcm, size_t start, int side, double &leveldb) {
    const size_t n = size_t{FFTN} << PADBITS;
    std::vector<std::complex<double>> a(n);
    double ms = 0;
    for (size_t i = 0; i < FFTN; i++) {
        double x = pcm[2 * (start + i) + static_cast<size_t>(side)] / 32768.0;
        ms += x * x;
        double w = 0.5 - 0.5 * cos(2 * M_PI * static_cast<double>(i) / FFTN);
        a[i] = x * w;
    }
    ms /= FFTN;
    leveldb = ms > 0 ? 10 * log10(ms) : -200;
    fft(a);
    size_t lo = static_cast<size_t>(LOWHZ * static_cast<double>(n) / RATE);
    size_t hi = static_cast<size_t>(HIGHZ * static_cast<double>(n) / RATE);
    size_t best = lo;
    for (size_t k = lo; k <= hi; k++)
        if (std::norm(a[k]) > std::norm(a[best])) best = k;
    // The peak's place between bins, from the parabola through its neighbours.
    double y0 = log(std::abs(a[best - 1]) + 1e-12), y1 = log(std::abs(a[best]) + 1e-12),
           y2 = log(std::abs(a[best + 1]) + 1e-12);
    double den = y0 - 2 * y1 + y2, off = den != 0 ? 0.5 * (y0 - y2) / den : 0;
    return (static_cast<double>(best) + off) * RATE / static_cast<double>(n);
}

verdict pitch(const int16_t *pcm, size_t frames) {
    verdict v;
    size_t compared = 0, wrong = 0, run = 0;
    for (size_t start = 0; start + FFTN <= frames; start += FFTN) {
        double dl, dr;
        double fl = peak(pcm, start, 0, dl), fr = peak(pcm, start, 1, dr);
        if (dl < PITCHDB || dr < PITCHDB) {
            run = 0;
            continue;
        }
        compared++;
        double cents = 1200 * log2(fl / fr);
        if (fabs(cents) <= CENTS) {
            run = 0;
            continue;
        }
        wrong++;
        run++;
        if (run >= 2) {
            char b[160];
            snprintf(b, sizeof b, "the pitch differs by %+.0f cents (%.1f Hz against %.1f Hz) at ", cents, fl,
                     fr);
            v.why = b + at(static_cast<size_t>(static_cast<double>(start) * 1000 / RATE));
            return v;
        }
    }
    constexpr double PFRAC = 0.2;  // or more than a fifth of the frames compared
    if (compared > 0 && static_cast<double>(wrong) > PFRAC * static_cast<double>(compared)) {
        char b[160];
        snprintf(b, sizeof b, "the pitch differs by more than 25 cents in %zu of %zu frames", wrong,
                 compared);
        v.why = b;
        return v;
    }
    v.pass = true;
    return v;
}

// A quiet test: either side's level above -45 dB for longer than the pop a
// note start may make (5 ms, seen through the 10 ms window) fails it.
// A quiet test: either side above -45 dB is an error block, judged as a
// left/right test judges its errors, so the pop where a note starts (a few
// ms, a ramp the player makes and the test's cancellation misses) passes.
verdict quiet(const std::vector<double> &l, const std::vector<double> &r, double tickseconds) {
    verdict v;
    size_t run = 0, loud = 0, first = 0, longest = 0, longestend = 0;
    double worst = FLOORDB;
    for (size_t i = 0; i < l.size(); i++) {
        double lv = std::max(l[i], r[i]);
        bool sounds = lv > QUIETDB;
        run = sounds ? run + 1 : 0;
        if (sounds) {
            if (loud == 0) first = i;
            loud++;
            worst = std::max(worst, lv);
        }
        if (run > longest) {
            longest = run;
            longestend = i;
        }
    }
    double maxrun = std::max(25.0, 1000 * 1.5 * tickseconds + 5);
    double maxloud = std::max(40.0, 0.05 * static_cast<double>(l.size()));
    char b[128];
    if (static_cast<double>(longest) > maxrun) {
        snprintf(b, sizeof b, "sounds (up to %.1f dB) for %zu ms from ", worst, longest);
        v.why = b + at(longestend + 1 - longest);
        return v;
    }
    if (static_cast<double>(loud) > maxloud) {
        snprintf(b, sizeof b, "sounds (up to %.1f dB) for %zu ms in all, first at ", worst, loud);
        v.why = b + at(first);
        return v;
    }
    v.pass = true;
    return v;
}

// Words: bursts of the mono sum, each found in the voices (a word may hold
// quiet gaps, so a burst that continues the word before is part of it).
constexpr double BURSTDB = -40;  // a burst starts above this...
constexpr double GAPDB = -50;    // ...after at least GAPMS below this
constexpr int GAPMS = 15;
constexpr int MATCHLEN = 2205;  // 50 ms compared, from 10 ms before the burst is heard
constexpr int LEAD = 441;
constexpr long SEARCH = 6615;      // a voice may sound softly for up to 150 ms before the burst is heard
constexpr double LIKENESS = 0.6;   // the least normalised correlation that tells a word
constexpr double CONTINUES = 0.8;  // the likeness that makes a burst the last word's continuation

double correlation(const std::vector<double> &x, size_t s, const std::vector<int16_t> &y, size_t o) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = 0; k < MATCHLEN; k++) {
        xy += x[s + k] * y[o + k];
        xx += x[s + k] * x[s + k];
        yy += double(y[o + k]) * y[o + k];
    }
    return xx > 0 && yy > 0 ? xy / sqrt(xx * yy) : 0;
}

// The best likeness of the output at s to voice y, for voice offsets from..to.
double bestlike(const std::vector<double> &x, size_t s, const std::vector<int16_t> &y, long from, long to,
                long &where) {
    double best = 0;
    for (long o = std::max(0L, from); o <= to && static_cast<size_t>(o) + MATCHLEN <= y.size(); o++) {
        double l = correlation(x, s, y, static_cast<size_t>(o));
        if (l > best) {
            best = l;
            where = o;
        }
    }
    return best;
}

// Where a voice first sounds (its 10 ms level above the burst threshold).
long voicestart(const std::vector<int16_t> &y) {
    double sum = 0;
    for (size_t k = 0; k < y.size(); k++) {
        sum += double(y[k]) * y[k];
        if (k >= WINDOW) sum -= double(y[k - WINDOW]) * y[k - WINDOW];
        if (k + 1 >= WINDOW && sum / WINDOW > 1073741824.0 * pow(10, BURSTDB / 10))
            return static_cast<long>(k + 1 - WINDOW);
    }
    return 0;
}

}  // namespace

std::vector<int> heardwords(const int16_t *pcm, size_t frames,
                            const std::vector<std::vector<int16_t>> &voices, long slack) {
    std::vector<double> mono(frames);
    std::vector<int16_t> m16(2 * frames);
    for (size_t i = 0; i < frames; i++) {
        mono[i] = (pcm[2 * i] + pcm[2 * i + 1]) / 2.0;
        m16[2 * i] = m16[2 * i + 1] = static_cast<int16_t>(mono[i]);
    }
    std::vector<long> starts;
    for (const std::vector<int16_t> &v : voices) starts.push_back(voicestart(v));
    std::vector<double> env = envelope(m16.data(), frames, 0);
    std::vector<int> heard;
    long wordat = 0;  // the output frame where the last word's voice began
    int quietms = GAPMS;
    for (size_t i = 0; i < env.size(); i++) {
        if (env[i] < GAPDB) {
            quietms++;
            continue;
        }
        if (!(env[i] > BURSTDB && quietms >= GAPMS)) {
            if (env[i] > BURSTDB) quietms = 0;
            continue;
        }
        quietms = 0;
        // The window that crossed ends where the sound came: start a little before that.
        size_t at = static_cast<size_t>(static_cast<double>(i) * STEP) + WINDOW;
        size_t s = at > LEAD ? at - LEAD : 0;
        if (s + MATCHLEN > mono.size()) break;
        long where = 0;
        // A quiet gap inside the word before: its voice goes on where it was.
        if (!heard.empty() && heard.back() != 0) {
            long expect = static_cast<long>(s) - wordat;
            if (bestlike(mono, s, voices[static_cast<size_t>(heard.back() - 1)], expect - slack,
                         expect + slack, where) > CONTINUES)
                continue;
        }
        int word = 0;
        double best = LIKENESS;
        long bestwhere = 0;
        for (size_t v = 0; v < voices.size(); v++) {
            double l = bestlike(mono, s, voices[v], 0, starts[v] + SEARCH, where);
            if (l > best) {
                best = l;
                word = static_cast<int>(v) + 1;
                bestwhere = where;
            }
        }
        heard.push_back(word);
        wordat = static_cast<long>(s) - bestwhere;
    }
    return heard;
}

verdict judgewords(const int16_t *pcm, size_t frames, const std::vector<std::vector<int16_t>> &voices,
                   const char *expected, long slack) {
    std::vector<int> want, cycle;
    bool incycle = false;
    for (const char *p = expected; *p;) {
        if (*p == '(') incycle = true;
        if (*p >= '0' && *p <= '9') {
            int n = static_cast<int>(strtol(p, const_cast<char **>(&p), 10));
            (incycle ? cycle : want).push_back(n);
            continue;
        }
        p++;
    }
    // A burst like none of the voices is noise between the words, not a word.
    std::vector<int> heard;
    for (int w : heardwords(pcm, frames, voices, slack))
        if (w != 0) heard.push_back(w);
    auto says = [](const std::vector<int> &w) {
        std::string s;
        for (int x : w) s += (s.empty() ? "" : " ") + (x ? std::to_string(x) : std::string("?"));
        return "\"" + s + "\"";
    };
    bool ok = heard.size() >= want.size() + (cycle.empty() ? 0 : 1);
    for (size_t i = 0; ok && i < heard.size(); i++) {
        if (i < want.size())
            ok = heard[i] == want[i];
        else
            ok = !cycle.empty() && heard[i] == cycle[(i - want.size()) % cycle.size()];
    }
    verdict v;
    v.pass = ok;
    if (!ok)
        v.why = "says " + says(heard) + " for " + says(want) +
                (cycle.empty() ? "" : " then " + says(cycle) + " again");
    return v;
}

verdict judgerecorded(const int16_t *pcm, size_t frames, const std::vector<int16_t> &left,
                      const std::vector<int16_t> &right, double tickseconds) {
    const std::vector<int16_t> *rec[2] = {&left, &right};
    std::vector<double> out[2], ref[2];
    std::vector<double> offsets;
    for (int side = 0; side < 2; side++) {
        std::vector<int16_t> pair(2 * frames, 0);
        for (size_t i = 0; i < frames; i++) {
            pair[2 * i] = pcm[2 * i + static_cast<size_t>(side)];
            if (i < rec[side]->size()) pair[2 * i + 1] = (*rec[side])[i];
        }
        out[side] = envelope(pair.data(), frames, 0);
        ref[side] = envelope(pair.data(), frames, 1);
        for (size_t i = 0; i < out[side].size(); i++)
            if (out[side][i] > LOUDDB && ref[side][i] > LOUDDB)
                offsets.push_back(out[side][i] - ref[side][i]);
    }
    // The recordings were saved at a level of their own: one gain, the median
    // offset where both sound loud, brings them to the output's; the steps
    // between the sides and over time are what is judged.
    double gain = 0;
    if (!offsets.empty()) {
        std::nth_element(offsets.begin(), offsets.begin() + static_cast<long>(offsets.size() / 2),
                         offsets.end());
        gain = offsets[offsets.size() / 2];
    }
    for (int side = 0; side < 2; side++) {
        for (double &x : ref[side])
            if (x > FLOORDB) x = std::max(FLOORDB, x + gain);
        verdict v = loudness(out[side], ref[side], tickseconds);
        if (!v.pass) {
            v.why = std::string(side ? "right side: " : "left side: ") + v.why;
            return v;
        }
    }
    verdict v;
    v.pass = true;
    return v;
}

const char *kindname(kind k) {
    switch (k) {
    case kind::leftright: return "leftright";
    case kind::pitch: return "pitch";
    case kind::quiet: return "quiet";
    case kind::words: return "words";
    case kind::recorded: return "recorded";
    case kind::unjudged: return "unjudged";
    }
    return "?";
}

verdict judge(kind k, const int16_t *pcm, size_t frames, double tickseconds) {
    verdict v;
    if (k == kind::unjudged || k == kind::words || k == kind::recorded) {
        v.why = k == kind::unjudged ? "not judged automatically" : "needs the module's samples (judgecase)";
        return v;
    }
    std::vector<double> l = envelope(pcm, frames, 0), r = envelope(pcm, frames, 1);
    if (k == kind::quiet) return quiet(l, r, tickseconds);
    v = loudness(l, r, tickseconds);
    if (v.pass && k == kind::pitch) v = pitch(pcm, frames);
    return v;
}

}  // namespace trsjudge
