// Speed against two general XM players, through the calls a host makes: every
// corpus song rendered once through (its length from trs_duration, found
// beforehand), plus two stress songs of our own for a fixed 30 s.
// Two tables. "Defaults": every player as a host gets it without settings
// (libopenmpt's 16-bit output undithered, since this engine does not dither).
// "Unramped": every player as plain as it can be made (linear interpolation,
// full separation, no volume ramping). This engine is timed through
// trs_render16 (16-bit, as a host plays it), trs_render plus the players'
// clipcopy (what trs_render16 is held to), and trs_render (32-bit, against
// libopenmpt's float output); all players render the same frame count.
// The players take turns song by song in every round, and each keeps its
// fastest round: on a shared machine other load only ever adds time.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "clipcopy.h"
#include "convert.h"
#include "findfiles.h"
#include "inputfile.h"
#include "stresssongs.h"
#include "trsengine.h"

namespace {

constexpr uint32_t RATE = TRS_RATE;
constexpr uint32_t SLICE = 1024;  // frames per call, close to the player's refill
constexpr uint64_t STRESSFRAMES = uint64_t{30} * RATE;

struct settings {
    int rounds = 7;
    double scale = 1.0;     // -q: a fraction of each song, for a quick look
    std::string writeto;    // -w DIR: also write the stress songs there as XM files
    bool classic = false;   // -c: convert as trsconv -c (classic playback)
    bool unramped = false;  // the table being measured: defaults, or every player unramped
    int table = -1;         // -t 0 / -t 1: only the defaults / only the unramped table
};
settings cfg;

double cpuseconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the renders honest at almost no cost of its own: a few samples of
// every slice feed a sum that is printed.
uint64_t fold(uint64_t sum, const int16_t *s, size_t n) {
    return sum * 31 + static_cast<uint16_t>(s[0]) + static_cast<uint16_t>(s[n / 2]) +
           static_cast<uint16_t>(s[n - 1]);
}

struct song {
    std::string name;
    std::vector<uint8_t> xm;
    std::vector<uint8_t> trs;  // converted and checked once, outside the timing
    uint64_t frames = 0;       // what every player renders
    int channels = 0;          // the stress songs report the time per channel-frame
};

// One render of the song's frames; returns CPU seconds (loading included), or
// a negative value when the player cannot load the song.
using renderer = double (*)(const song &, uint64_t &sum);

// Loads a fresh copy of the image (loading decodes in place) and starts it.
bool startours(const song &s, std::vector<uint8_t> &image, trs_player *p) {
    image = s.trs;
    if (trs_load(p, image.data(), image.size()) != TRS_OK) return false;
    trs_set_ramping(p, cfg.unramped ? 0 : 1);  // the unramped table: the exact unramped mix
    return trs_start(p, 0) == TRS_OK;
}

// 16-bit frames through trs_render16, as a host that plays the output takes them.
double ours16(const song &s, uint64_t &sum) {
    std::vector<uint8_t> image;
    auto p = std::make_unique<trs_player>();
    std::vector<int16_t> out(2 * SLICE);
    double t0 = cpuseconds();
    if (!startours(s, image, p.get())) return -1;
    for (uint64_t done = 0; done < s.frames; done += SLICE) {
        trs_render16(p.get(), SLICE, out.data());  // repeat -1: plays on past the end, as the peers
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    return cpuseconds() - t0;
}

// 16-bit frames through trs_render and the players' own clipping copy.
double ours32clip(const song &s, uint64_t &sum) {
    std::vector<uint8_t> image;
    auto p = std::make_unique<trs_player>();
    std::vector<int32_t> mix(2 * SLICE);
    std::vector<int16_t> out(2 * SLICE);
    double t0 = cpuseconds();
    if (!startours(s, image, p.get())) return -1;
    for (uint64_t done = 0; done < s.frames; done += SLICE) {
        trs_render(p.get(), SLICE, mix.data());
        clipcopy(mix.data(), out.data(), 4 * SLICE);
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    return cpuseconds() - t0;
}

// 32-bit frames through trs_render, unclipped, for a host that mixes further.
double ours32(const song &s, uint64_t &sum) {
    std::vector<uint8_t> image;
    auto p = std::make_unique<trs_player>();
    std::vector<int32_t> mix(2 * SLICE);
    double t0 = cpuseconds();
    if (!startours(s, image, p.get())) return -1;
    for (uint64_t done = 0; done < s.frames; done += SLICE) {
        trs_render(p.get(), SLICE, mix.data());
        sum = sum * 31 + static_cast<uint32_t>(mix[0]) + static_cast<uint32_t>(mix[SLICE]);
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
    if (cfg.unramped) {
        xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
        xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    }
    for (uint64_t done = 0; done < s.frames; done += SLICE) {
        xmp_play_buffer(ctx, out.data(), 4 * SLICE, 0);  // loop 0: play on past the end
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    double t = cpuseconds() - t0;
    xmp_free_context(ctx);
    return t;
}

openmpt_module *openmptstart(const song &s) {
    openmpt_module *mod = openmpt_module_create_from_memory2(s.xm.data(), s.xm.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) return nullptr;
    openmpt_module_set_repeat_count(mod, -1);
    openmpt_module_ctl_set_integer(mod, "dither", 0);  // this engine does not dither either
    if (cfg.unramped) {
        openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
        openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
        openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    }
    return mod;
}

double withopenmpt16(const song &s, uint64_t &sum) {
    std::vector<int16_t> out(2 * SLICE);
    double t0 = cpuseconds();
    openmpt_module *mod = openmptstart(s);
    if (mod == nullptr) return -1;
    for (uint64_t done = 0; done < s.frames; done += SLICE) {
        openmpt_module_read_interleaved_stereo(mod, RATE, SLICE, out.data());
        sum = fold(sum, out.data(), 2 * SLICE);
    }
    openmpt_module_destroy(mod);
    return cpuseconds() - t0;
}

double withopenmptfloat(const song &s, uint64_t &sum) {
    std::vector<float> out(2 * SLICE);
    double t0 = cpuseconds();
    openmpt_module *mod = openmptstart(s);
    if (mod == nullptr) return -1;
    for (uint64_t done = 0; done < s.frames; done += SLICE) {
        openmpt_module_read_interleaved_float_stereo(mod, RATE, SLICE, out.data());
        sum = sum * 31 + static_cast<uint64_t>(static_cast<int64_t>(out[0] * 32768.0f));
    }
    openmpt_module_destroy(mod);
    return cpuseconds() - t0;
}

// Converts and checks; an empty string on success, else why not.
std::string prepare(song &s) {
    convoptions o;
    o.classic = cfg.classic;
    convresult c = convertxm(s.xm.data(), s.xm.size(), o);
    std::string why = c.ok() ? checkmodule(c.trs.data(), c.trs.size()) : c.error;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    if (why.empty()) s.trs = std::move(c.trs);
    return why;
}

// The song's length once through, from the host interface.
uint64_t oncethrough(const song &s) {
    std::vector<uint8_t> image = s.trs;
    auto p = std::make_unique<trs_player>();
    auto scratch = std::make_unique<trs_player>();
    trs_length len;
    if (trs_load(p.get(), image.data(), image.size()) != TRS_OK ||
        trs_duration(p.get(), 0, scratch.get(), &len) != TRS_OK)
        return 0;
    return len.frames;
}

// The players' columns, in this order.
enum { THIS16, THISCLIP, THIS32, XMP, MPT16, MPTFLOAT, NPLAYERS };
const renderer players[NPLAYERS] = {ours16, ours32clip, ours32, withxmp, withopenmpt16, withopenmptfloat};

void line(const char *name, double seconds, const double *best, const char *extra) {
    printf("%-42s %7.1f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f %7.2f %7.2f%s\n", name, seconds,
           best[THIS16] * 1e3, best[THISCLIP] * 1e3, best[THIS32] * 1e3, best[XMP] * 1e3, best[MPT16] * 1e3,
           best[MPTFLOAT] * 1e3, best[XMP] / best[THIS16], best[MPT16] / best[THIS16],
           best[MPTFLOAT] / best[THIS32], best[THIS16] / best[THISCLIP], extra);
}

// What the machine is and offers, read from the kernel's CPU description.
void printcpu() {
    std::ifstream in("/proc/cpuinfo");
    std::string l, model = "unknown CPU", flags;
    while (std::getline(in, l)) {
        if (model == "unknown CPU" && l.rfind("model name", 0) == 0) model = l.substr(l.find(':') + 2);
        if (flags.empty() && l.rfind("flags", 0) == 0) flags = " " + l.substr(l.find(':') + 1) + " ";
    }
    std::string have;
    for (const char *f : {"sse2", "ssse3", "sse4_1", "avx2", "avx512f", "avx512bw", "avx512vbmi"})
        if (flags.find(std::string(" ") + f + " ") != std::string::npos) have += std::string(" ") + f;
    printf("CPU: %s; %ld cores;%s\n", model.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
           have.empty() ? " (no x86 vector flags)" : have.c_str());
    printf("engine build: %s\n", TRS_BENCH_BUILD);
#if defined(TRS_SMALL_ENGINE) && TRS_SMALL_ENGINE
    printf("mixer path: scalar (the small engine's only loops)\n");
#else
    printf("mixer path: %s (trs_mixer_path)\n", trs_mixer_path());
#endif
}

// One table: every song, every player, fastest of the rounds.
void measure(std::vector<song> &songs, size_t nsongs, uint64_t &sum) {
    std::vector<std::vector<double>> best(songs.size(), std::vector<double>(NPLAYERS, 1e30));
    std::vector<bool> loaded(songs.size(), true);
    for (int round = 0; round < cfg.rounds; round++) {
        for (size_t i = 0; i < songs.size(); i++)
            for (int k = 0; k < NPLAYERS; k++) {
                size_t p = (static_cast<size_t>(k + round) + i) % NPLAYERS;  // each player takes each turn
                double t = players[p](songs[i], sum);
                if (t < 0) loaded[i] = false;
                best[i][p] = std::min(best[i][p], t);
            }
        fprintf(stderr, "%s: round %d of %d done\n", cfg.unramped ? "unramped" : "defaults", round + 1,
                cfg.rounds);
    }

    printf("\n%s: %s, %s playback, fastest of %d interleaved rounds; CPU ms per render\n",
           cfg.unramped ? "UNRAMPED (linear interpolation, full separation, no ramping where a player has it)"
                        : "DEFAULTS (every player as a host gets it; libopenmpt undithered)",
           cfg.scale < 1 ? "a tenth of each song (-q)" : "songs once through",
           cfg.classic ? "classic" : "default", cfg.rounds);
    printf("%-42s %7s %8s %8s %8s %8s %8s %8s %7s %7s %7s %7s\n", "song", "audio s", "this16", "32+clip",
           "this32", "libxmp", "mpt16", "mptfloat", "/libxmp", "/mpt16", "32/flt", "16/clip");
    double total[NPLAYERS] = {};
    double worst[2] = {1e30, 1e30};
    std::string worstname[2];
    for (size_t i = 0; i < songs.size(); i++) {
        const song &s = songs[i];
        double secs = static_cast<double>(s.frames) / RATE;
        if (!loaded[i]) {
            printf("%-42s not loaded by every player\n", s.name.c_str());
            continue;
        }
        char extra[80] = "";
        if (s.channels != 0)
            snprintf(extra, sizeof extra, "  %.3f ns per channel-frame (this16)",
                     best[i][THIS16] * 1e9 / (static_cast<double>(s.frames) * s.channels));
        else if (i >= nsongs)
            snprintf(extra, sizeof extra, "  %.3f ns per frame (this16), %.3f (32+clip)",
                     best[i][THIS16] * 1e9 / static_cast<double>(s.frames),
                     best[i][THISCLIP] * 1e9 / static_cast<double>(s.frames));
        if (i == nsongs) printf("\n");
        line(s.name.c_str(), secs, best[i].data(), extra);
        if (i >= nsongs) continue;
        for (size_t p = 0; p < NPLAYERS; p++) total[p] += best[i][p];
        for (size_t p = 0; p < 2; p++)
            if (best[i][XMP + p] / best[i][THIS16] < worst[p]) {
                worst[p] = best[i][XMP + p] / best[i][THIS16];
                worstname[p] = s.name;
            }
    }
    printf(
        "overall (%zu songs, summed CPU time, through trs_render16): %.2fx libxmp, %.2fx "
        "libopenmpt (16-bit); trs_render %.2fx libopenmpt (float); trs_render16 / (trs_render + "
        "clipcopy) %.3f\n",
        nsongs, total[XMP] / total[THIS16], total[MPT16] / total[THIS16], total[MPTFLOAT] / total[THIS32],
        total[THIS16] / total[THISCLIP]);
    printf("worst song: %.2fx libxmp (%s), %.2fx libopenmpt (%s)\n", worst[0], worstname[0].c_str(), worst[1],
           worstname[1].c_str());
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = TRS_CORPUS "/songs";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-r" && i + 1 < argc)
            cfg.rounds = std::max(5, atoi(argv[++i]));
        else if (a == "-q")
            cfg.scale = 0.1;
        else if (a == "-c")
            cfg.classic = true;
        else if (a == "-t" && i + 1 < argc)
            cfg.table = atoi(argv[++i]) != 0 ? 1 : 0;
        else if (a == "-w" && i + 1 < argc)
            cfg.writeto = argv[++i];
        else if (a[0] != '-')
            dir = a;
        else {
            fprintf(stderr,
                    "usage: peerbench [-r ROUNDS (5 or more)] [-q] [-c] [-t 0|1] [-w DIR] [SONGDIR]\n");
            return 2;
        }
    }
    std::vector<song> songs;
    for (const std::string &path : fileio::findfiles(dir, ".xm")) {
        song s;
        s.name = path.substr(dir.size() + 1);
        s.xm = fileio::readwhole(path).bytes;
        std::string why = prepare(s);
        if (!why.empty()) {
            printf("skipped %s: %s\n", s.name.c_str(), why.c_str());
            continue;
        }
        s.frames = static_cast<uint64_t>(static_cast<double>(oncethrough(s)) * cfg.scale);
        songs.push_back(std::move(s));
    }
    if (songs.empty()) {
        fprintf(stderr, "peerbench: no XM songs under %s\n", dir.c_str());
        return 1;
    }
    const size_t nsongs = songs.size();
    const struct {
        const char *name;
        const char *file;
        std::vector<uint8_t> (*make)();
        int channels;
    } stress[] = {{"stress: chip style (24 ch, tiny loops)", "chipstress.xm", chipsong, 24},
                  {"stress: 32 channels, long loops", "widestress.xm", widesong, 32},
                  {"stress: high steps (16 ch, 2 to 5 points)", "highstress.xm", highsong, 16},
                  {"stress: idle (4 ch, no notes)", "idlestress.xm", idlesong, 0}};
    for (const auto &x : stress) {
        song s;
        s.name = x.name;
        s.xm = x.make();
        std::string why = prepare(s);
        if (!why.empty()) {
            fprintf(stderr, "peerbench: the stress song %s does not convert: %s\n", x.name, why.c_str());
            return 1;
        }
        s.frames = static_cast<uint64_t>(static_cast<double>(STRESSFRAMES) * cfg.scale);
        if (!cfg.writeto.empty()) {
            std::string path = cfg.writeto + "/" + x.file;
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(s.xm.data()), static_cast<std::streamsize>(s.xm.size()));
            if (!out.flush()) fprintf(stderr, "peerbench: cannot write %s\n", path.c_str());
        }
        s.channels = x.channels;
        songs.push_back(std::move(s));
    }

    uint64_t sum = 0;
    printcpu();
    for (bool unramped : {false, true}) {
        if (cfg.table >= 0 && cfg.table != static_cast<int>(unramped)) continue;
        cfg.unramped = unramped;
        measure(songs, nsongs, sum);
    }
    printf("(checksum %016llx)\n", static_cast<unsigned long long>(sum));
    return 0;
}
