// The test-case report: every file of each case set rendered once through
// (at most a minute) by this engine in both modes and by the two peers at
// their defaults (interpolated and ramped) but full stereo separation, judged
// the same way; libopenmpt's count is the reference the engine's is read
// against. The suite holds the engine's own pass sets (tests/trackercases).
#include "casesreport.h"

#include <stdio.h>
#include <stdlib.h>

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "engine.h"
#include "inputfile.h"
#include "loadinput.h"
#include "renderrun.h"

namespace {

// Counted in stereo frames, so the loops below compare it with pcm.size() / 2; 64 bits wide like
// the sample counts.
constexpr uint64_t CAP = uint64_t{60} * RATE;
constexpr uint32_t SLICE = 1024;

// One player's result. Samples are interleaved left and right, two per frame. When ok is false,
// pcm is empty and why holds the reason, which the report prints as a refusal.
struct rendered {
    bool ok = false;
    std::string why;
    std::vector<int16_t> pcm;
};

// The mode is chosen when the file is converted, through opt.classic; the player then gets only
// the converted image. A conversion error returns before a player is made.
rendered ours(const std::vector<uint8_t> &bytes, bool classic) {
    rendered r;
    convoptions opt;
    opt.classic = classic;
    loadedinput in = loadinput(bytes, opt);
    if (!in.error.empty()) {
        r.why = in.error;
        return r;
    }
    auto p = std::make_unique<trs_player>();
    trs_load(p.get(), in.image.data(), in.image.size());
    trs_start(p.get(), 0);
    renderrun(p.get(), CAP, true, [&](const int16_t *s, uint32_t n) {
        // n counts frames, so 2 * n samples are copied, with n widened first to keep the product
        // out of 32 bits.
        r.pcm.insert(r.pcm.end(), s, s + 2 * size_t{n});
        return true;
    });
    r.ok = true;
    return r;
}

rendered withopenmpt(const std::vector<uint8_t> &bytes) {
    rendered r;
    openmpt_module *mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) {
        r.why = "libopenmpt cannot load it";
        return r;
    }
    // No repeats: the read then returns 0 at the song's end, which ends the loop below.
    openmpt_module_set_repeat_count(mod, 0);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    std::vector<int16_t> buf(2 * SLICE);
    // The cap is tested before each slice, so the last one may pass it: at 44100 frames per
    // second, 2584 slices give 2646016 frames, 16 over.
    while (r.pcm.size() / 2 < CAP) {
        size_t n = openmpt_module_read_interleaved_stereo(mod, RATE, SLICE, buf.data());
        if (n == 0) break;
        r.pcm.insert(r.pcm.end(), buf.data(), buf.data() + 2 * n);
    }
    openmpt_module_destroy(mod);
    r.ok = true;
    return r;
}

rendered withxmp(const std::vector<uint8_t> &bytes) {
    rendered r;
    xmp_context ctx = xmp_create_context();
    // On failure there is no module to release, only the context to free.
    if (xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) != 0) {
        xmp_free_context(ctx);
        r.why = "libxmp cannot load it";
        return r;
    }
    // Format 0 is signed 16-bit stereo, which the cast of fi.buffer below relies on.
    xmp_start_player(ctx, RATE, 0);
    // Set after the start, because libxmp takes the mix setting only while a player is running.
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    xmp_frame_info fi;
    while (r.pcm.size() / 2 < CAP && xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        // Tested before the copy, so the first buffer of a second pass is not kept.
        if (fi.loop_count > 0) break;
        const int16_t *s = static_cast<const int16_t *>(fi.buffer);
        // buffer_size is in bytes: 3528 bytes are 1764 samples, or 882 frames.
        r.pcm.insert(r.pcm.end(), s, s + fi.buffer_size / 2);
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    r.ok = true;
    return r;
}

}  // namespace

// Returns 0 whatever the verdicts, even when a set's folder is missing; the results are only in
// the printed text.
int casesreport(const char *corpus) {
    namespace fs = std::filesystem;
    const trsjudge::caseset *sets[] = {&trsjudge::openmptxm, &trsjudge::openmptmod, &trsjudge::openmpts3m};
    // This order is shared by rs and passes below, so a player added or moved must change in all
    // of them.
    const char *players[] = {"default", "classic", "libopenmpt", "libxmp"};
    for (const trsjudge::caseset *set : sets) {
        fs::path dir = fs::path(corpus) / set->folder;
        if (!fs::is_directory(dir)) {
            printf("%s: not in the corpus\n", set->folder);
            continue;
        }
        printf("%s: %zu files, %zu judged automatically\n", set->folder, set->count,
               trsjudge::judgedcount(*set));
        printf("%-28s %-9s %-8s %-8s %-10s %-8s\n", "file", "kind", players[0], players[1], players[2],
               players[3]);
        int passes[4] = {};
        std::string whys;
        for (size_t i = 0; i < set->count; i++) {
            const trsjudge::testcase &c = set->cases[i];
            fileio::readresult rr = fileio::readwhole((dir / c.file).string());
            // An unreadable file gets no verdict and adds no pass, yet the total printed below
            // comes from the set alone, not from the files read.
            if (!rr.ok()) {
                printf("%-28s cannot read: %s\n", c.file, rr.cause.c_str());
                continue;
            }
            if (c.k == trsjudge::kind::unjudged) {
                printf("%-28s %-9s (%s)\n", c.file, "unjudged", c.about);
                continue;
            }
            rendered rs[4] = {ours(rr.bytes, false), ours(rr.bytes, true), withopenmpt(rr.bytes),
                              withxmp(rr.bytes)};
            printf("%-28s %-9s", c.file, trsjudge::kindname(c.k));
            for (int p = 0; p < 4; p++) {
                // A refused render fills in only the reason, so this depends on a fresh verdict
                // counting as a fail.
                trsjudge::verdict v;
                if (rs[p].ok)
                    v = trsjudge::judgecase(*set, c, rr.bytes, rs[p].pcm.data(), rs[p].pcm.size() / 2);
                else
                    v.why = "refused: " + rs[p].why;
                passes[p] += v.pass;
                printf(" %-*s", p == 2 ? 10 : 8, v.pass ? "pass" : "FAIL");
                // Reasons are collected and printed after the totals, so the table's rows stay
                // whole.
                if (!v.pass) whys += std::string("  ") + c.file + " (" + players[p] + "): " + v.why + "\n";
            }
            printf("\n");
        }
        printf("passed of %zu: default %d, classic %d, libopenmpt %d (the reference), libxmp %d\n",
               trsjudge::judgedcount(*set), passes[0], passes[1], passes[2], passes[3]);
        printf("why each failure failed:\n%s\n", whys.c_str());
    }
    return 0;
}
