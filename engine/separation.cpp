// The host's stereo separation of MOD modules (trs_set_separation), which
// the ProTracker rule set applies to its channels' panning.
#include "internal.h"
#include "trsengine.h"

extern "C" {

int trs_set_separation(trs_player *p, uint32_t percent) {
    if (p == nullptr || percent > 100) return TRS_EINVAL;
    reinterpret_cast<playstate *>(p)->opt.narrowing = static_cast<uint8_t>(100 - percent);
    return TRS_OK;
}

}  // extern "C"
