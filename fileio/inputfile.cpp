// The bounded input reader: plain descriptors, so every failure is a cause
// string, never an exception or a silent short read.
#include "inputfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fileio {

const char MAXINPUTTEXT[] = "256 MiB";

namespace {

std::string cause(int err) { return strerror(err); }

#ifdef _WIN32
// _read takes an unsigned count and returns an int, so a request is capped at 1 GiB; readupto
// loops, so a shorter read loses nothing.
long readsome(int fd, uint8_t *p, size_t n) {
    return _read(fd, p, static_cast<unsigned>(n > 0x40000000u ? 0x40000000u : n));
}
#else
long readsome(int fd, uint8_t *p, size_t n) {
    ssize_t r;
    // A signal that arrives before any data is no failure of the file, so the call is repeated.
    do r = ::read(fd, p, n);
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}
#endif

}  // namespace

inputfile::~inputfile() {
    if (fd_ < 0) return;
#ifdef _WIN32
    _close(fd_);
#else
    ::close(fd_);
#endif
}

std::string inputfile::open(const std::string &path) {
#ifdef _WIN32
    // The console runtime cannot open a folder at all: tell it by its kind.
    struct _stat64 sb;
    if (_stat64(path.c_str(), &sb) == 0 && (sb.st_mode & _S_IFDIR) != 0) return cause(EISDIR);
    fd_ = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd_ < 0) return cause(errno);
    if ((sb.st_mode & _S_IFREG) != 0) regsize_ = static_cast<int64_t>(sb.st_size);
    BY_HANDLE_FILE_INFORMATION fi;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    // Without this information id_.known stays false, and such an id compares equal to nothing,
    // not even itself.
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &fi)) {
        id_.known = true;
        id_.dev = fi.dwVolumeSerialNumber;
        id_.ino = (uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow;
    }
#else
    do fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return cause(errno);
    struct stat sb;
    // Asking the descriptor rather than the path describes the file really opened, even if the
    // path is replaced meanwhile. On failure fd_ stays set and the destructor closes it.
    if (fstat(fd_, &sb) != 0) return cause(errno);
    // A read-only open of a folder succeeds here, so it has to be refused by its kind.
    if (S_ISDIR(sb.st_mode)) return cause(EISDIR);
    id_.known = true;
    id_.dev = static_cast<uint64_t>(sb.st_dev);
    id_.ino = static_cast<uint64_t>(sb.st_ino);
    // For pipes and devices regsize_ stays -1, and rest() can then only find the size by reading.
    if (S_ISREG(sb.st_mode)) regsize_ = static_cast<int64_t>(sb.st_size);
#endif
    return {};
}

// Reads until bytes_ holds n bytes or the file ends.
std::string inputfile::readupto(uint64_t n, bool *ended) {
    if (fd_ < 0) return cause(EBADF);
    uint8_t chunk[65536];
    // n counts from the start of the file, not from this call: after head(16), readupto(100) asks
    // for 84 more bytes. Capping each read at what is missing leaves later bytes in the
    // descriptor, and ended_ stops further reads once the end was seen.
    while (!ended_ && bytes_.size() < n) {
        uint64_t want = n - bytes_.size();
        long got = readsome(fd_, chunk, want < sizeof chunk ? static_cast<size_t>(want) : sizeof chunk);
        if (got < 0) return cause(errno);
        if (got == 0) ended_ = true;
        bytes_.insert(bytes_.end(), chunk, chunk + got);
    }
    if (ended) *ended = ended_;
    return {};
}

std::string inputfile::head(size_t n) { return readupto(n, nullptr); }

std::string inputfile::rest(uint64_t limit) {
    bool ended = false;
    if (regsize_ >= 0 && static_cast<uint64_t>(regsize_) <= limit)
        bytes_.reserve(static_cast<size_t>(regsize_));
    // One byte past the limit tells a file of exactly the limit from a larger one.
    // A regular file too large is refused before it is read.
    std::string why = regsize_ >= 0 && static_cast<uint64_t>(regsize_) > limit ? std::string()
                                                                               : readupto(limit + 1, &ended);
    if (!why.empty()) return why;
    // Two cases meet here: a regular file whose known size skipped the read, and an input that
    // proved too long while being read. With a limit of 10, a pipe giving 11 bytes is refused and
    // one giving 10 passes.
    if (bytes_.size() > limit || (regsize_ >= 0 && static_cast<uint64_t>(regsize_) > limit)) {
        bytes_.clear();
        bytes_.shrink_to_fit();
        toolarge_ = true;
        return limit == MAXINPUT ? std::string("larger than ") + MAXINPUTTEXT
                                 : "larger than " + std::to_string(limit) + " bytes";
    }
    return {};
}

readresult readwhole(const std::string &path, uint64_t limit, size_t headlen, const sniffer &sniff) {
    readresult r;
    inputfile f;
    r.cause = f.open(path);
    if (r.cause.empty() && sniff) {
        r.cause = f.head(headlen);
        if (r.cause.empty()) {
            r.cause = sniff(f.bytes().data(), f.bytes().size());
            if (!r.cause.empty()) r.fail = readfail::content;
        }
    }
    if (r.cause.empty()) {
        r.cause = f.rest(limit);
        if (f.toolarge()) r.fail = readfail::toolarge;
    }
    if (!r.cause.empty()) {
        // Refused content and excess size have set their own kind by now; whatever is left came
        // from open or a read. The result then carries no bytes and no id.
        if (r.fail == readfail::none) r.fail = readfail::io;
        return r;
    }
    r.id = f.id();
    r.bytes = f.take();
    return r;
}

}  // namespace fileio
