// Per-tick channel update (placeholder until the update lands).
#include "internal.h"

extern "C" void updatechannel(chanstate *) {}
