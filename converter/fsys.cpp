// Platform file-system helpers: POSIX here, Win32 for the Windows build.
#include "fsys.h"

#include <errno.h>
#include <stdio.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>
#endif

void rawconsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
}

tempfile::~tempfile() { discard(); }

void tempfile::discard() {
    if (fd_ < 0) return;
#ifdef _WIN32
    _close(fd_);
#else
    close(fd_);
#endif
    fd_ = -1;
    remove(name_.c_str());
}

bool tempfile::create(const std::string &dir) {
    discard();
    std::string prefix = dir;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\' && prefix.back() != ':')
        prefix += '/';
#ifdef _WIN32
    // Owner read and write, as a new destination gets; a fresh name each try.
    unsigned seed = static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(_getpid());
    for (int tries = 0; tries < 100; tries++) {
        char tail[32];
        snprintf(tail, sizeof tail, "trsconv.%06x", (seed + static_cast<unsigned>(tries) * 7919u) & 0xFFFFFFu);
        name_ = prefix + tail;
        fd_ = _open(name_.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) break;
    }
    return false;
#else
    std::string templ = prefix + "trsconv.XXXXXX";
    fd_ = mkstemp(&templ[0]);
    if (fd_ < 0) return false;
    name_ = templ;
    // mkstemp makes the file private (0600); the destination gets the mode of
    // an ordinary new file instead: owner read and write, the rest by umask.
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, static_cast<mode_t>(0666 & ~mask)) != 0) {
        discard();
        return false;
    }
    return true;
#endif
}

bool tempfile::write(const uint8_t *bytes, size_t n) {
    while (n > 0) {
#ifdef _WIN32
        int chunk = n > 0x40000000u ? 0x40000000 : static_cast<int>(n);
        int w = _write(fd_, bytes, static_cast<unsigned>(chunk));
#else
        ssize_t w = ::write(fd_, bytes, n);
#endif
        if (w <= 0) return false;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool tempfile::commit(const std::string &dest) {
    if (fd_ < 0) return false;
#ifdef _WIN32
    bool ok = _commit(fd_) == 0;
    ok = _close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && MoveFileExA(name_.c_str(), dest.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    bool ok = fsync(fd_) == 0;  // the data is on disk before the name points at it
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && rename(name_.c_str(), dest.c_str()) == 0;
#endif
    if (!ok) remove(name_.c_str());
    return ok;
}
