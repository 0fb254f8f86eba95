// Reading an input file whole, in two steps: its first bytes, so that a caller
// can recognise (or refuse) it before anything more is read, then the rest, up
// to a size limit, so that an endless input (a device, a FIFO) cannot exhaust
// memory.
#ifndef TRS_FILEIO_INPUTFILE_H
#define TRS_FILEIO_INPUTFILE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace fileio {

// The most any program here reads as one input: far above any real song.
constexpr uint64_t MAXINPUT = uint64_t{256} << 20;
extern const char MAXINPUTTEXT[];  // "256 MiB", for messages and usage texts

// What a file is on its file system, so that a writer can refuse to replace
// the file it read (whatever path names it).
struct fileid {
    bool known = false;
    uint64_t dev = 0, ino = 0;
    bool operator==(const fileid &o) const { return known && o.known && dev == o.dev && ino == o.ino; }
};

class inputfile {
public:
    inputfile() = default;
    inputfile(const inputfile &) = delete;
    inputfile &operator=(const inputfile &) = delete;
    ~inputfile();

    // Each step returns "" or the cause of its failure, without the name
    // ("No such file or directory", "Is a directory", "larger than 256 MiB").
    std::string open(const std::string &path);
    // Reads until bytes() holds n bytes or the file ends.
    std::string head(size_t n);
    // Reads the rest; refuses a file larger than limit bytes.
    std::string rest(uint64_t limit = MAXINPUT);

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    const fileid &id() const { return id_; }
    bool toolarge() const { return toolarge_; }  // rest() refused the size

private:
    std::string readupto(uint64_t n, bool *ended);
    int fd_ = -1;
    bool ended_ = false, toolarge_ = false;
    int64_t regsize_ = -1;  // a regular file's size, known before reading
    fileid id_;
    std::vector<uint8_t> bytes_;
};

enum class readfail { none, io, content, toolarge };

struct readresult {
    std::vector<uint8_t> bytes;
    std::string cause;  // "" on success
    readfail fail = readfail::none;
    fileid id;
    bool ok() const { return fail == readfail::none; }
};

// Given the first bytes (all of them when the file is shorter), "" to go on
// or why the content is refused.
using sniffer = std::function<std::string(const uint8_t *bytes, size_t n)>;

// The whole file in one call; with a sniffer, its first headlen bytes are
// judged before the rest is read.
readresult readwhole(const std::string &path, uint64_t limit = MAXINPUT, size_t headlen = 0,
                     const sniffer &sniff = {});

}  // namespace fileio

#endif
