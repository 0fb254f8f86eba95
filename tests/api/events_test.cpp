// The host's events: each at its exact frame and in order, the same however
// often and into however large a ring the host drains them, a full ring
// counting exactly what it lost, and the sync commands those of the rows played.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <tuple>
#include <vector>

#include "convert.h"
#include "corpus.h"
#include "files.h"
#include "trsbuild.h"
#include "trsengine.h"

#if TRS_CLOCK

namespace {

using trstest::cell;

// A tick at tempo 125 lasts 2.5 / 125 s = 20 ms, 882 frames at 44100 Hz, so a row is 5292 frames.
// The expected frames below are multiples of this and hold just while a song keeps that speed and
// tempo.
constexpr uint32_t RF = 6 * 882;  // frames per row: speed 6 at tempo 125

// Compared field by field, so padding bytes in the struct could not make two equal events differ.
bool same(const trs_event &a, const trs_event &b) {
    return std::make_tuple(a.frame, a.type, a.channel, a.value, a.instrument, a.volume, a.order, a.row,
                           a.pattern) == std::make_tuple(b.frame, b.type, b.channel, b.value, b.instrument,
                                                         b.volume, b.order, b.row, b.pattern);
}

std::string show(const trs_event &e) {
    // snprintf cuts longer text short and still ends it with a zero. The text serves failure
    // messages alone, so a cut would change no test's outcome.
    char b[96];
    snprintf(b, sizeof b, "@%llu type %u ch %u value %u ins %u vol %u at %u/%u pattern %u",
             static_cast<unsigned long long>(e.frame), e.type, e.channel, e.value, e.instrument, e.volume,
             e.order, e.row, e.pattern);
    return b;
}

// Plays the song once through with a ring of `ring` events drained every
// `every` frames; each drain's events and lost count.
struct drain {
    std::vector<trs_event> events;
    uint32_t lost;
};
// The image comes by value: the player works on a copy that lives until the run ends, and several
// runs can start from the same caller's image.
std::vector<drain> playonce(std::vector<uint8_t> img, uint32_t ring, uint32_t every) {
    auto p = std::make_unique<trs_player>();
    EXPECT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    // slots is the ring's own storage, which the player fills while rendering; out is the separate
    // buffer that each drain copies into.
    std::vector<trs_event> slots(ring), out(ring);
    EXPECT_EQ(trs_set_events(p.get(), slots.data(), ring), TRS_OK);
    // Without repeat the song ends and a render comes up short, which is what ends the loop below.
    trs_set_repeat(p.get(), 0);
    trs_start(p.get(), 0);
    std::vector<int32_t> buf(2 * size_t{every});
    std::vector<drain> drains;
    uint32_t got;
    // The short last render is drained too, or the end event would be missed. A song of 52920
    // frames taken 1000 at a time gives 53 drains, the last after 920 frames.
    do {
        got = trs_render(p.get(), every, buf.data());
        drain d;
        uint32_t n = trs_get_events(p.get(), out.data(), ring, &d.lost);
        d.events.assign(out.begin(), out.begin() + n);
        drains.push_back(d);
    } while (got == every);
    return drains;
}

TEST(Events, EachAtItsFrameInOrder) {
    trstest::module m = trstest::simplemodule(2);
    m.orders = {0, 1};
    m.patterns.resize(2);
    m.patterns[0].rows = 4;
    m.patterns[1].rows = 4;
    // The cell's values are channel, note, instrument, volume column, effect and parameter. With
    // the volume column empty, the note is expected at volume 64.
    m.patterns[0].set(0, cell{0, 49, 1, 0, TRS_FX_SYNCS, 0x11});
    m.patterns[0].set(1, cell{1, 0, 0, 0, TRS_FX_SYNCW, 0x11});  // the same value again: told again
    // A key-off has no note of its own; the release expected for it names the note and instrument
    // that were sounding, 49 and 1.
    m.patterns[0].set(2, cell{0, TRS_NOTE_KEYOFF, 0, 0, 0, 0});
    m.patterns[0].set(3, cell{1, 61, 1, 0x20, 0, 0});  // volume-column 0x20: volume 16
    // Parameter 0 marks the loop's start and parameter 1 on the next row plays it once more, so
    // this pattern's rows run 0, 1, 2, 1, 2, 3.
    m.patterns[1].set(1, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 0});
    m.patterns[1].set(2, cell{0, 0, 0, 0, TRS_FX_E + TRS_EX_PATLOOP, 1});
    // 5292 is no multiple of 1000, so most rows start inside a render, and a frame counted from
    // the render's start would show up as wrong.
    std::vector<drain> d = playonce(trstest::build(m), 256, 1000);
    std::vector<trs_event> all;
    for (const drain &x : d) {
        EXPECT_EQ(x.lost, 0u);
        all.insert(all.end(), x.events.begin(), x.events.end());
    }
    auto ev = [](uint64_t f, uint8_t type, uint8_t ch, uint8_t value, uint8_t ins, uint8_t vol, uint16_t o,
                 uint16_t r, uint16_t pat) { return trs_event{f, type, ch, value, ins, vol, o, r, pat}; };
    // Events on one frame have a fixed order too: sync, order, row, then note or release. Just the
    // order, row, loop and end events carry a position; the others leave those fields zero, as the
    // sync at RF does although row 1 is playing.
    std::vector<trs_event> want = {
        ev(0, TRS_EV_SYNC, 0, 0x11, 0, 0, 0, 0, 0),    ev(0, TRS_EV_ORDER, 0, 0, 0, 0, 0, 0, 0),
        ev(0, TRS_EV_ROW, 0, 0, 0, 0, 0, 0, 0),        ev(0, TRS_EV_NOTE, 0, 49, 1, 64, 0, 0, 0),
        ev(RF, TRS_EV_SYNC, 1, 0x11, 0, 0, 0, 0, 0),   ev(RF, TRS_EV_ROW, 0, 0, 0, 0, 0, 1, 0),
        ev(2 * RF, TRS_EV_ROW, 0, 0, 0, 0, 0, 2, 0),   ev(2 * RF, TRS_EV_RELEASE, 0, 49, 1, 0, 0, 0, 0),
        ev(3 * RF, TRS_EV_ROW, 0, 0, 0, 0, 0, 3, 0),   ev(3 * RF, TRS_EV_NOTE, 1, 61, 1, 16, 0, 0, 0),
        ev(4 * RF, TRS_EV_ORDER, 0, 0, 0, 0, 1, 0, 1), ev(4 * RF, TRS_EV_ROW, 0, 0, 0, 0, 1, 0, 1),
        ev(5 * RF, TRS_EV_ROW, 0, 0, 0, 0, 1, 1, 1),   ev(6 * RF, TRS_EV_ROW, 0, 0, 0, 0, 1, 2, 1),
        ev(7 * RF, TRS_EV_LOOP, 0, 0, 0, 0, 1, 1, 1),  ev(7 * RF, TRS_EV_ROW, 0, 0, 0, 0, 1, 1, 1),
        ev(8 * RF, TRS_EV_ROW, 0, 0, 0, 0, 1, 2, 1),   ev(9 * RF, TRS_EV_ROW, 0, 0, 0, 0, 1, 3, 1),
        ev(10 * RF, TRS_EV_END, 0, 0, 0, 0, 1, 3, 1),
    };
    ASSERT_EQ(all.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_TRUE(same(all[i], want[i])) << i << ": " << show(all[i]);
}

// The sync commands of the rows a song played, channel by channel, read from
// the image's packed patterns.
std::vector<std::pair<uint8_t, uint8_t>> syncsofrows(const std::vector<uint8_t> &img,
                                                     const std::vector<trs_event> &events) {
    trsheader h;
    memcpy(&h, img.data(), sizeof h);
    std::vector<std::pair<uint8_t, uint8_t>> syncs;
    for (const trs_event &e : events) {
        if (e.type != TRS_EV_ROW) continue;
        // The pattern is looked up through the order list, not taken from the event, so a wrong
        // pattern field cannot steer this check. The packed cells start 4 bytes into the pattern.
        const uint8_t *p = img.data() + h.pattab[h.orders[e.order]] + 4;
        // A zero byte ends each row, and the outer p++ steps over it; an empty row is that byte
        // alone. To reach row 2 the loop passes two of them.
        for (uint32_t r = 0; r < e.row; p++, r++)
            while (*p != 0) p += 1 + trs_cellbodysize(*p);
        for (; *p != 0; p += 1 + trs_cellbodysize(*p)) {
            uint8_t head = *p;
            if ((head & TRS_CELL_FX) == 0) continue;
            // The head byte's flags tell which parts follow: two bytes for a note, one for a
            // volume, then effect and parameter. With all of them the effect is at p + 4, with an
            // effect alone at p + 1.
            const uint8_t *fx = p + 1 + ((head & TRS_CELL_NOTE) ? 2 : 0) + ((head & TRS_CELL_VOL) ? 1 : 0);
            // A row played again in a loop has its own row event and so adds its commands again,
            // matching what the player tells.
            if (fx[0] == TRS_FX_SYNCS || fx[0] == TRS_FX_SYNCW || fx[0] == TRS_FX_E + TRS_EX_SYNC)
                syncs.push_back({static_cast<uint8_t>(head & TRS_CELL_CHANMASK), fx[1]});
        }
    }
    return syncs;
}

TEST(Events, TheSameHoweverTheHostDrainsThem) {
    struct song {
        const char *path;
        bool classic, xm;
    } songs[] = {
        {"songs/milkytracker/theday.xm", false, true},
        {"songs/libxmp/roadblas.xm", true, true},
        {"mod/songs/CV_BOSS.MOD", false, false},
        {"s3m/songs/ASSAULT.S3M", false, false},
    };
    for (const song &c : songs) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bytes = trstest::readfile(std::string(TRS_CORPUS "/") + c.path);
        TRS_NEED_CORPUS(!bytes.empty());
        convoptions o{};
        o.classic = c.classic;
        convresult cr = convertmodule(bytes.data(), bytes.size(), o);
        ASSERT_TRUE(cr.ok());
        // The reference run. A song longer than 1048576 frames takes several renders, so the
        // drains are joined below.
        std::vector<drain> whole = playonce(cr.trs, 1u << 20, 1u << 20);
        std::vector<trs_event> all;
        for (const drain &x : whole) all.insert(all.end(), x.events.begin(), x.events.end());
        ASSERT_GT(all.size(), 100u);
        EXPECT_EQ(all.back().type, TRS_EV_END);

        std::vector<trs_event> often;
        for (const drain &x : playonce(cr.trs, 64, 256)) {
            EXPECT_EQ(x.lost, 0u);
            often.insert(often.end(), x.events.begin(), x.events.end());
        }
        // Checked before the loop, which indexes both lists by one size.
        ASSERT_EQ(often.size(), all.size());
        for (size_t i = 0; i < all.size(); i++) ASSERT_TRUE(same(often[i], all[i])) << i;

        // A small ring: each drain is the next events without a gap, then
        // exactly as many lost as came before the next drain's first.
        for (uint32_t every : {4096u, 65536u}) {
            SCOPED_TRACE(every);
            // Index in the full list of the next event due. After a drain of 16 with 5 lost from
            // 0, the next drain must begin at event 21.
            size_t at = 0;
            uint64_t lost = 0;
            for (const drain &x : playonce(cr.trs, 16, every)) {
                ASSERT_LE(at + x.events.size(), all.size());
                for (size_t i = 0; i < x.events.size(); i++)
                    ASSERT_TRUE(same(x.events[i], all[at + i])) << at + i;
                // Events may be lost only once the ring is full, so a drain with losses must also
                // hold all 16.
                if (x.lost != 0) { EXPECT_EQ(x.events.size(), 16u); }
                at += x.events.size() + x.lost;
                lost += x.lost;
            }
            // Taken and lost together make up the whole song, so losses after the last event taken
            // are counted too.
            EXPECT_EQ(at, all.size());
            // About a second and a half of music must overflow 16 slots somewhere, or the loss
            // count would go untested; the shorter interval need not.
            if (every == 65536u) { EXPECT_GT(lost, 0u); }
        }

        if (c.xm) {
            std::vector<std::pair<uint8_t, uint8_t>> told;
            for (const trs_event &e : all)
                if (e.type == TRS_EV_SYNC) told.push_back({e.channel, e.value});
            EXPECT_EQ(told, syncsofrows(cr.trs, all));
        }
    }
}

TEST(Events, NoneFromASeekNorBeforeARing) {
    trstest::module m = trstest::simplemodule(2);
    m.patterns[0].set(0, cell{0, 49, 1, 0, TRS_FX_SYNCS, 0x11});
    std::vector<uint8_t> img = trstest::build(m);
    auto p = std::make_unique<trs_player>();
    ASSERT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    trs_start(p.get(), 0);
    std::vector<int32_t> buf(2 * size_t{RF});
    trs_render(p.get(), 100, buf.data());  // the note starts before there is a ring
    trs_event slots[8], out[8];
    ASSERT_EQ(trs_set_events(p.get(), slots, 8), TRS_OK);
    trs_render(p.get(), 100, buf.data());
    // Starts at a value other than 0, so the check below proves that the call wrote it.
    uint32_t lost = 7;
    EXPECT_EQ(trs_get_events(p.get(), out, 8, &lost), 0u);
    EXPECT_EQ(lost, 0u);
    // Lands 5 frames into row 3; the rows passed on the way must leave nothing in the ring.
    ASSERT_EQ(trs_seek_frame(p.get(), 0, 3 * RF + 5), TRS_OK);
    EXPECT_EQ(trs_get_events(p.get(), out, 8, &lost), 0u);
    // Runs from 3 * RF + 5 to 4 * RF + 5 and so crosses one row start, that of row 4. The event
    // carries its frame in the song, not the frames since the seek, and no order event precedes
    // it.
    trs_render(p.get(), RF, buf.data());
    ASSERT_EQ(trs_get_events(p.get(), out, 8, &lost), 1u);
    EXPECT_EQ(out[0].type, TRS_EV_ROW);
    EXPECT_EQ(out[0].row, 4u);
    EXPECT_EQ(out[0].frame, 4u * RF);
}

// A seek to a row tells its order before the row, even in the order playing.
TEST(Events, ASeekToARowTellsItsOrder) {
    std::vector<uint8_t> img = trstest::build(trstest::simplemodule(2));
    auto p = std::make_unique<trs_player>();
    ASSERT_EQ(trs_load(p.get(), img.data(), img.size()), TRS_OK);
    trs_event slots[8], out[8];
    ASSERT_EQ(trs_set_events(p.get(), slots, 8), TRS_OK);
    trs_start(p.get(), 0);
    std::vector<int32_t> buf(2 * 2 * size_t{RF});
    // Rows 0 and 1 start at frames 0 and RF; row 2 would start at 2 * RF, just past this render.
    trs_render(p.get(), 2 * RF, buf.data());
    ASSERT_EQ(trs_get_events(p.get(), out, 8, nullptr), 3u);  // order 0, rows 0 and 1
    EXPECT_EQ(out[0].type, TRS_EV_ORDER);
    ASSERT_EQ(trs_seek(p.get(), 0, 6), TRS_OK);
    trs_render(p.get(), RF, buf.data());
    ASSERT_EQ(trs_get_events(p.get(), out, 8, nullptr), 2u);
    // The frame count runs on across a seek to a row: the event is at 2 * RF, where rendering
    // stopped, not at row 6's own 6 * RF. The order event names the row landed on.
    EXPECT_TRUE(same(out[0], trs_event{2 * RF, TRS_EV_ORDER, 0, 0, 0, 0, 0, 6, 0})) << show(out[0]);
    EXPECT_TRUE(same(out[1], trs_event{2 * RF, TRS_EV_ROW, 0, 0, 0, 0, 0, 6, 0})) << show(out[1]);
}

}  // namespace

#endif
