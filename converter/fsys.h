// The converter's few file-system needs that differ between platforms: a
// temporary file beside the destination that replaces it only when complete,
// and console streams that pass bytes through unchanged and unbuffered.
#ifndef TRS_CONVERTER_FSYS_H
#define TRS_CONVERTER_FSYS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// Binary mode (no "\n" translation) and no buffering on stdout and stderr.
void rawconsole();

class tempfile {
  public:
    tempfile() = default;
    tempfile(const tempfile &) = delete;
    tempfile &operator=(const tempfile &) = delete;
    ~tempfile();  // removes the file unless commit succeeded

    // Creates a new, empty file in dir ("" = the current directory).
    bool create(const std::string &dir);
    bool write(const uint8_t *bytes, size_t n);
    // Flushes, closes and renames the file over dest, replacing any file there.
    bool commit(const std::string &dest);
    // Closes and removes the file.
    void discard();

  private:
    int fd_ = -1;
    std::string name_;
};

#endif
