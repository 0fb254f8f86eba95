// The converter's C interface: the same image, messages and names as the core
// gives, for every corpus song, in a buffer of exactly the queried size at any
// alignment, with no allocation; with the caller's allocator, every block
// given back; too small a buffer, a failing allocator and bad arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "heapcount.h"
#include "trsconvert.h"
#include "xmbuild.h"

namespace {

std::string line(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m;
}

// What the call gave, against the core's result for the same bytes and options.
void expectsame(const trs_conversion &c, int status, const convresult &r, const std::string &what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(status, r.ok() ? TRS_CONV_OK : TRS_CONV_EREFUSED) << (c.refusal ? c.refusal : "");
    if (r.ok()) {
        ASSERT_NE(c.image, nullptr);
        ASSERT_EQ(c.imagelen, r.trs.size());
        EXPECT_EQ(memcmp(c.image, r.trs.data(), c.imagelen), 0);
        EXPECT_EQ(c.refusal, nullptr);
    } else {
        EXPECT_EQ(c.image, nullptr);
        ASSERT_NE(c.refusal, nullptr);
        EXPECT_EQ(c.refusal, line(r.error));
    }
    ASSERT_EQ(c.warningcount, r.warnings.size());
    for (size_t w = 0; w < r.warnings.size(); w++) EXPECT_EQ(c.warnings[w], line(r.warnings[w]));
    EXPECT_EQ(c.format, r.info.format);
    EXPECT_EQ(c.tracker, r.info.tracker);
    EXPECT_EQ(c.title, r.info.title);
    EXPECT_EQ(c.message, r.info.message);
    ASSERT_EQ(c.instrumentcount, r.info.instruments.size());
    for (size_t k = 0; k < r.info.instruments.size(); k++) {
        const moduleinstrument &mi = r.info.instruments[k];
        EXPECT_EQ(c.instruments[k].name, mi.name);
        ASSERT_EQ(c.instruments[k].samplecount, mi.samples.size());
        for (size_t s = 0; s < mi.samples.size(); s++) EXPECT_EQ(c.instruments[k].samples[s], mi.samples[s]);
    }
}

convoptions coreoptions(const trs_convopts &o) {
    convoptions c;
    c.panmode = o.panmode;
    c.delta = !o.plain;
    c.classic = o.classic != 0;
    return c;
}

// Converts into a buffer of exactly the queried size, placed at the given
// misalignment; counts the trstest::heapcalls of the conversion call alone.
struct inbuffer {
    std::vector<uint8_t> store;
    trs_conversion c{};
    int status = 0;
    size_t calls = 0;
    size_t need = 0;
    inbuffer(const std::vector<uint8_t> &src, const trs_convopts *o, size_t misalign = 0) {
        EXPECT_GE(trs_convert_size(src.data(), src.size(), o, nullptr, &need), TRS_CONV_EREFUSED);
        store.resize(need + misalign);
        uint64_t before = trstest::heapcalls;
        status = trs_convert(src.data(), src.size(), o, nullptr, store.data() + misalign, need, &c);
        calls = trstest::heapcalls - before;
    }
};

TEST(ConvertApi, CorpusInExactBuffer) {
    // Every module of the corpus, whichever format: converted or refused alike.
    std::vector<std::string> files;
    for (const char *ext : {".xm", ".mod", ".s3m", ".it"})
        for (std::string &f : trstest::findfiles(TRS_CORPUS, ext)) files.push_back(std::move(f));
    TRS_NEED_CORPUS(!files.empty());
    size_t n = 0;
    for (const std::string &f : files) {
        std::vector<uint8_t> src = trstest::readfile(f);
        inbuffer b(src, nullptr, n++ % 16);
        if (b.status == TRS_CONV_OK) { EXPECT_EQ(b.calls, 0u) << f; }
        expectsame(b.c, b.status, convertmodule(src.data(), src.size(), convoptions{}), f);
    }
}

TEST(ConvertApi, OptionsAsTrsconv) {
    std::vector<uint8_t> src = trstest::readfile(std::string(TRS_CORPUS) + "/songs/milkytracker/theday.xm");
    TRS_NEED_CORPUS(!src.empty());
    const trs_convopts table[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {3, 0, 0}, {5, 1, 1}};
    for (const trs_convopts &o : table) {
        inbuffer b(src, &o, 3);
        EXPECT_EQ(b.calls, 0u);
        expectsame(
            b.c, b.status, convertmodule(src.data(), src.size(), coreoptions(o)),
            "options " + std::to_string(o.panmode) + std::to_string(o.plain) + std::to_string(o.classic));
    }
}

// The caller's allocator: counts what it hands out, fails after a budget.
struct counting {
    std::map<void *, size_t> live;
    size_t calls = 0, failafter = SIZE_MAX;
    bool wrongsize = false;
    static void *alloc(void *user, size_t n) {
        auto *c = static_cast<counting *>(user);
        if (c->calls++ >= c->failafter) return nullptr;
        void *p = __real_malloc(n);
        c->live[p] = n;
        return p;
    }
    static void release(void *user, void *p, size_t n) {
        auto *c = static_cast<counting *>(user);
        auto it = c->live.find(p);
        if (it == c->live.end() || it->second != n) c->wrongsize = true;
        if (it != c->live.end()) c->live.erase(it);
        free(p);
    }
    trs_allocator pair() { return trs_allocator{alloc, release, this}; }
};

TEST(ConvertApi, CallersAllocator) {
    xmtest::xmmod m = xmtest::simplexm();
    m.instruments.push_back(m.instruments[0]);
    std::vector<uint8_t> cut = xmtest::buildxm(m);
    cut.resize(cut.size() - 60);  // ends inside the second instrument: a warning
    xmtest::xmmod wide = xmtest::simplexm();
    wide.channels = 33;
    const std::vector<uint8_t> sources[] = {xmtest::buildxm(xmtest::simplexm()), cut, xmtest::buildxm(wide)};
    for (const std::vector<uint8_t> &src : sources) {
        counting a;
        trs_allocator pair = a.pair();
        size_t need = 0, alone = 0;
        ASSERT_EQ(trs_convert_size(src.data(), src.size(), nullptr, nullptr, &alone),
                  trs_convert_size(src.data(), src.size(), nullptr, &pair, &need));
        EXPECT_LT(need, alone);  // the working memory is the allocator's
        std::vector<uint8_t> buf(need);
        trs_conversion c;
        const uint64_t before = trstest::heapcalls;
        int status = trs_convert(src.data(), src.size(), nullptr, &pair, buf.data(), need, &c);
        EXPECT_EQ(trstest::heapcalls - before, 0u);
        EXPECT_GT(a.calls, 0u);
        EXPECT_TRUE(a.live.empty());
        EXPECT_FALSE(a.wrongsize);
        expectsame(c, status, convertmodule(src.data(), src.size(), convoptions{}), "with an allocator");
        EXPECT_EQ(c.warningcount, &src == &sources[1] ? 1u : 0u);

        a.failafter = a.calls + 1;  // the next conversion runs out after one block
        status = trs_convert(src.data(), src.size(), nullptr, &pair, buf.data(), need, &c);
        EXPECT_EQ(status, TRS_CONV_ENOMEM);
        EXPECT_EQ(c.image, nullptr);
        EXPECT_TRUE(a.live.empty());
    }
}

// Each call's memory is its own: threads converting at once, in their own
// buffers or through their own allocators, get what one alone gets.
TEST(ConvertApi, ThreadsAtOnce) {
    std::vector<uint8_t> src = trstest::readfile(std::string(TRS_CORPUS) + "/songs/milkytracker/theday.xm");
    TRS_NEED_CORPUS(!src.empty());
    const convresult want = convertmodule(src.data(), src.size(), convoptions{});
    ASSERT_TRUE(want.ok());
    std::vector<int> same(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < same.size(); t++)
        threads.emplace_back([&, t] {
            counting a;
            trs_allocator pair = a.pair();
            const trs_allocator *mem = t % 2 ? &pair : nullptr;
            for (int round = 0; round < 5; round++) {
                size_t need = 0;
                if (trs_convert_size(src.data(), src.size(), nullptr, mem, &need) != TRS_CONV_OK) return;
                std::vector<uint8_t> buf(need);
                trs_conversion c;
                if (trs_convert(src.data(), src.size(), nullptr, mem, buf.data(), need, &c) != TRS_CONV_OK)
                    return;
                if (c.imagelen != want.trs.size() || memcmp(c.image, want.trs.data(), c.imagelen) != 0)
                    return;
            }
            same[t] = a.live.empty() && !a.wrongsize;
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(same, std::vector<int>(same.size(), 1));
}

TEST(ConvertApi, ShortBufferAndBadArguments) {
    std::vector<uint8_t> src = xmtest::buildxm(xmtest::simplexm());
    size_t need = 0;
    ASSERT_EQ(trs_convert_size(src.data(), src.size(), nullptr, nullptr, &need), TRS_CONV_OK);
    std::vector<uint8_t> buf(need);
    trs_conversion c;
    // The size holds 16 bytes for the buffer's alignment; past those, too little is too little.
    for (size_t less : {size_t{17}, need / 2, need}) {
        EXPECT_EQ(trs_convert(src.data(), src.size(), nullptr, nullptr, buf.data(), need - less, &c),
                  TRS_CONV_ESPACE)
            << less;
        EXPECT_EQ(c.image, nullptr);
    }
    trs_convopts wide{6, 0, 0};
    EXPECT_EQ(trs_convert_size(src.data(), src.size(), &wide, nullptr, &need), TRS_CONV_EINVAL);
    EXPECT_EQ(trs_convert_size(src.data(), src.size(), nullptr, nullptr, nullptr), TRS_CONV_EINVAL);
    EXPECT_EQ(trs_convert(nullptr, 5, nullptr, nullptr, buf.data(), buf.size(), &c), TRS_CONV_EINVAL);
    EXPECT_EQ(trs_convert(src.data(), src.size(), nullptr, nullptr, nullptr, 0, &c), TRS_CONV_EINVAL);
    trs_allocator half{counting::alloc, nullptr, nullptr};
    EXPECT_EQ(trs_convert(src.data(), src.size(), nullptr, &half, buf.data(), buf.size(), &c),
              TRS_CONV_EINVAL);
    // Empty input is a refusal with its reason, not an error of the call.
    ASSERT_EQ(trs_convert_size(nullptr, 0, nullptr, nullptr, &need), TRS_CONV_EREFUSED);
    buf.resize(need);
    EXPECT_EQ(trs_convert(nullptr, 0, nullptr, nullptr, buf.data(), need, &c), TRS_CONV_EREFUSED);
    EXPECT_EQ(c.refusal, line(convertmodule(nullptr, 0, convoptions{}).error));
}

}  // namespace
