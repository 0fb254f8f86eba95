// One-pass end detection over the engine's song position.
#include "songend.h"

void songend::beforetick(const playstate &st) {
    looping_ = false;
    for (const chanstate &ch : st.chans)
        if (ch.loopcount != 0) looping_ = true;
}

bool songend::repeated(const playstate &st) {
    if (st.newrow == 0) return false;
    // order can reach ordnum (256 at most) through restart; rows stay below 256.
    if (st.order > TRS_MAXORDERS || st.row >= TRS_MAXROWS) return false;
    size_t key = size_t{st.order} * TRS_MAXROWS + st.row;
    bool again = seen_[key];
    seen_[key] = true;
    return again && !looping_;
}
