// Row sequencer: playtick (placeholder until the sequencer lands).
#include "internal.h"

extern "C" void playtick(void) {}
