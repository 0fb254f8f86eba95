// The ProTracker rule set's own handlers: the slides without memory, the
// arpeggio counted from the row's first tick, its pattern break, speed and
// finetune commands.
#include "protracker.h"

extern "C" {

namespace {

constexpr uint32_t PT_ROWS = 64;
constexpr uint8_t PT_FIRSTTEMPO = 0x20;
constexpr int32_t PT_OFFSETUNIT = 256;  // 9xx: xx pages of 256 points
constexpr uint8_t PT_SWAPEMPTY = 0xFF;  // pt.swap: to a slot without sample (instruments are 1..31)

}  // namespace

void portaup0pt(playstate *, chanstate *ch, const rowcell *c) { ch->porta.up = c->param * PT_PERIODUNIT; }

void portadown0pt(playstate *, chanstate *ch, const rowcell *c) { ch->porta.down = c->param * PT_PERIODUNIT; }

void volslide0pt(playstate *, chanstate *ch, const rowcell *c) { ch->slide.vol = c->param; }

namespace {

// 9xx moves the point notes start from on by its offset, and the sample's
// rest shortens with it; an offset at or past that rest leaves one word, after
// which the loop alone plays (nothing, without a loop).
void ptoffset(const playstate *st, chanstate *ch) {
    int32_t off = ch->kept.offset * PT_OFFSETUNIT;
    if (off == 0 || ch->pt.start < 0 || ch->cmd.ins == 0 || ch->cmd.ins > st->hdr.insnum) return;
    const trsinstr *r = st->insaddr[ch->cmd.ins - 1];
    int32_t len = r->smpnum != 0 ? static_cast<int32_t>(sampleheader(r, 0)->loopend) : 0;
    ch->pt.start = off < len - ch->pt.start ? ch->pt.start + off : -1;
}

}  // namespace

void rowpt(playstate *st, chanstate *ch, rowcell *c) {
    const trsinstr *was = ch->ptr.ins;
    // The offset is added before its row's note starts and once more after,
    // so a later note without instrument number starts twice as far in; an
    // instrument number starts from the sample's beginning again.
    const bool offset = c->fx == TRS_FX_OFFSET;
    const bool delayed = c->fx == TRS_FX_E + TRS_EX_NOTEDELAY && c->param != 0;
    const bool plays = c->note != 0 && c->note < TRS_NOTE_KEYOFF && !c->toneporta && !delayed;
    if (c->ins != 0 && c->ins <= st->hdr.insnum) {
        ch->pt.start = 0;
        ch->cmd.ins = c->ins;
    }
    if (offset && c->param != 0) ch->kept.offset = c->param;
    if (offset && plays) ptoffset(st, ch);
    const int16_t finetune = ch->pitch.rel;
    triggerfaithful(st, ch, c);
    // The note's period from ProTracker's table at the channel's finetune: the
    // sample's beside an instrument number, else the one the channel holds
    // (E5x and instrument numbers alone set it).
    if (plays && ch->cmd.ins != 0 && ch->cmd.ins <= st->hdr.insnum) {
        if (c->ins == 0) ch->pitch.rel = finetune;
        ch->pitch.base = ch->pitch.cur = ptnotepitch(st, c->note - 1u, ch->pitch.rel);
    }
    // (a note from the sample's beginning is the trigger's own start)
    if (plays && (offset || ch->pt.start != 0) && c->note != 0 && ch->cmd.ins != 0 &&
        ch->cmd.ins <= st->hdr.insnum && st->insaddr[ch->cmd.ins - 1]->smpnum != 0) {
        if (ch->pt.start >= 0 && ch->pt.start < ch->smp.loopend) {
            ch->mix.active = 1;
            ch->smp.jumppos = ch->pt.start;
        } else if (ch->mix.flags & TRS_SMP_LOOP) {
            ch->mix.active = 1;
            ch->smp.jumppos = ch->smp.loopstart;
        } else {
            ch->mix.active = 0;
        }
    }
    if (offset) ptoffset(st, ch);
    // A note on an empty slot sounds nothing but still sets the period (at
    // finetune 0), which a sample swapped in later plays at.
    if (plays && ch->cmd.ins > st->hdr.insnum) {
        ch->pitch.rel = 0;
        ch->pitch.base = ch->pitch.cur = ptnotepitch(st, c->note - 1u, 0);
    }
    // A new instrument beside a tone portamento: like one alone, its volume at
    // once and its sample where the playing loop turns, but its finetune at
    // once too (the slide's target on it).
    const bool portaswap = c->toneporta && c->ins != 0 && c->ins <= st->hdr.insnum && was != nullptr;
    if (c->note != 0 && !portaswap)
        ch->pt.swap = 0;  // a note plays the instrument it names or the last one named
    if (portaswap) {
        const trsinstr *r = st->insaddr[c->ins - 1];
        const trssample *s = sampleheader(r, 0);
        if (st->smpaddr[s->dataindex] != ch->ptr.data) ch->pt.swap = c->ins;
        ch->vol.base = ch->vol.cur = ch->vol.smp = s->defvol;
        ch->pitch.rel = s->relpitch;
    }
    // A tone portamento's target: the note's period in the table (at the new
    // instrument's finetune beside one).
    if (c->toneporta && c->note != 0 && c->note < TRS_NOTE_KEYOFF) {
        const int32_t target = ptnotepitch(st, c->note - 1u, ch->pitch.rel);
        ch->tone.target = target;
        ch->tone.dir = target > ch->pitch.base ? PORTA_DOWN : target < ch->pitch.base ? PORTA_UP : PORTA_NONE;
    }
    // A note that a delay past the row's last tick never started: where the
    // next row starts none, its period plays on the sample that sounds.
    if (ch->pt.delaynote != 0 && c->note == 0 && ch->cmd.ins != 0 && ch->cmd.ins <= st->hdr.insnum) {
        const trssample *s = sampleheader(st->insaddr[ch->cmd.ins - 1], 0);
        ch->pitch.base = ch->pitch.cur = ptnotepitch(st, ch->pt.delaynote - 1u, s->relpitch);
    }
    ch->pt.delaynote = 0;
    const bool held = delayed && c->note != 0 && c->note < TRS_NOTE_KEYOFF;
    if (held && !c->toneporta) ch->pt.delaynote = c->note;
    // An instrument number without a note takes that instrument's volume at
    // once; its sample takes over where the playing one's loop ends (or at
    // once where the playing one has ended), keeping the old finetune. So
    // does one beside a delayed note until that note starts.
    if (c->ins != 0 && (c->note == 0 || held) && c->ins <= st->hdr.insnum) {
        const trsinstr *r = st->insaddr[c->ins - 1];
        // Before any note: the number still selects what later notes play.
        if (ch->ptr.ins == nullptr) {
            takeinstrument(ch, r);
            restartenvelopes(ch);
            ch->vol.keyon = 1;
        } else if (!ch->mix.active || st->smpaddr[sampleheader(r, 0)->dataindex] != ch->ptr.data) {
            // (a voice that has ended plays the new loop at once, its own sample's too)
            ch->pt.swap = c->ins;
        }
        ch->vol.base = ch->vol.cur = ch->vol.smp = sampleheader(r, 0)->defvol;
        // Its finetune too, for the periods reckoned from now on (a slide's
        // target, a note without number); the playing period stays.
        ch->pitch.rel = sampleheader(r, 0)->relpitch;
    } else if (c->ins > st->hdr.insnum && c->note == 0 && ch->ptr.ins != nullptr) {
        // A number naming an empty slot: the voice ends where its loop turns.
        ch->pt.swap = PT_SWAPEMPTY;
    }
    rowcommands(st, ch, c, true);
}

void swapsamplept(playstate *st, chanstate *ch) {
    // The loop turned since the last tick (the points a tick moves the
    // position on reach its end from where that tick began), or the sample ended.
    int64_t moved =
        static_cast<int64_t>((uint64_t{ch->smp.step} * (ticklength(st) >> TICK_FRACBITS)) >> STEP_FRACBITS);
    bool turned =
        !ch->mix.active || ch->smp.pos < ch->pt.lastpos || ch->pt.lastpos + moved >= ch->smp.loopend;
    ch->pt.lastpos = ch->smp.pos;
    if (ch->pt.swap == 0 || !turned) return;
    if (ch->pt.swap == PT_SWAPEMPTY) {
        ch->pt.swap = 0;
        ch->mix.active = 0;
        return;
    }
    const trsinstr *r = st->insaddr[ch->pt.swap - 1];
    const trssample *s = sampleheader(r, 0);
    ch->pt.swap = 0;
    // As far into the new loop as the old one has played past its turn.
    const int32_t into = ch->mix.active ? ch->smp.pos - ch->smp.loopstart : 0;
    if (!ch->mix.active) ch->smp.frac = 0;
    int16_t finetune = ch->pitch.rel;
    takeinstrument(ch, r);
    const uint8_t started = ch->started;  // the note plays on with another sample: no new note for the events
    startsample(st, ch, r, s, false);
    ch->started = started;
    ch->pitch.rel = finetune;
    // The new sample plays its loop; one without a loop plays nothing more.
    if (ch->mix.flags & TRS_SMP_LOOP) {
        ch->smp.pos =
            ch->smp.loopstart + (into >= 0 && into < ch->smp.loopend - ch->smp.loopstart ? into : 0);
        ch->smp.jumppos = -1;
    } else {
        ch->mix.active = 0;
    }
    ch->pt.lastpos = ch->smp.pos;
}

// EDx: the held note starts on its tick, with no swap left waiting.
void notedelaytickpt(playstate *st, chanstate *ch) {
    if (st->seq.newrow || st->seq.tick != ch->cmd.tick) return;
    ch->pt.delaynote = 0;
    ch->pt.swap = 0;
    notedelaytickf(st, ch);
    if (ch->cmd.ins != 0 && ch->cmd.ins <= st->hdr.insnum && ch->cmd.note != 0 &&
        ch->cmd.note < TRS_NOTE_KEYOFF)
        ch->pitch.base = ch->pitch.cur = ptnotepitch(st, ch->cmd.note - 1u, ch->pitch.rel);
}

// Vibrato and tremolo neither move nor sound on the row's first tick.
void modulationtickpt(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) takelater(st, ch);
}

void toneportavoltickpt(playstate *st, chanstate *ch) {
    toneportatickf(st, ch);
    volslidetick(st, ch);
}

void vibratovoltickpt(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) vibratotickf(st, ch);
    volslidetick(st, ch);
}

// E1x, E2x, EAx, EBx act on the row's first tick, and again on the first
// tick of each repeat a row delay (EEx) makes of the row, which reads no row.
namespace {

bool repeatstart(const playstate *st) { return st->seq.newrow == 0 && st->seq.tick == 0; }

}  // namespace

void fineportaup0pt(playstate *st, chanstate *ch, const rowcell *c) {
    ch->porta.fineup = c->param;
    st->rules->slidepitch(st, ch, -c->param * PT_PERIODUNIT);
}

void fineportadown0pt(playstate *st, chanstate *ch, const rowcell *c) {
    ch->porta.finedown = c->param;
    st->rules->slidepitch(st, ch, c->param * PT_PERIODUNIT);
}

void finevolup0pt(playstate *, chanstate *ch, const rowcell *c) {
    ch->slide.fineup = c->param;
    ch->vol.base = ch->vol.cur = clampto(ch->vol.base + c->param, VOL_MAX);
}

void finevoldown0pt(playstate *, chanstate *ch, const rowcell *c) {
    ch->slide.finedown = c->param;
    ch->vol.base = ch->vol.cur = clampto(ch->vol.base - c->param, VOL_MAX);
}

void fineportauptickpt(playstate *st, chanstate *ch) {
    if (repeatstart(st)) st->rules->slidepitch(st, ch, -ch->porta.fineup * PT_PERIODUNIT);
}

void fineportadowntickpt(playstate *st, chanstate *ch) {
    if (repeatstart(st)) st->rules->slidepitch(st, ch, ch->porta.finedown * PT_PERIODUNIT);
}

void finevoluptickpt(playstate *st, chanstate *ch) {
    if (repeatstart(st)) ch->vol.base = ch->vol.cur = clampto(ch->vol.base + ch->slide.fineup, VOL_MAX);
}

void finevoldowntickpt(playstate *st, chanstate *ch) {
    if (repeatstart(st)) ch->vol.base = ch->vol.cur = clampto(ch->vol.base - ch->slide.finedown, VOL_MAX);
}

void arpeggiotickpt(playstate *st, chanstate *ch) {
    if (st->seq.newrow) return;  // the row's first tick plays the note itself
    uint8_t k = ch->arp.offs[st->seq.tick % 3];
    if (k == 0) return;
    // The note k places on in the sample's finetune row of the period table
    // from the first period the playing one reaches, as ProTracker finds it;
    // past B-3 it reads on over the row's closing 0 into the next row.
    const int32_t ft = ch->pitch.rel / 32;
    if (ch->pitch.rel % 32 == 0 && ft >= -8 && ft <= 7) {
        const uint16_t *row = &ptperiods[static_cast<uint32_t>(ft & 15) * PT_ROWLEN];
        const int32_t period = (ch->pitch.cur + PT_PERIODUNIT / 2) / PT_PERIODUNIT;
        for (uint32_t i = 0; i < PT_ROWLEN; i++) {
            if (period >= row[i]) {
                ch->pitch.cur = row[i + k] * PT_PERIODUNIT;
                return;
            }
        }
        return;
    }
    // The period k semitones higher: period * 2^(-k/12), truncated.
    uint64_t q = static_cast<uint64_t>(static_cast<uint32_t>(ch->pitch.cur)) * pitchtab256[k];
    ch->pitch.cur = static_cast<int32_t>(static_cast<uint32_t>(q >> PITCHTAB_FRACBITS));
}

namespace {

// E9x keeps beside its digit whether its row holds a note: a row delay's
// repeat of the row restarts on its first tick only without one.
constexpr uint8_t PT_RETRIGNOTE = 0x80;

}  // namespace

void retrig0pt(playstate *st, chanstate *ch, const rowcell *c) {
    ch->cmd.tick = static_cast<uint8_t>(c->param | (c->note != 0 ? PT_RETRIGNOTE : 0));
    // A restart takes the instrument named last at once: no swap waits.
    if (c->param != 0) ch->pt.swap = 0;
    // The first tick restarts too, unless the row starts a note itself.
    if (c->param != 0 && c->note == 0) restartnote(st, ch);
}

void retrigtickpt(playstate *st, chanstate *ch) {
    // Every tick counted from the row's start (a row delay's repeat starts again at 0).
    const uint8_t every = static_cast<uint8_t>(ch->cmd.tick & (PT_RETRIGNOTE - 1));
    if (st->seq.newrow || every == 0 || st->seq.tick % every != 0) return;
    if (st->seq.tick == 0 && (ch->cmd.tick & PT_RETRIGNOTE)) return;
    restartnote(st, ch);
}

// A jump on a row that a row delay (EEx) repeats lands one row later: the
// delay moves the row on once more before the jump is taken. Whichever of the
// two comes first in the row, the second sees the first.
void patbreak0pt(playstate *st, chanstate *, const rowcell *c) {
    if (st->seq.nextorder == TRS_NONE32) st->seq.nextorder = st->seq.order + 1;
    uint32_t row = hidigit(c->param) * 10u + lodigit(c->param);
    st->seq.nextrow = (row < PT_ROWS ? row : 0) + (st->seq.patdelay != 0 ? 1u : 0u);
}

void patloop0pt(playstate *st, chanstate *ch, const rowcell *c) {
    // ProTracker's loop jumps within the pattern like a break and leaves no
    // start row behind for the next pattern, as FT2's does.
    const uint32_t next = st->seq.breakrow;
    patloop0f(st, ch, c);
    st->seq.breakrow = next;
}

void posjump0pt(playstate *st, chanstate *, const rowcell *c) {
    st->seq.nextorder = c->param;
    st->seq.nextrow = st->seq.patdelay != 0 ? 1u : 0u;
}

void patdelay0pt(playstate *st, chanstate *, const rowcell *c) {
    if (c->param != 0 && st->seq.patdelay == 0 && st->seq.nextorder != TRS_NONE32) st->seq.nextrow++;
    st->seq.patdelay = c->param;
}

namespace {

// No row of this play has been read before this one (the rows read are
// marked once their tick has run, in render and in the clock's walks alike).
bool firstrow(const playstate *st) {
    for (uint8_t b : st->seen)
        if (b != 0) return false;
    return true;
}

}  // namespace

void speedtempo0pt(playstate *st, chanstate *, const rowcell *c) {
    uint8_t p = c->param;
    if (p == 0) {
        // The song stops: play goes to its end, where a pass ends.
        st->seq.nextorder = st->hdr.ordnum;
        st->seq.nextrow = 0;
    } else if (p < PT_FIRSTTEMPO || (st->hdr.flags & TRS_FLAG_MODVBLANK)) {
        st->seq.speed = p;
    } else {
        // The row's first tick still runs at the tempo before (ptticklength),
        // but the first row a play reads has no tick before it: there the
        // new tempo holds from the first tick.
        if (!firstrow(st)) {
            st->pt.oldtempo = static_cast<uint8_t>(st->seq.tempo);
            st->pt.setrow = st->seq.order * 256u + st->seq.row + 1u;
        }
        st->seq.tempo = p;
    }
}

void finetune0pt(playstate *st, chanstate *ch, const rowcell *c) {
    // A MOD sample's relpitch is its finetune alone, in eighths of a semitone * 32.
    const int32_t ft = ((c->param & 15) ^ 8) - 8;
    ch->pitch.rel = static_cast<int16_t>(ft * 32);
    uint32_t note = c->note;
    if (note == 0 || note >= TRS_NOTE_KEYOFF || !ch->mix.active || c->toneporta) return;
    int32_t p = ptnotepitch(st, note - 1u, ch->pitch.rel);
    ch->pitch.base = ch->pitch.cur = ch->tone.target = p;
}

}  // extern "C"
