// Clip and convert, shared by the player and the offline renderer.
#include "clipcopy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "trsengine.h"

namespace {

constexpr int32_t CLIP = TRS_CLIP16;  // the bound trs_render16 holds too

}  // namespace

void clipcopy(const int32_t *src, int16_t *dst, uint32_t nbytes) {
    uint32_t n = nbytes / 2, i = 0;
#if defined(__SSE2__)
    // Eight at a time: the saturating pack keeps every value that matters
    // (beyond 16 bits it only meets the bound sooner), then 16-bit min and max.
    const __m128i hi = _mm_set1_epi16(CLIP), lo = _mm_set1_epi16(-CLIP);
    for (; i + 8 <= n; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 4));
        __m128i v = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), lo), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), v);
    }
#endif
    for (; i < n; i++) {
        int32_t v = src[i];
        if (v > CLIP) v = CLIP;
        if (v < -CLIP) v = -CLIP;
        dst[i] = static_cast<int16_t>(v);
    }
}
