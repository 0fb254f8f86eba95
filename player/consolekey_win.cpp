// The console key on Windows: key-down events read from the console input,
// in which Shift, Ctrl or Alt pressed alone is no key; on input that is not a
// console, one byte, the end of input or a read error counts as the key.
#include <io.h>
#include <windows.h>

#include "consolekey.h"

static bool modifier(WORD vk) {
    switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
        return true;
    default:
        return false;
    }
}

void waitkey(int fd) {
    HANDLE in = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    if (in == INVALID_HANDLE_VALUE) return;  // a closed standard input
    DWORD mode;
    if (!GetConsoleMode(in, &mode)) {
        char b;
        DWORD got;
        ReadFile(in, &b, 1, &got, nullptr);
        return;
    }
    // Input events carry no echo and need no Enter; key releases, mouse and
    // focus events are passed over. A key repeat or a character that several
    // presses make still ends the wait at its first event.
    for (;;) {
        INPUT_RECORD rec;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &rec, 1, &got)) return;
        if (got != 1 || rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD &k = rec.Event.KeyEvent;
        if (k.uChar.UnicodeChar != 0 || (k.wVirtualKeyCode != 0 && !modifier(k.wVirtualKeyCode)))
            return;
    }
}
