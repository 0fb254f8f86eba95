// trsplay: plays XM and TRS files from the command line, one after the other,
// through the player's output layer, with a status display and keys.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "consolekey.h"
#include "loadinput.h"
#include "output.h"
#include "platform.h"
#include "cmdline.h"
#include "playargs.h"
#include "showname.h"
#include "statusview.h"
#include "subsongs.h"
#include "stdfds.h"
#include "terminal.h"
#include "trs.h"

#ifndef TRS_VERSION
#define TRS_VERSION "0"
#endif

namespace {

constexpr int KEY_WAIT_MS = 100;  // the display is redrawn at least this often
// From 64, eight presses of + reach the cap of 127 (64 + 64 = 128); stepping back down then gives
// 119, 111 and so on to 63, not 64.
constexpr int VOLUME_STEP = 8;

// The answer of playsong, which main also keeps as the direction in which to step over refused
// files.
enum class next { forward, back, quit };

// The status display, redrawn in place: the cursor goes back to its first
// line, every line is rewritten and cleared to its end, and what lies below
// is cleared, in one write. The lines never fill a row (no wrap) and never
// outnumber the rows (no scrolling); a terminal made narrower reflows the
// lines drawn before, so the way back up counts the rows they take now.
class display {
public:
    explicit display(bool on) : on_(on) {}
    void draw(const std::vector<std::string> &lines, int width) {
        if (!on_) return;
        size_t w = width > 0 ? static_cast<size_t>(width) : 1;
        size_t up = 0;
        for (size_t i = 0; i < drawn_.size(); i++) {
            size_t c = drawn_[i];
            if (i + 1 < drawn_.size())
                up += c > w ? (c + w - 1) / w : 1;
            else
                up += c >= w ? c / w : 0;  // the cursor's row within the last line
        }
        std::string out = "\r";
        if (up > 0) out += "\x1b[" + std::to_string(up) + "A";
        drawn_.clear();
        for (size_t i = 0; i < lines.size(); i++) {
            out += lines[i] + "\x1b[K";
            if (i + 1 < lines.size()) out += "\n";
            drawn_.push_back(textcolumns(lines[i]));
        }
        out += "\x1b[J";
        fputs(out.c_str(), stdout);
        fflush(stdout);
    }
    void finish() {
        if (on_ && !drawn_.empty()) fputs("\n", stdout);
        fflush(stdout);
        drawn_.clear();
    }
    bool on() const { return on_; }

private:
    bool on_;
    std::vector<size_t> drawn_;  // columns of each line on the screen now
};

// Copies the status and channels within one engineenter/engineleave pair, so they belong to the
// same moment and the slow drawing happens outside it. The status comes first, as it gives the
// channel count.
playsnapshot snapshot(bool loop) {
    playsnapshot p;
    p.loop = loop;
    engineenter();
    trs_get_status(&soundctx.player, &p.st);
    p.chans.resize(p.st.channels);
    for (uint32_t c = 0; c < p.st.channels; c++) trs_get_channel(&soundctx.player, c, &p.chans[c]);
    engineleave();
    return p;
}

// Plays one loaded image until it ends or a key moves on; says where to go next.
// The master volume set with +/- and the instrument list (i) stay for the files after.
next playsong(const songinfo &info, const moduleinfo &module, const playoptions &o, bool &loop,
              uint8_t &volume, bool &listing, display &view) {
    bool keys = true;
    const std::vector<std::string> names = instrumentlines(module);
    size_t page = 0, pages = 0;
    for (;;) {
        playsnapshot p = snapshot(loop);
        int width = termwidth(), height = termheight();
        std::vector<std::string> lines = statuslines(info, p, width, height);
        if (listing) {
            // Below the status, in the rows it leaves.
            size_t rows = height > 0 && static_cast<size_t>(height) > lines.size()
                              ? static_cast<size_t>(height) - lines.size()
                              : 0;
            for (std::string &l :
                 instrumentpage(names, page, rows, width > 1 ? static_cast<size_t>(width - 1) : 0, pages))
                lines.push_back(std::move(l));
        }
        view.draw(lines, width);
        if (p.st.ended || !p.st.playing) return next::forward;
        int k = keys ? keyread(KEY_WAIT_MS) : KEY_NONE;
        if (!keys) platsleep(KEY_WAIT_MS);
        if (k == KEY_NONE) continue;
        if (k == KEY_END) {  // no more keys will come: play on to the end
            keys = false;
            continue;
        }
        if (k == 'q' || k == 'Q' || k == KEY_ESC) return next::quit;
        if (k == 'n' || k == 'N') return next::forward;
        if (k == 'p' || k == 'P') return next::back;
        if (k == 'i' || k == 'I') {
            // On, then page by page, then off; without a display the list is printed once.
            if (!view.on()) {
                for (const std::string &l : names) printf("%s\n", l.c_str());
                fflush(stdout);
            } else if (!listing) {
                listing = true;
                page = 0;
            } else if (++page >= pages) {
                listing = false;
            }
            continue;
        }
        engineenter();
        trs_player *pl = &soundctx.player;
        if (k == ' ') {
            if (p.st.paused)
                trs_resume(pl);
            else
                trs_pause(pl);
        } else if (k == KEY_RIGHT || k == KEY_LEFT) {
            // Right on the last order seeks past it: the song ends there, as it does
            // when played to its end, or plays on from its loop.
            uint32_t ord = p.st.order;
            if (k == KEY_RIGHT) ord++;
            if (k == KEY_LEFT && ord > 0) ord--;
            trs_seek(pl, ord, 0);
        } else if (k == '+' || k == '=' || k == '-') {
            int v = p.st.volume + (k == '-' ? -VOLUME_STEP : VOLUME_STEP);
            volume = static_cast<uint8_t>(v < 0 ? 0 : v > 127 ? 127 : v);
            trs_set_volume(pl, volume);
        } else if (k >= '0' && k <= '9') {
            uint32_t ch = k == '0' ? 9 : static_cast<uint32_t>(k - '1');
            if (ch < p.chans.size()) trs_mute(pl, ch, !p.chans[ch].muted);
        } else if (k == 'l' || k == 'L') {
            loop = !loop;
            trs_set_repeat(pl, loop ? -1 : o.repeat);
        }
        engineleave();
    }
}

}  // namespace

int main(int argc, char **argv) {
    fileio::guardstdfds();
    bool terminal = termopen();
    struct termguard {
        ~termguard() { termclose(); }
    } termback;
    playoptions o;
    std::string err = parseplayargs(argc, argv, o);
    if (int status = argsoutcome(err, "trsplay", TRS_VERSION, PLAYUSAGE); status >= 0) return status;
    if (o.info) {
        // Only the lists: no sound device, no keys.
        bool bad = false;
        for (const std::string &path : o.files) {
            loadedinput in = loadinputfile(path, o.conv);
            if (!in.error.empty()) {
                fprintf(stderr, "trsplay: %s\n", in.error.c_str());
                bad = true;
                continue;
            }
            fputs(subsonglines(showname(path), listsubsongs(in.image)).c_str(), stdout);
        }
        return platexit(bad ? 1 : 0);
    }

    display view(!o.quiet && terminal);
    keyopen(0);  // standard input
    bool failed = false, opened = false, loop = o.repeat < 0, listing = false;
    uint8_t volume = o.volume;
    auto probe = std::make_unique<trs_player>(), scratch = std::make_unique<trs_player>();
    std::vector<bool> refused(o.files.size(), false);
    next dir = next::forward;
    for (size_t i = 0; i < o.files.size();) {
        const std::string &path = o.files[i];
        const std::string shown = showname(path);
        loadedinput in;
        if (!refused[i]) {
            in = loadinputfile(path, o.conv);
            for (const std::string &w : in.warnings)
                fprintf(stderr, "trsplay: %s: %s%s\n", shown.c_str(),
                        w.compare(0, 9, "warning: ") == 0 ? "" : "warning: ", w.c_str());
        }
        trsheader hdr{};
        uint32_t order = o.order;
        if (!refused[i] && in.error.empty()) {
            memcpy(&hdr, in.image.data(), sizeof hdr);
            if (o.subsong != 0)
                in.error = subsongorder(in.image, o.subsong, shown, order);
            else if (o.order >= hdr.ordnum)
                in.error = shown + ": -o " + std::to_string(o.order) + ": the song has orders 0.." +
                           std::to_string(hdr.ordnum - 1) + " only";
        }
        if (refused[i] || !in.error.empty()) {
            if (!refused[i]) {
                view.finish();
                fprintf(stderr, "trsplay: %s\n", in.error.c_str());
                failed = refused[i] = true;
            }
            // A refused file is passed in whichever way the listener was going.
            if (dir == next::back && i > 0)
                i--;
            else if (dir == next::back)
                dir = next::forward;
            else
                i++;
            if (dir == next::back && i == 0 && refused[0]) dir = next::forward;
            continue;
        }

        songinfo info;
        info.name = shown;
        info.title = in.title;
        info.rules = rulesname(hdr.flags);
        info.index = i + 1;
        info.count = o.files.size();
        info.rate = o.rate;
        trs_length len{};
        trs_load(probe.get(), in.image.data(), in.image.size());
        trs_set_rate(probe.get(), o.rate);
        if (trs_duration(probe.get(), order, scratch.get(), &len) == TRS_OK) {
            info.length = len.frames;
            info.loops = len.loops != 0;
        }
        if (!opened) {
            if (!soundinit(nullptr, in.image.data(), in.image.size(), o.rate)) {
                fprintf(stderr, "trsplay: cannot play: %s\n", soundfailure());
                soundclose();
                keyclose();
                termclose();
                return platexit(1);
            }
            opened = true;
        }
        engineenter();
        trs_load(&soundctx.player, in.image.data(), in.image.size());
        trs_set_volume(&soundctx.player, volume);
        trs_set_separation(&soundctx.player, o.separation);
        trs_set_ramping(&soundctx.player, o.ramped);
        trs_set_rate(&soundctx.player, o.rate);
        trs_set_repeat(&soundctx.player, loop ? -1 : o.repeat);
        trs_start(&soundctx.player, order);
        trs_status at;
        trs_get_status(&soundctx.player, &at);
        engineleave();
        // From a later order the clock begins at that order's place on the timeline.
        info.length += at.position;
        if (!view.on()) {
            printf("%s\n", startline(info, (hdr.flags & TRS_FLAG_FAITHFUL) != 0, hdr.channels).c_str());
            fflush(stdout);
        }
        dir = playsong(info, in.info, o, loop, volume, listing, view);
        lockedstopplay();
        if (dir == next::quit) break;
        if (dir == next::back) {
            if (i > 0) i--;
        } else {
            i++;
        }
    }
    view.finish();
    keyclose();
    soundclose();
    termclose();
    return platexit(failed ? 1 : 0);
}
