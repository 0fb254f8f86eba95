// trsconv: converts one XM module into one TRS module. The program around the
// conversion core: banner, switches, names, reading the source, writing the
// destination through a temporary file, and every message.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "convert.h"
#include "fsys.h"
#include "names.h"
#include "wholefile.h"

namespace {

const char banner[] =
    "\r\n--- TRSCONV for Tarsle/Win32 ---\r\n"
    "XM to TRS module converter\r\n"
    "by the tarsle team\r\n"
    "we are very good.\r\n\n";

// Printed as it stands: its line on -d+ and -d- says the opposite of what the
// switches do, and scripts written against the program rely on the switches.
const char usage[] =
    "trsconv [switches] source [dest]\r\n"
    " switches:\r\n"
    "   -p0:   XM-panning (instruments) (default)\r\n"
    "   -p1:  MOD-panning (LRRLLRRL)\r\n"
    "   -p2:  MOD-panning (less extreme)\r\n"
    "   -p3:  S3M-panning (LRLRLRLR)\r\n"
    "   -p4:  S3M-panning (less extreme)\r\n"
    "   -p5:    0-panning (MMMMMMMM)\r\n"
    "   -d+:  use delta value samples (default)\r\n"
    "   -d-:  do not use delta value samples\r\n"
    "   -c:   classic: the output of earlier versions, without tracker-faithful playback\r\n";

const char toolong[] = "file name too long (at most 259 characters)\r\n";

void out(const std::string &s) { fwrite(s.data(), 1, s.size(), stdout); }

int fail(const std::string &msg) {
    fwrite(msg.data(), 1, msg.size(), stderr);
    return 1;
}

// '/' starts a switch only when no further '/' follows, so that an absolute
// path such as /home/me/song.xm stays a name while /p3 is a switch.
bool isswitch(const char *a) { return a[0] == '-' || (a[0] == '/' && !strchr(a + 1, '/')); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Everything after the banner; returns the exit status.
static int convert(int argc, char **argv) {

    convoptions opt;
    std::string source, dest;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (isswitch(a)) {
            char c = upper(a[1]);
            if (c == 'P') {
                // Only the digit after P counts: -p12 is table 1.
                if (a[2] < '0' || a[2] > '5') return fail("invalid panning type!\r\n");
                opt.panmode = a[2] - '0';
            } else if (c == 'D') {
                opt.delta = a[2] != '+';  // -d+ is plain data, whatever the usage says
            } else if (c == 'C') {
                opt.classic = true;
            } else {
                return fail("invalid switch!\r\n");
            }
            continue;
        }
        if (strlen(a) > maxnamelen) return fail(toolong);
        // An empty argument leaves its slot free for the next name.
        if (source.empty())
            source = a;
        else if (dest.empty())
            dest = a;
        else
            return fail("invalid parameter!\r\n");
    }
    if (source.empty()) {
        out(usage);
        return 1;
    }
    source = completesource(source);
    dest = completedest(dest, source);
    if (source.size() > maxnamelen || dest.size() > maxnamelen) return fail(toolong);

    std::vector<uint8_t> xm;
    readstatus rs = readwhole(source, xm);
    if (rs == readstatus::noopen) return fail("could not open input file\r\n");
    if (rs == readstatus::noread) return fail("could not read input file\r\n");
    std::string why = checkxmsignature(xm.data(), xm.size(), opt);
    if (!why.empty()) return fail(why);

    // Everything goes to a temporary file beside the destination, which takes
    // the destination's name only once it is complete.
    tempfile tmp;
    if (!tmp.create(dirof(dest))) return fail("could not open output file\r\n");
    convresult r = convertxm(xm.data(), xm.size(), opt);
    for (const std::string &w : r.warnings) fail(w);
    if (!r.ok()) return fail(r.error);
    if (!tmp.write(r.trs.data(), r.trs.size()) || !tmp.commit(dest))
        return fail("could not write output file\r\n");
    out(dest + " written\r\n");
    return 0;
}

int main(int argc, char **argv) {
    rawconsole();
    out(banner);
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc &) {
        return fail("out of memory\r\n");
    }
}
