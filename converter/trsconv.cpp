// trsconv: converts modules into TRS modules, one source or many (files and
// folders) in a run. The program around the conversion core: banner,
// switches, names, reading each source, writing each destination through a
// temporary file, and every message.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "convert.h"
#include "detect.h"
#include "findfiles.h"
#include "fsys.h"
#include "inputfile.h"
#include "names.h"
#include "platformname.h"
#include "safeout.h"
#include "showname.h"
#include "stdfds.h"

#ifndef TRS_VERSION
#define TRS_VERSION "0"
#endif

namespace {

const char banner[] = "\r\n--- TRSCONV for Tarsle/" TRS_PLATFORMNAME
                      " ---\r\n"
                      "XM to TRS module converter\r\n"
                      "by the tarsle team\r\n"
                      "we are very good.\r\n\r\n";

const char usage[] =
    "trsconv [switches] source [dest]\r\n"
    "trsconv [switches] -o outdir source... (files and folders)\r\n"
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
    "   -o outdir: every name is a source, each written into outdir\r\n"
    "   -q:   quiet: only the errors\r\n"
    "   -h, --help: this text   --version: the version\r\n";

const char toolong[] = "file name too long (at most 259 characters)";

// Every line goes out in its visible form (a name may hold any bytes) and
// ends in CR LF.
void say(FILE *f, const std::string &line) {
    std::string s = showname(line) + "\r\n";
    fwrite(s.data(), 1, s.size(), f);
}

int fail(const std::string &line) {
    say(stderr, line);
    return 1;
}

// A message of the core ends in its own CR LF.
std::string oneline(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m;
}

// '/' starts a switch only when no further '/' follows, so that an absolute
// path such as /home/me/song.xm stays a name while /p3 is a switch.
bool isswitch(const char *a) { return a[0] == '-' || (a[0] == '/' && !strchr(a + 1, '/')); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct runoptions {
    convoptions conv;
    bool quiet = false;
    bool batch = false;  // -o given: every name is a source
    std::string outdir;
};

// One switch into o (the next argument is taken for -o): "" or its message.
std::string parseswitch(const char *a, int &i, int argc, char **argv, runoptions &o) {
    switch (upper(a[1])) {
    case 'P':
        // Only the digit after P counts: -p12 is table 1.
        if (a[2] < '0' || a[2] > '5') return std::string("invalid panning type! (") + a + ")";
        o.conv.panmode = a[2] - '0';
        return {};
    case 'D':
        o.conv.delta = a[2] != '+';  // -d+ stores plain data; -d-, -d and -dx delta-coded
        return {};
    case 'C': o.conv.classic = true; return {};
    case 'Q':
        if (a[2] != 0) break;
        o.quiet = true;
        return {};
    case 'O':
        o.batch = true;
        o.outdir = a[2] != 0 ? a + 2 : i + 1 < argc ? argv[++i] : "";
        if (o.outdir.empty())
            return std::string("invalid switch! (") + a + " needs the folder to write into)";
        return {};
    }
    return std::string("invalid switch! (") + a + ")";
}

bool isfolder(const std::string &path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 && (sb.st_mode & S_IFMT) == S_IFDIR;
}

bool endsinsep(const std::string &s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// The core judges a source by its first bytes: whether it is a module the
// core recognises (a folder's other files are passed by), then whether it can
// be converted.
bool isamodule(const std::vector<uint8_t> &head) {
    return identifysource(head.data(), head.size()) != sourceformat::unknown;
}
std::string judge(const std::vector<uint8_t> &head, const convoptions &opt) {
    return oneline(checkmodulesignature(head.data(), head.size(), opt));
}

// One source to convert: its path, the name it was given by (a source
// completed with ".xm" says so), its destination and whether a folder gave it.
struct job {
    std::string source, given, dest;
    bool fromfolder = false;
};

enum class outcome { written, failed, skipped };

class converter {
public:
    explicit converter(const runoptions &o) : o_(o) {}

    outcome run(const job &j) {
        const std::string readname = j.source + (j.given.empty() ? "" : " (from \"" + j.given + "\")");
        if (j.source.size() > maxnamelen || j.dest.size() > maxnamelen)
            return failed(j.fromfolder ? j.source + ": " + toolong : toolong);
        // The source is judged by its first bytes before the rest is read.
        fileio::inputfile in;
        std::string why = in.open(j.source);
        if (why.empty()) why = in.head(FIRSTSIGNATUREBYTES);
        if (why.empty()) why = in.head(signaturebytes(in.bytes().data(), in.bytes().size()));
        if (!why.empty()) return failed("cannot read " + readname + ": " + why);
        if (j.fromfolder && !isamodule(in.bytes())) return outcome::skipped;
        why = judge(in.bytes(), o_.conv);
        if (!why.empty()) return failed(j.source + ": " + why);
        // Two sources of one run never write one destination (song.xm, song.mod).
        const auto earlier = written_.find(j.dest);
        if (earlier != written_.end())
            return failed(j.source + ": not converted: " + j.dest +
                          " was written from another source in this run");

        // Everything goes to a temporary file beside the destination, which
        // takes the destination's name only once it is complete.
        fileio::safeout dst;
        why = dst.open(j.dest, in.id());
        if (!why.empty()) return failed("cannot write " + j.dest + ": " + why);
        why = in.rest();
        if (!why.empty()) return failed("cannot read " + readname + ": " + why);
        std::vector<uint8_t> src = in.take();
        convresult r = convertmodule(src.data(), src.size(), o_.conv);
        if (!o_.quiet)
            for (const std::string &w : r.warnings) say(stderr, j.source + ": " + oneline(w));
        if (!r.ok()) return failed(j.source + ": " + oneline(r.error));
        why = dst.write(r.trs.data(), r.trs.size());
        if (why.empty()) why = dst.commit();
        if (!why.empty()) return failed("cannot write " + j.dest + ": " + why);
        written_.insert(j.dest);
        if (!o_.quiet) say(stdout, j.dest + " written");
        return outcome::written;
    }

private:
    outcome failed(const std::string &line) {
        say(stderr, line);
        return outcome::failed;
    }
    const runoptions &o_;
    std::set<std::string> written_;
};

// A folder's modules as jobs, each destination in outdir ("" for the current
// folder); the files the core does not read are passed by.
void addfolder(const std::string &folder, const std::string &outdir, std::vector<job> &jobs) {
    for (const std::string &path : fileio::findfiles(folder, "", false)) {
        job j;
        j.source = path;
        j.dest = completedest(outdir, path);
        j.fromfolder = true;
        jobs.push_back(j);
    }
}

}  // namespace

// Everything after the banner; returns the exit status.
static int convert(int argc, char **argv, runoptions &o) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            fwrite(usage, 1, sizeof usage - 1, stdout);
            return 0;
        }
        if (isswitch(a)) {
            std::string why = parseswitch(a, i, argc, argv, o);
            if (!why.empty()) return fail(why);
            continue;
        }
        if (strlen(a) > maxnamelen) return fail(toolong);
        // An empty argument leaves its slot free for the next name.
        if (*a != 0) names.push_back(a);
    }
    if (names.empty()) {
        fwrite(usage, 1, sizeof usage - 1, stdout);
        return 1;
    }
    std::string outdir;
    if (o.batch) {
        if (!isfolder(o.outdir)) {
            fileio::inputfile probe;
            std::string why = probe.open(o.outdir);
            return fail("cannot write into " + o.outdir + ": " + (why.empty() ? "Not a directory" : why));
        }
        outdir = endsinsep(o.outdir) ? o.outdir : o.outdir + "/";
    } else if (names.size() > 2) {
        return fail("invalid parameter! (" + names[2] +
                    ": more than two names; -o outdir converts several sources)");
    } else if (names.size() == 2) {
        // An existing folder named as the destination receives the file.
        outdir = names[1];
        if (!endsinsep(outdir) && isfolder(outdir)) outdir += '/';
        names.pop_back();
    }

    // The sources in the order given, a folder's modules in name order.
    std::vector<job> jobs;
    bool folders = false;
    for (const std::string &name : names) {
        if (isfolder(name)) {
            if (!outdir.empty() && !endsinsep(outdir))
                return fail("cannot write " + outdir + ": a folder of sources needs a folder to write into");
            folders = true;
            size_t before = jobs.size();
            addfolder(name, outdir, jobs);
            if (jobs.size() == before) say(stderr, name + ": no files in this folder");
            continue;
        }
        job j;
        j.source = completesource(name, [](const std::string &p) {
            struct stat sb;
            return stat(p.c_str(), &sb) == 0;
        });
        if (j.source != name) j.given = name;
        j.dest = completedest(outdir, j.source);
        jobs.push_back(j);
    }

    converter c(o);
    size_t written = 0, failed = 0, skipped = 0;
    for (const job &j : jobs) {
        outcome r = c.run(j);
        written += r == outcome::written;
        failed += r == outcome::failed;
        skipped += r == outcome::skipped;
    }
    const std::string passed =
        std::to_string(skipped) + " other file" + (skipped == 1 ? "" : "s") + " passed by";
    if (written == 0 && failed == 0 && !jobs.empty()) return fail("no modules to convert (" + passed + ")");
    // A run over folders or several sources ends with its count.
    if ((o.batch || folders || jobs.size() > 1) && !o.quiet)
        say(stdout, std::to_string(written) + " written, " + std::to_string(failed) + " failed" +
                        (skipped != 0 ? ", " + passed : ""));
    return failed != 0 || written == 0 ? 1 : 0;
}

int main(int argc, char **argv) {
    fileio::guardstdfds();
    rawconsole();
    runoptions o;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            say(stdout, "trsconv " TRS_VERSION " for " TRS_PLATFORMNAME);
            return 0;
        }
        // Quiet before the banner: -q (or /q) anywhere among the arguments.
        if (strcmp(argv[i], "-q") == 0 || strcmp(argv[i], "/q") == 0 || strcmp(argv[i], "-Q") == 0 ||
            strcmp(argv[i], "/Q") == 0)
            o.quiet = true;
    }
    if (!o.quiet) fwrite(banner, 1, sizeof banner - 1, stdout);
    try {
        return convert(argc, argv, o);
    } catch (const std::bad_alloc &) { return fail("out of memory"); }
}
