// Handler table and dispatch (placeholder: every entry is the no-op until the
// effects land).
#include "internal.h"

extern "C" {

static void fxnone(chanstate *) {}

#define FXNONE8 fxnone, fxnone, fxnone, fxnone, fxnone, fxnone, fxnone, fxnone
const fxhandler fxtable[FX_COUNT] = {FXNONE8, FXNONE8, FXNONE8, FXNONE8, FXNONE8, FXNONE8,
                                     FXNONE8, FXNONE8, FXNONE8, FXNONE8, FXNONE8, FXNONE8,
                                     FXNONE8, FXNONE8, FXNONE8, FXNONE8, FXNONE8};
#undef FXNONE8

void fxdispatch(uint32_t n, chanstate *ch) { fxtable[n](ch); }

}  // extern "C"
