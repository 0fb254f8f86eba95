// trsconv: converts one XM module into one TRS module. The program around the
// conversion core: banner, switches, names, reading the source, writing the
// destination through a temporary file, and every message.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "convert.h"
#include "fsys.h"
#include "inputfile.h"
#include "names.h"
#include "platformname.h"
#include "safeout.h"
#include "stdfds.h"

#ifndef TRS_VERSION
#define TRS_VERSION "0"
#endif

namespace {

const char banner[] =
    "\r\n--- TRSCONV for Tarsle/" TRS_PLATFORMNAME " ---\r\n"
    "XM to TRS module converter\r\n"
    "by the tarsle team\r\n"
    "we are very good.\r\n\n";

const char usage[] =
    "trsconv [switches] source [dest]\r\n"
    " switches:\r\n"
    "   -p0:   XM-panning (instruments) (default)\r\n"
    "   -p1:  MOD-panning (LRRLLRRL)\r\n"
    "   -p2:  MOD-panning (less extreme)\r\n"
    "   -p3:  S3M-panning (LRLRLRLR)\r\n"
    "   -p4:  S3M-panning (less extreme)\r\n"
    "   -p5:    0-panning (MMMMMMMM)\r\n"
    "   -d+:  store plain sample data\r\n"
    "   -d-:  store delta value samples (default)\r\n"
    "   -c:   classic: the output of earlier versions, without tracker-faithful playback\r\n"
    "   -h, --help: this text   --version: the version\r\n";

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

// One switch into opt: "" or its message.
std::string parseswitch(const char *a, convoptions &opt) {
    switch (upper(a[1])) {
    case 'P':
        // Only the digit after P counts: -p12 is table 1.
        if (a[2] < '0' || a[2] > '5') return "invalid panning type!\r\n";
        opt.panmode = a[2] - '0';
        return {};
    case 'D':
        opt.delta = a[2] != '+';  // -d+ stores plain data; -d-, -d and -dx delta-coded
        return {};
    case 'C':
        opt.classic = true;
        return {};
    default:
        return "invalid switch!\r\n";
    }
}

bool isfolder(const std::string &path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 && (sb.st_mode & S_IFMT) == S_IFDIR;
}

bool endsinsep(const std::string &s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

}  // namespace

// Everything after the banner; returns the exit status.
static int convert(int argc, char **argv) {
    convoptions opt;
    std::string source, dest;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            out(usage);
            return 0;
        }
        if (isswitch(a)) {
            std::string why = parseswitch(a, opt);
            if (!why.empty()) return fail(why);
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
    const std::string given = source;
    source = completesource(source);
    // An existing folder named as the destination receives the file.
    if (!dest.empty() && !endsinsep(dest) && isfolder(dest)) dest += '/';
    dest = completedest(dest, source);
    if (source.size() > maxnamelen || dest.size() > maxnamelen) return fail(toolong);
    const std::string readname = source + (source == given ? "" : " (from \"" + given + "\")");

    // The source is judged by its first bytes before the rest is read.
    fileio::inputfile in;
    std::string why = in.open(source);
    if (why.empty()) why = in.head(FIRSTSIGNATUREBYTES);
    if (why.empty()) why = in.head(signaturebytes(in.bytes().data(), in.bytes().size()));
    if (!why.empty()) return fail("cannot read " + readname + ": " + why + "\r\n");
    why = checkmodulesignature(in.bytes().data(), in.bytes().size(), opt);
    if (!why.empty()) return fail(why);

    // Everything goes to a temporary file beside the destination, which takes
    // the destination's name only once it is complete.
    fileio::safeout dst;
    why = dst.open(dest, in.id());
    if (!why.empty()) return fail("cannot write " + dest + ": " + why + "\r\n");
    why = in.rest();
    if (!why.empty()) return fail("cannot read " + readname + ": " + why + "\r\n");
    std::vector<uint8_t> src = in.take();
    convresult r = convertmodule(src.data(), src.size(), opt);
    for (const std::string &w : r.warnings) fail(w);
    if (!r.ok()) return fail(r.error);
    why = dst.write(r.trs.data(), r.trs.size());
    if (why.empty()) why = dst.commit();
    if (!why.empty()) return fail("cannot write " + dest + ": " + why + "\r\n");
    out(dest + " written\r\n");
    return 0;
}

int main(int argc, char **argv) {
    fileio::guardstdfds();
    rawconsole();
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--version") == 0) {
            out("trsconv " TRS_VERSION " for " TRS_PLATFORMNAME "\r\n");
            return 0;
        }
    out(banner);
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc &) {
        return fail("out of memory\r\n");
    }
}
