// The console key on Windows: key-down events read from the console input,
// in which Shift, Ctrl or Alt pressed alone is no key; on input that is not a
// console, the bytes as they come (one byte, the end of input or a read error
// counts as a key for tarsle's wait).
#include <io.h>
#include <windows.h>

#include "consolekey.h"

namespace {

struct {
    HANDLE in = INVALID_HANDLE_VALUE;
    bool console = false;
} keys;

bool modifier(WORD vk) {
    switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU: return true;
    default: return false;
    }
}

// The code of a key-down event, or KEY_NONE for events that are no key
// (releases, a modifier alone, mouse and focus events).
int keycode(const INPUT_RECORD &rec) {
    if (rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) return KEY_NONE;
    const KEY_EVENT_RECORD &k = rec.Event.KeyEvent;
    switch (k.wVirtualKeyCode) {
    case VK_UP: return KEY_UP;
    case VK_DOWN: return KEY_DOWN;
    case VK_LEFT: return KEY_LEFT;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_ESCAPE: return KEY_ESC;
    default: break;
    }
    // A key repeat or a character that several presses make still counts at its first event.
    if (k.uChar.UnicodeChar != 0) return k.uChar.UnicodeChar < 256 ? k.uChar.UnicodeChar : KEY_OTHER;
    if (k.wVirtualKeyCode != 0 && !modifier(k.wVirtualKeyCode)) return KEY_OTHER;
    return KEY_NONE;
}

// One byte of a stream that is not a console; a pipe is watched so that the
// time limit holds, anything else is read as it is.
int streambyte(int ms) {
    DWORD until = GetTickCount() + static_cast<DWORD>(ms);
    for (;;) {
        DWORD ready = 0;
        if (ms < 0 || !PeekNamedPipe(keys.in, nullptr, 0, nullptr, &ready, nullptr) || ready > 0) break;
        if (static_cast<LONG>(GetTickCount() - until) >= 0) return KEY_NONE;
        Sleep(10);
    }
    unsigned char b;
    DWORD got = 0;
    if (!ReadFile(keys.in, &b, 1, &got, nullptr) || got != 1) return KEY_END;
    return b;
}

}  // namespace

void keyopen(int fd) {
    keys.in = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    DWORD mode;
    // Input events carry no echo and need no Enter: the console's modes stay as they are.
    keys.console = keys.in != INVALID_HANDLE_VALUE && GetConsoleMode(keys.in, &mode);
}

int keyread(int ms) {
    if (keys.in == INVALID_HANDLE_VALUE) return KEY_END;  // a closed standard input
    if (!keys.console) return streambyte(ms);
    DWORD until = GetTickCount() + static_cast<DWORD>(ms);
    for (;;) {
        if (ms >= 0) {
            LONG left = static_cast<LONG>(until - GetTickCount());
            if (left < 0 || WaitForSingleObject(keys.in, static_cast<DWORD>(left)) != WAIT_OBJECT_0)
                return KEY_NONE;
        }
        INPUT_RECORD rec;
        DWORD got = 0;
        if (!ReadConsoleInputW(keys.in, &rec, 1, &got)) return KEY_END;
        if (got != 1) continue;
        int k = keycode(rec);
        if (k != KEY_NONE) return k;
    }
}

void keyclose() {
    keys.in = INVALID_HANDLE_VALUE;
    keys.console = false;
}

void waitkey(int fd) {
    keyopen(fd);
    keyread(-1);
    keyclose();
}
