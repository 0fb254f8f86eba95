// The console key on POSIX terminals and on plain input streams.
#include "consolekey.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

// The terminal settings to put back: a signal handler needs them, so they
// live here, in the console's own block, for the length of one wait.
static struct {
    int fd;
    termios saved;
    volatile sig_atomic_t raw;  // 1 while the terminal is in raw mode
    struct sigaction old[3];
} console;

static const int restoresignals[3] = {SIGINT, SIGTERM, SIGHUP};

static void onsignal(int sig) {
    if (console.raw) tcsetattr(console.fd, TCSANOW, &console.saved);
    // Then end as the signal would have ended the program.
    signal(sig, SIG_DFL);
    raise(sig);
}

static bool readbyte(int fd, unsigned char *b) {
    for (;;) {
        ssize_t r = read(fd, b, 1);
        if (r == 1) return true;
        if (r < 0 && errno == EINTR) continue;
        return false;  // end of input or an error
    }
}

void waitkey(int fd) {
    unsigned char b;
    if (!isatty(fd) || tcgetattr(fd, &console.saved) != 0) {
        readbyte(fd, &b);
        return;
    }
    console.fd = fd;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onsignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; i++) sigaction(restoresignals[i], &sa, &console.old[i]);

    termios raw = console.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    console.raw = 1;
    tcsetattr(fd, TCSANOW, &raw);
    readbyte(fd, &b);

    // A key such as an arrow sends several bytes at once: take the rest
    // (whatever arrives within 0.1 s) so none of it reaches the next reader.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    tcsetattr(fd, TCSANOW, &raw);
    while (readbyte(fd, &b)) {
    }

    tcsetattr(fd, TCSANOW, &console.saved);
    console.raw = 0;
    for (int i = 0; i < 3; i++) sigaction(restoresignals[i], &console.old[i], nullptr);
}
