// The platform layer on POSIX: pthreads, a pthread mutex and nanosleep.
#include <errno.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform.h"

// A thread's life runs through one platthread record: creation fills it and sets valid, and a
// successful timed wait, a join or a detach clears valid, which turns later calls on it into
// no-ops. The new thread reads proc and arg from that same record and publishes its tid there.
void platlockenter(platlock *l) { pthread_mutex_lock(&l->m); }
void platlockleave(platlock *l) { pthread_mutex_unlock(&l->m); }

static void *trampoline(void *p) {
    platthread *t = static_cast<platthread *>(p);
    t->tid.store(static_cast<uint32_t>(syscall(SYS_gettid)), std::memory_order_release);
    sem_post(&t->started);
    t->proc(t->arg);
    return nullptr;
}

bool platthreadcreate(platthread *t, void (*proc)(void *), void *arg) {
    t->valid = 0;
    t->proc = proc;
    t->arg = arg;
    t->tid.store(0);
    if (sem_init(&t->started, 0, 0) != 0) return false;
    if (pthread_create(&t->handle, nullptr, trampoline, t) != 0) {
        sem_destroy(&t->started);
        return false;
    }
    // The identifier exists only once the thread runs: wait for it, briefly.
    while (sem_wait(&t->started) != 0 && errno == EINTR) {}
    sem_destroy(&t->started);
    t->valid = 1;
    return true;
}

bool platthreadpriority(platthread *t, int level) {
    if (!t->valid) return false;
    // Per-thread nice value: lower is more urgent, relative to the process's.
    errno = 0;
    int base = getpriority(PRIO_PROCESS, 0);
    // -1 is also a legal nice value, so only errno, cleared beforehand, tells a failure from it.
    if (base == -1 && errno != 0) return false;
    // With base 0 and level 2 the thread gets nice -2.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(t->tid.load()), base - level) == 0;
}

bool platthreadwait(platthread *t, uint32_t ms) {
    if (!t->valid) return true;
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += static_cast<time_t>(ms / 1000);
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // The nanoseconds must stay below one second: 0.7 s plus 500 ms carries to 1.2 s.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000L;
    }
    // The deadline is absolute; on a timeout valid stays 1, so platthreadjoin can still follow.
    if (pthread_timedjoin_np(t->handle, nullptr, &until) != 0) return false;
    t->valid = 0;
    return true;
}

void platthreadjoin(platthread *t) {
    if (!t->valid) return;
    pthread_join(t->handle, nullptr);
    t->valid = 0;
}

void platthreaddetach(platthread *t) {
    if (!t->valid) return;
    pthread_detach(t->handle);
    t->valid = 0;
}

void platsleep(uint32_t ms) {
    timespec d{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep leaves the remaining time in d, so the retry sleeps only the rest.
    while (nanosleep(&d, &d) != 0 && errno == EINTR) {}
}
