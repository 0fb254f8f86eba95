// The events of every corpus song (XM, MOD, S3M), played once through: the
// same from a ring of 64 drained every 256 frames as from one that holds the
// whole song, drained once after a render sliced unevenly; borne out by the
// pattern data; and from a ring of 16 drained every 4096 frames, each drain a
// gap-free run of them with exactly the rest counted lost.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "trs.h"
#include "trsengine.h"

#if TRS_CLOCK

namespace {

std::string show(const trs_event &e) {
    char b[112];
    snprintf(b, sizeof b, "@%llu type %u ch %u value %u ins %u vol %u at %u/%u pattern %u",
             static_cast<unsigned long long>(e.frame), e.type, e.channel, e.value, e.instrument, e.volume,
             e.order, e.row, e.pattern);
    return b;
}
bool same(const trs_event &a, const trs_event &b) { return show(a) == show(b); }

// Plays the image once through, rendering `slice` frames a call (0: sizes that
// vary from 1 to 9000) and taking the events out every `every` frames (0: only
// at the end); the events in order, and each take's lost count.
struct played {
    uint64_t frames = 0;
    std::vector<trs_event> events;
    std::vector<size_t> taken;   // events each take gave
    std::vector<uint32_t> lost;  // and its lost count
};
played playonce(std::vector<uint8_t> img, uint32_t ring, uint32_t slice, uint64_t every) {
    auto p = std::make_unique<trs_player>();
    EXPECT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    std::vector<trs_event> slots(ring), out(ring);
    EXPECT_EQ(trs_set_events(p.get(), slots.data(), ring), TRS_OK);
    trs_set_repeat(p.get(), 0);
    trs_start(p.get(), 0);
    std::vector<int32_t> buf(2 * 9000);
    played r;
    auto take = [&] {
        uint32_t lost;
        uint32_t n = trs_get_events(p.get(), out.data(), ring, &lost);
        r.events.insert(r.events.end(), out.begin(), out.begin() + n);
        r.taken.push_back(n);
        r.lost.push_back(lost);
    };
    uint64_t since = 0;
    uint32_t vary = 1;
    for (;;) {
        uint32_t n = slice;
        if (n == 0) n = vary = (vary * 7919 + 13) % 9000 + 1;
        if (every != 0 && since + n > every) n = static_cast<uint32_t>(every - since);
        uint32_t got = trs_render(p.get(), n, buf.data());
        r.frames += got;
        since += n;
        if (every != 0 && since == every) {
            take();
            since = 0;
        }
        if (got < n) break;
    }
    take();
    return r;
}

// One row's cells in the image, by channel.
struct rowcells {
    bool has[TRS_MAXCHANNELS] = {};
    uint8_t note[TRS_MAXCHANNELS] = {}, fx[TRS_MAXCHANNELS] = {}, param[TRS_MAXCHANNELS] = {};
};
rowcells readrow(const std::vector<uint8_t> &img, uint32_t pattern, uint32_t row) {
    trsheader h;
    memcpy(&h, img.data(), sizeof h);
    const uint8_t *p = img.data() + h.pattab[pattern] + 4;
    for (uint32_t r = 0; r < row; p++, r++)
        while (*p != 0) p += 1 + trs_cellbodysize(*p);
    rowcells rc;
    for (; *p != 0; p += 1 + trs_cellbodysize(*p)) {
        uint8_t head = *p;
        uint32_t c = head & TRS_CELL_CHANMASK;
        rc.has[c] = true;
        if (head & TRS_CELL_NOTE) rc.note[c] = p[1];
        const uint8_t *fx = p + 1 + ((head & TRS_CELL_NOTE) ? 2 : 0) + ((head & TRS_CELL_VOL) ? 1 : 0);
        if (head & TRS_CELL_FX) rc.fx[c] = fx[0], rc.param[c] = fx[1];
    }
    return rc;
}

bool loopcommand(uint8_t fx, uint8_t param) {
    return (fx == TRS_FX_E + TRS_EX_PATLOOP || fx == TRS_FX_E + 0xB) && param != 0;  // E6x; S3M's SBx
}

// What the pattern data says of a song's events: the rows' patterns are their
// orders', an order change comes exactly before a row in another order than
// the last, a loop jump follows a row with a loop command and names the row
// played next, a note is its row's note on its channel (a note delay without
// note starts the last one again, a retrigger the note playing; ProTracker's
// sample swap under a playing note is no new note), the sync
// commands of the rows played come one for one (XM's Sxx, Wxx, EFx; the other
// trackers have none), and the song's end comes last, at its length.
void bornebypatterns(const std::vector<uint8_t> &img, const played &r) {
    trsheader h;
    memcpy(&h, img.data(), sizeof h);
    bool xm = (h.flags & TRS_FLAG_TRACKERMASK) == TRS_TRACKER_XM;
    const std::vector<trs_event> &ev = r.events;
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back().type, TRS_EV_END);
    EXPECT_EQ(ev.back().frame, r.frames);
    std::vector<std::pair<uint8_t, uint8_t>> syncwant, syncgot;
    rowcells rc;
    const trs_event *lastrow = nullptr;
    bool ordertold = false, looptold = false;
    for (size_t i = 0; i < ev.size(); i++) {
        const trs_event &e = ev[i];
        if (i > 0) { EXPECT_GE(e.frame, ev[i - 1].frame) << show(e); }
        switch (e.type) {
        case TRS_EV_ORDER: ordertold = true; break;
        case TRS_EV_LOOP:
            EXPECT_TRUE(lastrow != nullptr && [&] {
                rowcells before = readrow(img, lastrow->pattern, lastrow->row);
                for (uint32_t c = 0; c < TRS_MAXCHANNELS; c++)
                    if (loopcommand(before.fx[c], before.param[c])) return true;
                return false;
            }()) << show(e);
            EXPECT_TRUE(i + 1 < ev.size() && ev[i + 1].type == TRS_EV_ROW && ev[i + 1].row == e.row)
                << show(e);
            looptold = true;
            break;
        case TRS_EV_ROW:
            EXPECT_EQ(e.pattern, h.orders[e.order]) << show(e);
            EXPECT_EQ(ordertold, lastrow == nullptr || e.order != lastrow->order) << show(e);
            ordertold = looptold = false;
            lastrow = &e;
            rc = readrow(img, e.pattern, e.row);
            for (uint8_t c = 0; c < TRS_MAXCHANNELS; c++)
                if (rc.has[c] && xm &&
                    (rc.fx[c] == TRS_FX_SYNCS || rc.fx[c] == TRS_FX_SYNCW ||
                     rc.fx[c] == TRS_FX_E + TRS_EX_SYNC))
                    syncwant.push_back({c, rc.param[c]});
            break;
        case TRS_EV_SYNC: syncgot.push_back({e.channel, e.value}); break;
        case TRS_EV_NOTE: {
            EXPECT_GE(e.value, 1);
            EXPECT_LE(e.value, 96);
            EXPECT_LE(e.volume, 64);
            uint8_t fx = rc.fx[e.channel];
            bool restart = fx == TRS_FX_E + TRS_EX_NOTEDELAY || fx == TRS_FX_E + TRS_EX_RETRIG ||
                           fx == TRS_FX_MULTIRETRIG;
            if (rc.note[e.channel] != 0 || !restart) { EXPECT_EQ(e.value, rc.note[e.channel]) << show(e); }
            break;
        }
        case TRS_EV_RELEASE:
        case TRS_EV_END: break;
        default: ADD_FAILURE() << show(e);
        }
    }
    EXPECT_EQ(syncgot, syncwant);
}

TEST(EventsCorpus, EverySongTheSameHoweverDrainedAndAsItsPatternsSay) {
    std::vector<std::string> songs = trstest::corpussongs();
    TRS_NEED_CORPUS(!songs.empty());
    size_t played_ = 0;
    for (const std::string &path : songs) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = trstest::readfile(path);
        convresult cr = convertmodule(bytes.data(), bytes.size(), convoptions{});
        if (!cr.ok()) continue;  // the converter's refusals have tests of their own
        played_++;
        played whole = playonce(cr.trs, 1u << 20, 0, 0);
        ASSERT_EQ(whole.lost.back(), 0u);
        played often = playonce(cr.trs, 64, 256, 256);
        EXPECT_EQ(often.frames, whole.frames);
        for (uint32_t l : often.lost) ASSERT_EQ(l, 0u);
        ASSERT_EQ(often.events.size(), whole.events.size());
        for (size_t i = 0; i < whole.events.size(); i++) {
            if (!same(often.events[i], whole.events[i])) {
                FAIL() << i << ": " << show(often.events[i]) << " / " << show(whole.events[i]);
            }
        }
        bornebypatterns(cr.trs, whole);

        // Take k, after 4096 (k + 1) frames: the first 16 of the events before
        // that frame not taken or lost before, and the rest of them lost.
        played small = playonce(cr.trs, 16, 1000, 4096);
        EXPECT_EQ(small.frames, whole.frames);
        size_t from = 0, at = 0;
        for (size_t k = 0; k < small.taken.size(); k++) {
            uint64_t upto = k + 1 < small.taken.size() ? 4096 * (k + 1) : ~uint64_t{0};
            size_t to = from;
            while (to < whole.events.size() && whole.events[to].frame < upto) to++;
            size_t n = to - from, hold = std::min<size_t>(n, 16);
            ASSERT_EQ(small.taken[k], hold) << "take " << k;
            ASSERT_EQ(small.lost[k], n - hold) << "take " << k;
            for (size_t i = 0; i < hold; i++) {
                ASSERT_TRUE(same(small.events[at + i], whole.events[from + i]))
                    << "take " << k << " event " << i;
            }
            at += hold;
            from = to;
        }
    }
    EXPECT_GE(played_, 50u);
}

}  // namespace

#endif
