// The scripted target: a module made valid by construction, then a script of
// host calls read from the rest of the input, run twice, once with every
// render split in two, which must give the same frames and positions.
#include <string.h>

#include <memory>
#include <vector>

#include "check.h"
#include "engine.h"
#include "modulegen.h"
#include "targets.h"

namespace {

enum class op { load, start, stop, volume, render, position };

struct call {
    op what;
    uint32_t arg;
};

// At most this much audio per run, so that one input stays quick.
constexpr uint32_t MAXFRAMES = 4 * 44100;
constexpr uint32_t MAXSLICE = 20000;
constexpr size_t MAXCALLS = 64;

uint32_t startorder(fuzzbytes &in, uint32_t ordnum) {
    switch (in.u8() % 6) {
    case 0: return 0;
    case 1: return in.below(ordnum);
    case 2: return ordnum;            // the first index past the song
    case 3: return 0xFFFFFFFFu;       // all bits set: what "no jump" is spelt as inside
    case 4: return 0xFFFFFFFEu;
    default: return in.u32();
    }
}

std::vector<call> readscript(fuzzbytes &in, uint32_t ordnum) {
    std::vector<call> calls;
    uint32_t frames = 0;
    while (!in.empty() && calls.size() < MAXCALLS && frames < MAXFRAMES) {
        uint8_t k = in.u8();
        switch (k % 8) {
        case 0: calls.push_back({op::load, 0}); break;
        case 1: calls.push_back({op::start, startorder(in, ordnum)}); break;
        case 2: calls.push_back({op::stop, 0}); break;
        case 3: calls.push_back({op::volume, in.u8()}); break;
        case 7: calls.push_back({op::position, 0}); break;
        default: {
            uint32_t n = in.u16() % (MAXSLICE + 1);
            calls.push_back({op::render, n});
            frames += n;
            break;
        }
        }
    }
    if (calls.empty()) calls = {{op::start, 0}, {op::render, MAXSLICE}, {op::render, MAXSLICE}};
    return calls;
}

// A multiplicative hash over everything the host can observe, a frame (two
// 32-bit samples) at a time.
struct digest {
    uint64_t h = 1469598103934665603u;
    void add(uint64_t w) { h = (h ^ w) * 1099511628211u + (h >> 29); }
};

// Renders into a buffer of exactly n frames, so a write past it is seen.
void renderinto(uint32_t n, digest &d) {
    std::unique_ptr<int32_t[]> buf(new int32_t[2 * size_t{n}]);
    render(n, buf.get());
    for (uint32_t i = 0; i < n; i++)
        d.add(uint64_t{static_cast<uint32_t>(buf[2 * i])} << 32 | static_cast<uint32_t>(buf[2 * i + 1]));
}

std::string runscript(const std::vector<uint8_t> &bytes, const std::vector<call> &calls,
                      bool split, uint64_t &out) {
    // An exact-size writable copy per run: loading decodes it in place.
    std::unique_ptr<uint8_t[]> image(new uint8_t[bytes.size()]);
    memcpy(image.get(), bytes.data(), bytes.size());
    auto st = std::make_unique<playstate>();
    digest d;
    for (const call &c : calls) {
        switch (c.what) {
        case op::load:
            if (!loadmodule(st.get(), image.get())) return "an accepted image was refused by loadmodule";
            break;
        case op::start: startplay(c.arg); break;
        case op::stop: stopplay(); break;
        case op::volume: setmastervol(static_cast<uint8_t>(c.arg)); break;
        case op::position: {
            d.add(uint64_t{getpos()} << 8 | getsync());
            break;
        }
        case op::render:
            if (split) {
                uint32_t first = (c.arg * 7u + 13u) % (c.arg + 1);
                renderinto(first, d);
                renderinto(c.arg - first, d);
            } else {
                renderinto(c.arg, d);
            }
            break;
        }
    }
    out = d.h;
    return {};
}

}  // namespace

std::string fuzzscript(const uint8_t *data, size_t size) {
    fuzzbytes in(data, size);
    genmodule g = genmodulefrom(in);
    std::string why = checkmodule(g.bytes.data(), g.bytes.size());
    if (!why.empty()) return "a generated module was refused by the check: " + why;
    std::vector<call> calls = readscript(in, static_cast<uint32_t>(g.desc.orders.size()));
    calls.insert(calls.begin(), call{op::load, 0});
    uint64_t whole = 0, sliced = 0;
    why = runscript(g.bytes, calls, false, whole);
    if (why.empty()) why = runscript(g.bytes, calls, true, sliced);
    if (why.empty() && whole != sliced) why = "the frames depend on how the renders are sliced";
    return why;
}
