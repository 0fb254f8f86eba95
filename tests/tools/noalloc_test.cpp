// No allocation while playing: every heap allocation of the test binary is
// counted (operator new replaced here, malloc, calloc and realloc wrapped at
// link time, see test.cmake and heapcount.h), and rendering real converted songs, with their
// ticks, starts, stops and accessor calls, must count none.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "corpus.h"
#include "heapcount.h"
#include "engine.h"
#include "trsengine.h"
#include "loadinput.h"
#include "toolrun.h"

namespace {

// Counts heap allocations by sending the replaced operator new forms through two helpers that
// raise trstest::heapcalls, the counter the tests read. A test notes the counter, runs the calls
// in question and checks the difference, so everything that may allocate, such as loading the
// input and sizing the mix buffers, must come before the first reading. The first test proves that
// the counter works at all; without it, a count of zero in the others would mean little.
void *counted(size_t n) {
    trstest::heapcalls++;
    // __real_malloc is the unwrapped function; plain malloc would count the same allocation twice.
    // A size of 0 becomes 1 because malloc(0) may return NULL, which would look like a failure
    // here.
    if (void *p = __real_malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}

void *countedaligned(size_t n, std::align_val_t a) {
    trstest::heapcalls++;
    void *p = nullptr;
    // posix_memalign rejects alignments smaller than a pointer, so a request for 4 is raised to 8
    // where pointers have 8 bytes.
    size_t al = static_cast<size_t>(a) < sizeof(void *) ? sizeof(void *) : static_cast<size_t>(a);
    if (posix_memalign(&p, al, n == 0 ? 1 : n) != 0) throw std::bad_alloc();
    return p;
}

}  // namespace

void *operator new(size_t n) { return counted(n); }
void *operator new[](size_t n) { return counted(n); }
void *operator new(size_t n, std::align_val_t a) { return countedaligned(n, a); }
void *operator new[](size_t n, std::align_val_t a) { return countedaligned(n, a); }
// free suits every delete form, since the helpers take their memory from malloc or posix_memalign.
// Releases are not counted.
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { free(p); }

namespace {

TEST(NoAlloc, TheCountersSeeAllocations) {
    uint64_t before = trstest::heapcalls;
    // Through volatile pointers, so that the compiler cannot drop the pairs.
    int *volatile n = new int(1);
    delete n;
    void *volatile m = malloc(16);
    free(m);
    // One for new and one for malloc; a new that also went through the wrapped malloc would make
    // it 3.
    EXPECT_EQ(trstest::heapcalls - before, 2u);
}

TEST(NoAlloc, PlayingRealSongsAllocatesNothing) {
    const char *songs[] = {TRS_CORPUS "/songs/milkytracker/theday.xm",
                           TRS_CORPUS "/songs/libxmp/MRHPx-HBTN_LUCiFER.xm",
                           TRS_CORPUS "/tests/libxm/pattern-loop-quirk.xm"};
    static playstate st;
    std::vector<int32_t> mix(2 * 5000);
    int played = 0;
    for (const char *path : songs) {
        // A missing song is passed over; played tells at the end whether at least one was
        // measured.
        if (access(path, R_OK) != 0) continue;
        loadedinput in = loadinput(trstest::readfile(path), convoptions{});
        ASSERT_EQ(in.error, "") << path;
        st = playstate{};
        uint64_t before = trstest::heapcalls;
        ASSERT_TRUE(loadmodule(&st, in.image.data()));
        startplay(0);
        uint32_t slice = 1;
        for (uint32_t done = 0; done < 60 * 44100; done += slice) {
            // Starting from 1 the slices run 8, 57, 400, 2801, 4611 and so on. The remainder is at
            // most 4998, so a slice never exceeds 4999 frames and fits the 5000-frame buffer.
            slice = slice * 7 % 4999 + 1;  // 1..4999 frames, varied
            render(slice, mix.data());
            if (done % 7 == 0) (void)(getpos() + getsync());
        }
        stopplay();
        setmastervol(100);
        startplay(1);
        render(5000, mix.data());
        EXPECT_EQ(trstest::heapcalls - before, 0u) << path;
        played++;
    }
    TRS_NEED_CORPUS(played != 0);
}

TEST(NoAlloc, ThePlayerCallsAllocateNothing) {
    const char *path = TRS_CORPUS "/songs/milkytracker/theday.xm";
    TRS_NEED_CORPUS(access(path, R_OK) == 0);
    loadedinput in = loadinput(trstest::readfile(path), convoptions{});
    ASSERT_EQ(in.error, "");
    static trs_player p, scratch;
    std::vector<int32_t> mix(2 * 5000);
    std::vector<int16_t> mix16(2 * 5000);
    trs_status st;
    trs_channel ch;
    trs_length len;
    // From here to the final check nothing may allocate, so both mix buffers already have their
    // full size.
    uint64_t before = trstest::heapcalls;
    ASSERT_EQ(trs_load(&p, in.image.data(), in.image.size()), TRS_OK);
    ASSERT_EQ(trs_duration(&p, 0, &scratch, &len), TRS_OK);
    trs_set_repeat(&p, 1);
    trs_start(&p, 0);
    uint32_t slice = 1;
    for (uint32_t done = 0; done < 60 * 44100; done += slice) {
        slice = slice * 7 % 4999 + 1;
        if (done % 3 == 0)
            trs_render16(&p, slice, mix16.data());
        else
            trs_render(&p, slice, mix.data());
        trs_get_status(&p, &st);
        // The remainder keeps the channel number within 0..31.
        trs_get_channel(&p, done % 32, &ch);
        if (done % 5 == 0) trs_mute(&p, done % 32, done % 2 == 0);
        if (done % 11 == 0) {
            // Rendering while paused is measured as well; these 100 frames do not count towards
            // done.
            trs_pause(&p);
            trs_render(&p, 100, mix.data());
            trs_resume(&p);
        }
        // The results of the seeks are ignored: whether a position is accepted or refused, the
        // call must not allocate.
        if (done % 13 == 0) trs_seek(&p, done % 4, done % 16);
        (void)(trs_get_pos(&p) + trs_get_sync(&p));
    }
    trs_set_volume(&p, 100);
    trs_stop(&p);
    trs_start(&p, 1);
    trs_render(&p, 5000, mix.data());
    EXPECT_EQ(trstest::heapcalls - before, 0u);
}

}  // namespace
