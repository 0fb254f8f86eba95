// The sound backends' objects and buffers in the C runtime's heap: the player
// needs no C++ runtime then (its operator new would bring exceptions along).
#ifndef TRS_PLAYER_HEAPOBJ_H
#define TRS_PLAYER_HEAPOBJ_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <new>

// A T made in malloc'd memory, or null when there is none. An object made so
// ends itself with `this->~T(); free(this);`.
template <class T, class... A>
T *heapnew(A... args) {
    void *m = malloc(sizeof(T));
    return m != nullptr ? new (m) T(args...) : nullptr;
}

// A block of bytes owned by its holder (get() is null when none could be had).
class heapbytes {
public:
    heapbytes(size_t n, bool zeroed) : p_(static_cast<uint8_t *>(zeroed ? calloc(n, 1) : malloc(n))) {}
    ~heapbytes() { free(p_); }
    heapbytes(const heapbytes &) = delete;
    heapbytes &operator=(const heapbytes &) = delete;
    uint8_t *get() const { return p_; }

private:
    uint8_t *p_;
};

#endif
