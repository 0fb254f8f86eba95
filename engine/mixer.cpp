// Channel mixer: mixchunk resamples every active channel by linear
// interpolation into a run of stereo frames, handling the three loop kinds.
// The frames to the next boundary are counted once per run, so the per-frame
// loops (one for 8-bit, one for 16-bit data) hold no boundary test, only the
// wrap of a forward loop. The plain loops are the reference; mixchunk runs the
// vector ones of mixer_simd.cpp and mixer_avx2.cpp.
#include "mixchannel.h"

void mixrunref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
               int32_t rg) {
    (is16 ? runref<width16> : runref<width8>)(pt, p, inc, m, d, lg, rg, NOWRAP, 0);
}

namespace {

#if !TRS_SMALL_ENGINE
// Whether any channel sounds or moves (or fades out): a song with none (between its notes,
// or with none yet) needs only silence written, without passes or planes.
inline bool anyactive(const playstate *st) {
    uint8_t any = 0;
    for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++)
        any |= static_cast<uint8_t>(rampsounds(st->chans[i], st->ramps[i]));
    return any != 0;
}

template <typename OUT>
OUT *silence(uint32_t n, OUT *dest) {
    memset(dest, 0, size_t{n} * 2 * sizeof *dest);
    return dest + 2 * size_t{n};
}

// 16-bit output from loops that add into interleaved frames: a pass at a
// time into a mix on the stack, clipped by clip(out, mix, values).
template <typename RUN, typename RAMP, typename CLIP>
int16_t *passes16(RUN run, RAMP ramp, CLIP clip, playstate *st, uint32_t n, int16_t *dest) {
    constexpr uint32_t PASS = 1024;
    int32_t mix[2 * PASS];
    while (n != 0) {
        uint32_t k = n < PASS ? n : PASS;
        mixall<true>(run, ramp, st, k, mix);
        clip(dest, mix, 2 * k);
        dest += 2 * size_t{k};
        n -= k;
    }
    return dest;
}
#endif

#if defined(TRS_MIXER_AVX2)
// The AVX2 loops add every frame into left and right planes on the stack,
// which are interleaved into the output once per pass instead of once per
// channel (clipped on the way for 16-bit output): nothing is added into the
// output itself, so it needs no clearing.
typedef void (*planerunfn)(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t lg,
                           int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
typedef void (*planerampfn)(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m,
                            const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top,
                            int32_t *sd);
template <typename OUT, planerunfn RUN = mixrunavx2, planerampfn RAMP = mixrampavx2>
OUT *mixallavx2(playstate *st, uint32_t n, OUT *dest) {
    int32_t side[2 * MIX_PLANE];
    while (n != 0) {
        uint32_t k = n < MIX_SIDE ? n : MIX_SIDE;
        // A run's last block may reach eight frames past the pass: cleared too.
        mixclearavx2(side, k + MIX_BLOCKROOM);
        mixclearavx2(side + MIX_PLANE, k + MIX_BLOCKROOM);
        // The chunk loop counts in interleaved frames from the start of the
        // pass (side stands for it: it is never written through d).
        int32_t *const base = side;
        auto run = [base](const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                          int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top) {
            RUN(pt, is16, p, inc, m, lg, rg, wrapat, wraplen, top, base + (d - base) / 2);
        };
        auto ramp = [base](const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                           const rampline &r, uint32_t at, int64_t wrapat, int64_t wraplen, int32_t top) {
            RAMP(pt, is16, p, inc, m, r, at, wrapat, wraplen, top, base + (d - base) / 2);
        };
        mixchannels<true>(run, ramp, st, k, base);
        if constexpr (sizeof(OUT) == 2)
            mixfold16avx2(dest, side, k);
        else
            mixfoldavx2(dest, side, k);
        dest += 2 * size_t{k};
        n -= k;
    }
    return dest;
}
#endif

}  // namespace

#if !TRS_NO_RAMP
extern "C" void setramping(playstate *st, bool on) {
    st->opt.noramp = on ? 0 : 1;
    for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++) {
        chanstate &c = st->chans[i];
        chanramp &r = st->ramps[i];
        r.tailleft = 0;
        r.rampleft = 0;
        r.rampto[0] = r.rampto[1] = 0;
        if (c.mix.active != 0 && st->rules != nullptr) {
            int32_t g[2];
            channelgains(st, &c, g);
            r.rampto[0] = static_cast<uint16_t>(g[0]);
            r.rampto[1] = static_cast<uint16_t>(g[1]);
        }
        keepvoice(&r, &c);
        if (!on) r.lastdata = nullptr;
    }
}
#endif

#if defined(TRS_MIXER_SSE2)
// 16-bit output from the SSE2 loops: a pass at a time into a mix on the stack.
int16_t *mixchunk16sse2(playstate *st, uint32_t n, int16_t *dest) {
    return passes16(mixrunsse2, mixrampsse2, mixclip16sse2, st, n, dest);
}
#endif

#if defined(TRS_MIXER_LANES)
// The four-lane loops of WebAssembly SIMD128 or NEON, a pass at a time for
// 16-bit output.
extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
    if (!anyactive(st)) return silence(n, dest);
    return mixall<true>(mixrunlanes, mixramplanes, st, n, dest);
}
extern "C" int16_t *mixchunk16(playstate *st, uint32_t n, int16_t *dest) {
    if (!anyactive(st)) return silence(n, dest);
    return passes16(mixrunlanes, mixramplanes, mixclip16lanes, st, n, dest);
}
extern "C" const char *mixerpath(void) { return TRS_MIXER_LANES; }
#elif !defined(TRS_MIXER_SSE2)
// The small engine, and builds without SSE2 (or any vector loops), mix with
// the reference loops alone; the full engine carries forward loops inside a
// run, as the vector paths do.
#if !TRS_SMALL_ENGINE
namespace {
// The reference run with the frames up to a forward loop's wrap counted once
// per pass, so that the frame loop carries no compare: the same frames.
template <typename W>
void scalarrunas(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg, int32_t rg,
                 int64_t wrapat, int64_t wraplen) {
    int64_t q = *p;
    if (wrapat != NOWRAP && wraplen < 16 * inc) {
        // A loop of a few frames a pass: the compare per frame costs less than a count per pass.
        runref<W>(pt, &q, inc, m, d, lg, rg, wrapat, wraplen);
        *p = q;
        return;
    }
    if (m != 0 && fracof(q) == 0) {
        // A first frame at fraction 0 reads only its point (after a mirror
        // onto a loop end at the sample's end the one after it lies past the
        // guard point); every later frame's pair lies inside, and a fraction
        // of 0 weighs its second point by 0.
        runref<W>(pt, &q, inc, 1, d, lg, rg, wrapat, wraplen);
        d += 2;
        m--;
    }
    while (m != 0) {
        uint32_t k = m;
        if (wrapat != NOWRAP) {
            // The frames until the position first reaches the wrap (0 < inc <= wraplen, q < wrapat).
            uint64_t ahead = (static_cast<uint64_t>(wrapat - q) + static_cast<uint64_t>(inc) - 1) /
                             static_cast<uint64_t>(inc);
            if (ahead < k) k = static_cast<uint32_t>(ahead);
        }
        for (uint32_t j = 0; j < k; j++, d += 2, q += inc) {
            int32_t i = pointindex(q);
            int32_t a = W::point(pt, i), b = W::point(pt, i + 1);
            int32_t v = a + (((b - a) * weightof(q)) >> WEIGHT_BITS);
            int32_t l = (v * lg) >> 16, r = (v * rg) >> 16;
            d[0] += l;
            d[1] += r;
        }
        if (q >= wrapat) q -= wraplen;
        m -= k;
    }
    *p = q;
}
}  // namespace
void mixrunscalar(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                  int32_t rg, int64_t wrapat, int64_t wraplen, int32_t) {
    (is16 ? scalarrunas<width16> : scalarrunas<width8>)(pt, p, inc, m, d, lg, rg, wrapat, wraplen);
}
// Along a ramp: the frames on the line itself through the reference, the rest
// of the run at its end gains.
void mixrampscalar(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                   const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top) {
    const uint32_t end = lineend(r);
    const uint32_t k = n >= end ? 0 : end - n < m ? end - n : m;
    (is16 ? runrampref<width16> : runrampref<width8>)(pt, p, inc, k, d, r, n, wrapat, wraplen);
    const int32_t s = is16 ? width16::SCALE : width8::SCALE;
    mixrunscalar(pt, is16, p, inc, m - k, d + 2 * size_t{k}, r.to[0] * s, r.to[1] * s, wrapat, wraplen, top);
}
#endif
extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
#if !TRS_SMALL_ENGINE
    if (!anyactive(st)) return silence(n, dest);
    return mixall<true>(mixrunscalar, mixrampscalar, st, n, dest);
#else
    return mixall<false>(plainrunref, rampref(), st, n, dest);
#endif
}
#if !TRS_SMALL_ENGINE
extern "C" int16_t *mixchunk16(playstate *st, uint32_t n, int16_t *dest) {
    if (!anyactive(st)) return silence(n, dest);
    auto clip = [](int16_t *out, const int32_t *mix, uint32_t values) {
        for (uint32_t i = 0; i < values; i++) out[i] = clip16(mix[i]);
    };
    return passes16(mixrunscalar, mixrampscalar, clip, st, n, dest);
}
extern "C" const char *mixerpath(void) { return "scalar"; }
#endif
#else
// The widest vector loops the processor has, chosen once per chunk.
extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
    if (!anyactive(st)) return silence(n, dest);
#if defined(TRS_MIXER_AVX2)
#if defined(TRS_MIXER_AVX512)
    if (mixeravx512()) return mixallavx2<int32_t, mixrunavx512, mixrampavx512>(st, n, dest);
#endif
    if (mixeravx2()) return mixallavx2(st, n, dest);
#endif
    return mixall<true>(mixrunsse2, mixrampsse2, st, n, dest);
}

extern "C" int16_t *mixchunk16(playstate *st, uint32_t n, int16_t *dest) {
    if (!anyactive(st)) return silence(n, dest);
#if defined(TRS_MIXER_AVX2)
#if defined(TRS_MIXER_AVX512)
    if (mixeravx512()) return mixallavx2<int16_t, mixrunavx512, mixrampavx512>(st, n, dest);
#endif
    if (mixeravx2()) return mixallavx2(st, n, dest);
#endif
    return mixchunk16sse2(st, n, dest);
}

extern "C" const char *mixerpath(void) {
#if defined(TRS_MIXER_AVX2)
#if defined(TRS_MIXER_AVX512)
    if (mixeravx512()) return mixervbmi() ? "avx512vbmi" : "avx512";
#endif
    if (mixeravx2()) return "avx2";
#endif
    return "sse2";
}
#endif
