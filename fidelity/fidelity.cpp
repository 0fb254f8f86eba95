// How close this engine plays the corpus songs to two general XM players:
// renders each song once through with trsrender's own steps (in the classic
// and the tracker-faithful conversion), with libxmp and with libopenmpt, and
// prints per song how far the loudness envelopes and the pitch content lie
// from the two players, next to how far the players lie from each other, and
// the once-through length from each. Not a test: a measuring tool.
// FIDELITY_TRACE=1 in the environment adds, per song and pair, the seconds
// where the loudness parts most; FIDELITY_TRACE=2 also every window's pitch offset.
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "casesreport.h"
#include "clicks.h"
#include "judge.h"
#include "engine.h"
#include "findfiles.h"
#include "inputfile.h"
#include "loadinput.h"
#include "renderrun.h"

namespace {

// At most this much of each song is compared; the length is taken to the end.
constexpr uint64_t COMPARED = uint64_t{300} * RATE;
constexpr uint32_t SLICE = 1024;
constexpr uint32_t BLOCK = RATE / 20;  // loudness envelope: 50 ms blocks
constexpr int FFTBITS = 14;            // pitch: 16384-point windows, 0.37 s
constexpr int FFTN = 1 << FFTBITS;
constexpr double LOWHZ = 120, HIGHZ = 6000;  // the band the pitch comparison looks at
constexpr int MAXSHIFT = 60;                 // cents searched either way

struct rendering {
    bool ok = false;
    std::string why;           // when not ok
    double seconds = 0;        // once through
    std::vector<int16_t> pcm;  // interleaved, at most COMPARED frames
    uint64_t clipped = 0;      // samples of the whole render at the clip level or beyond
};

// A sample that reaches this level clips (this engine's 16-bit bound).
constexpr int CLIPLEVEL = TRS_CLIP16;

void keep(rendering &r, const int16_t *s, uint64_t frames) {
    for (uint64_t i = 0; i < 2 * frames; i++) r.clipped += s[i] >= CLIPLEVEL || s[i] <= -CLIPLEVEL;
    uint64_t have = r.pcm.size() / 2;
    if (have >= COMPARED) return;
    uint64_t take = std::min<uint64_t>(frames, COMPARED - have);
    r.pcm.insert(r.pcm.end(), s, s + 2 * take);
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

rendering ours(const std::vector<uint8_t> &xm, bool classic) {
    rendering r;
    convoptions opt;
    opt.classic = classic;
    loadedinput in = loadinput(xm, opt);
    if (!in.error.empty()) {
        r.why = trimmed(in.error);
        return r;
    }
    auto p = std::make_unique<trs_player>();
    trs_load(p.get(), in.image.data(), in.image.size());
    trs_start(p.get(), 0);
    renderoutcome o = renderrun(p.get(), MAXSONGFRAMES, true, [&](const int16_t *s, uint32_t n) {
        keep(r, s, n);
        return true;
    });
    r.ok = true;
    r.seconds = static_cast<double>(o.frames) / RATE;
    return r;
}

rendering withxmp(const std::vector<uint8_t> &xm) {
    rendering r;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, xm.data(), static_cast<long>(xm.size())) != 0) {
        xmp_free_context(ctx);
        r.why = "libxmp cannot load it";
        return r;
    }
    xmp_start_player(ctx, RATE, 0);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    std::vector<int16_t> buf(2 * SLICE);
    uint64_t frames = 0;
    // One frame (tick) at a time, so that the end falls on the tick that ends the song.
    xmp_frame_info fi;
    while (frames < MAXSONGFRAMES && xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        if (fi.loop_count > 0) break;
        const int16_t *s = static_cast<const int16_t *>(fi.buffer);
        uint64_t n = static_cast<uint64_t>(fi.buffer_size) / 4;
        keep(r, s, n);
        frames += n;
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    r.ok = true;
    r.seconds = static_cast<double>(frames) / RATE;
    return r;
}

// A module that is neither XM nor S3M: a MOD by elimination, as the songs
// folder holds only the formats this engine plays.
bool ismod(const std::vector<uint8_t> &b) {
    bool xm = b.size() >= 17 && memcmp(b.data(), "Extended Module: ", 17) == 0;
    bool s3m = b.size() >= 48 && memcmp(b.data() + 44, "SCRM", 4) == 0;
    return !xm && !s3m;
}

// With ramped false, as the comparisons take it: linear interpolation, no
// volume ramping; with true, at libopenmpt's own defaults (ramped), as a
// listener hears it, for the click count; with ramped and linear, ramped as
// by default but interpolating linearly, as the tracker and this engine do.
rendering withopenmpt(const std::vector<uint8_t> &xm, bool ramped = false, bool linear = false) {
    rendering r;
    openmpt_module *mod = openmpt_module_create_from_memory2(xm.data(), xm.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) {
        r.why = "libopenmpt cannot load it";
        return r;
    }
    openmpt_module_set_repeat_count(mod, 0);
    // libopenmpt places a MOD's channels at a quarter and three quarters,
    // which its 200 % spreads to the hard left and right the Amiga, libxmp
    // at 100 % and this engine at its default play.
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                    ismod(xm) ? 200 : 100);
    if (!ramped || linear)
        openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    if (!ramped) openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    std::vector<int16_t> buf(2 * SLICE);
    uint64_t frames = 0;
    while (frames < MAXSONGFRAMES) {
        size_t n = openmpt_module_read_interleaved_stereo(mod, RATE, SLICE, buf.data());
        if (n == 0) break;
        keep(r, buf.data(), n);
        frames += n;
    }
    openmpt_module_destroy(mod);
    r.ok = true;
    r.seconds = static_cast<double>(frames) / RATE;
    return r;
}

// --- loudness envelope -------------------------------------------------------

// Running sums of the squared samples, left and right, so that the level of
// any stretch is two lookups.
struct energy {
    std::vector<double> sum[2];
    size_t frames = 0;
};

energy energyof(const rendering &r) {
    energy e;
    e.frames = r.pcm.size() / 2;
    for (int c = 0; c < 2; c++) {
        std::vector<double> &s = e.sum[c];
        s.resize(e.frames + 1);
        s[0] = 0;
        for (size_t i = 0; i < e.frames; i++) {
            double v = r.pcm[2 * i + static_cast<size_t>(c)];
            s[i + 1] = s[i] + v * v;
        }
    }
    return e;
}

double level(const energy &e, int c, size_t at) {
    const std::vector<double> &s = e.sum[c];
    return 10 * std::log10((s[at + BLOCK] - s[at]) / BLOCK + 1e-3);
}

// The mean distance in dB of two 50 ms level envelopes once their overall
// levels are matched (by the median difference), over the blocks where either
// sounds; each level is held no lower than 50 dB below the loudest block, so a
// silence against a faint tail does not count as 100 dB. This engine times
// ticks to the fraction of a frame where the players round them to frames, so
// the renders drift apart by up to a few tens of ms over a song: b's envelope
// is followed along a's in 2 s stretches, each shifted by at most 20 ms from
// the one before (300 ms in all), which keeps the drift out of the figure but
// cannot line up a different beat.
constexpr size_t STRETCH = 40;             // blocks
constexpr long LAGSTEP = RATE / 200;       // 5 ms
constexpr long LAGMOVE = 4, LAGMOST = 60;  // in steps

double loudness(const energy &a, const energy &b) {
    const size_t n = std::min(a.frames, b.frames) / BLOCK;
    if (n < 4) return NAN;
    double top = -1e9;
    for (size_t k = 0; k < n; k++)
        for (int c = 0; c < 2; c++) top = std::max({top, level(a, c, k * BLOCK), level(b, c, k * BLOCK)});
    const double floor = top - 50, sounding = top - 40;
    // The difference of block k (side c) with b shifted by lag steps; false
    // when it lies outside b or neither sounds.
    auto diff = [&](size_t k, int c, long lag, double &d) {
        long at = static_cast<long>(k * BLOCK) + lag * LAGSTEP;
        if (at < 0 || static_cast<size_t>(at) + BLOCK > b.frames) return false;
        double x = level(a, c, k * BLOCK), y = level(b, c, static_cast<size_t>(at));
        if (std::max(x, y) <= sounding) return false;
        d = std::max(x, floor) - std::max(y, floor);
        return true;
    };
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> d;
    double dk;
    for (size_t k = 0; k < n; k++)
        for (int c = 0; c < 2; c++)
            if (diff(k, c, 0, dk)) d.push_back(dk);
    double offset = median(d);
    // The lag of each stretch, followed from 0.
    std::vector<long> lags;
    long lag = 0;
    for (size_t s0 = 0; s0 < n; s0 += STRETCH) {
        long best = lag;
        double bestsum = 1e300;
        for (long l = std::max(-LAGMOST, lag - LAGMOVE); l <= std::min(LAGMOST, lag + LAGMOVE); l++) {
            double sum = 0;
            for (size_t k = s0; k < std::min(n, s0 + STRETCH); k++)
                for (int c = 0; c < 2; c++) sum += diff(k, c, l, dk) ? std::fabs(dk - offset) : 0;
            // Ties keep the lag that was: silence must not wander.
            if (sum < bestsum - 1e-9 || (std::fabs(sum - bestsum) <= 1e-9 && l == lag)) {
                best = l;
                bestsum = sum;
            }
        }
        lag = best;
        lags.push_back(lag);
    }
    d.clear();
    std::vector<size_t> used;
    for (size_t k = 0; k < n; k++)
        for (int c = 0; c < 2; c++)
            if (diff(k, c, lags[k / STRETCH], dk)) {
                d.push_back(dk);
                used.push_back(2 * k + static_cast<size_t>(c));
            }
    if (d.empty()) return 0;
    offset = median(d);
    double sum = 0;
    for (double x : d) sum += std::fabs(x - offset);
    if (getenv("FIDELITY_TRACE")) {
        fprintf(stderr, "lag at the end: %+ld ms\n", lags.back() * 5);
        // The seconds where the envelopes part most, per side: where to listen.
        std::map<size_t, std::pair<double, int>> per;  // second and side -> (sum, count)
        for (size_t k = 0; k < d.size(); k++) {
            size_t key = used[k] / 2 / 20 * 2 + used[k] % 2;
            per[key].first += d[k] - offset;
            per[key].second++;
        }
        std::vector<std::pair<double, size_t>> secs;
        for (const auto &[key, v] : per) secs.push_back({v.first / v.second, key});
        std::sort(secs.begin(), secs.end(),
                  [](const auto &x, const auto &y) { return std::fabs(x.first) > std::fabs(y.first); });
        for (size_t k = 0; k < secs.size() && k < 6; k++)
            fprintf(stderr, "loudness: at %zu s %s: %+.1f dB\n", secs[k].second / 2,
                    secs[k].second % 2 ? "right" : "left", secs[k].first);
    }
    return sum / static_cast<double>(d.size());
}

// --- pitch content -----------------------------------------------------------

// Per window: the spectrum on a one-cent logarithmic axis (compressed, so
// that one loud note does not decide alone), and whether the window sounds.
struct spectra {
    std::vector<std::vector<float>> win;
    std::vector<bool> sounding;
};

int logbins() { return static_cast<int>(1200 * std::log2(HIGHZ / LOWHZ)); }

spectra pitchspectra(const rendering &r) {
    spectra s;
    const size_t frames = r.pcm.size() / 2;
    const int bins = logbins();
    std::vector<double> hann(FFTN);
    for (int i = 0; i < FFTN; i++) hann[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * i / FFTN);
    std::vector<std::complex<double>> a(FFTN);
    std::vector<double> mag(FFTN / 2);
    for (size_t w = 0; w + FFTN <= frames; w += FFTN) {
        double energy = 0;
        for (size_t i = 0; i < FFTN; i++) {
            double v = 0.5 * (r.pcm[2 * (w + i)] + r.pcm[2 * (w + i) + 1]);
            energy += v * v;
            a[i] = v * hann[i];
        }
        trsjudge::fft(a);
        for (size_t k = 0; k < FFTN / 2; k++) mag[k] = std::abs(a[k]);
        std::vector<float> lg(static_cast<size_t>(bins));
        for (int b = 0; b < bins; b++) {
            double f = LOWHZ * std::exp2(b / 1200.0) * FFTN / RATE;
            size_t k = static_cast<size_t>(f);
            double t = f - static_cast<double>(k);
            double m = mag[k] * (1 - t) + mag[k + 1] * t;
            lg[static_cast<size_t>(b)] = static_cast<float>(std::sqrt(m));
        }
        s.win.push_back(std::move(lg));
        s.sounding.push_back(energy / FFTN > 100.0 * 100.0);  // about -50 dBFS
    }
    return s;
}

// The pitch offset of b against a in cents, window by window: the shift of b's
// log spectrum that lines it up best with a's, refined between the cents; only
// windows where both sound and the best match is a clear one count. Returns
// the mean size of the offsets and their median (signed).
struct pitchdiff {
    double meanabs = NAN, median = NAN;
    size_t windows = 0;
};

pitchdiff pitch(const spectra &a, const spectra &b) {
    pitchdiff p;
    const size_t n = std::min(a.win.size(), b.win.size());
    const int bins = logbins();
    std::vector<double> found;
    std::vector<double> c(2 * MAXSHIFT + 1);
    for (size_t w = 0; w < n; w++) {
        if (!a.sounding[w] || !b.sounding[w]) continue;
        const std::vector<float> &x = a.win[w], &y = b.win[w];
        double nx = 0, ny = 0;
        for (int k = MAXSHIFT; k < bins - MAXSHIFT; k++) {
            nx += double{x[static_cast<size_t>(k)]} * x[static_cast<size_t>(k)];
            ny += double{y[static_cast<size_t>(k)]} * y[static_cast<size_t>(k)];
        }
        if (nx <= 0 || ny <= 0) continue;
        int best = 0;
        for (int s = -MAXSHIFT; s <= MAXSHIFT; s++) {
            double sum = 0;
            for (int k = MAXSHIFT; k < bins - MAXSHIFT; k++)
                sum += double{x[static_cast<size_t>(k)]} * y[static_cast<size_t>(k + s)];
            c[static_cast<size_t>(s + MAXSHIFT)] = sum / std::sqrt(nx * ny);
            if (c[static_cast<size_t>(s + MAXSHIFT)] > c[static_cast<size_t>(best + MAXSHIFT)]) best = s;
        }
        double peak = c[static_cast<size_t>(best + MAXSHIFT)];
        if (peak < 0.6 || best == -MAXSHIFT || best == MAXSHIFT) continue;
        double l = c[static_cast<size_t>(best + MAXSHIFT - 1)],
               r = c[static_cast<size_t>(best + MAXSHIFT + 1)];
        double den = l - 2 * peak + r;
        double frac = den < 0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0;
        // b's spectrum lines up shifted by s cents: b is s cents higher.
        found.push_back(best + frac);
        if (getenv("FIDELITY_TRACE") && strcmp(getenv("FIDELITY_TRACE"), "2") == 0)
            fprintf(stderr, "window %zu at %.1f s: %+.2f cents (match %.3f)\n", w,
                    static_cast<double>(w) * FFTN / RATE, best + frac, peak);
    }
    p.windows = found.size();
    if (found.empty()) return p;
    double sum = 0;
    for (double f : found) sum += std::fabs(f);
    p.meanabs = sum / static_cast<double>(found.size());
    std::nth_element(found.begin(), found.begin() + static_cast<long>(found.size() / 2), found.end());
    p.median = found[found.size() / 2];
    return p;
}

// --- per song ----------------------------------------------------------------

// One song's figures; ours[0] classic, ours[1] faithful.
struct figures {
    std::string name;
    std::string refused[2];  // why this engine refused, per mode
    std::string peerfail;    // a peer that cannot load it (both: nothing to compare with)
    std::string onepeer;     // the one that cannot, where the other alone sets the bounds
    double len[2] = {0, 0}, lenxmp = 0, lenmpt = 0;
    double loud[2][2] = {}, loudpeers = 0;  // [mode][0 libxmp, 1 libopenmpt]
    pitchdiff pit[2][2], pitpeers;
    double clicks[2] = {0, 0}, clicksmpt = 0;  // per minute; libopenmpt ramped, at our faithful level
    double clicksmptlinear = 0;                // the same, interpolating linearly
    double clips[2] = {0, 0}, clipsxmp = 0, clipsmpt = 0;  // samples clipped, each at its defaults
};

double perminute(size_t count, size_t frames) {
    return frames ? static_cast<double>(count) * 60.0 * RATE / static_cast<double>(frames) : 0;
}

figures measure(const std::string &name, const std::vector<uint8_t> &xm) {
    figures f;
    f.name = name;
    rendering x = withxmp(xm), m = withopenmpt(xm);
    // Where one peer plays the song, it stands for both (the distance between
    // them is then the median of the songs both play: print).
    if (x.ok != m.ok) {
        f.onepeer = !x.ok ? x.why : m.why;
        if (!x.ok)
            x = m;
        else
            m = x;
    }
    if (!x.ok || !m.ok) f.peerfail = !x.ok ? x.why : m.why;
    f.clipsxmp = static_cast<double>(x.clipped);
    f.lenxmp = x.seconds;
    f.lenmpt = m.seconds;
    energy ex = energyof(x), em = energyof(m);
    spectra sx = pitchspectra(x), sm = pitchspectra(m);
    auto trace = [&](const char *pair) {
        if (getenv("FIDELITY_TRACE")) fprintf(stderr, "== %s: %s\n", name.c_str(), pair);
    };
    trace("libopenmpt against libxmp");
    f.loudpeers = loudness(ex, em);
    f.pitpeers = pitch(sx, sm);
    for (int mode = 0; mode < 2; mode++) {
        rendering o = ours(xm, mode == 0);
        if (!o.ok) {
            f.refused[mode] = o.why;
            continue;
        }
        f.len[mode] = o.seconds;
        energy eo = energyof(o);
        spectra so = pitchspectra(o);
        trace(mode ? "faithful against libxmp" : "classic against libxmp");
        f.loud[mode][0] = loudness(eo, ex);
        f.pit[mode][0] = pitch(sx, so);
        trace(mode ? "faithful against libopenmpt" : "classic against libopenmpt");
        f.loud[mode][1] = loudness(eo, em);
        f.pit[mode][1] = pitch(sm, so);
        size_t n = o.pcm.size() / 2;
        f.clips[mode] = static_cast<double>(o.clipped);
        f.clicks[mode] = perminute(trsjudge::countclicks(o.pcm.data(), n), n);
        if (mode == 1) {
            rendering r = withopenmpt(xm, true);
            f.clipsmpt = static_cast<double>(r.clipped);
            size_t rn = r.pcm.size() / 2;
            double rr = trsjudge::rmsof(r.pcm.data(), rn), ro = trsjudge::rmsof(o.pcm.data(), n);
            f.clicksmpt = perminute(trsjudge::countclicks(r.pcm.data(), rn, rr > 0 ? ro / rr : 1), rn);
            rendering l = withopenmpt(xm, true, true);
            size_t ln = l.pcm.size() / 2;
            double lr = trsjudge::rmsof(l.pcm.data(), ln);
            f.clicksmptlinear = perminute(trsjudge::countclicks(l.pcm.data(), ln, lr > 0 ? ro / lr : 1), ln);
        }
    }
    return f;
}

// Figures cross from a worker process as one line of text.
std::string tostring(const figures &f) {
    char b[1024];
    auto p = [](const pitchdiff &d) {
        char t[96];
        snprintf(t, sizeof t, "%.6g %.6g %zu", d.meanabs, d.median, d.windows);
        return std::string(t);
    };
    snprintf(
        b, sizeof b,
        "%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %s %s %s %s %s %.6f %.6f %.6f %.0f %.0f %.0f %.0f %.6f",
        f.len[0], f.len[1], f.lenxmp, f.lenmpt, f.loud[0][0], f.loud[0][1], f.loud[1][0], f.loud[1][1],
        f.loudpeers, p(f.pit[0][0]).c_str(), p(f.pit[0][1]).c_str(), p(f.pit[1][0]).c_str(),
        p(f.pit[1][1]).c_str(), p(f.pitpeers).c_str(), f.clicks[0], f.clicks[1], f.clicksmpt, f.clips[0],
        f.clips[1], f.clipsxmp, f.clipsmpt, f.clicksmptlinear);
    std::string s =
        f.name + "\t" + b + "\t" + f.refused[0] + "\t" + f.refused[1] + "\t" + f.peerfail + "\t" + f.onepeer;
    for (char &c : s)
        if (c == '\n') c = ' ';
    return s + "\n";
}

bool fromstring(const std::string &line, figures &f) {
    std::vector<std::string> part;
    size_t at = 0;
    for (size_t t; (t = line.find('\t', at)) != std::string::npos; at = t + 1)
        part.push_back(line.substr(at, t - at));
    part.push_back(line.substr(at));
    if (part.size() != 6) return false;
    f.name = part[0];
    f.refused[0] = part[2];
    f.refused[1] = part[3];
    f.peerfail = part[4];
    f.onepeer = part[5];
    pitchdiff *pd[5] = {&f.pit[0][0], &f.pit[0][1], &f.pit[1][0], &f.pit[1][1], &f.pitpeers};
    const char *s = part[1].c_str();
    char *e;
    double *d[9] = {&f.len[0],     &f.len[1],     &f.lenxmp,     &f.lenmpt,   &f.loud[0][0],
                    &f.loud[0][1], &f.loud[1][0], &f.loud[1][1], &f.loudpeers};
    for (double *x : d) {
        *x = strtod(s, &e);
        s = e;
    }
    for (pitchdiff *x : pd) {
        x->meanabs = strtod(s, &e);
        s = e;
        x->median = strtod(s, &e);
        s = e;
        x->windows = static_cast<size_t>(strtoull(s, &e, 10));
        s = e;
    }
    for (double *x : {&f.clicks[0], &f.clicks[1], &f.clicksmpt, &f.clips[0], &f.clips[1], &f.clipsxmp,
                      &f.clipsmpt, &f.clicksmptlinear}) {
        *x = strtod(s, &e);
        s = e;
    }
    return true;
}

// The engine keeps one current state per process, so every song is measured
// in a process of its own, `jobs` at a time; each sends back one line.
std::vector<figures> measureall(const std::string &dir, const std::vector<std::string> &files, int jobs) {
    struct worker {
        pid_t pid;
        int fd;
        std::string text;
    };
    std::vector<worker> running;
    std::vector<figures> all;
    size_t next = 0;
    auto collect = [&](size_t i) {
        waitpid(running[i].pid, nullptr, 0);
        close(running[i].fd);
        figures f;
        if (fromstring(trimmed(running[i].text), f)) all.push_back(f);
        running.erase(running.begin() + static_cast<long>(i));
    };
    while (next < files.size() || !running.empty()) {
        while (next < files.size() && static_cast<int>(running.size()) < jobs) {
            const std::string path = files[next++];
            int fds[2];
            if (pipe(fds) != 0) return all;
            fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                std::vector<uint8_t> xm = fileio::readwhole(path).bytes;
                std::string line = tostring(measure(path.substr(dir.size() + 1), xm));
                ssize_t w = write(fds[1], line.data(), line.size());
                _exit(w == static_cast<ssize_t>(line.size()) ? 0 : 1);
            }
            close(fds[1]);
            running.push_back(worker{pid, fds[0], {}});
        }
        std::vector<pollfd> p;
        for (worker &w : running) p.push_back(pollfd{w.fd, POLLIN, 0});
        if (poll(p.data(), p.size(), -1) < 0) continue;
        for (size_t i = running.size(); i-- > 0;) {
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(running[i].fd, buf, sizeof buf);
            if (n > 0)
                running[i].text.append(buf, static_cast<size_t>(n));
            else
                collect(i);
        }
    }
    std::sort(all.begin(), all.end(), [](const figures &a, const figures &b) { return a.name < b.name; });
    return all;
}

// --- the table ---------------------------------------------------------------

double mean2(double a, double b) { return 0.5 * (a + b); }

struct verdict {
    bool loud = true, pitch = true, length = true, played = true;
    bool clicks = true;  // at most twice libopenmpt's ramped rate plus 2 a minute
    bool exact = true;   // within 0.05 s of libxmp's length where the peers agree within 0.5 s
    bool clips = true;   // no sample at the clip level where both peers have none
    bool all() const { return loud && pitch && length && played; }
};

// The click bound: this engine's rate at most twice libopenmpt's ramped one plus 2 a minute.
bool clickbound(double ours, double mpt) { return ours <= 2 * mpt + 2; }

verdict judge(const figures &f, int mode) {
    verdict v;
    if (!f.peerfail.empty()) return v;  // nothing to hold it to
    if (!f.refused[mode].empty()) {
        v.played = false;
        return v;
    }
    v.loud = mean2(f.loud[mode][0], f.loud[mode][1]) <= f.loudpeers + 0.3;
    double op = mean2(f.pit[mode][0].meanabs, f.pit[mode][1].meanabs);
    v.pitch = !(op > f.pitpeers.meanabs + 3);
    if (std::fabs(f.lenxmp - f.lenmpt) <= 0.5)
        v.length = std::fabs(f.len[mode] - f.lenxmp) <= 0.5 && std::fabs(f.len[mode] - f.lenmpt) <= 0.5;
    if (std::fabs(f.lenxmp - f.lenmpt) <= 0.5) v.exact = std::fabs(f.len[mode] - f.lenxmp) <= 0.05;
    v.clicks = clickbound(f.clicks[mode], f.clicksmpt);
    v.clips = !(f.clips[mode] > 0 && f.clipsxmp == 0 && f.clipsmpt == 0);
    return v;
}

std::string flags(const verdict &v) {
    if (!v.played) return "REFUSED";
    if (v.all()) return "ok";
    std::string s;
    if (!v.loud) s += "L";
    if (!v.pitch) s += "P";
    if (!v.length) s += "T";
    return s;
}

// The two measures the tracker-faithful work is held to besides the bounds:
// clicks (K) and the exact length (t), shown beside the verdict.
std::string extras(const verdict &v) {
    std::string s;
    if (v.played && !v.clicks) s += "K";
    if (v.played && !v.exact) s += "t";
    if (v.played && !v.clips) s += "C";
    return s.empty() ? "" : "+" + s;
}

void print(std::vector<figures> all) {
    // A song only one peer plays is held to the median distance between the
    // peers over the songs both play.
    std::vector<double> louds, pitches;
    for (const figures &f : all)
        if (f.peerfail.empty() && f.onepeer.empty()) {
            louds.push_back(f.loudpeers);
            pitches.push_back(f.pitpeers.meanabs);
        }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : mean2(v[v.size() / 2 - 1], v[v.size() / 2]);
    };
    for (figures &f : all)
        if (!f.onepeer.empty()) {
            f.loudpeers = median(louds);
            f.pitpeers.meanabs = median(pitches);
            f.name += " *";
        }
    printf(
        "loudness: mean dB distance of the 50 ms level envelopes (left and right, levels matched),\n"
        "  this engine against each peer (mean of the two) and libxmp against libopenmpt;\n"
        "pitch: mean size in cents of the window-by-window pitch offset, the same way,\n"
        "  with the median signed offset (+ = higher than the peers) in brackets;\n"
        "length: once through, in seconds. c = classic (-c), f = tracker-faithful (default).\n"
        "verdict: L loudness more than 0.3 dB above the peers' own, P pitch more than 3 cents\n"
        "  above, T length more than 0.5 s off where the peers agree within 0.5 s;\n"
        "  beside it +K more than twice libopenmpt's (ramped, level-matched) click rate plus 2 a\n"
        "  minute, +t length more than 0.05 s from libxmp's where the peers agree within 0.5 s,\n"
        "  +C samples clipped (at +-%d) where neither peer clips any.\n"
        "clicks: per minute, c, f, and libopenmpt ramped at the faithful render's level (lin: the\n"
        "  same interpolating linearly, as the tracker does; shown, not judged);\n"
        "clipped: samples at +-%d or beyond over the whole song, f, libxmp, libopenmpt (defaults).\n"
        "* only one peer plays the song: it stands for both, and the peers' distance is their median\n"
        "  over the songs both play.\n\n",
        CLIPLEVEL, CLIPLEVEL);
    printf(
        "%-34s | %6s %6s %6s | %13s %13s %5s | %7s %7s %7s %7s | %5s %5s %5s %5s | %6s %6s %6s | %-9s %-9s\n",
        "song", "loud c", "loud f", "peers", "pitch c", "pitch f", "peers", "len c", "len f", "libxmp",
        "openmpt", "clk c", "clk f", "mpt", "lin", "clip f", "xmp", "mpt", "c", "f");
    int pass[2] = {0, 0}, counted = 0, crit[2][4] = {}, clickok[2] = {0, 0}, exactok[2] = {0, 0}, agree = 0;
    int clipok[2] = {0, 0};
    for (const figures &f : all) {
        std::string n = f.name.size() > 34 ? f.name.substr(f.name.size() - 34) : f.name;
        if (!f.peerfail.empty()) {
            printf("%-34s | not compared: %s\n", n.c_str(), f.peerfail.c_str());
            continue;
        }
        counted++;
        char lc[16] = "-", lf[16] = "-", pc[32] = "-", pf[32] = "-", tc[16] = "-", tf[16] = "-";
        for (int mode = 0; mode < 2; mode++) {
            if (!f.refused[mode].empty()) continue;
            snprintf(mode ? lf : lc, 16, "%.2f", mean2(f.loud[mode][0], f.loud[mode][1]));
            snprintf(mode ? pf : pc, 32, "%.1f (%+.1f)",
                     mean2(f.pit[mode][0].meanabs, f.pit[mode][1].meanabs),
                     mean2(f.pit[mode][0].median, f.pit[mode][1].median));
            snprintf(mode ? tf : tc, 16, "%.2f", f.len[mode]);
        }
        verdict v[2] = {judge(f, 0), judge(f, 1)};
        for (int mode = 0; mode < 2; mode++) {
            pass[mode] += v[mode].all();
            crit[mode][0] += v[mode].loud && v[mode].played;
            crit[mode][1] += v[mode].pitch && v[mode].played;
            crit[mode][2] += v[mode].length && v[mode].played;
            crit[mode][3] += v[mode].played;
        }
        agree += std::fabs(f.lenxmp - f.lenmpt) <= 0.5;
        for (int mode = 0; mode < 2; mode++) {
            clickok[mode] += v[mode].played && v[mode].clicks;
            clipok[mode] += v[mode].played && v[mode].clips;
            exactok[mode] += v[mode].played && v[mode].exact && std::fabs(f.lenxmp - f.lenmpt) <= 0.5;
        }
        std::string fc = flags(v[0]) + extras(v[0]), ff = flags(v[1]) + extras(v[1]);
        printf(
            "%-34s | %6s %6s %6.2f | %13s %13s %5.1f | %7s %7s %7.2f %7.2f | %5.1f %5.1f %5.1f %5.1f | %6.0f "
            "%6.0f "
            "%6.0f "
            "| %-9s %-9s\n",
            n.c_str(), lc, lf, f.loudpeers, pc, pf, f.pitpeers.meanabs, tc, tf, f.lenxmp, f.lenmpt,
            f.clicks[0], f.clicks[1], f.clicksmpt, f.clicksmptlinear, f.clips[1], f.clipsxmp, f.clipsmpt,
            fc.c_str(), ff.c_str());
    }
    printf("\n%d songs compared. Within every bound: classic %d, faithful %d.\n", counted, pass[0], pass[1]);
    printf("  loudness: classic %d, faithful %d; pitch: classic %d, faithful %d;\n", crit[0][0], crit[1][0],
           crit[0][1], crit[1][1]);
    printf("  length: classic %d, faithful %d; played: classic %d, faithful %d.\n", crit[0][2], crit[1][2],
           crit[0][3], crit[1][3]);
    printf(
        "  click bound met: classic %d, faithful %d; length within 0.05 s of libxmp's: classic %d,\n"
        "  faithful %d, of the %d songs whose peers agree within 0.5 s.\n",
        clickok[0], clickok[1], exactok[0], exactok[1], agree);
    printf("  no clipping where both peers stay inside 16 bits: classic %d, faithful %d.\n", clipok[0],
           clipok[1]);
    for (const figures &f : all)
        if (!f.onepeer.empty())
            printf("%s: one peer alone sets the bounds (%s)\n", f.name.c_str(), f.onepeer.c_str());
    for (const figures &f : all)
        for (int mode = 0; mode < 2; mode++)
            if (!f.refused[mode].empty())
                printf("%s refused (%s): %s\n", f.name.c_str(), mode ? "faithful" : "classic",
                       f.refused[mode].c_str());
}

}  // namespace

// The songs of the formats this engine plays under dir (names compared without regard to case).
void addsongs(const std::string &dir, std::vector<std::string> &files) {
    for (const char *ext : {".xm", ".mod", ".wow", ".s3m"})
        for (std::string &f : fileio::findfiles(dir, ext)) files.push_back(std::move(f));
}

int main(int argc, char **argv) {
    std::string dir;
    int jobs = 4;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--cases") return casesreport(TRS_CORPUS);
        if (a == "-j" && i + 1 < argc)
            jobs = std::max(1, atoi(argv[++i]));
        else if (a[0] != '-')
            dir = a;
        else {
            fprintf(stderr, "usage: fidelity [-j JOBS] [SONGDIR] | fidelity --cases\n");
            return 2;
        }
    }
    std::vector<std::string> files;
    if (dir.empty()) {
        // The corpus's XM songs, then its MOD and S3M songs, named from the corpus root.
        dir = TRS_CORPUS;
        addsongs(dir + "/songs", files);
        addsongs(dir + "/mod/songs", files);
        addsongs(dir + "/s3m/songs", files);
    } else {
        addsongs(dir, files);
    }
    if (files.empty()) {
        fprintf(stderr, "fidelity: no songs under %s\n", dir.c_str());
        return 1;
    }
    print(measureall(dir, files, jobs));
    return 0;
}
