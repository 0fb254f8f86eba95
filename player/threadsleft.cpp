// The count of threads left to a stalled device, and the program's end that
// heeds it: the same on every platform.
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#include "platform.h"

static std::atomic<int> threadsleft{0};

void platthreadleft(int delta) { threadsleft.fetch_add(delta); }

int platexit(int status) {
    if (threadsleft.load() <= 0) return status;
    fflush(nullptr);
    _Exit(status);
}
