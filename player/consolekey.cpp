// The console key on POSIX terminals and on plain input streams.
#include "consolekey.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int SEQUENCE_MS = 50;  // the bytes of one key arrive together, well within this
constexpr int DRAIN_MS = 100;    // waitkey: what follows the key this closely is part of it

// The terminal settings to put back: the signal handlers need them, so they
// live here, in the console's own block, from keyopen to keyclose.
struct {
    int fd = -1;
    bool tty = false;
    termios saved;
    termios raw;
    volatile sig_atomic_t rawnow = 0;  // 1 while the terminal should be raw
    int pending = -1;                  // a byte read ahead for the next key, or -1
    struct sigaction old[NSIG];
    bool caught[NSIG];
} console;

// The signals whose default action ends the program; the real-time ones are added.
const int endingsignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void putback() {
    if (console.rawnow) tcsetattr(console.fd, TCSANOW, &console.saved);
}

void onending(int sig) {
    putback();
    // Then end as the signal would have ended the program: it is blocked
    // here, so it arrives as soon as the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

void oncontinue(int) {
    int e = errno;
    // Raw again, unless continued in the background, where the shell keeps
    // the terminal: the next continue in the foreground comes here again.
    // (A terminal that is not the controlling one has no foreground.)
    pid_t front = tcgetpgrp(console.fd);
    if (console.rawnow && (front == getpgrp() || front == -1)) tcsetattr(console.fd, TCSANOW, &console.raw);
    errno = e;
}

void onstop(int sig) {
    int e = errno;
    putback();
    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);  // stopped here until continued
    // Raw again here too: a stop that never happened (an orphaned process
    // group's is discarded) brings no continue signal.
    oncontinue(SIGCONT);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onstop;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    errno = e;
}

void catchsignal(int sig, void (*handler)(int), bool alsoignored) {
    if (sig <= 0 || sig >= NSIG) return;
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0) return;
    // A signal with someone else's handler, or an ignored one that would not
    // end the program, is left as it is.
    bool plain = (now.sa_flags & SA_SIGINFO) == 0;
    bool dfl = plain && now.sa_handler == SIG_DFL;
    bool ign = plain && now.sa_handler == SIG_IGN;
    if (!dfl && !(ign && alsoignored)) return;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    if (sigaction(sig, &sa, &console.old[sig]) == 0) console.caught[sig] = true;
}

long long nowms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// One byte within ms (negative: no limit): the byte, KEY_NONE on time-out,
// KEY_END at the end of input or on a read error.
int readbyte(int fd, int ms) {
    if (fd < 0) return KEY_END;
    long long until = ms < 0 ? 0 : nowms() + ms;
    for (;;) {
        if (ms >= 0) {
            long long left = until - nowms();
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) return KEY_NONE;
            // A poll error is left to the read, which then reports it.
        }
        unsigned char b;
        ssize_t r = read(fd, &b, 1);
        if (r == 1) return b;
        if (r < 0 && errno == EINTR) continue;
        return KEY_END;
    }
}

// The rest of a key that began with Esc: an arrow, another known key, or Esc alone.
int escapekey(int fd) {
    int b = readbyte(fd, SEQUENCE_MS);
    if (b == KEY_NONE || b == KEY_END) return KEY_ESC;
    if (b == KEY_ESC) {
        console.pending = b;  // Esc, then a key that begins with Esc
        return KEY_ESC;
    }
    if (b != '[' && b != 'O') return KEY_OTHER;  // Alt with a key
    bool csi = b == '[';
    // Parameters and intermediates, then the final byte (0x40..0x7E).
    for (int n = 0; n < 16; n++) {
        int c = readbyte(fd, SEQUENCE_MS);
        if (c == KEY_NONE || c == KEY_END) return KEY_OTHER;
        if (c < 0x40 || c > 0x7E) {
            if (csi) continue;
            return KEY_OTHER;
        }
        switch (c) {
        case 'A': return n == 0 ? KEY_UP : KEY_OTHER;
        case 'B': return n == 0 ? KEY_DOWN : KEY_OTHER;
        case 'C': return n == 0 ? KEY_RIGHT : KEY_OTHER;
        case 'D': return n == 0 ? KEY_LEFT : KEY_OTHER;
        default: return KEY_OTHER;
        }
    }
    return KEY_OTHER;
}

}  // namespace

void keyopen(int fd) {
    keyclose();
    console.fd = fd;
    console.tty = fd >= 0 && isatty(fd) && tcgetattr(fd, &console.saved) == 0;
    if (!console.tty) return;
    memset(console.caught, 0, sizeof console.caught);
    for (int sig : endingsignals) catchsignal(sig, onending, false);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catchsignal(sig, onending, false);
    catchsignal(SIGTSTP, onstop, false);
    catchsignal(SIGCONT, oncontinue, true);

    console.raw = console.saved;
    console.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    console.raw.c_cc[VMIN] = 1;
    console.raw.c_cc[VTIME] = 0;
    console.rawnow = 1;
    tcsetattr(fd, TCSANOW, &console.raw);
}

int keyread(int ms) {
    int b = console.pending;
    console.pending = -1;
    if (b < 0) b = readbyte(console.fd, ms);
    if (b == KEY_ESC) return escapekey(console.fd);
    return b;
}

void keyclose() {
    if (console.tty) {
        tcsetattr(console.fd, TCSANOW, &console.saved);
        console.rawnow = 0;
        for (int sig = 1; sig < NSIG; sig++)
            if (console.caught[sig]) sigaction(sig, &console.old[sig], nullptr);
        memset(console.caught, 0, sizeof console.caught);
    }
    console.tty = false;
    console.fd = -1;
    console.pending = -1;
}

void waitkey(int fd) {
    if (fd < 0 || !isatty(fd)) {
        readbyte(fd, -1);  // exactly one byte, so the rest stays for the next reader
        return;
    }
    keyopen(fd);
    if (!console.tty) {  // a terminal whose modes cannot be read
        keyclose();
        readbyte(fd, -1);
        return;
    }
    readbyte(fd, -1);
    // A key such as an arrow sends several bytes at once: take the rest so
    // that none of it reaches the next reader.
    while (readbyte(fd, DRAIN_MS) >= 0) {}
    keyclose();
}
