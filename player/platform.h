// The few operating-system services the player needs besides sound: one
// thread with a timed wait, a statically initialised lock and a sleep. POSIX
// here; a Win32 file provides the same names for the Windows build.
#ifndef TRS_PLAYER_PLATFORM_H
#define TRS_PLAYER_PLATFORM_H

#include <stdint.h>

#include <atomic>

#if defined(_WIN32)
// Kept free of <windows.h>, whose macros would reach every includer: the
// lock's critical section and the thread's handle are held as plain storage
// that platform_win.cpp checks against the real types.
struct platlock {
    std::atomic<int32_t> ready;  // 0 = not set up, 1 = being set up, 2 = ready
    alignas(8) unsigned char cs[sizeof(void *) == 4 ? 24 : 40];  // CRITICAL_SECTION
};
#define PLATLOCK_INIT \
    {}

struct platthread {
    void *handle;   // thread HANDLE, null when there is none
    uint8_t valid;  // 1 from a successful create until the wait ends it
    void (*proc)(void *);
    void *arg;
};
#else
#include <pthread.h>
#include <semaphore.h>

struct platlock {
    pthread_mutex_t m;
};
#define PLATLOCK_INIT \
    { PTHREAD_MUTEX_INITIALIZER }

// A thread record that lives in its owner's block; all zero means no thread.
struct platthread {
    pthread_t handle;
    uint8_t valid;              // 1 from a successful create until the join
    std::atomic<uint32_t> tid;  // kernel thread id, published by the thread itself
    sem_t started;              // posted once tid is set
    void (*proc)(void *);
    void *arg;
};
#endif

constexpr int PLAT_PRIORITY_HIGHEST = 2;  // two steps above normal

void platlockenter(platlock *l);
void platlockleave(platlock *l);

// Starts proc(arg) on a new thread with default attributes. On success the
// record becomes valid.
bool platthreadcreate(platthread *t, void (*proc)(void *), void *arg);
// Best effort: raising a priority may need rights the user lacks.
bool platthreadpriority(platthread *t, int level);
// Waits up to ms for the thread to end; true when it has ended (and is joined).
bool platthreadwait(platthread *t, uint32_t ms);
// Waits for the thread to end however long it takes, then forgets it.
void platthreadjoin(platthread *t);
// Lets the thread run on alone and forgets it; it must not use the record after this.
void platthreaddetach(platthread *t);

void platsleep(uint32_t ms);

// Threads left to run on alone while they may still call a library (an open
// or a write that a stalled sound server never answers): their owner counts
// them, +1 when it leaves one, -1 when that thread ends.
void platthreadleft(int delta);
// The end of a program that may have left such a thread: while one runs,
// the program ends here and now (streams flushed) with status, since the
// exit-time destructors of the libraries would free what that thread still
// uses. Otherwise returns status, for main to return.
int platexit(int status);

#endif
