// Parsing trsplay's command line.
#include "playargs.h"

#include "cmdline.h"
#include "subsongs.h"

// Turns the command line into a playoptions and holds the usage text that describes it. walkargs
// goes through the arguments and is given the conversion options and the file list to fill; the
// lambda handles the switches that are trsplay's own and writes them straight into the options.
// Conflicts between switches and a missing file are checked only after the walk, so the order of
// switches on the line does not matter to them.
const char PLAYUSAGE[] =
    "usage: trsplay [-l | -r COUNT] [-o ORDER | --subsong N] [-m VOLUME] [-w PERCENT] [-f RATE]\n"
    "               [-p0..-p5] [-d+|-d-] [-c] [-u] [-q] [--] FILE...\n"
    "       trsplay -i FILE...\n"
    "Plays XM, MOD and S3M files (converted in memory) and TRS files (checked first), one after\n"
    "the other, on the default sound device.\n"
    "  -l            loop each song until the next file is chosen or q is pressed\n"
    "  -r COUNT      play each song COUNT more times after the first (default 0: once)\n"
    "  -o ORDER      start every song at order ORDER, 0..255 (default 0)\n"
    "  --subsong N   play every song's subsong N (1 = the one from order 0; -i lists them)\n"
    "  -m VOLUME     master volume 0..127, 64 = the song's own level (default)\n"
    "  -w PERCENT    stereo separation of a MOD, 0 (mono)..100 (the Amiga's hard\n"
    "                left and right, the default)\n"
    "  -f RATE       frames per second, 8000..192000 (default 44100): the device is\n"
    "                opened at that rate and the songs play as their trackers play there\n"
    "  -p0 .. -p5    initial channel panning of an XM input, as trsconv's switch\n"
    "  -d+ | -d-     sample storage of an XM input, as trsconv's switch (no change in sound)\n"
    "  -c            classic conversion of an XM input, as trsconv -c: the playback of\n"
    "                earlier versions instead of the tracker-faithful one\n"
    "  -u            unramped: volume and panning changes, note starts and cuts step\n"
    "                at once instead of over the tracker's 5 ms (faithful XM playback)\n"
    "  -q            no status display: one line per file\n"
    "  -i            list each file's subsongs (first order, length) and play nothing\n"
    "  --            what follows are file names, even when they start with '-'\n"
    "  -h, --help    this text; --version: the version\n"
    "Keys while playing on a terminal:\n"
    "  space pause/resume, left/right previous/next order, n/p next/previous file,\n"
    "  +/- master volume, 1-9 and 0 mute channels 1-10, l loop on/off, q or Esc quit.\n"
    "The exit status is 1 when a file could not be read or was refused, else 0.\n";

// Options are stored as they are met, so after a non-empty return o may be partly filled and is
// not meant for playing.
std::string parseplayargs(int argc, const char *const *argv, playoptions &o) {
    bool looped = false, counted = false;
    std::string err =
        walkargs(argc, argv, o.conv, o.files, [&](char sw, const std::string &a, const argvalue &value) {
            uint32_t x = 0;
            if (sw == 'r') {
                std::string v = value();
                // The upper bound keeps the count clear of the -1 that means endless looping: -r 3
                // stores 3, four passes in all.
                if (!parseuint(v, 65535, x)) return "-r needs a repeat count 0..65535, not '" + v + "'";
                o.repeat = static_cast<int32_t>(x);
                counted = true;
            } else if (sw == 'o') {
                // Kept apart from the order itself, because -o 0 leaves the same value as no -o at
                // all.
                o.ordered = true;
                return orderarg(value, o.order);
            } else if (a == "--subsong") {
                return subsongarg(value, o.subsong);
            } else if (sw == 'i' && a.size() == 2) {
                // The length test takes the bare switch only; -ix falls through to the unknown
                // switch message.
                o.info = true;
            } else if (sw == 'm') {
                return volumearg(value, o.volume);
            } else if (sw == 'w') {
                return separationarg(value, o.separation);
            } else if (sw == 'f') {
                return ratearg(value, o.rate);
            } else if (sw == 'l' && a.size() == 2) {
                o.repeat = -1;
                // -l and -r write the same field, so these two flags are the only trace that both
                // were given.
                looped = true;
            } else if (sw == 'q' && a.size() == 2) {
                o.quiet = true;
            } else if (sw == 'u' && a.size() == 2) {
                o.ramped = false;
            } else {
                return "unknown switch " + a;
            }
            // An empty string accepts the switch. The type is spelled out because every return of
            // the lambda must deduce to std::string.
            return std::string();
        });
    // Help and version leave here too, before the checks below, so trsplay --help needs no FILE.
    if (!err.empty()) return err;
    // Subsongs count from 1, so 0 means none was chosen; -o 0 --subsong 2 is still refused.
    if (o.ordered && o.subsong != 0)
        return "-o and --subsong exclude each other (both choose where to start)";
    if (looped && counted) return "-l and -r exclude each other (-l loops each song, -r COUNT repeats it)";
    if (o.files.empty()) return "needs at least one FILE";
    return {};
}
