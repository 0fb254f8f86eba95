// Song length and seeking without mixing: trs_duration and a seek by frame to
// the song's last frame (trs_seek_frame) on every corpus song, against the
// once-through render of the same song measured in the same run. Reports the
// time per minute of music and the ratios to the render.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "convert.h"
#include "files.h"
#include "trsengine.h"

namespace {

using clockt = std::chrono::steady_clock;

double seconds(clockt::time_point a, clockt::time_point b) {
    // The default period of duration<double> is one second, so the result keeps its fraction and
    // callers scale it by 1e3 or 1e6 for printing.
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char **argv) {
    std::string root = argc > 1 ? argv[1] : TRS_CORPUS;
    std::vector<std::string> files = trstest::findfiles(root + "/songs", ".xm");
    if (files.empty()) {
        fprintf(stderr, "duration_bench: no songs under %s/songs\n", root.c_str());
        return 1;
    }
    auto p = std::make_unique<trs_player>();
    auto scratch = std::make_unique<trs_player>();
    // Two values per frame, so the buffer holds exactly the 4096 frames each render call asks for;
    // the two sizes must change together.
    std::vector<int32_t> mix(2 * 4096);
    // Times are summed in seconds. worst looks for a maximum and starts at 0, while seekworst
    // looks for the smallest speedup and so starts far above any real ratio.
    double music = 0, durtime = 0, rendertime = 0, worst = 0, seektime = 0, seekworst = 1e9;
    std::string seekworstname;
    std::string worstname;
    int songs = 0;
    for (const std::string &f : files) {
        std::vector<uint8_t> xm = trstest::readfile(f);
        convresult cr = convertxm(xm.data(), xm.size(), convoptions{});
        // A song that fails to convert or load is skipped before anything is added, so it counts
        // in neither the totals nor the song count.
        if (!cr.ok()) continue;
        std::vector<uint8_t> image = cr.trs;
        if (trs_load(p.get(), image.data(), image.size()) != TRS_OK) continue;
        trs_length len{};
        double best = 1e9;
        // The fastest of five rounds is kept, since other load on the machine can only add time.
        // The render below is timed once.
        for (int round = 0; round < 5; round++) {
            auto a = clockt::now();
            trs_duration(p.get(), 0, scratch.get(), &len);
            best = std::min(best, seconds(a, clockt::now()));
        }
        auto a = clockt::now();
        // Without repeat the render comes up short at the song's end, which is what stops the loop
        // below.
        trs_set_repeat(p.get(), 0);
        trs_start(p.get(), 0);
        uint64_t frames = 0;
        uint32_t n;
        while ((n = trs_render(p.get(), 4096, mix.data())) == 4096) frames += n;
        // Adds the short last block: a song of 10000 frames gives 4096 twice, then 1808 here.
        frames += n;
        double render = seconds(a, clockt::now());
        rendertime += render;
        // The same frames skipped: the next frame rendered would be the song's last.
        double seekbest = 1e9;
        for (int round = 0; round < 5; round++) {
            auto b = clockt::now();
            trs_seek_frame(p.get(), 0, len.frames - 1);
            seekbest = std::min(seekbest, seconds(b, clockt::now()));
        }
        seektime += seekbest;
        // A low ratio means a slow seek: a 50 ms render against a 0.5 ms seek gives 100.
        if (render / seekbest < seekworst) {
            seekworst = render / seekbest;
            seekworstname = f;
        }
        // A mismatch is only reported; the song still enters the totals and the exit status stays
        // 0.
        if (frames != len.frames)
            fprintf(stderr, "duration_bench: %s: length %llu, render %llu\n", f.c_str(),
                    static_cast<unsigned long long>(len.frames), static_cast<unsigned long long>(frames));
        double minutes = static_cast<double>(len.frames) / TRS_RATE / 60;
        music += minutes;
        durtime += best;
        // The check on minutes keeps an empty song from dividing by zero.
        if (minutes > 0 && best / minutes > worst) {
            worst = best / minutes;
            worstname = f;
        }
        songs++;
    }
    printf("songs %d, music %.1f min\n", songs, music);
    printf("trs_duration: %.3f ms in all, %.1f us per minute of music (worst song %.1f us/min: %s)\n",
           durtime * 1e3, durtime * 1e6 / music, worst * 1e6, worstname.c_str());
    printf("once-through render: %.1f ms in all; trs_duration takes 1/%.0f of it\n", rendertime * 1e3,
           rendertime / durtime);
    printf(
        "trs_seek_frame to the last frame: %.3f ms in all, %.1f us per minute of music; %.0fx faster "
        "than rendering the same frames (slowest song %.0fx: %s)\n",
        seektime * 1e3, seektime * 1e6 / music, rendertime / seektime, seekworst, seekworstname.c_str());
    return 0;
}
