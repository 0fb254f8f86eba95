// The output rate a host picks: the rates it may pick, every corpus song's
// length at 48000 (its ticks' frames at that rate), notes at their pitch at
// any rate in every rule set, the volume ramp's 5 ms, and seeking by frame at
// 48000 against the uninterrupted render there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "internal.h"
#include "mixer.h"
#include "modbuild.h"
#include "s3mbuild.h"
#include "songrun.h"
#include "trsbuild.h"
#include "trsengine.h"

#if TRS_RATES

namespace {

using trstest::cell;

struct hosted {
    std::vector<uint8_t> img;
    std::unique_ptr<trs_player> p = std::make_unique<trs_player>();
    hosted(std::vector<uint8_t> bytes, uint32_t rate) : img(std::move(bytes)) {
        EXPECT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
        EXPECT_EQ(trs_set_rate(p.get(), rate), TRS_OK);
    }
    trs_player *get() { return p.get(); }
    // The song's frames of a play once through, rendered `slice` frames a call.
    std::vector<int32_t> once(uint32_t slice = 4096) {
        trs_set_repeat(p.get(), 0);
        trs_start(p.get(), 0);
        std::vector<int32_t> out, buf(2 * size_t{slice});
        for (;;) {
            uint32_t got = trs_render(p.get(), slice, buf.data());
            out.insert(out.end(), buf.begin(), buf.begin() + 2 * std::ptrdiff_t{got});
            if (got < slice) return out;
        }
    }
    uint64_t duration() {
        auto scratch = std::make_unique<trs_player>();
        trs_length len{};
        EXPECT_EQ(trs_duration(p.get(), 0, scratch.get(), &len), TRS_OK);
        return len.frames;
    }
};

TEST(Rate, TakesTheRatesInItsRangeWhileStopped) {
    trstest::module m = trstest::simplemodule(1);
    std::vector<uint8_t> img = trstest::build(m);
    auto p = std::make_unique<trs_player>();
    EXPECT_EQ(trs_set_rate(p.get(), 48000), TRS_ESTATE);  // nothing loaded
    ASSERT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    for (uint32_t hz : {0u, 1u, 7999u, 192001u, 0xFFFFFFFFu})
        EXPECT_EQ(trs_set_rate(p.get(), hz), TRS_EINVAL) << hz;
    EXPECT_EQ(trs_set_rate(nullptr, 48000), TRS_EINVAL);
    for (uint32_t hz : {8000u, 192000u, 44100u}) EXPECT_EQ(trs_set_rate(p.get(), hz), TRS_OK) << hz;
    trs_start(p.get(), 0);
    EXPECT_EQ(trs_set_rate(p.get(), 48000), TRS_ESTATE);
    trs_pause(p.get());
    EXPECT_EQ(trs_set_rate(p.get(), 48000), TRS_ESTATE);
    trs_stop(p.get());
    EXPECT_EQ(trs_set_rate(p.get(), 48000), TRS_OK);
    // The rate set holds until the next load, which plays at 44100 again:
    // speed 6 at 125 BPM is 6 * 2.5 / 125 s a row, 64 rows a pattern.
    auto scratch = std::make_unique<trs_player>();
    trs_length len{};
    ASSERT_EQ(trs_duration(p.get(), 0, scratch.get(), &len), TRS_OK);
    EXPECT_EQ(len.frames, 64u * 6 * 48000 / 50);
    ASSERT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    ASSERT_EQ(trs_duration(p.get(), 0, scratch.get(), &len), TRS_OK);
    EXPECT_EQ(len.frames, 64u * 6 * 882);
}

// The ticks of a play once through, counted as the length function walks them.
uint64_t ticksonce(std::vector<uint8_t> img, uint32_t rate) {
    hosted h(std::move(img), rate);
    trs_set_repeat(h.get(), 0);
    trs_start(h.get(), 0);
    playstate *st = reinterpret_cast<playstate *>(h.get());
    st->host.flowonly = 1;
    uint64_t ticks = 0;
    for (; steptick(st); ticks++) st->loop.tickrest &= (1u << TICK_FRACBITS) - 1;
    return ticks;
}

// At 48000 every song renders exactly the length the length function gives
// there, and that length is the one at 44100 scaled, but for at most a frame
// per tick (each tick a whole number of frames, or its 1/256 rest, at each rate).
TEST(Rate, EveryCorpusSongLastsItsLengthAt48000) {
    std::vector<std::string> songs = trstest::corpussongs();
    TRS_NEED_CORPUS(!songs.empty());
    size_t played = 0;
    for (const std::string &path : songs) {
        std::vector<uint8_t> bytes = trstest::readfile(path);
        for (bool classic : {false, true}) {
            convoptions o{};
            o.classic = classic;
            if (classic && path.size() > 3 && path.compare(path.size() - 3, 3, ".xm") != 0) continue;
            convresult cr = convertmodule(bytes.data(), bytes.size(), o);
            if (!cr.ok()) continue;
            SCOPED_TRACE(path + (classic ? " classic" : ""));
            played++;
            hosted at48(cr.trs, 48000), at44(cr.trs, 44100);
            uint64_t len48 = at48.duration(), len44 = at44.duration();
            EXPECT_EQ(at48.once(3001).size(), 2 * len48);
            uint64_t ticks = ticksonce(cr.trs, 48000);
            EXPECT_EQ(ticks, ticksonce(cr.trs, 44100));
            int64_t off = static_cast<int64_t>(len48 * 44100) - static_cast<int64_t>(len44 * 48000);
            EXPECT_LE(static_cast<uint64_t>(std::abs(off)), ticks * 44100)
                << len48 << " frames at 48000, " << len44 << " at 44100, " << ticks << " ticks";
        }
    }
    EXPECT_GE(played, 70u);
}

// The frequency of the left channel's tone in frames `from` to `to`, from the
// first and last rising zero crossings (placed between frames on the line
// through them) and the cycles between.
double tonefrequency(const std::vector<int32_t> &f, size_t from, size_t to, uint32_t rate) {
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = from; i + 1 < to; i++) {
        double a = f[2 * i], b = f[2 * (i + 1)];
        if (a < 0 && b >= 0) {
            double t = static_cast<double>(i) + a / (a - b);
            if (first < 0) first = t;
            last = t;
            cycles++;
        }
    }
    return cycles > 0 ? cycles * static_cast<double>(rate) / (last - first) : 0;
}

constexpr int CYCLE = 32;  // points of the looped one-cycle sine every tone plays
int sinepoint(int i, int amp) { return static_cast<int>(std::lround(amp * std::sin(2 * M_PI * i / CYCLE))); }

// A one-note song of each rule set: the note as the format writes it.
std::vector<uint8_t> xmtone(uint16_t flags, uint8_t note) {
    trstest::module m = trstest::simplemodule(1);
    m.flags = flags;
    std::vector<int32_t> pts;
    for (int i = 0; i < CYCLE; i++) pts.push_back(sinepoint(i, 100));
    m.instruments[0].samples[0] = trstest::makesample(pts, false, TRS_SMP_LOOP, 0, CYCLE);
    m.patterns[0].set(0, cell{0, note, 1, 0, 0, 0});
    return trstest::build(m);
}
std::vector<uint8_t> converted(const std::vector<uint8_t> &file) {
    convresult cr = convertmodule(file.data(), file.size(), convoptions{});
    EXPECT_TRUE(cr.ok()) << cr.error;
    return cr.trs;
}
std::vector<uint8_t> modtone(uint16_t period) {
    modtest::modsong m;
    modtest::modsmp s;
    for (int i = 0; i < CYCLE; i++) s.points.push_back(static_cast<int8_t>(sinepoint(i, 100)));
    s.looplen = CYCLE / 2;
    m.samples.push_back(s);
    m.patterns[0].set(0, 0, modtest::modcell{period, 1, 0, 0});
    return converted(modtest::buildmod(m));
}
std::vector<uint8_t> s3mtone(uint8_t note) {
    s3mtest::s3mmod m = s3mtest::simples3m();
    m.samples[0].data.clear();
    for (int i = 0; i < CYCLE; i++)
        m.samples[0].data.push_back(static_cast<uint8_t>(128 + sinepoint(i, 100)));
    m.samples[0].flags = 1;  // looped
    m.samples[0].loopend = CYCLE;
    m.patterns[0].push_back(s3mtest::s3mcell{0, 0, note, 1, 64, 0, 0});
    return converted(s3mtest::builds3m(m));
}

// Each note keeps its pitch at 22050, 48000 and 96000 within 1 cent of the
// pitch it plays at 44100, low and high notes alike, in every rule set.
TEST(Rate, NotesKeepTheirPitchAtEveryRate) {
    struct tone {
        std::string name;
        std::vector<uint8_t> img;
    };
    std::vector<tone> tones;
    for (uint8_t note : std::vector<uint8_t>{13, 49, 70, 85}) {
        std::string n = std::to_string(note);
        tones.push_back({"classic XM, note " + n, xmtone(TRS_FLAG_LINEAR, note)});
        tones.push_back({"faithful XM, note " + n, xmtone(TRS_FLAG_LINEAR | TRS_FLAG_FAITHFUL, note)});
        tones.push_back({"faithful XM Amiga, note " + n, xmtone(TRS_FLAG_FAITHFUL, note)});
    }
    for (uint16_t period : std::vector<uint16_t>{856, 428, 214, 113})
        tones.push_back({"MOD, period " + std::to_string(period), modtone(period)});
    for (uint8_t note : std::vector<uint8_t>{0x30, 0x40, 0x49, 0x62})
        tones.push_back({"S3M, note " + std::to_string(note), s3mtone(note)});
    for (tone &t : tones) {
        SCOPED_TRACE(t.name);
        auto measure = [&](uint32_t rate) {
            hosted h(t.img, rate);
            trs_start(h.get(), 0);
            std::vector<int32_t> f(2 * size_t{rate} * 3 / 2);
            trs_render(h.get(), static_cast<uint32_t>(f.size() / 2), f.data());
            return tonefrequency(f, rate / 10, f.size() / 2, rate);
        };
        double at44 = measure(44100);
        ASSERT_GT(at44, 20.0);
        for (uint32_t rate : {22050u, 48000u, 96000u}) {
            double cents = 1200 * std::log2(measure(rate) / at44);
            EXPECT_LT(std::fabs(cents), 1.0) << rate << " Hz: " << cents << " cents from " << at44 << " Hz";
        }
    }
}

// The faithful ramp lasts its 5 ms at any rate: 220 frames at 44100, 478 at
// 96000 (more than a byte counts); a change between sounding gains its share
// of that, as at 44100 (4096 of the gain there: 64 frames).
TEST(Rate, TheRampLastsItsTimeAtEveryRate) {
    trstest::module m = trstest::simplemodule(1);
    m.flags = static_cast<uint16_t>(m.flags | TRS_FLAG_FAITHFUL);
    m.instruments[0].samples[0] =
        trstest::makesample(std::vector<int32_t>(64, 16384), true, TRS_SMP_LOOP, 0, 64);
    const int32_t full = (16384 * 64 * 128) >> 16;
    for (uint32_t rate : {44100u, 22050u, 96000u, 192000u}) {
        SCOPED_TRACE(rate);
        trstest::songrun s(m, false);
        ASSERT_EQ(trs_set_rate(reinterpret_cast<trs_player *>(s.st.get()), rate), TRS_OK);
        const uint32_t R = 220 * rate / 44100, step = (4096 * R + 64 * 220 - 1) / (64 * 220);
        s.sound(0, 0, 64);
        chanstate &c = s.ch(0);
        auto line = [&](int32_t from, int32_t to, uint32_t frames) {
            std::vector<int32_t> f(2 * size_t{frames + 50});
            mixchunk(s.st.get(), 17, f.data());  // cut inside the ramp
            mixchunk(s.st.get(), frames + 33, f.data() + 34);
            for (uint32_t i = 0; i < frames + 50; i++) {
                int32_t want =
                    i < frames ? static_cast<int32_t>(from + (int64_t{to} - from) * (i + 1) / frames) : to;
                ASSERT_LE(std::abs(f[2 * i] - want), 2)
                    << "frame " << i << ": " << f[2 * i] << " for " << want;
            }
        };
        line(0, full, R);
        c.mix.vol = 32;
        line(full, full / 2, step);
    }
}

// Seeking by frame at 48000 gives the frames of the uninterrupted render at
// 48000, ramped and not, in every rule set, in two slices after each seek.
TEST(Rate, SeekByFrameIsTheUninterruptedRenderAt48000) {
    struct song {
        const char *path;
        bool classic, ramped;
    } songs[] = {
        {"songs/milkytracker/theday.xm", false, true}, {"songs/milkytracker/theday.xm", false, false},
        {"songs/libxmp/roadblas.xm", true, true},      {"mod/songs/CV_BOSS.MOD", false, true},
        {"s3m/songs/ASSAULT.S3M", false, true},
    };
    constexpr uint32_t RATE48 = 48000, SPAN = 30 * RATE48, LOOK = 1500;
    std::mt19937 rng(48);
    for (const song &c : songs) {
        SCOPED_TRACE(std::string(c.path) + (c.classic ? " classic" : "") + (c.ramped ? "" : " unramped"));
        std::vector<uint8_t> bytes = trstest::readfile(std::string(TRS_CORPUS "/") + c.path);
        TRS_NEED_CORPUS(!bytes.empty());
        convoptions o{};
        o.classic = c.classic;
        convresult cr = convertmodule(bytes.data(), bytes.size(), o);
        ASSERT_TRUE(cr.ok());
        hosted whole(cr.trs, RATE48), h(cr.trs, RATE48);
        trs_set_ramping(whole.get(), c.ramped);
        trs_set_ramping(h.get(), c.ramped);
        trs_start(whole.get(), 0);
        std::vector<int32_t> ref(2 * size_t{SPAN}), got(2 * size_t{LOOK});
        for (uint32_t done = 0; done < SPAN; done += 4096)
            trs_render(whole.get(), std::min<uint32_t>(4096, SPAN - done), &ref[2 * size_t{done}]);
        for (int k = 0; k < 60; k++) {
            uint32_t f = static_cast<uint32_t>(rng() % (SPAN - LOOK));
            ASSERT_EQ(trs_seek_frame(h.get(), 0, f), TRS_OK);
            uint32_t first = 1 + static_cast<uint32_t>(rng() % (LOOK - 1));
            trs_render(h.get(), first, got.data());
            trs_render(h.get(), LOOK - first, &got[2 * size_t{first}]);
            ASSERT_TRUE(std::equal(got.begin(), got.end(), ref.begin() + 2 * std::ptrdiff_t{f}))
                << "from frame " << f;
        }
    }
}

}  // namespace

#endif
