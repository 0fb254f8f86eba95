// Speed against two general XM players: renders the same XM songs for 60 s each
// with this engine (converted in memory, render + clipcopy to 16-bit), with
// libxmp and with libopenmpt (linear interpolation, full stereo separation,
// libopenmpt's volume ramping off), five interleaved rounds, and prints the
// median frames per CPU-second of each and the ratios.
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "clipcopy.h"
#include "convert.h"
#include "engine.h"
#include "findfiles.h"
#include "inputfile.h"

namespace {

constexpr uint32_t RATE = 44100;
constexpr uint32_t SLICE = 1024;  // frames per call, close to the player's refill

// 60 s and five rounds unless the command line asks for a quick look.
struct settings {
    uint32_t seconds = 60;
    int rounds = 5;
    uint32_t frames() const { return seconds * RATE; }
};
settings cfg;

double cpuseconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the renders honest at almost no cost of its own: a few samples of
// every slice feed a sum that is printed (a sum over every sample would cost
// each player the same few ns per frame and blur the ratios).
uint64_t fold(uint64_t sum, const int16_t *s, size_t n) {
    return sum * 31 + static_cast<uint16_t>(s[0]) + static_cast<uint16_t>(s[n / 2]) +
           static_cast<uint16_t>(s[n - 1]);
}

struct song {
    std::string name;
    std::vector<uint8_t> xm;
    std::vector<uint8_t> trs;  // converted and checked once, outside the timing
};

// One 60-second render of one song; returns CPU seconds, or a negative value
// when the player cannot load the song.
using renderer = std::function<double(const song &, uint64_t &sum)>;

double ours(const song &s, uint64_t &sum) {
    std::vector<uint8_t> image = s.trs;  // loading decodes in place: a fresh copy each time
    auto st = std::make_unique<playstate>();
    std::vector<int32_t> mix(2 * SLICE);
    std::vector<int16_t> out(2 * SLICE);
    double t0 = cpuseconds();
    if (!loadmodule(st.get(), image.data())) return -1;
    startplay(0);
    for (uint32_t done = 0; done < cfg.frames(); done += SLICE) {
        render(SLICE, mix.data());
        clipcopy(mix.data(), out.data(), 4 * SLICE);
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    return cpuseconds() - t0;
}

double withxmp(const song &s, uint64_t &sum) {
    xmp_context ctx = xmp_create_context();
    std::vector<int16_t> out(2 * SLICE);
    double t0 = cpuseconds();
    if (xmp_load_module_from_memory(ctx, s.xm.data(), static_cast<long>(s.xm.size())) != 0) {
        xmp_free_context(ctx);
        return -1;
    }
    xmp_start_player(ctx, RATE, 0);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    for (uint32_t done = 0; done < cfg.frames(); done += SLICE) {
        xmp_play_buffer(ctx, out.data(), 4 * SLICE, 0);  // loop 0: play on past the end
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    double t = cpuseconds() - t0;
    xmp_free_context(ctx);
    return t;
}

double withopenmpt(const song &s, uint64_t &sum) {
    std::vector<int16_t> out(2 * SLICE);
    double t0 = cpuseconds();
    openmpt_module *mod = openmpt_module_create_from_memory2(s.xm.data(), s.xm.size(), nullptr,
                                                             nullptr, nullptr, nullptr, nullptr,
                                                             nullptr, nullptr);
    if (mod == nullptr) return -1;
    openmpt_module_set_repeat_count(mod, -1);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    for (uint32_t done = 0; done < cfg.frames(); done += SLICE) {
        openmpt_module_read_interleaved_stereo(mod, RATE, SLICE, out.data());
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    openmpt_module_destroy(mod);
    return cpuseconds() - t0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = TRS_CORPUS "/songs";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-t" && i + 1 < argc)
            cfg.seconds = static_cast<uint32_t>(std::max(1, atoi(argv[++i])));
        else if (a == "-r" && i + 1 < argc)
            cfg.rounds = std::max(1, atoi(argv[++i]));
        else if (a[0] != '-')
            dir = a;
        else {
            fprintf(stderr, "usage: peerbench [-t SECONDS] [-r ROUNDS] [SONGDIR]\n");
            return 2;
        }
    }
    std::vector<song> songs;
    for (const std::string &path : fileio::findfiles(dir, ".xm")) {
        song s;
        s.name = path.substr(dir.size() + 1);
        s.xm = fileio::readwhole(path).bytes;
        convresult c = convertxm(s.xm.data(), s.xm.size(), convoptions{});
        std::string why = c.ok() ? checkmodule(c.trs.data(), c.trs.size()) : c.error;
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        if (!why.empty()) {
            printf("skipped %s: %s\n", s.name.c_str(), why.c_str());
            continue;
        }
        s.trs = std::move(c.trs);
        songs.push_back(std::move(s));
    }
    if (songs.empty()) {
        fprintf(stderr, "peerbench: no XM songs under %s\n", dir.c_str());
        return 1;
    }

    const renderer players[3] = {ours, withxmp, withopenmpt};
    const char *names[3] = {"this", "libxmp", "libopenmpt"};
    // times[song][player][round]
    std::vector<std::vector<std::vector<double>>> times(songs.size(),
                                                        std::vector<std::vector<double>>(3));
    uint64_t sum = 0;
    printf("%u s of audio per render, %d rounds, interleaved, median\n", cfg.seconds, cfg.rounds);
    for (int round = 0; round < cfg.rounds; round++) {
        for (size_t i = 0; i < songs.size(); i++)
            for (int p = 0; p < 3; p++) times[i][p].push_back(players[p](songs[i], sum));
        fprintf(stderr, "round %d of %d done\n", round + 1, cfg.rounds);
    }

    printf("\n%-44s %12s %12s %12s %9s %9s\n", "song (frames per CPU-second)", names[0], names[1],
           names[2], "/libxmp", "/openmpt");
    double total[3] = {0, 0, 0};
    double logsum[2] = {0, 0};
    int counted = 0;
    for (size_t i = 0; i < songs.size(); i++) {
        double med[3];
        for (int p = 0; p < 3; p++) med[p] = median(times[i][p]);
        if (med[0] < 0 || med[1] < 0 || med[2] < 0) {
            printf("%-44s not loaded by every player\n", songs[i].name.c_str());
            continue;
        }
        double fps[3];
        for (int p = 0; p < 3; p++) {
            fps[p] = cfg.frames() / med[p];
            total[p] += med[p];
        }
        printf("%-44s %12.0f %12.0f %12.0f %9.2f %9.2f\n", songs[i].name.c_str(), fps[0], fps[1],
               fps[2], fps[0] / fps[1], fps[0] / fps[2]);
        logsum[0] += std::log(fps[0] / fps[1]);
        logsum[1] += std::log(fps[0] / fps[2]);
        counted++;
    }
    double all = static_cast<double>(cfg.frames()) * counted;
    printf("%-44s %12.0f %12.0f %12.0f %9.2f %9.2f\n", "overall (all songs, summed CPU time)",
           all / total[0], all / total[1], all / total[2], total[1] / total[0], total[2] / total[0]);
    printf("%-44s %12s %12s %12s %9.2f %9.2f\n", "geometric mean of the song ratios", "", "", "",
           std::exp(logsum[0] / counted), std::exp(logsum[1] / counted));
    printf("(checksum %016llx)\n", static_cast<unsigned long long>(sum));
    return 0;
}
