// Row sequencer: playtick walks the order list and the packed rows, hands each
// cell to the rule set's row tick (trigger and tick-0 handlers), then runs the
// rule set's per-tick handlers and update on every served channel.
#include <string.h>

#include "internal.h"

namespace {

// Steps over one cell whose cellhead p points at; returns the byte after it.
const uint8_t *skipcell(const uint8_t *p) {
    uint8_t head = *p++;
    return p + trs_cellbodysize(head);
}

// Moves to the pending order (or to restart past the song) and to its start row.
void changeorder(playstate *st) {
    if (st->seq.order != st->seq.nextorder) st->rules->leaveorder(st);
    st->seq.order = st->seq.nextorder >= st->hdr.ordnum ? st->hdr.restart : st->seq.nextorder;
    st->seq.row = st->seq.nextrow;
    st->seq.nextorder = TRS_NONE32;
    // A restart equal to ordnum reads the order byte just past the song; read it
    // from the header's bytes so that 256 stays a defined read (the module check
    // refuses a module where it would name no pattern).
    const uint8_t *hb = reinterpret_cast<const uint8_t *>(&st->hdr);
    const uint8_t *pat = st->pataddr[hb[offsetof(trsheader, orders) + st->seq.order]];
    uint32_t rows;
    memcpy(&rows, pat, sizeof rows);  // patterns need not be aligned
    st->seq.patrows = rows;
    const uint8_t *p = pat + sizeof rows;
    if (st->seq.nextrow >= rows) {
        // A target row past the pattern would skip beyond its data: start at row 0.
        st->seq.row = 0;
        st->seq.nextrow = 0;
    }
    while (st->seq.nextrow != 0) {
        if (*p == 0) {
            p++;
            st->seq.nextrow--;
        } else {
            p = skipcell(p);
        }
    }
    st->patptr = p;
}

// The tick-0 commands that change where the song goes or how fast.
bool movesthesong(uint8_t fx) {
    return fx == TRS_FX_POSJUMP || fx == TRS_FX_PATBREAK || fx == TRS_FX_SPEEDTEMPO ||
           fx == TRS_FX_FINEDELAY || fx == TRS_S3M_SPEEDHIGH || fx == TRS_FX_E + TRS_EX_PATLOOP ||
           fx == TRS_FX_E + TRS_EX_PATDELAY;
}

// Decodes the row at patptr and hands each channel's cell to the rule set.
void decoderow(playstate *st, uint32_t nch) {
    const ruleset *rs = st->rules;
    const uint8_t *p = st->patptr;
    for (uint32_t i = 0; i < nch; i++) {
        chanstate *ch = &st->chans[i];
        ch->cmd.fx = 255;
        ch->cmd.vol = 0;
        uint8_t head = *p;
        if (head == 0 || static_cast<uint32_t>(head & TRS_CELL_CHANMASK) != i) continue;
        p++;
        rowcell c{};
        if (head & TRS_CELL_NOTE) {
            c.note = *p++;
            c.ins = *p++;
        }
        if (head & TRS_CELL_VOL) c.vol = *p++;
        if (head & TRS_CELL_FX) {
            c.fx = *p++;
            c.param = *p++;
        }
        if (st->host.flowonly != 0) {
            // A length count: only the commands that move the song run.
            if (movesthesong(c.fx)) fxrow(rs, c.fx)(st, ch, &c);
            continue;
        }
        rs->row(st, ch, &c);
    }
    st->patptr = p + 1;  // the row's closing 0 byte
}

}  // namespace

extern "C" void playtick(playstate *st) {
    const ruleset *rs = st->rules;
    uint32_t nch = st->hdr.channels;
    st->seq.newrow = 0;
    if (st->host.flowonly == 0) rs->tickstart(st);
    st->seq.tick = static_cast<uint8_t>(st->seq.tick + 1);
    if (st->seq.tick == st->seq.speed && st->seq.ticktaken < st->seq.tickdelay) {
        // A fine pattern delay: the pass's last tick plays again.
        st->seq.ticktaken++;
        st->seq.tick--;
    } else if (st->seq.tick == st->seq.speed) {
        st->seq.ticktaken = 0;
        if (st->seq.patdelay == 0) st->seq.tickdelay = 0;  // each repeat of the row takes it again
        st->seq.tick = 0;
        if (st->seq.patdelay != 0) {
            st->seq.patdelay--;  // a row-long wait: no row, newrow stays 0
        } else {
            st->seq.newrow = 1;
            st->seq.row++;
            if (st->seq.nextorder == TRS_NONE32 && st->seq.row >= st->seq.patrows) {
                st->seq.nextorder = st->seq.order + 1;
                // 0 unless a pattern loop left its start row behind
                st->seq.nextrow = st->seq.breakrow;
            }
            if (st->seq.nextorder != TRS_NONE32) changeorder(st);
            decoderow(st, nch);
        }
    }
    if (st->host.flowonly != 0) return;  // per-tick commands move no row, order, speed or tempo
    for (uint32_t i = 0; i < nch; i++) {
        chanstate *ch = &st->chans[i];
        vctick(rs, ch->cmd.vol)(st, ch);
        if (ch->cmd.fx <= TRS_MAXEFFECT) fxtick(rs, ch->cmd.fx)(st, ch);
        updatechannel(st, ch);
    }
}
