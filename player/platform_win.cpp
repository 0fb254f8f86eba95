// The platform layer on Win32: CreateThread, a critical section set up on
// first use (so that a lock can be initialised statically) and Sleep.
#include <windows.h>

#include "platform.h"

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(platlock::cs), "lock storage holds a critical section");
static_assert(alignof(CRITICAL_SECTION) <= 8, "lock storage is aligned for a critical section");
static_assert(PLAT_PRIORITY_HIGHEST == THREAD_PRIORITY_HIGHEST, "the same priority step");

static CRITICAL_SECTION *section(platlock *l) { return reinterpret_cast<CRITICAL_SECTION *>(l->cs); }

void platlockenter(platlock *l) {
    // The first caller sets the section up; any other waits until it is ready.
    int32_t expect = 0;
    if (l->ready.compare_exchange_strong(expect, 1)) {
        InitializeCriticalSection(section(l));
        l->ready.store(2);
    } else {
        while (l->ready.load() != 2) Sleep(0);
    }
    EnterCriticalSection(section(l));
}

void platlockleave(platlock *l) { LeaveCriticalSection(section(l)); }

static DWORD WINAPI trampoline(LPVOID p) {
    platthread *t = static_cast<platthread *>(p);
    t->proc(t->arg);
    return 0;
}

bool platthreadcreate(platthread *t, void (*proc)(void *), void *arg) {
    t->valid = 0;
    t->proc = proc;
    t->arg = arg;
    t->handle = CreateThread(nullptr, 0, trampoline, t, 0, nullptr);
    if (t->handle == nullptr) return false;
    t->valid = 1;
    return true;
}

bool platthreadpriority(platthread *t, int level) {
    return t->valid && SetThreadPriority(t->handle, level) != 0;
}

static void forget(platthread *t) {
    CloseHandle(t->handle);
    t->handle = nullptr;
    t->valid = 0;
}

bool platthreadwait(platthread *t, uint32_t ms) {
    if (!t->valid) return true;
    if (WaitForSingleObject(t->handle, ms) != WAIT_OBJECT_0) return false;
    forget(t);
    return true;
}

void platthreadjoin(platthread *t) {
    if (!t->valid) return;
    WaitForSingleObject(t->handle, INFINITE);
    forget(t);
}

void platsleep(uint32_t ms) { Sleep(ms); }

void platthreaddetach(platthread *t) {
    if (t->valid) forget(t);  // the thread runs on; only the handle goes
}
