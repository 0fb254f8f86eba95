// The terminal on POSIX: every terminal takes the display's control codes.
#include "terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool termopen() { return isatty(STDOUT_FILENO) != 0; }

int termwidth() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

int termheight() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return 24;
}

void termclose() {}
