// The AVX-512 window loops for 8-bit data, whose pairs come from the window
// through one byte permute: built for VBMI besides AVX-512 F and BW, and
// called only where the processor has it.
#include "mixer.h"

#if defined(TRS_MIXER_AVX512)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi")
// GCC 12's AVX-512 shift intrinsics start from a deliberately undefined vector,
// which it then reports as maybe uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "mixer_avx512.h"

namespace {

struct bytes {
    typedef pairs8 P;
    static constexpr int32_t CTRLMUL = 0x01000100;
    static constexpr int32_t CTRLADD = 0x01000000;
    // The low byte of each half is zeroed by the mask.
    // The window's first n points (at least 1), the others 0 and not read.
    static __m512i upto(const uint8_t *at, int32_t n) {
        return _mm512_maskz_loadu_epi8(n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1, at);
    }
    static __m512i pick(__m512i window, __m512i ctrl) {
        return _mm512_maskz_permutexvar_epi8(0xAAAAAAAAAAAAAAAAull, ctrl, window);
    }
};

}  // namespace

void mixrun8avx512vbmi(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t lg, int32_t rg,
                       int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    runavx512<bytes>(pt, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
}

void mixramp8avx512vbmi(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, const rampline &r, uint32_t n,
                        int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    rampavx512<bytes>(pt, p, inc, m, r, n, wrapat, wraplen, top, sd);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
