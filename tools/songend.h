// Finding a song's end in one pass: watches the rows the engine reads, tick by
// tick, through its public state, and reports the first row read that repeats
// an (order, row) already played while no pattern loop was running.
#ifndef TRS_TOOLS_SONGEND_H
#define TRS_TOOLS_SONGEND_H

#include <vector>

#include "state.h"

class songend {
public:
    // At a tick boundary, before the tick runs: notes whether a pattern loop is
    // counting. It must be seen before the tick, since the row that ends a loop
    // clears its counter on the very tick that reads it.
    void beforetick(const playstate &st);
    // After the tick: true when it read a row already played outside a loop.
    // Every row read is remembered.
    bool repeated(const playstate &st);

private:
    std::vector<bool> seen_ = std::vector<bool>((TRS_MAXORDERS + 1) * TRS_MAXROWS);
    bool looping_ = false;
};

#endif
