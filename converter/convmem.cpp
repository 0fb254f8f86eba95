// The call's working memory (see convmem.h). This file is the one place of the
// converter library that may reach malloc, and only for the size query of a
// caller that passed no allocator.
#include "convmem.h"

#include <stdlib.h>

#include <new>

struct convblock {
    convblock *below;  // the block under it in the stack
    size_t offset;     // where it lies in the (real or measured) stack
    size_t size;       // room taken, header included
    bool freed;
    bool own;  // its memory came from malloc or the allocator, not the buffer
};

namespace {

constexpr size_t HEADER = (sizeof(convblock) + 15) & ~size_t{15};

thread_local convmem *current = nullptr;

void *getmemory(convmem &m, size_t size) {
    if (m.mem) return m.mem->alloc(m.mem->user, size);
    return malloc(size);
}

void putmemory(convmem &m, convblock *b) {
    if (m.mem)
        m.mem->free(m.mem->user, b, b->size);
    else
        free(b);
}

}  // namespace

void convmemrelease(convmem &m) {
    while (convblock *b = m.last) {
        m.last = b->below;
        if (b->own) putmemory(m, b);
    }
    m.top = 0;
}

size_t convblocksize(size_t n) { return HEADER + ((n + 15) & ~size_t{15}); }

convmemscope::convmemscope(convmem &m) : saved_(current) { current = &m; }
convmemscope::~convmemscope() { current = saved_; }

extern "C" void *trsconv_new(size_t n) {
    convmem *m = current;
    if (!m || n > SIZE_MAX / 2) throw std::bad_alloc();
    const size_t size = convblocksize(n);
    convblock *b;
    if (m->how != convmem::fromallocator) {
        // The smallest block given back but still held under a live one takes
        // it whole, so that a growing vector's old room serves what follows.
        convblock *fit = nullptr;
        for (convblock *h = m->last; h; h = h->below)
            if (h->freed && h->size >= size && (!fit || h->size < fit->size)) fit = h;
        if (fit) {
            fit->freed = false;
            return reinterpret_cast<uint8_t *>(fit) + HEADER;
        }
    }
    if (m->how == convmem::inbuffer) {
        if (size > m->cap - m->top) {
            m->exhausted = true;
            throw std::bad_alloc();
        }
        b = reinterpret_cast<convblock *>(m->base + m->top);
        b->own = false;
    } else {
        b = static_cast<convblock *>(getmemory(*m, size));
        if (!b) {
            m->nomemory = true;
            throw std::bad_alloc();
        }
        b->own = true;
    }
    b->offset = m->top;
    b->size = size;
    b->freed = false;
    if (m->how != convmem::fromallocator) {
        b->below = m->last;
        m->last = b;
        m->top += size;
        if (m->top > m->peak) m->peak = m->top;
    }
    return reinterpret_cast<uint8_t *>(b) + HEADER;
}

extern "C" void trsconv_delete(void *p) noexcept {
    convmem *m = current;
    if (!p || !m) return;
    convblock *b = reinterpret_cast<convblock *>(static_cast<uint8_t *>(p) - HEADER);
    if (m->how == convmem::fromallocator) {
        putmemory(*m, b);
        return;
    }
    b->freed = true;
    while (m->last && m->last->freed) {
        convblock *t = m->last;
        m->last = t->below;
        m->top = t->offset;
        if (t->own) putmemory(*m, t);
    }
}

extern "C" void trsconv_delete_sized(void *p, size_t) noexcept { trsconv_delete(p); }
extern "C" void *trsconv_newarray(size_t n) { return trsconv_new(n); }
extern "C" void trsconv_deletearray(void *p) noexcept { trsconv_delete(p); }
extern "C" void trsconv_deletearray_sized(void *p, size_t) noexcept { trsconv_delete(p); }
