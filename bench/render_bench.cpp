// Render speed: 32 looping channels (8-bit, 16-bit or both, forward and
// ping-pong loops, spread pitches), ticks included. Reports frames per second
// and the time per channel-frame; the stopped render (buffer clearing only) is
// the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "state.h"  // the channels, to check that every one sounds
#include "engine.h"
#include "trsbuild.h"

namespace {

constexpr uint32_t CHANNELS = 32;
constexpr uint32_t BLOCK = 4096;  // frames per render call, about a 93 ms buffer

enum widths { MIXED, ONLY8, ONLY16 };

trstest::module benchsong(widths w) {
    trstest::module m;
    m.channels = CHANNELS;
    const uint8_t loops[2] = {TRS_SMP_LOOP, TRS_SMP_LOOP | TRS_SMP_PINGPONG};
    for (int i = 0; i < 4; i++) {
        trstest::instrument ins;
        trstest::sample s;
        s.is16 = w == ONLY16 || (w == MIXED && i % 2 == 0);
        for (int k = 0; k < 1777 + 311 * i; k++)
            s.points.push_back(((k * (37 + i) * 97) % 511 - 255) * (s.is16 ? 128 : 1) / (s.is16 ? 1 : 2));
        s.loop = loops[i / 2];
        s.loopstart = 100;
        s.loopend = static_cast<uint32_t>(s.points.size());
        ins.samples.push_back(s);
        m.instruments.push_back(ins);
    }
    trstest::pattern &p = m.patterns[0];
    for (uint8_t ch = 0; ch < CHANNELS; ch++)
        p.set(0, trstest::cell{ch, static_cast<uint8_t>(25 + 2 * ch), static_cast<uint8_t>(ch % 4 + 1), 0, 0,
                               0});
    for (int i = 0; i < 32; i++) m.initpan[i] = static_cast<uint8_t>(i * 8);
    return m;
}

struct song {
    std::vector<uint8_t> image;
    std::unique_ptr<playstate> st = std::make_unique<playstate>();
    std::vector<int32_t> buf = std::vector<int32_t>(2 * BLOCK);
    explicit song(widths w, bool faithful = false) : image(trstest::build(benchsong(w))) {
        if (faithful) image[offsetof(trsheader, flags)] |= TRS_FLAG_FAITHFUL;
        loadmodule(st.get(), image.data());
        startplay(0);
        render(BLOCK, buf.data());  // past the first tick: every channel sounds
    }
};

void report(benchmark::State &state, uint32_t channels) {
    const double frames = static_cast<double>(state.iterations()) * BLOCK;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    if (channels != 0)
        state.counters["s/chframe"] =
            benchmark::Counter(frames * channels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Render(benchmark::State &state) {
    song s(static_cast<widths>(state.range(0)));
    uint32_t active = 0;
    for (const chanstate &c : s.st->chans) active += c.mix.active;
    if (active != CHANNELS) state.SkipWithError("not every channel sounds");
    for (auto _ : state) {
        render(BLOCK, s.buf.data());
        benchmark::DoNotOptimize(s.buf.data());
        benchmark::ClobberMemory();
    }
    report(state, CHANNELS);
}
BENCHMARK(BM_Render)->ArgName("widths")->Arg(MIXED)->Arg(ONLY8)->Arg(ONLY16);

// The same song with the tracker-faithful rules: fine steps, constant-power panning.
void BM_RenderFaithful(benchmark::State &state) {
    song s(MIXED, true);
    for (auto _ : state) {
        render(BLOCK, s.buf.data());
        benchmark::DoNotOptimize(s.buf.data());
        benchmark::ClobberMemory();
    }
    report(state, CHANNELS);
}
BENCHMARK(BM_RenderFaithful);

// Baseline: a stopped song only clears the buffer.
void BM_RenderStopped(benchmark::State &state) {
    song s(MIXED);
    stopplay();
    for (auto _ : state) {
        render(BLOCK, s.buf.data());
        benchmark::DoNotOptimize(s.buf.data());
        benchmark::ClobberMemory();
    }
    report(state, 0);
}
BENCHMARK(BM_RenderStopped);

}  // namespace

BENCHMARK_MAIN();
