// trsrender: renders an XM or TRS module offline into a WAV file (or standard
// output), sample for sample what the player sends to the device.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loadinput.h"
#include "cmdline.h"
#include "renderargs.h"
#include "renderrun.h"
#include "subsongs.h"
#include "showname.h"
#include "stdfds.h"
#include "trs.h"
#include "trsengine.h"
#include "wavfile.h"

#ifndef TRS_VERSION
// Used when the build does not define a version itself.
#define TRS_VERSION "0"
#endif

namespace {

// m:ss.t of a frame count at rate frames per second.
std::string playtime(uint64_t frames, uint32_t rate) {
    char b[32];
    // Multiplied before the division to keep the tenths: 66150 frames at 44100 give 15, shown as
    // 0:01.5. The rest is cut off, not rounded.
    uint64_t tenths = frames * 10 / rate;
    snprintf(b, sizeof b, "%u:%02u.%u", static_cast<unsigned>(tenths / 600),
             static_cast<unsigned>(tenths / 10 % 60), static_cast<unsigned>(tenths % 10));
    return b;
}

// One line on a terminal, from a second into the render on, ten times a second.
class progressline {
public:
    // A total of 0 means that the length is not known yet; update then shows the song's position
    // instead of a percentage.
    progressline(bool on, uint64_t total, uint32_t rate) : on_(on), total_(total), rate_(rate) {}
    ~progressline() {
        // Blanks out the line and returns to its start, so that the next message begins on a clean
        // one. Nothing is written if no progress was ever shown.
        if (shown_) fprintf(stderr, "\r%*s\r", 60, "");
    }
    void update(uint64_t frames, const trs_player *p) {
        if (!on_) return;
        auto now = std::chrono::steady_clock::now();
        // The first test keeps short renders silent, the second limits the rate of updates. The
        // clock is read on every call, but text is formatted only when both let it pass.
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        shown_ = true;
        std::string at = playtime(frames, rate_);
        if (total_ != 0)
            fprintf(stderr, "\rtrsrender: %s of %s (%d%%)   ", at.c_str(), playtime(total_, rate_).c_str(),
                    static_cast<int>(frames * 100 / total_));
        else {
            // Rendered time and song position are shown separately, the latter asked from the
            // player along with its order and row.
            trs_status st;
            trs_get_status(p, &st);
            fprintf(stderr, "\rtrsrender: %s rendered, song at %s, order %u row %u   ", at.c_str(),
                    playtime(st.position, rate_).c_str(), static_cast<unsigned>(st.order),
                    static_cast<unsigned>(st.row));
        }
        fflush(stderr);
    }

private:
    bool on_, shown_ = false;
    uint64_t total_;
    uint32_t rate_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

// Returns the exit status 1, so that callers can report and leave in one statement. Errors in
// choosing the start position exit with 2 and print the usage text instead.
int fail(const std::string &msg) {
    fprintf(stderr, "trsrender: %s\n", msg.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    fileio::guardstdfds();
    renderoptions o;
    std::string err = parseargs(argc, argv, o);
    // A negative status means carry on; any other one ends the program with that status.
    if (int status = argsoutcome(err, "trsrender", TRS_VERSION, RENDERUSAGE); status >= 0) return status;

    loadedinput in = loadinputfile(o.input, o.conv);
    const std::string shownin = showname(o.input);
    // Printed before the error is looked at, so the notes on a refused module appear too. The
    // prefix is added only where the converter has not put it there already.
    if (!o.quiet)
        for (const std::string &w : in.warnings)
            fprintf(stderr, "trsrender: %s: %s%s\n", shownin.c_str(),
                    w.compare(0, 9, "warning: ") == 0 ? "" : "warning: ", w.c_str());
    if (!in.error.empty()) return fail(in.error);
    if (o.info) {
        fputs(subsonglines(shownin, listsubsongs(in.image)).c_str(), stdout);
        return 0;
    }
    if (o.subsong != 0) {
        // The subsong is turned into a plain start order, and the code below knows only o.order.
        // parseargs refuses -o together with --subsong, so no order given by the user is
        // overwritten.
        err = subsongorder(in.image, o.subsong, shownin, o.order);
        if (!err.empty()) {
            fprintf(stderr, "trsrender: %s\n%s", err.c_str(), RENDERUSAGE);
            return 2;
        }
    }
    trsheader hdr;
    // Copied out rather than read through a cast pointer, since a byte vector is no trsheader
    // object.
    memcpy(&hdr, in.image.data(), sizeof hdr);
    if (o.order >= hdr.ordnum) {
        fprintf(stderr, "trsrender: -o %u: %s has orders 0..%u only\n%s", static_cast<unsigned>(o.order),
                shownin.c_str(), static_cast<unsigned>(hdr.ordnum - 1), RENDERUSAGE);
        return 2;
    }

    // A freshly loaded player for every pass.
    auto st = std::make_unique<trs_player>();
    // Runs once or twice. Both passes must load and set up the player identically, or the length
    // measured in the first would not fit the frames written in the second.
    auto start = [&] {
        trs_load(st.get(), in.image.data(), in.image.size());
        trs_set_volume(st.get(), o.mastervol);
        trs_set_separation(st.get(), o.separation);
        trs_set_ramping(st.get(), o.ramped);
        trs_set_rate(st.get(), o.rate);
        trs_start(st.get(), o.order);
    };
    bool toend = !o.timed, capped = false;
    // Taken from the chosen rate and not from MAXSONGFRAMES, which holds for 44100 only: the limit
    // is 79,380,000 frames there and 345,600,000 at 192000.
    const uint64_t maxsong = MAXSONGMINUTES * 60 * o.rate;
    uint64_t frames = o.timed ? o.frames : maxsong;
    wavout out;
    // Opened before any rendering, so a bad name is reported at once. The input's id goes along so
    // that the output can be compared with the file just read.
    err = out.open(o.output, in.id);
    if (!err.empty()) return fail(err);
    if (toend && !out.rewindable()) {
        // A pipe cannot be rewound to complete the header: find the length first.
        start();
        // This sink throws the frames away and never fails; only the count matters. The real pass
        // then runs as a timed one of exactly that length, which is why toend is cleared.
        renderoutcome c = renderrun(st.get(), maxsong, true, [](const int16_t *, uint32_t) { return true; });
        frames = c.frames;
        capped = c.capped;
        toend = false;
    }
    // For a render to the end the header starts with length 0 and is rewritten by finish. A timed
    // or measured length is right from the start, as a pipe needs.
    err = out.start(static_cast<uint32_t>(toend ? 0 : frames), o.rate);
    if (!err.empty()) return fail(err);
    // Stems: one WAV a channel, written as the mix is (through a temporary).
    std::vector<std::unique_ptr<wavout>> stemouts;
    // Only the song's own channels get a file, though renderrun hands over TRS_CHANNELS planes.
    // Names count from 1, so channel 0 goes to 01.wav.
    for (uint32_t c = 0; !o.stems.empty() && c < hdr.channels; c++) {
        char name[16];
        snprintf(name, sizeof name, "%02u.wav", static_cast<unsigned>(c + 1));
        stemouts.push_back(std::make_unique<wavout>());
        err = stemouts.back()->open(o.stems + "/" + name, in.id);
        if (err.empty()) err = stemouts.back()->start(static_cast<uint32_t>(toend ? 0 : frames), o.rate);
        if (!err.empty()) return fail(err);
    }
    // Left empty without --stems, which makes renderrun take the plain render call and set up no
    // channel planes.
    stemsink stems = nullptr;
    if (!stemouts.empty())
        stems = [&](const int16_t *const *planes, uint32_t n) {
            for (size_t c = 0; c < stemouts.size(); c++)
                if (!stemouts[c]->write(planes[c], n)) return false;
            return true;
        };

    // Needed after a measuring pass as well, since that one has left the player at the end of its
    // run.
    start();
    renderoutcome r;
    {
        // The inner scope ends the progress line, and so wipes it, before any of the messages
        // below are printed.
        progressline progress(!o.quiet && isatty(fileno(stderr)), toend ? 0 : frames, o.rate);
        r = renderrun(
            st.get(), frames, toend, [&](const int16_t *s, uint32_t n) { return out.write(s, n); },
            [&](uint64_t done) { progress.update(done, st.get()); }, stems);
    }
    // The outcome does not say which sink refused the frames. A stem with an error text is
    // reported first; if there is none, the failure was in the mix.
    if (r.sinkfailed) {
        for (auto &so : stemouts)
            if (!so->writeerror().empty()) return fail(so->writeerror());
        return fail(out.writeerror());
    }
    // Completed with the frames really rendered. The mix goes first and the first failure stops
    // the rest, so a stem is finished only after the mix and the stems before it.
    err = out.finish(static_cast<uint32_t>(r.frames));
    for (auto &so : stemouts)
        if (err.empty()) err = so->finish(static_cast<uint32_t>(r.frames));
    if (!err.empty()) return fail(err);
    // After a measuring pass the final render is a timed one and never reports capped, so the
    // result of the first pass is kept and tested too.
    if ((capped || r.capped) && !o.quiet)
        fprintf(stderr, "trsrender: %s: no repeat found, stopped at 30 minutes\n", shownin.c_str());
    if (!o.quiet)
        fprintf(stderr, "trsrender: %s: %s (%llu frames) written\n",
                o.output == "-" ? "standard output" : showname(o.output).c_str(),
                playtime(r.frames, o.rate).c_str(), static_cast<unsigned long long>(r.frames));
    return 0;
}
