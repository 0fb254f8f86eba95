// Stems: a render that also writes each channel's frames to a plane of its
// own. Each channel is mixed by the reference loops into its plane, which is
// then added to the mix, so the planes add up to the mix bit for bit, and the
// mix is trs_render's (every mixer path gives the reference's frames).
#include <string.h>

#include "clockloop.h"
#include "mixchannel.h"
#include "trsengine.h"

namespace {

void mixstems(playstate *st, uint32_t k, int32_t *mix, int32_t *const *planes, uint32_t at) {
    memset(mix, 0, size_t{k} * 2 * sizeof *mix);
    for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++) {
        int32_t *plane = planes[i] == nullptr ? nullptr : planes[i] + 2 * size_t{at};
        if (plane != nullptr) memset(plane, 0, size_t{k} * 2 * sizeof *plane);
        if (!channelsounds(st, i)) continue;
        if (plane == nullptr) {
            mixone<false>(plainrunref, rampref(), st, i, k, mix);
            continue;
        }
        mixone<false>(plainrunref, rampref(), st, i, k, plane);
        for (uint32_t j = 0; j < 2 * k; j++) mix[j] += plane[j];
    }
}

}  // namespace

extern "C" uint32_t trs_render_stems(trs_player *p, uint32_t frames, int32_t *dest, int32_t *const *planes) {
    if (dest == nullptr || planes == nullptr) return 0;
    playstate *st = reinterpret_cast<playstate *>(p);
    uint32_t done = 0, at = 0;
    if (st != nullptr && st->host.playing != 0 && st->host.paused == 0)
        done = static_cast<uint32_t>(playframes(st, frames, [&](uint32_t k) {
            mixstems(st, k, dest + 2 * size_t{at}, planes, at);
            at += k;
        }));
    // Past the song's end, and while stopped or paused: silence everywhere.
    size_t rest = size_t{frames - done} * 2;
    memset(dest + 2 * size_t{done}, 0, rest * sizeof *dest);
    for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++)
        if (planes[i] != nullptr) memset(planes[i] + 2 * size_t{done}, 0, rest * sizeof *dest);
    if (st != nullptr && st->host.playing != 0 && st->host.paused != 0) return frames;
    return done;
}
