// The temporary-and-rename writer, with the signal handlers that remove a
// temporary file when the program is stopped: POSIX here, Win32 for the
// Windows build.
#include "safeout.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace fileio {

namespace {

std::string cause(int err) { return strerror(err); }

// The temporary files alive now, in fixed storage that a signal handler may read.
constexpr int SLOTS = 8;
constexpr size_t NAMEMAX = 4096;
char slotname[SLOTS][NAMEMAX];
int slotfd[SLOTS];
volatile sig_atomic_t slotused[SLOTS];

#ifdef _WIN32
const int cleanedsignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
// Every signal whose default ends the program, but the faults of the program
// itself (SEGV, BUS, ILL, FPE, TRAP), whose core and sanitizer reports are
// left as they are. SIGXFSZ is not here: it is ignored, so that a write past
// the file size limit fails with EFBIG and the error path removes the file.
const int cleanedsignals[] = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGSYS,  SIGPOLL,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
#endif

extern "C" void removetemps(int sig) {
    for (int i = 0; i < SLOTS; i++) {
        if (!slotused[i]) continue;
#ifdef _WIN32
        _close(slotfd[i]);  // an open file cannot be removed here
        _unlink(slotname[i]);
#else
        unlink(slotname[i]);
#endif
    }
    // Then end as the signal would have ended the program.
    signal(sig, SIG_DFL);
    raise(sig);
}

#ifdef _WIN32
struct sigblock {
    sigblock() {}
};  // the handlers run on a thread of their own; the slots are set before use
void installhandlers() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int sig : cleanedsignals) signal(sig, removetemps);
}
#else
// The cleaned signals as a set: the list and the real-time signals.
sigset_t cleanedset() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : cleanedsignals) sigaddset(&s, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&s, sig);
    return s;
}

// Holds the cleaned signals back while a slot changes.
struct sigblock {
    sigset_t old;
    sigblock() {
        sigset_t s = cleanedset();
        sigprocmask(SIG_BLOCK, &s, &old);
    }
    ~sigblock() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};
void installhandlers() {
    static bool done = false;
    if (done) return;
    done = true;
    signal(SIGXFSZ, SIG_IGN);
    sigset_t all = cleanedset();
    for (int sig = 1; sig < NSIG; sig++) {
        struct sigaction old;
        if (sigismember(&all, sig) != 1) continue;
        // A signal ignored at start (nohup) stays ignored, and one that has a
        // handler already (a sanitizer's, a host's) keeps it.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = removetemps;
        sa.sa_mask = all;
        sigaction(sig, &sa, nullptr);
    }
}
#endif

// Called with the signals held back.
int takeslot(const std::string &name, int fd) {
    if (name.size() >= NAMEMAX) return -1;
    for (int i = 0; i < SLOTS; i++) {
        if (slotused[i]) continue;
        memcpy(slotname[i], name.c_str(), name.size() + 1);
        slotfd[i] = fd;
        slotused[i] = 1;
        return i;
    }
    return -1;
}

void freeslot(int &slot) {
    if (slot >= 0) slotused[slot] = 0;
    slot = -1;
}

bool issep(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// "dir/" of a path (separator kept), "" for a bare name.
std::string dirpart(const std::string &path) {
    size_t i = path.size();
    while (i > 0 && !issep(path[i - 1])) i--;
    return path.substr(0, i);
}

#ifdef _WIN32
bool sameasfile(const std::string &path, const fileid &source) {
    if (!source.known) return false;
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION fi;
    bool same = GetFileInformationByHandle(h, &fi) && fi.dwVolumeSerialNumber == source.dev &&
                ((uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow) == source.ino;
    CloseHandle(h);
    return same;
}
#else
// Follows symlinks to the path that is finally replaced, which need not exist.
bool followlinks(std::string &path, int &err) {
    for (int hops = 0; hops <= 40; hops++) {
        struct stat lsb;
        if (lstat(path.c_str(), &lsb) != 0) {
            err = errno;
            return err == ENOENT;
        }
        if (!S_ISLNK(lsb.st_mode)) return true;
        std::string to(static_cast<size_t>(lsb.st_size > 0 ? lsb.st_size : 255) + 1, '\0');
        ssize_t n = readlink(path.c_str(), &to[0], to.size());
        if (n < 0 || static_cast<size_t>(n) >= to.size()) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        to.resize(static_cast<size_t>(n));
        path = to[0] == '/' ? to : dirpart(path) + to;
    }
    err = ELOOP;
    return false;
}
#endif

}  // namespace

safeout::~safeout() { discard(); }

void safeout::discard() {
    if (fd_ < 0) return;
#ifdef _WIN32
    sigblock hold;
    _close(fd_);
    if (temp_) _unlink(tempname_.c_str());
#else
    sigblock hold;
    close(fd_);
    if (temp_) unlink(tempname_.c_str());
#endif
    freeslot(slot_);
    fd_ = -1;
}

std::string safeout::open(const std::string &dest, const fileid &source) {
    discard();
    temp_ = false;
    target_ = dest;
#ifdef _WIN32
    struct _stat64 sb;
    bool exists = _stat64(target_.c_str(), &sb) == 0;
    if (exists && sameasfile(target_, source)) return "it is the input file";
    if (exists && (sb.st_mode & _S_IFDIR) != 0) return cause(EISDIR);
    std::string prefix = dirpart(target_) + "." + target_.substr(dirpart(target_).size(), 200);
    installhandlers();
    unsigned seed = static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(_getpid());
    for (int tries = 0; tries < 100 && fd_ < 0; tries++) {
        char tail[32];
        snprintf(tail, sizeof tail, ".%06x", (seed + static_cast<unsigned>(tries) * 7919u) & 0xFFFFFFu);
        tempname_ = prefix + tail;
        // Owner read and write, as a new destination gets.
        fd_ = _open(tempname_.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) return cause(errno);
    slot_ = takeslot(tempname_, fd_);
    temp_ = true;
    return {};
#else
    int err = 0;
    if (!followlinks(target_, err)) return cause(err);
    struct stat sb;
    bool exists = stat(target_.c_str(), &sb) == 0;
    if (exists && source.known && static_cast<uint64_t>(sb.st_dev) == source.dev &&
        static_cast<uint64_t>(sb.st_ino) == source.ino)
        return "it is the input file";
    if (exists && S_ISDIR(sb.st_mode)) return cause(EISDIR);
    if (exists && !S_ISREG(sb.st_mode)) {
        // A device or a FIFO cannot be replaced by a file: it is written as it is.
        do fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR);
        return fd_ < 0 ? cause(errno) : std::string();
    }
    const std::string dir = dirpart(target_);
    // Hidden beside the destination; the name is cut so that the suffix fits.
    std::string templ = dir + "." + target_.substr(dir.size(), 200) + ".XXXXXX";
    installhandlers();
    {
        sigblock hold;
        fd_ = mkostemp(&templ[0], O_CLOEXEC);
        if (fd_ < 0) return cause(errno);
        tempname_ = templ;
        temp_ = true;
        slot_ = takeslot(tempname_, fd_);
    }
    // The destination keeps its mode (and owner, where allowed); a new one gets
    // an ordinary new file's: read and write, less the umask.
    mode_t mode;
    if (exists) {
        mode = sb.st_mode & 07777;
        if ((sb.st_uid != geteuid() || sb.st_gid != getegid()) && fchown(fd_, sb.st_uid, sb.st_gid) != 0)
            mode &= 0777;  // never a set-id bit on a file of another owner
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd_, mode) != 0) {
        int e = errno;
        discard();
        return cause(e);
    }
    return {};
#endif
}

std::string safeout::write(const void *bytes, size_t n) {
    if (fd_ < 0) return cause(EBADF);
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    while (n > 0) {
#ifdef _WIN32
        int w = _write(fd_, p, static_cast<unsigned>(n > 0x40000000u ? 0x40000000u : n));
#else
        ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
#endif
        if (w < 0) return cause(errno);
        if (w == 0) return cause(ENOSPC);
        p += w;
        n -= static_cast<size_t>(w);
    }
    return {};
}

std::string safeout::writeat(uint64_t offset, const void *bytes, size_t n) {
    if (!temp_) return cause(ESPIPE);
#ifdef _WIN32
    if (_lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) return cause(errno);
    std::string why = write(bytes, n);
    if (why.empty() && _lseeki64(fd_, 0, SEEK_END) < 0) return cause(errno);
#else
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return cause(errno);
    std::string why = write(bytes, n);
    if (why.empty() && lseek(fd_, 0, SEEK_END) < 0) return cause(errno);
#endif
    return why;
}

std::string safeout::commit() {
    if (fd_ < 0) return cause(EBADF);
    int err = 0;
#ifdef _WIN32
    if (temp_ && _commit(fd_) != 0) err = errno;
    if (_close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (temp_ && err == 0 && !MoveFileExA(tempname_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
        err = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    sigblock hold;
    if (temp_ && err != 0) _unlink(tempname_.c_str());
#else
    // The data is on disk before the name points at it.
    if (temp_ && fsync(fd_) != 0) err = errno;
    if (close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (temp_ && err == 0 && rename(tempname_.c_str(), target_.c_str()) != 0) err = errno;
    sigblock hold;
    if (temp_ && err != 0) unlink(tempname_.c_str());
#endif
    freeslot(slot_);
    return err == 0 ? std::string() : cause(err);
}

}  // namespace fileio
