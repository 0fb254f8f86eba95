// Note and instrument trigger (placeholder until the trigger lands).
#include "internal.h"

extern "C" void triggernote(chanstate *) {}
