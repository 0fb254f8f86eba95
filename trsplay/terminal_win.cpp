// The Windows console: the display's control codes need the console's own
// escape processing, which older consoles lack; without it trsplay prints one
// line per file instead.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "terminal.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

struct {
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    bool changed = false;
} console;

}  // namespace

bool termopen() {
    // The lines come out as written: text mode would turn "\n" into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    console.out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // A file, a pipe or the null device has no console mode.
    if (console.out == INVALID_HANDLE_VALUE || console.out == nullptr || !GetConsoleMode(console.out, &mode))
        return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    if (!SetConsoleMode(console.out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    console.mode = mode;
    console.changed = true;
    // A console that takes the flag without keeping it does not process the codes either.
    DWORD now = 0;
    return GetConsoleMode(console.out, &now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int termwidth() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console.out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console.out, &info)) {
        int w = info.srWindow.Right - info.srWindow.Left + 1;
        if (w > 0) return w;
    }
    return 80;
}

int termheight() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console.out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console.out, &info)) {
        int h = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (h > 0) return h;
    }
    return 24;
}

void termclose() {
    if (console.changed) SetConsoleMode(console.out, console.mode);
    console.changed = false;
}
