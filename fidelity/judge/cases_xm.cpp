// OpenMPT's XM test cases and the verdict each carries. Most play the player's
// own output on the left and FT2's recording of the same pattern on the right
// (a sample panned hard right); the "should stay silent" ones play a sound
// against its inverse. The kind of each was read from its pans, its sample and
// instrument names and the test's description.
#include <string.h>

#include "cases.h"

namespace trsjudge {

namespace {

using K = kind;

// The file name is the key: findcase looks it up here and judgecase looks it up again in XMWORDS.
// A case of kind words or recorded therefore needs a row in both tables with the same spelling, or
// judgecase returns its "no words or recordings listed" verdict.
const testcase XMCASES[] = {
    {"3xx-no-old-samp-noft.xm", K::pitch,
     "an offset past the end stops the note; portamento does not pick it up"},
    {"3xx-no-old-samp.xm", K::pitch, "the same with finetune"},
    {"3xxins.xm", K::pitch, "an instrument number beside 3xx is the playing instrument's"},
    {"ArpSlide.xm", K::pitch, "arpeggio over a portamento, from the rounded base note"},
    {"ArpSlide_old.xm", K::pitch, "the same, older form"},
    {"Arpeggio.xm", K::pitch, "arpeggio past 16 ticks reads the vibrato table"},
    {"ArpeggioClamp.xm", K::pitch, "arpeggio notes clamped at note 96"},
    {"ArpeggioClamp_old.xm", K::pitch, "the same, older form"},
    {"AutoVibratoSweepKeyOff.xm", K::pitch, "auto-vibrato sweep stops at key-off"},
    {"BidiPrecision.xm", K::leftright, "ping-pong loop lengths exact: the two sides do not phase"},
    {"DelayCombination.xm", K::quiet, "a delay past the speed ignores the note"},
    {"DelayVolume.xm", K::quiet, "delayed notes without instrument keep volume and panning"},
    {"E90.xm", K::quiet, "E90 retriggers on the first tick, without memory"},
    {"EnvLoops.xm", K::leftright, "envelope sustain against loops, at key-off"},
    {"EnvOff.xm", K::leftright, "envelopes not cut a tick early"},
    {"FT2PanLaw.xm", K::recorded, "the square-root pan law; FT2's output in samples 2 and 3"},
    {"FineVol-LinkMem.xm", K::quiet, "EAx and EBx keep memories of their own"},
    {"Finetune-Precision.xm", K::pitch, "the lower three finetune bits ignored"},
    {"FreqWraparound.xm", K::pitch, "periods wrap when sliding down"},
    {"Glissando.xm", K::pitch, "glissando rounds tone portamento to semitones"},
    {"GlobalVolume.xm", K::leftright, "global volume reaches channels left of it a tick late"},
    {"KeyOff2.xm", K::leftright, "notes and instruments beside K00 ignored"},
    {"NoteLimit.xm", K::pitch, "notes out of range after transpose ignored"},
    {"NoteLimit2.xm", K::pitch, "the range checked after the instrument change"},
    {"NoteOff.xm", K::leftright, "a note-off mutes, does not stop"},
    {"NoteOff2.xm", K::leftright, "note-offs with other things"},
    {"NoteOffFade.xm", K::quiet, "note-off fade-out"},
    {"NoteOffFadeNoEnv.xm", K::leftright, "note-off without volume envelope"},
    {"NoteOffInstrChange.xm", K::leftright, "a lone instrument after a note-off resets it"},
    {"NoteOffVolume.xm", K::leftright, "note-off cuts without envelope unless a volume is beside it"},
    {"Off-Porta.xm", K::leftright, "key-off and fade kept through portamento"},
    {"OffDelay.xm", K::leftright, "note-off with note delay retriggers envelopes"},
    {"OffsetRange.xm", K::leftright, "offsets out of range: only the first sample plays"},
    {"PanMemory.xm", K::leftright, "every note panned hard right"},
    {"PanMemory2.xm", K::quiet, "both channels panned the same"},
    {"PanOff.xm", K::leftright, "note-off, delay and volume-column panning"},
    {"PanSlideMem.xm", K::quiet, "volume-column pan slides leave Pxy's memory"},
    {"PanSlideZero.xm", K::unjudged,
     "FT2's recording plays in the same mix as the test's own channel, so the player's part cannot be told "
     "from the output"},
    {"PanSustainRelease.xm", K::quiet, "a reached panning sustain is never released"},
    {"PatLoop-Break.xm", K::words, "E6x with Dxx: says 123-123-123-23"},
    {"PatLoop-Infinite.xm", K::leftright, "an infinite pattern loop"},
    {"PatLoop-Jumps.xm", K::leftright, "E6x with jumps"},
    {"PatLoop-Nested.xm", K::unjudged, "FT2 plays it differently every time, so no recording decides"},
    {"PatLoop-Overflow.xm", K::words, "E60 restart past the pattern's end: says success"},
    {"PatLoop-Various.xm", K::words, "pattern loops and breaks: says success"},
    {"PatLoop-Weird.xm", K::words, "says 1 4 2, then 3 4 2"},
    {"PatternDelay-NoteDelay.xm", K::leftright, "a note delay beside a row delay retriggers each repeat"},
    {"PatternDelays.xm", K::leftright, "the rightmost EEx counts"},
    {"PatternDelaysRetrig.xm", K::leftright, "only a row's very first tick is its first"},
    {"Pickup.xm", K::leftright, "never silent between the notes"},
    {"Porta-LinkMem.xm", K::pitch, "portamento memories not shared"},
    {"Porta-LinkMem_old.xm", K::pitch, "the same, older form"},
    {"Porta-Pickup.xm", K::pitch, "an instrument number keeps the portamento target"},
    {"PortaDelay.xm", K::pitch, "portamento beside a note delay"},
    {"PortaJustStoppedNote.xm", K::pitch, "portamento on a note stopped the tick before"},
    {"PortaResetDirection.xm", K::quiet, "tone portamento direction reset"},
    {"RetrigFade.xm", K::leftright, "note-off with instrument and retrigger keeps fading"},
    {"RetrigTick0.xm", K::leftright, "tick-0 retriggers with every combination"},
    {"SampleChange.xm", K::leftright, "the sample switches, the instrument settings stay"},
    {"SamplePortaInInstrument.xm", K::quiet, "sample settings recalled within an instrument"},
    {"SetEnvPos.xm", K::quiet, "Lxx sets the panning position only with volume sustain"},
    {"TonePortamentoMemory.xm", K::pitch, "Mx shares 3xx's memory; both in one cell"},
    {"TremoloVibrato.xm", K::leftright, "ramp-down tremolo inverted by the vibrato position"},
    {"TremoloWaveforms.xm", K::leftright, "tremolo waveforms"},
    {"Tremor.xm", K::leftright, "tremor counts and T00"},
    {"TremorInstr.xm", K::leftright, "instrument numbers reset the tremor count"},
    {"TremorRecover.xm", K::leftright, "volume commands override tremor's silence"},
    {"VibratoCombinations.xm", K::pitch, "volume-column vibrato keeps the frequency"},
    {"VibratoDouble.xm", K::pitch, "vibrato in both columns advances twice"},
    {"VibratoWaveforms.xm", K::pitch, "vibrato waveforms, ramp down upside down"},
    {"VolColDelay.xm", K::leftright, "volume-column slides beside a note delay"},
    {"delay1.xm", K::leftright, "rogue note delays make a drum beat"},
    {"delay2.xm", K::leftright, "rogue note delays, both channels alike"},
    {"delay3.xm", K::leftright, "ED0 ignored"},
    {"delaycut.xm", K::leftright, "EDx with note-offs"},
    {"envretrig.xm", K::leftright, "note delays retrigger envelopes"},
    {"finetune.xm", K::pitch, "E5x finetune"},
    {"key_off.xm", K::leftright, "K00 beside notes, volumes and instruments"},
    {"keyoff+instr.xm", K::leftright, "a note recalls the sample settings, even beside a note-off"},
    {"lowest.xm", K::pitch, "notes below the lowest after transpose"},
    {"pathead.xm", K::leftright, "a pattern header of unusual size"},
    {"porta-delay.xm", K::pitch, "portamento beside a note delay, older form"},
    {"porta-offset.xm", K::pitch, "an offset beside a portamento is ignored"},
    {"retrig.xm", K::leftright, "Rxy with volume and instrument beside it"},
};

// XM: the initial BPM is the 16-bit word at 76 (the tick is 2.5 / BPM s).
double xmtick(const std::vector<uint8_t> &b) {
    // Low byte first: 125 and 0 give 125 BPM, a tick of 0.02 s. Both bytes must be there, so a
    // file shorter than 78 bytes takes the default of 125.
    unsigned bpm = b.size() >= 78 ? b[76] | unsigned{b[77]} << 8 : 125;
    // A stored tempo of 0 would divide by zero, so it counts as 125 too.
    return 2.5 / (bpm ? bpm : 125);
}

// The words the spoken tests say as FT2 plays them, by the sample each burst
// is told as: "123-123-123-23" (samples 2, 3, 4 say one, two, three);
// "success" (sample 1) and never "fail"; noise, then "success" (sample 2);
// "1 4 2" twice over, then "3 ..." (the bursts of samples 1, 4, 4, 3).
const char *const XMWORDS[][2] = {
    {"PatLoop-Break.xm", "2 3 4 2 3 4 2 3 4 3 4"},
    {"PatLoop-Overflow.xm", "(1)"},
    {"PatLoop-Various.xm", "2"},
    {"PatLoop-Weird.xm", "1 4 4 1 4 4 (3 4 4)"},
    {"FT2PanLaw.xm", "2 3"},
};

// Reads four bytes, lowest first: 0x14 0x01 0 0 is 20 + 256 = 276. There is no bounds check here,
// so callers must first make sure that at + 4 lies within the file. The bytes are widened before
// shifting because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Every sample of the file in order, delta-decoded to 16 bits; the spoken
// tests play them at the output rate (C-4, relative note 29, finetune -28).
std::vector<std::vector<int16_t>> xmvoices(const std::vector<uint8_t> &b) {
    std::vector<std::vector<int16_t>> out;
    // The fixed offsets read below reach byte 73, so this one check covers them all. An empty
    // result makes judgecase's range check on the recording numbers fail instead of indexing past
    // the end.
    if (b.size() < 80) return out;
    // The header size stored at 60 is counted from byte 60 itself: a size of 276 puts the first
    // pattern at 336.
    size_t at = 60 + le32(b, 60);
    unsigned patterns = b[70] | unsigned{b[71]} << 8, instruments = b[72] | unsigned{b[73]} << 8;
    // Patterns are only stepped over, by header length plus packed data size: a 9-byte header with
    // 256 packed bytes moves on by 265. The 9 bytes asked for reach the size field at 7 and 8. If
    // the file ends among the patterns, the instrument loop's stricter check fails as well and the
    // list stays empty.
    for (unsigned p = 0; p < patterns && at + 9 <= b.size(); p++)
        at += le32(b, at) + (b[at + 7] | unsigned{b[at + 8]} << 8);
    // 29 bytes reach from the instrument's size to its sample count at 27 and 28.
    for (unsigned i = 0; i < instruments && at + 29 <= b.size(); i++) {
        size_t size = le32(b, at);
        unsigned count = b[at + 27] | unsigned{b[at + 28]} << 8;
        // An instrument without samples has just its own header to skip. It adds no entry to the
        // list, so the numbers in XMWORDS count samples, not instruments.
        if (count == 0) {
            at += size;
            continue;
        }
        // The sample header size takes four more bytes, at 29 to 32. Stopping here still returns
        // the samples decoded from earlier instruments.
        if (at + 33 > b.size()) break;
        // All sample headers of an instrument stand before the first sample's data. With at 1000,
        // size 263 and two headers of 40 bytes, the headers start at 1263 and the data at 1343.
        size_t headsize = le32(b, at + 29), h = at + size, data = h + count * headsize;
        // Two positions move side by side: h by one header a turn, data by the length of the
        // sample just read. 15 bytes of header are enough for the length at 0 and the flags at 14.
        for (unsigned s = 0; s < count && h + 15 <= b.size(); s++, h += headsize) {
            // The length is in bytes, so a 16-bit sample has half as many points.
            size_t len = le32(b, h);
            bool wide = b[h + 14] & 0x10;
            std::vector<int16_t> v;
            // The running sum starts from 0 for each sample; carrying it over would shift the
            // whole next sample by a constant.
            int16_t acc = 0;
            // A 16-bit point needs both its bytes inside the sample, so an odd last byte is
            // dropped. Data that runs past the end of the file gives a shorter voice rather than a
            // bad read.
            for (size_t k = 0; k + (wide ? 1 : 0) < len && data + k + 1 < b.size(); k += wide ? 2 : 1) {
                if (wide) {
                    // Each stored value is the step from the point before, and the sum must wrap
                    // at 16 bits: 32767 plus a step of 1 becomes -32768.
                    acc = static_cast<int16_t>(acc + (b[data + k] | b[data + k + 1] << 8));
                    v.push_back(acc);
                } else {
                    // The sum wraps at 8 bits here, so the byte can be added unsigned: 10 plus 255
                    // is 265, which wraps to 9, the same as a step of -1.
                    acc = static_cast<int8_t>(acc + b[data + k]);
                    // Scaling comes after the sum, as acc must stay in 8-bit units for the next
                    // step. The range -128 to 127 becomes -32768 to 32512, which fits.
                    v.push_back(static_cast<int16_t>(acc * 256));
                }
            }
            // Empty samples are added too, so that sample number k is always entry k - 1, counted
            // on through all the instruments.
            out.push_back(v);
            // Moves on by the stored length, not by the points decoded, so that a dropped odd byte
            // does not shift the samples after it.
            data += len;
        }
        // The next instrument begins right after the last sample's data.
        at = data;
    }
    return out;
}

}  // namespace

// The members left out keep their defaults from cases.h: stilloffset is false, so judgecase passes
// the rendering on without the high-pass, and wordslack is 441 frames. A const object at namespace
// scope is local to its file unless declared extern first, so the declaration in cases.h is what
// lets other files link to it.
const caseset openmptxm = {"tests/openmpt-xm", XMCASES, sizeof XMCASES / sizeof XMCASES[0], xmtick,
                           xmvoices,           XMWORDS, sizeof XMWORDS / sizeof XMWORDS[0]};

}  // namespace trsjudge
