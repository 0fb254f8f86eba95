// Test helper of the Windows build: starts tarsle.exe with the console's
// input as its standard input, writes key events into that console and checks
// that only a real key ends it: Shift, Ctrl or Alt alone, key releases and
// other events must leave it playing.
//   keyfeed.exe TARSLE.EXE
// Exits 0 when every round behaves, 1 otherwise (with the reason on stdout).
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

INPUT_RECORD keyevent(bool down, WORD vk, wchar_t ch, DWORD modifiers = 0) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(vk, 0));
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = modifiers;
    return r;
}

INPUT_RECORD focusevent() {
    INPUT_RECORD r{};
    r.EventType = FOCUS_EVENT;
    r.Event.FocusEvent.bSetFocus = TRUE;
    return r;
}

// Presses and releases that must not end playing.
std::vector<INPUT_RECORD> nokeys() {
    std::vector<INPUT_RECORD> v;
    const struct {
        WORD vk;
        DWORD state;
    } mods[] = {{VK_SHIFT, SHIFT_PRESSED},  {VK_CONTROL, LEFT_CTRL_PRESSED},   {VK_MENU, LEFT_ALT_PRESSED},
                {VK_RSHIFT, SHIFT_PRESSED}, {VK_RCONTROL, RIGHT_CTRL_PRESSED}, {VK_RMENU, RIGHT_ALT_PRESSED}};
    for (const auto &m : mods) {
        v.push_back(keyevent(true, m.vk, 0, m.state));
        v.push_back(keyevent(false, m.vk, 0));
    }
    v.push_back(keyevent(false, 'Q', L'q'));  // a release without its press
    v.push_back(focusevent());
    return v;
}

std::string readall(HANDLE h) {
    std::string s;
    char buf[256];
    DWORD got;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
    return s;
}

bool writeevents(HANDLE con, const std::vector<INPUT_RECORD> &events) {
    DWORD n = 0;
    return WriteConsoleInputW(con, events.data(), static_cast<DWORD>(events.size()), &n) &&
           n == events.size();
}

// One run of tarsle: the events that must not count, a pause in which it
// must keep playing, then the key that must end it.
bool round(const char *tarsle, HANDLE con, const char *name, const std::vector<INPUT_RECORD> &key) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE rd, wr;
    if (!CreatePipe(&rd, &wr, &sa, 0)) return printf("%s: no pipe\n", name), false;
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = con;
    si.hStdOutput = wr;
    si.hStdError = wr;
    PROCESS_INFORMATION pi{};
    std::string cmd = std::string("\"") + tarsle + "\"";
    if (!CreateProcessA(tarsle, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        printf("%s: cannot start %s (error %lu)\n", name, tarsle, GetLastError());
        return false;
    }
    CloseHandle(wr);
    CloseHandle(pi.hThread);

    // The first line comes just before the key wait; without a sound server
    // it follows the line that says so (the error stream shares the pipe).
    std::string out;
    char c;
    DWORD got;
    for (;;) {
        out.clear();
        while (out.find('\n') == std::string::npos && ReadFile(rd, &c, 1, &got, nullptr) && got == 1)
            out += c;
        if (out != "tarsle: no sound device, playing in silence\n") break;
    }
    bool ok = true;
    if (out != "playing...\n") {
        printf("%s: first output '%s'\n", name, out.c_str());
        ok = false;
    }
    if (ok && !writeevents(con, nokeys())) {
        printf("%s: cannot write console input (error %lu)\n", name, GetLastError());
        ok = false;
    }
    if (ok && WaitForSingleObject(pi.hProcess, 1500) != WAIT_TIMEOUT) {
        printf("%s: a modifier alone, a release or a focus event ended tarsle\n", name);
        ok = false;
    }
    if (ok && !writeevents(con, key)) ok = false;
    if (WaitForSingleObject(pi.hProcess, ok ? 10000 : 0) != WAIT_OBJECT_0) {
        if (ok) printf("%s: the key did not end tarsle\n", name);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
        ok = false;
    }
    std::string rest = readall(rd);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    CloseHandle(rd);
    if (ok && (rest != "we are very good.\n" || status != 0)) {
        printf("%s: ended with status %lu and output '%s'\n", name, status, rest.c_str());
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        printf("usage: keyfeed TARSLE.EXE\n");
        return 2;
    }
    // The console that tarsle reads: this program's own, made if it has none.
    if (GetConsoleWindow() == nullptr) AllocConsole();
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE con = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    if (con == INVALID_HANDLE_VALUE) {
        printf("no console input (error %lu)\n", GetLastError());
        return 1;
    }
    FlushConsoleInputBuffer(con);
    struct {
        const char *name;
        std::vector<INPUT_RECORD> key;
    } rounds[] = {
        {"a letter", {keyevent(true, 'Q', L'q')}},
        {"a key without a character", {keyevent(true, VK_UP, 0)}},
        {"a shifted letter",
         {keyevent(true, VK_SHIFT, 0, SHIFT_PRESSED), keyevent(true, 'A', L'A', SHIFT_PRESSED)}},
    };
    bool ok = true;
    for (const auto &r : rounds) {
        FlushConsoleInputBuffer(con);
        ok = round(argv[1], con, r.name, r.key) && ok;
    }
    CloseHandle(con);
    printf(ok ? "PASSED\n" : "FAILED\n");
    return ok ? 0 : 1;
}
