// The converter's C interface (trsconvert.h): runs the conversion core on the
// call's own working memory, checks the image and lays the result out in the
// caller's buffer: the image first, then the instrument records, the arrays
// of string pointers and the strings.
#include <string.h>

#include <algorithm>
#include <string>

#include "check.h"
#include "convert.h"
#include "convmem.h"
#include "trsconvert.h"

namespace {

// Places the result's parts one after another: measures only while base is null.
struct placer {
    uint8_t *base = nullptr;
    size_t at = 0;

    void *take(size_t n, size_t align) {
        at = (at + align - 1) / align * align;
        void *p = base ? base + at : nullptr;
        at += n;
        return p;
    }
    const char *text(const std::string &s, size_t n) {
        char *p = static_cast<char *>(take(n + 1, 1));
        if (p) {
            memcpy(p, s.data(), n);
            p[n] = 0;
        }
        return p;
    }
    const char *text(const std::string &s) { return text(s, s.size()); }
    // The core's messages are console lines; a host gets them without the line end.
    const char *line(const std::string &m) {
        size_t n = m.size();
        while (n > 0 && (m[n - 1] == '\n' || m[n - 1] == '\r')) n--;
        return text(m, n);
    }
};

// Lays out (or, with a null base, measures) the result in p. It allocates
// nothing: the result is laid out where the next block of working memory would
// go. An image built in the buffer stays where it is (inplace): giving its
// block back writes only the block's header, in front of it.
void place(placer &p, const convresult &r, trs_conversion &out, bool inplace) {
    out = trs_conversion{};
    if (r.ok()) {
        if (inplace) {
            out.image = p.base ? const_cast<uint8_t *>(r.trs.data()) : nullptr;
        } else {
            out.image = static_cast<uint8_t *>(p.take(r.trs.size(), 16));
            if (out.image) memcpy(out.image, r.trs.data(), r.trs.size());
        }
        out.imagelen = r.trs.size();
    }
    const moduleinfo &info = r.info;
    out.instrumentcount = static_cast<uint32_t>(info.instruments.size());
    auto *ins = static_cast<trs_instrument *>(
        p.take(sizeof(trs_instrument) * info.instruments.size(), alignof(trs_instrument)));
    out.instruments = ins;
    out.warningcount = static_cast<uint32_t>(r.warnings.size());
    auto *warn = static_cast<const char **>(p.take(sizeof(char *) * r.warnings.size(), alignof(char *)));
    out.warnings = warn;
    for (size_t w = 0; w < r.warnings.size(); w++) {
        const char *t = p.line(r.warnings[w]);
        if (warn) warn[w] = t;
    }
    if (!r.ok()) out.refusal = p.line(r.error);
    out.format = p.text(info.format);
    out.tracker = p.text(info.tracker);
    out.title = p.text(info.title);
    out.message = p.text(info.message);
    for (size_t k = 0; k < info.instruments.size(); k++) {
        const moduleinstrument &mi = info.instruments[k];
        auto *names = static_cast<const char **>(p.take(sizeof(char *) * mi.samples.size(), alignof(char *)));
        trs_instrument one{p.text(mi.name), static_cast<uint32_t>(mi.samples.size()), names};
        for (size_t s = 0; s < mi.samples.size(); s++) {
            const char *t = p.text(mi.samples[s]);
            if (names) names[s] = t;
        }
        if (ins) ins[k] = one;
    }
}

uint8_t *align16(void *p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<uint8_t *>((a + 15) & ~uintptr_t{15});
}

// The size query (need not null) or the conversion into buf.
int run(const uint8_t *src, size_t len, const trs_convopts *opts, const trs_allocator *mem, uint8_t *buf,
        size_t bufsize, trs_conversion *out, size_t *need) {
    if ((!src && len) || (mem && (!mem->alloc || !mem->free))) return TRS_CONV_EINVAL;
    convoptions o;
    if (opts) {
        if (opts->panmode < 0 || opts->panmode > 5) return TRS_CONV_EINVAL;
        o.panmode = opts->panmode;
        o.delta = opts->plain == 0;
        o.classic = opts->classic != 0;
    }
    static const uint8_t none[1] = {0};
    if (!src) src = none;

    convmem m;
    m.mem = mem;
    uint8_t *region = nullptr;
    size_t regionsize = 0;
    if (need) {
        m.how = convmem::measuring;
    } else {
        region = align16(buf);
        const size_t skip = static_cast<size_t>(region - buf);
        regionsize = bufsize > skip ? bufsize - skip : 0;
        if (mem) {
            m.how = convmem::fromallocator;
        } else {
            m.how = convmem::inbuffer;
            m.base = region;
            m.cap = regionsize;
        }
    }
    int status = TRS_CONV_OK;
    {
        convmemscope scope(m);
        try {
            convresult r = convertmodule(src, len, o);
            if (r.ok()) {
                std::string why = checkmodule(r.trs.data(), r.trs.size());
                if (!why.empty()) {
                    r.error = "the converted module was refused: " + why;
                    r.trs.clear();
                }
            }
            if (!m.exhausted && !m.nomemory) {
                placer measure;
                trs_conversion scratch;
                const bool inplace = !mem;
                place(measure, r, scratch, inplace);
                // Without an allocator the result goes above the working memory still in use.
                const size_t at = m.how == convmem::fromallocator ? 0 : m.top;
                if (need) {
                    *need = 16 + (mem ? measure.at : std::max(m.peak, at + measure.at));
                } else if (measure.at > regionsize || at > regionsize - measure.at) {
                    status = TRS_CONV_ESPACE;
                } else {
                    placer into;
                    into.base = region + at;
                    place(into, r, *out, inplace);
                }
                if (status == TRS_CONV_OK && !r.ok()) status = TRS_CONV_EREFUSED;
            }
        } catch (...) { status = TRS_CONV_ENOMEM; }
    }
    if (m.exhausted) status = TRS_CONV_ESPACE;
    if (m.nomemory) status = TRS_CONV_ENOMEM;
    if (status != TRS_CONV_OK && status != TRS_CONV_EREFUSED && out) *out = trs_conversion{};
    convmemrelease(m);
    return status;
}

}  // namespace

extern "C" int trs_convert_size(const uint8_t *src, size_t len, const trs_convopts *opts,
                                const trs_allocator *mem, size_t *size) {
    if (!size) return TRS_CONV_EINVAL;
    *size = 0;
    return run(src, len, opts, mem, nullptr, 0, nullptr, size);
}

extern "C" int trs_convert(const uint8_t *src, size_t len, const trs_convopts *opts, const trs_allocator *mem,
                           void *buf, size_t bufsize, trs_conversion *out) {
    if (!out) return TRS_CONV_EINVAL;
    *out = trs_conversion{};
    if (!buf) return TRS_CONV_EINVAL;
    return run(src, len, opts, mem, static_cast<uint8_t *>(buf), bufsize, out, nullptr);
}
