// The scripted target: a module made valid by construction, then a script of
// host calls on a player read from the rest of the input, run twice, once
// with every render split in two, which must give the same frames, counts and
// status.
#include <string.h>

#include <memory>
#include <vector>

#include "check.h"
#include "modulegen.h"
#include "targets.h"
#include "trsengine.h"

namespace {

// trs_duration is left out: it walks the song to its end or four hours of it,
// seconds per call in a fuzzing build, which would drown everything else.
enum class op {
    load,
    start,
    stop,
    volume,
    pause,
    resume,
    seek,
    repeat,
    mute,
    status,
    render,
    render16,
    rate
};

struct call {
    op what;
    uint32_t a, b;
};

// At most this much audio per run, so that one input stays quick.
constexpr uint32_t MAXFRAMES = 4 * TRS_RATE;
constexpr uint32_t MAXSLICE = 20000;
constexpr size_t MAXCALLS = 64;

uint32_t orderarg(fuzzbytes &in, uint32_t ordnum) {
    switch (in.u8() % 6) {
    case 0: return 0;
    case 1: return in.below(ordnum);
    case 2: return ordnum;       // the first index past the song
    case 3: return 0xFFFFFFFFu;  // all bits set: what "no jump" is spelt as inside
    case 4: return 0xFFFFFFFEu;
    default: return in.u32();
    }
}

std::vector<call> readscript(fuzzbytes &in, uint32_t ordnum) {
    std::vector<call> calls;
    uint32_t frames = 0;
    while (!in.empty() && calls.size() < MAXCALLS && frames < MAXFRAMES) {
        uint8_t k = in.u8();
        switch (k % 16) {
        case 0: calls.push_back({op::load, 0, 0}); break;
        case 1: calls.push_back({op::start, orderarg(in, ordnum), 0}); break;
        case 2:
            if (k < 0xF0) {
                calls.push_back({op::stop, 0, 0});
                break;
            }
            {
                // The output rate: its ends, common ones, or anything (refused outside the range).
                static const uint32_t rates[] = {TRS_RATE_MIN, TRS_RATE_MAX, 48000, 22050};
                uint8_t r = in.u8() % 5;
                calls.push_back({op::rate, r < 4 ? rates[r] : in.u32(), 0});
            }
            break;
        case 3: calls.push_back({op::volume, in.u8(), 0}); break;
        case 4: calls.push_back({op::pause, 0, 0}); break;
        case 5: calls.push_back({op::resume, 0, 0}); break;
        case 6: {
            uint32_t o = orderarg(in, ordnum);
            uint8_t r = in.u8();
            calls.push_back({op::seek, o, r == 255 ? in.u32() : r});
            break;
        }
        case 7: {
            uint8_t r = in.u8();  // -1 forever, 0 once, a few more times, or anything
            calls.push_back({op::repeat,
                             r < 64    ? static_cast<uint32_t>(r % 4 - 1)
                             : r < 128 ? in.u32()
                                       : r,
                             0});
            break;
        }
        case 8: calls.push_back({op::mute, in.below(TRS_CHANNELS + 2), in.u8() & 1u}); break;
        case 9: calls.push_back({op::status, in.below(TRS_CHANNELS + 2), 0}); break;
        default: {
            uint32_t n = in.u16() % (MAXSLICE + 1);
            calls.push_back({k % 16 < 14 ? op::render : op::render16, n, 0});
            frames += n;
            break;
        }
        }
    }
    if (calls.empty()) calls = {{op::start, 0, 0}, {op::render, MAXSLICE, 0}, {op::render16, MAXSLICE, 0}};
    return calls;
}

// A multiplicative hash over everything the host can observe.
struct digest {
    uint64_t h = 1469598103934665603u;
    void add(uint64_t w) { h = (h ^ w) * 1099511628211u + (h >> 29); }
};

// Renders into a buffer of exactly n frames, so a write past it is seen;
// returns the count of song frames.
uint32_t renderinto(trs_player *p, bool clip16, uint32_t n, digest &d) {
    if (clip16) {
        std::unique_ptr<int16_t[]> buf(new int16_t[2 * size_t{n}]);
        uint32_t got = trs_render16(p, n, buf.get());
        for (uint32_t i = 0; i < n; i++)
            d.add(uint64_t{static_cast<uint16_t>(buf[2 * i])} << 16 | static_cast<uint16_t>(buf[2 * i + 1]));
        return got;
    }
    std::unique_ptr<int32_t[]> buf(new int32_t[2 * size_t{n}]);
    uint32_t got = trs_render(p, n, buf.get());
    for (uint32_t i = 0; i < n; i++)
        d.add(uint64_t{static_cast<uint32_t>(buf[2 * i])} << 32 | static_cast<uint32_t>(buf[2 * i + 1]));
    return got;
}

void addstatus(const trs_player *p, uint32_t ch, digest &d) {
    trs_status s;
    trs_get_status(p, &s);
    for (uint64_t v : {uint64_t{s.order}, uint64_t{s.row}, uint64_t{s.pattern}, uint64_t{s.rows},
                       uint64_t{s.orders}, uint64_t{s.channels}, uint64_t{s.speed}, uint64_t{s.tempo},
                       s.frame, uint64_t{s.sync}, uint64_t{s.playing}, uint64_t{s.paused}, uint64_t{s.ended},
                       uint64_t{s.faithful}, uint64_t{s.volume}})
        d.add(v);
    d.add(uint64_t{trs_get_pos(p)} << 8 | trs_get_sync(p));
    trs_channel c;
    int r = trs_get_channel(p, ch, &c);
    d.add(static_cast<uint64_t>(r));
    if (r == TRS_OK)
        for (uint8_t v : {c.active, c.note, c.instrument, c.volume, c.pan, c.muted, c.level}) d.add(v);
}

std::string runscript(const std::vector<uint8_t> &bytes, const std::vector<call> &calls, bool split,
                      uint64_t &out) {
    // An exact-size writable copy per run: loading decodes it in place.
    std::unique_ptr<uint8_t[]> image(new uint8_t[bytes.size()]);
    memcpy(image.get(), bytes.data(), bytes.size());
    auto player = std::make_unique<trs_player>();
    trs_player *p = player.get();
    digest d;
    for (const call &c : calls) {
        switch (c.what) {
        case op::load:
            if (trs_load(p, image.get(), bytes.size()) != TRS_OK)
                return "an accepted image was refused by trs_load";
            break;
        case op::start: d.add(static_cast<uint64_t>(trs_start(p, c.a))); break;
        case op::stop: trs_stop(p); break;
        case op::volume: trs_set_volume(p, static_cast<uint8_t>(c.a)); break;
        case op::pause: trs_pause(p); break;
        case op::resume: trs_resume(p); break;
        case op::seek: d.add(static_cast<uint64_t>(trs_seek(p, c.a, c.b))); break;
        case op::repeat: trs_set_repeat(p, static_cast<int32_t>(c.a)); break;
        case op::rate: d.add(static_cast<uint64_t>(trs_set_rate(p, c.a))); break;
        case op::mute: d.add(static_cast<uint64_t>(trs_mute(p, c.a, static_cast<int>(c.b)))); break;
        case op::status: addstatus(p, c.a, d); break;
        case op::render:
        case op::render16: {
            bool clip = c.what == op::render16;
            uint32_t got;
            if (split) {
                uint32_t first = (c.a * 7u + 13u) % (c.a + 1);
                got = renderinto(p, clip, first, d);
                got += renderinto(p, clip, c.a - first, d);
            } else {
                got = renderinto(p, clip, c.a, d);
            }
            if (got > c.a) return "a render reported more song frames than it was asked for";
            d.add(got);
            break;
        }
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
    calls.insert(calls.begin(), call{op::load, 0, 0});
    uint64_t whole = 0, sliced = 0;
    why = runscript(g.bytes, calls, false, whole);
    if (why.empty()) why = runscript(g.bytes, calls, true, sliced);
    if (why.empty() && whole != sliced) why = "the frames depend on how the renders are sliced";
    return why;
}
