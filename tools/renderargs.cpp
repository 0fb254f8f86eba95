// Parsing the renderer's command line.
#include "renderargs.h"

#include <ctype.h>

#include <vector>

#include "cmdline.h"
#include "renderrun.h"
#include "subsongs.h"
#include "wavfile.h"

// The limits and defaults in this text are written out by hand: a change to MAXSONGMINUTES or to a
// default in renderoptions must be repeated here. The extern declaration in the header gives the
// array external linkage, which a const at this level would not have by itself.
const char RENDERUSAGE[] =
    "usage: trsrender [-s SECONDS] [-f RATE] [-o ORDER | --subsong N] [-m MASTERVOL] [-w PERCENT]\n"
    "                 [-p0..-p5] [-d+|-d-] [-c] [-u] [--stems DIR] [-q] [--] INPUT OUTPUT\n"
    "       trsrender -i INPUT\n"
    "Renders a module into a WAV file (16-bit, stereo, 44100 Hz unless -f), sample for\n"
    "sample what tarsle plays.\n"
    "  INPUT         an XM, MOD or S3M file (converted in memory) or a TRS file (told by\n"
    "                its content),\n"
    "                at most 256 MiB\n"
    "  OUTPUT        a WAV file (replaced only when complete), or - for standard output\n"
    "  -s SECONDS    render exactly SECONDS x RATE frames, rounded\n"
    "  -f RATE       frames per second, 8000..192000 (default 44100): the song plays\n"
    "                as its tracker plays it at that rate\n"
    "  -o ORDER      start at order ORDER, 0..255 and inside the song (default 0)\n"
    "  --subsong N   start at subsong N (1 = the one from order 0; -i lists them)\n"
    "  -m MASTERVOL  master volume 0..127, 64 = the song's own level (default)\n"
    "  -w PERCENT    stereo separation of a MOD, 0 (mono)..100 (the Amiga's hard\n"
    "                left and right, the default)\n"
    "  -p0 .. -p5    initial channel panning of an XM input, as trsconv's switch\n"
    "  -d+ | -d-     sample data of an XM input stored plain (-d+) or delta-coded, as\n"
    "                trsconv's switch\n"
    "                (it does not change the sound)\n"
    "  -c            classic conversion of an XM input, as trsconv's switch: the\n"
    "                output of earlier versions, without tracker-faithful playback\n"
    "  -u            unramped: volume and panning changes, note starts and cuts step\n"
    "                at once instead of over the tracker's 5 ms (faithful XM playback)\n"
    "  --stems DIR   also each channel alone, into DIR/01.wav, DIR/02.wav, ... (DIR\n"
    "                an existing folder; each clipped as the mix is)\n"
    "  -q            no progress line, no warnings and no closing line\n"
    "  -i            list the input's subsongs (first order, length) and render nothing\n"
    "  --            what follows are names, even when they start with '-'\n"
    "  -h, --help    this text; --version: the version\n"
    "Without -s the song is rendered once through: rendering stops before the first\n"
    "row that would repeat an (order, row) already played while no pattern loop is\n"
    "running, so a song that jumps back (Bxx) or wraps to its restart order ends at\n"
    "its loop point. At most 30 minutes are rendered.\n";

// round(seconds x rate), half up, from a plain decimal of any length, exactly:
// with k decimals, seconds x rate = digits x rate / 10^k, so the product of
// the digit string and the rate is cut k digits from its end and the first
// digit cut decides the rounding.
bool parseseconds(const std::string &s, uint64_t &frames, uint32_t rate) {
    // The point is dropped and only its place is kept: "1.5" gives digits "15" and decimals 1.
    // Both ".5" and "5." pass, while ".", an empty string, a sign, a blank or an exponent fails
    // the test after the scan.
    std::string digits;
    size_t decimals = 0, i = 0;
    for (; i < s.size() && isdigit(static_cast<unsigned char>(s[i])); i++) digits += s[i];
    if (i < s.size() && s[i] == '.')
        for (i++; i < s.size() && isdigit(static_cast<unsigned char>(s[i])); i++, decimals++) digits += s[i];
    if (digits.empty() || i != s.size()) return false;
    // A 32-bit rate has at most ten decimal digits, so ten more places hold any product and no
    // carry is left over. They also make the product longer than the decimals, which keeps the cut
    // below within the string.
    std::string product(digits.size() + 10, '0');  // digits x rate, right to left
    uint64_t carry = 0;
    for (size_t k = 0; k < product.size(); k++) {
        // Past the first digit the factor counts as 0, and the remaining rounds only write out the
        // carry. For "1.5" at 44100 the string ends up as 661500 with leading zeros.
        uint64_t d = k < digits.size() ? static_cast<uint64_t>(digits[digits.size() - 1 - k] - '0') : 0;
        uint64_t v = d * rate + carry;
        product[product.size() - 1 - k] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    // With one decimal, 661500 is cut to 66150 and the digit cut off, 0, does not round up.
    // "0.00002" at 44100 gives 88200 with five decimals: nothing is left before the cut, but the 8
    // rounds up to 1 frame. Without decimals no digit is cut off, hence the first test.
    bool roundup = decimals > 0 && product[product.size() - decimals] >= '5';
    product.resize(product.size() - decimals);
    uint64_t f = 0;
    for (char c : product) {
        f = f * 10 + static_cast<uint64_t>(c - '0');
        // Tested after each digit, so f is at most 2^40 before it is multiplied by ten and cannot
        // overflow, however long the input is. On failure frames keeps its old value.
        if (f > uint64_t{1} << 40) return false;  // far beyond what a WAV header can hold
    }
    frames = f + (roundup ? 1 : 0);
    return true;
}

std::string parseargs(int argc, const char *const *argv, renderoptions &o) {
    std::vector<std::string> names;
    // -f may come after -s, so the text is kept and counted again after the walk.
    std::string seconds;  // counted in frames once the rate is known
    std::string err =
        walkargs(argc, argv, o.conv, names, [&](char sw, const std::string &a, const argvalue &value) {
            if (sw == 's') {
                seconds = value();
                // This count uses the default rate and serves to refuse a malformed number at
                // once; the frames it stores are replaced at the end of parseargs.
                if (!parseseconds(seconds, o.frames))
                    return "-s needs a number of seconds, not '" + seconds + "'";
                o.timed = true;
            } else if (sw == 'f') {
                return ratearg(value, o.rate);
            } else if (sw == 'o') {
                // Tells "-o 0" from no -o at all, as order is 0 in both cases. The clash with
                // --subsong depends on it.
                o.ordered = true;
                return orderarg(value, o.order);
            } else if (a == "--subsong") {
                return subsongarg(value, o.subsong);
            } else if (sw == 'i' && a.size() == 2) {
                // The length test lets only the bare two-character switch through; anything longer
                // falls to the unknown switch message. -u is held to the same rule.
                o.info = true;
            } else if (sw == 'm') {
                return volumearg(value, o.mastervol);
            } else if (sw == 'w') {
                return separationarg(value, o.separation);
            } else if (a == "--stems") {
                o.stems = value();
                // An empty stems string means that no stems are wanted, so an empty name would
                // silently turn the switch off.
                if (o.stems.empty()) return std::string("--stems needs a folder");
            } else if (sw == 'q') {
                o.quiet = true;
            } else if (sw == 'u' && a.size() == 2) {
                o.ramped = false;
            } else {
                return "unknown switch " + a;
            }
            return std::string();
        });
    // "help" and "version" leave here as well, before the names are counted, so neither needs an
    // INPUT.
    if (!err.empty()) return err;
    if (o.ordered && o.subsong != 0)
        return "-o and --subsong exclude each other (both choose where to start)";
    // Listing returns before the OUTPUT and the length are looked at.
    if (o.info) {
        if (names.size() != 1) return "-i needs one INPUT and no OUTPUT";
        o.input = names[0];
        return {};
    }
    if (names.size() != 2) return "needs an INPUT and an OUTPUT";
    o.input = names[0];
    o.output = names[1];
    // The final count, at the rate chosen: "-s 1.5 -f 8000" was 66150 frames in the walk and
    // becomes 12000 here. The limit can be tested only now, since it applies to frames and not to
    // seconds.
    if (o.timed && (!parseseconds(seconds, o.frames, o.rate) || o.frames > MAXWAVFRAMES))
        return "-s: too long for a WAV file";
    return {};
}
