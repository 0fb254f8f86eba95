// The working memory of one call of the converter's C interface. The library
// trsconvert is the conversion core linked into one object whose operator new
// and delete are renamed to the functions below, so every allocation the core
// makes during a call goes to that call's memory: the caller's buffer, the
// caller's allocator, or (to measure what a buffer needs) malloc.
#ifndef TRS_CONVERTER_CONVMEM_H
#define TRS_CONVERTER_CONVMEM_H

#include <stddef.h>
#include <stdint.h>

#include "trsconvert.h"

struct convblock;

struct convmem {
    enum kind { inbuffer, fromallocator, measuring };
    kind how = fromallocator;
    const trs_allocator *mem = nullptr;  // null: malloc (measuring only)
    uint8_t *base = nullptr;             // inbuffer: the region, 16-byte aligned
    size_t cap = 0;
    // Blocks are laid out as a stack: a freed block's room returns once every
    // block above it is freed too. Measuring lays out the same stack without
    // the room, so that its high-water mark is what a buffer must hold.
    size_t top = 0;
    size_t peak = 0;
    convblock *last = nullptr;
    bool exhausted = false;  // inbuffer: the region was too small
    bool nomemory = false;   // the allocator or malloc gave nothing
};

// Runs while the call's memory is the current one on this thread.
class convmemscope {
public:
    explicit convmemscope(convmem &m);
    ~convmemscope();
    convmemscope(const convmemscope &) = delete;
    convmemscope &operator=(const convmemscope &) = delete;

private:
    convmem *saved_;
};

// Gives back whatever measured memory a call left held (nothing, normally).
void convmemrelease(convmem &m);

// Room a block of n bytes takes in the stack, header included.
size_t convblocksize(size_t n);

extern "C" {
void *trsconv_new(size_t n);
void trsconv_delete(void *p) noexcept;
void trsconv_delete_sized(void *p, size_t n) noexcept;
void *trsconv_newarray(size_t n);
void trsconv_deletearray(void *p) noexcept;
void trsconv_deletearray_sized(void *p, size_t n) noexcept;
}

#endif
