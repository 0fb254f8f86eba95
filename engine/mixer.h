// The channel mixer's per-run loops: the plain scalar loops, which define the
// sound, and the vector loops that mixchunk uses, which must give the same
// frames bit for bit. Shared by the mixer's files and their tests.
#ifndef TRS_ENGINE_MIXER_H
#define TRS_ENGINE_MIXER_H

#include <stdint.h>
#include <string.h>

#include "internal.h"
#include "trsengine.h"  // TRS_CLIP16

// Inside the runs the position is one 32.32 fixed-point number (whole points
// in the upper half); a channel step enters it shifted up by POS_STEPSHIFT.
// The fraction may take any value. The interpolation weighs by its top
// WEIGHT_BITS bits: for classic steps (10-bit fractions) that is all of it.
constexpr int POS_FRACBITS = 32;
constexpr int POS_STEPSHIFT = POS_FRACBITS - STEP_FRACBITS;
constexpr int WEIGHT_BITS = 10;
constexpr int WEIGHT_SHIFT = POS_FRACBITS - WEIGHT_BITS;
constexpr int32_t WEIGHT_ONE = 1 << WEIGHT_BITS;

// A wrap point no position reaches: a run without a forward loop inside it.
constexpr int64_t NOWRAP = INT64_MAX;

// One run of m frames of one channel added into d (m stereo frames): the
// position *p (32.32) advances by inc per frame; lg and rg are the run's gains
// (for 8-bit data already scaled by 256). The points read are pt[pos] and, when
// the fraction is not 0, pt[pos + 1]: the caller guarantees both lie within
// the sample and its guard point.
void mixrunref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
               int32_t rg);

// The same run, several frames at a time, and able to carry a forward loop
// inside it: after each frame's increment a position at or past wrapat moves
// back by wraplen (0 < inc <= wraplen, and the first position lies below
// wrapat). Pass NOWRAP and 0 for a plain run. Every point from 0 up to top
// lies within the sample and its guard point (loops may read ahead of the
// run inside that range).
typedef void (*mixrunfn)(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                         int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top);

// A volume ramp's straight line, per side (left, right): frame n of the ramp
// (from 1) has the gain from + floor(step * n / 2^16) while n < len, then to
// (0..65280, before the 8-bit factor), with step = whole * 2^16 + part. The
// gain lies between from and to, so it is the same taken modulo 2^16, which
// the vector loops use: every product then fits 16-bit lanes.
struct rampline {
    uint16_t from[2], to[2];
    int16_t whole[2];
    uint16_t part[2];
    uint16_t len[2];
};
// A run along a volume ramp: as a mixrunfn, but each frame has the gains of
// its place on the ramp's line, n for the first frame, then n + 1, ...
// (n + m at most 2^15).
typedef void (*mixrampfn)(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                          const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top);

// The vector loops mixchunk chooses from: SSE2 wherever the build has it, AVX2
// on 64-bit x86 builds outside Windows (whose 32-bit stack does not keep the
// alignment AVX spills need), taken when the processor has it. This is the one
// place that decides: mixer_avx2.cpp builds its functions for AVX2 itself.
#if defined(__SSE2__) && !TRS_SMALL_ENGINE && !defined(TRS_NO_VECTOR)
#define TRS_MIXER_SSE2 1
void mixrunsse2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top);
void mixrampsse2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                 const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top);
// The baseline build (-DTRS_AVX2=OFF, TRS_NO_AVX2) keeps to the SSE2 loops,
// as a processor without AVX2 runs.
#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(TRS_NO_AVX2)
#define TRS_MIXER_AVX2 1
inline bool mixeravx2() { return __builtin_cpu_supports("avx2"); }
// Frames per pass of the AVX2 chunk: its left and right planes live on the stack.
// Each plane holds a block of eight frames more than a pass, so that a run's
// last frames can be mixed as a whole block whose surplus lanes add 0.
constexpr uint32_t MIX_SIDE = 1024;
constexpr uint32_t MIX_BLOCKROOM = 8;  // one block of eight frames
constexpr uint32_t MIX_PLANE = MIX_SIDE + MIX_BLOCKROOM;
// As mixrunsse2, but every frame adds into the planes: left at sd, right at
// sd + MIX_PLANE. Up to seven plane frames past sd + m must be readable and
// writable: they may get 0 added.
void mixrunavx2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t lg, int32_t rg,
                int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
// As mixrampsse2, into the planes as mixrunavx2.
void mixrampavx2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, const rampline &r,
                 uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
// AVX-512 (F and BW; VBMI for 8-bit data) where the processor has it, into
// the same planes: mixer_avx512.cpp builds its functions for it itself
// (-DTRS_AVX512=OFF, TRS_NO_AVX512, leaves it out).
#if !defined(TRS_NO_AVX512)
#define TRS_MIXER_AVX512 1
inline bool mixeravx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }
inline bool mixervbmi() { return __builtin_cpu_supports("avx512vbmi"); }
// As mixrunavx2 and mixrampavx2 (the frames they leave are mixed by those).
void mixrunavx512(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t lg, int32_t rg,
                  int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
void mixrampavx512(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, const rampline &r,
                   uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
// Their 8-bit runs where the processor has VBMI (mixer_avx512vbmi.cpp).
void mixrun8avx512vbmi(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t lg, int32_t rg,
                       int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
void mixramp8avx512vbmi(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, const rampline &r, uint32_t n,
                        int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd);
#endif
// Writes the planes' first n frames at out, interleaved and clipped to
// -TRS_CLIP16..TRS_CLIP16.
void mixfold16avx2(int16_t *out, const int32_t *sd, uint32_t n);
// Sets n values at d to 0 (without the start-up of a string store, which
// costs more than the clearing at these sizes).
void mixclearavx2(int32_t *d, uint32_t n);
// Writes the planes' first n frames at d, interleaved.
void mixfoldavx2(int32_t *d, const int32_t *sd, uint32_t n);
#endif
// Writes n values of d at out, clipped to -TRS_CLIP16..TRS_CLIP16.
void mixclip16sse2(int16_t *out, const int32_t *d, uint32_t n);
// mixchunk16 with the SSE2 loops, whatever the processor has.
int16_t *mixchunk16sse2(playstate *st, uint32_t n, int16_t *dest);
#endif

// Four-lane loops of a vector set of their own, with SSE2's design: WebAssembly
// SIMD128 (a module built with -msimd128) and AArch64 NEON. Each lives in its
// own file (mixer_wasm.cpp, mixer_neon.cpp) under the same names.
#if !TRS_SMALL_ENGINE && !defined(TRS_MIXER_SSE2) && !defined(TRS_NO_VECTOR)
#if defined(__wasm_simd128__)
#define TRS_MIXER_LANES "wasm-simd128"
#elif defined(__aarch64__) && defined(__ARM_NEON)
#define TRS_MIXER_LANES "neon"
#endif
#endif
#if defined(TRS_MIXER_LANES)
void mixrunlanes(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                 int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top);
void mixramplanes(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                  const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top);
// Writes n values of d at out, clipped to -TRS_CLIP16..TRS_CLIP16.
void mixclip16lanes(int16_t *out, const int32_t *d, uint32_t n);
#endif

// The full engine without vector loops (-DTRS_VECTOR=OFF, and the page's
// scalar module) runs the reference arithmetic with forward loops carried
// inside a run (mixer.cpp).
#if !TRS_SMALL_ENGINE && !defined(TRS_MIXER_SSE2) && !defined(TRS_MIXER_LANES)
#define TRS_MIXER_SCALARRUNS 1
void mixrunscalar(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                  int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top);
void mixrampscalar(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                   const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top);
#endif

// For the tests (mixer_reference.cpp, in trsenginecore alone):
extern "C" {
// mixchunk with the reference loops: the same boundaries, one frame at a time.
int32_t *mixchunkref(playstate *st, uint32_t n, int32_t *dest);
}
// mixchunk with the given run loops, to hold each to the reference (in builds
// with vector loops).
int32_t *mixchunkvia(mixrunfn run, mixrampfn ramp, playstate *st, uint32_t n, int32_t *dest);

// The loops' building blocks. They have internal linkage, so that each file
// keeps its own copy: a file compiled for wider vectors never lends its code
// to the others.
namespace {

inline int32_t pointindex(int64_t q) { return static_cast<int32_t>(q >> POS_FRACBITS); }
// A mix value as a 16-bit sample, held within -TRS_CLIP16..TRS_CLIP16.
inline int16_t clip16(int32_t v) {
    return static_cast<int16_t>(v > TRS_CLIP16 ? TRS_CLIP16 : v < -TRS_CLIP16 ? -TRS_CLIP16 : v);
}
inline uint32_t fracof(int64_t q) { return static_cast<uint32_t>(q); }
inline int32_t weightof(int64_t q) { return static_cast<int32_t>(fracof(q) >> WEIGHT_SHIFT); }

// The two sample widths: how a point is read.
struct width8 {
    static constexpr int32_t SCALE = 256;  // the gain's factor
    static int32_t point(const uint8_t *pt, int32_t i) { return static_cast<int8_t>(pt[i]); }
};
struct width16 {
    static constexpr int32_t SCALE = 1;
    // 16-bit points may lie at odd addresses: loaded bytewise through memcpy.
    static int32_t point(const uint8_t *pt, int32_t i) {
        int16_t v;
        memcpy(&v, pt + 2 * ptrdiff_t{i}, sizeof v);
        return v;
    }
};

// One frame, exactly as the sound is defined: v = a + floor((b - a) * f / 1024)
// with f the weight (the product fits 32 bits for 16-bit data), then each gain
// and a floor shift by 16. A fraction of 0 reads no point after pos: after a
// mirror onto a loop end at the sample's end that point would lie past the
// guard point.
// The right value goes RIGHT values after the left (1 in interleaved frames).
template <typename W, ptrdiff_t RIGHT = 1>
inline void mixframe(const uint8_t *pt, int64_t q, int32_t *d, int32_t lg, int32_t rg) {
    int32_t i = pointindex(q);
    int32_t a = W::point(pt, i);
    int32_t b = fracof(q) != 0 ? W::point(pt, i + 1) : a;
    int32_t v = a + (((b - a) * weightof(q)) >> WEIGHT_BITS);
    d[0] += (v * lg) >> 16;  // floor: negative values go toward minus infinity
    d[RIGHT] += (v * rg) >> 16;
}

// The reference run, with the forward-loop wrap of mixrun (the wrap never
// fires for NOWRAP). Frames are NEXT values apart (2 interleaved), the right
// value RIGHT after the left.
template <typename W, ptrdiff_t RIGHT = 1, ptrdiff_t NEXT = 2>
inline void runref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg, int32_t rg,
                   int64_t wrapat = NOWRAP, int64_t wraplen = 0) {
    int64_t q = *p;
    for (uint32_t k = 0; k < m; k++, d += NEXT) {
        mixframe<W, RIGHT>(pt, q, d, lg, rg);
        q += inc;
        if (q >= wrapat) q -= wraplen;
    }
    *p = q;
}

// A ramp's line (rampline): where both sides have reached their ends.
inline uint32_t lineend(const rampline &r) { return r.len[0] > r.len[1] ? r.len[0] : r.len[1]; }
// A field's two sides in one 32-bit word, the left in the low half.
inline int32_t sidesof(const void *field) {
    uint32_t v;
    memcpy(&v, field, sizeof v);
    return static_cast<int32_t>(v);
}

// The gain of place n.
inline uint32_t linegain(const rampline &r, int k, uint32_t n) {
    if (n >= r.len[k]) return r.to[k];
    return static_cast<uint16_t>(r.from[k] + r.whole[k] * static_cast<int32_t>(n) +
                                 static_cast<int32_t>((r.part[k] * n) >> 16));
}

// The reference run along a ramp: each frame is mixframe's with the gains of
// its place n on the line.
template <typename W, ptrdiff_t RIGHT = 1, ptrdiff_t NEXT = 2>
inline void runrampref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, const rampline &r,
                       uint32_t n, int64_t wrapat = NOWRAP, int64_t wraplen = 0) {
    int64_t q = *p;
    for (uint32_t k = 0; k < m; k++, d += NEXT, n++) {
        mixframe<W, RIGHT>(pt, q, d, static_cast<int32_t>(linegain(r, 0, n)) * W::SCALE,
                           static_cast<int32_t>(linegain(r, 1, n)) * W::SCALE);
        q += inc;
        if (q >= wrapat) q -= wraplen;
    }
    *p = q;
}

}  // namespace

#endif
