// The trsconv program, run as a user runs it in a fresh directory: banner and
// usage, switches, names, messages, exit status, and a destination that is
// replaced only by a complete file.
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "convhelp.h"
#include "modbuild.h"
#include "platformname.h"
#include "s3mbuild.h"

namespace {

namespace fs = std::filesystem;

// The program under test may be another platform's build (the Windows one under wine).
std::string platform() {
    // An unset or an empty variable gives the name of the platform this test was built for. The
    // name has to match the program that TRSCONV_EXE selects, since the banner and the --version
    // line are compared with it byte for byte.
    const char *p = getenv("TRSCONV_PLATFORM");
    return p != nullptr && *p != 0 ? p : TRS_PLATFORMNAME;
}

// Built once, before any test runs, so a later change of the environment does not reach it. Runs
// without -q start their standard output with it, even those that are refused, except --version.
const std::string banner = "\r\n--- TRSCONV for Tarsle/" + platform() +
                           " ---\r\nXM to TRS module converter\r\nby the tarsle team\r\n"
                           "we are very good.\r\n\r\n";

// Compared whole, so any change to the program's help text has to be made here too, down to the
// spaces and the CR LF line ends.
const std::string usage =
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

// Binary mode keeps the CR LF pairs that the comparisons count on. A file that cannot be opened
// reads as an empty string, the same as an empty file, so tests that care about existence ask
// files() or fs::exists.
std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The folder has to exist already, as opening a stream creates none,
// and a failed write shows only in what the test finds later.
void spit(const fs::path &p, const std::vector<uint8_t> &b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// One finished run: status is the exit code, or -1 when the shell did not exit normally; out and
// err are the raw bytes of the two streams.
struct run {
    int status;
    std::string out, err;
};

// Each test gets its own temporary root. The program works in root/work while its captured streams
// go to root itself, so files() lists sources and results without the captures among them.
class Cli : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X in place, so it needs a writable string
        // with the X at its very end. If it fails, the assertion keeps the test body from running.
        std::string t = (fs::temp_directory_path() / "trsconvcliXXXXXX").string();
        ASSERT_TRUE(mkdtemp(&t[0]));
        root = t;
        dir = root / "work";
        fs::create_directory(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs trsconv in dir; args are passed through the shell as written. The
    // environment may name another build of the program (the Windows one).
    run trsconv(const std::string &args) {
        // An empty variable counts as unset here too. The command changes directory before it
        // starts the program, so a path given this way should be absolute.
        const char *other = getenv("TRSCONV_EXE");
        const std::string exe = other != nullptr && *other != 0 ? other : TRSCONV_EXE;
        // The redirections use absolute paths because they are opened after the cd. Only dir, the
        // program and the capture files are quoted; args stay open to the shell, which lets a case
        // pass '' or a printf substitution. Input from /dev/null keeps a program that reads from
        // waiting on a terminal.
        std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' " + args + " >'" +
                          (root / "out").string() + "' 2>'" + (root / "err").string() + "' </dev/null";
        int rc = system(cmd.c_str());
        return run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(root / "out"), slurp(root / "err")};
    }
    // The bytes are an XM whatever the name says, so a test can put XM content behind another
    // extension.
    void song(const std::string &name, const xmtest::xmmod &m = xmtest::simplexm()) {
        spit(dir / name, xmtest::buildxm(m));
    }
    // The files in dir and below, as sorted relative names.
    std::vector<std::string> files() {
        std::vector<std::string> v;
        // Folders are left out of the list, so a test that makes one need not expect it, and an
        // unwanted empty folder would not show here.
        for (const auto &e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) v.push_back(fs::relative(e.path(), dir).generic_string());
        // Directory iteration has no defined order; expected lists must therefore be in plain byte
        // order, where "music/song.xm" comes before "song.xm".
        std::sort(v.begin(), v.end());
        return v;
    }
    // Checks the whole written file as a module before handing back its fixed part. A file that is
    // too short fails the expectation and gives an all-zero header, so the caller goes on without
    // reading past the end. The copy avoids relying on the alignment of the string's bytes.
    trsheader header(const std::string &name) {
        std::string b = slurp(dir / name);
        trsheader h{};
        EXPECT_GE(b.size(), sizeof h);
        if (b.size() >= sizeof h) memcpy(&h, b.data(), sizeof h);
        EXPECT_EQ(checkmodule(reinterpret_cast<const uint8_t *>(b.data()), b.size()), "");
        return h;
    }

    fs::path root, dir;
};

// Running without a source is a failure by exit status, yet the help goes to standard output and
// standard error stays empty. Asking for help gives the same text with status 0, even beside a
// valid switch and a name that does not exist.
TEST_F(Cli, NoArgumentsPrintsBannerAndUsage) {
    run r = trsconv("");
    EXPECT_EQ(r.out, banner + usage);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(trsconv("''").out, banner + usage);  // an empty name is no name
    for (const char *help : {"-h", "--help", "-p3 --help song"}) {
        r = trsconv(help);
        EXPECT_EQ(r.out, banner + usage) << help;
        EXPECT_EQ(r.status, 0) << help;
    }
    r = trsconv("--version");
    EXPECT_EQ(r.out, "trsconv " + std::string(TRS_PROJECT_VERSION) + " for " + platform() + "\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(files().empty());
}

// The name is given without its extension, so this also covers finding song.xm and deriving
// song.trs from it. The file must equal the core's output byte for byte, which leaves the program
// nothing of its own to add.
TEST_F(Cli, ConvertsAndReportsTheDestination) {
    song("song.xm");
    run r = trsconv("song");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + "song.trs written\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), std::vector<std::string>({"song.trs", "song.xm"}));
    convresult core = convtest::convertbytes(xmtest::buildxm(xmtest::simplexm()));
    EXPECT_EQ(slurp(dir / "song.trs"), std::string(core.trs.begin(), core.trs.end()));
    // Only the owner's bits are compared, because those of group and others can depend on the
    // umask. The owner must be able to read and write the result but not execute it.
    EXPECT_EQ(fs::status(dir / "song.trs").permissions() & fs::perms::owner_all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Cli, Switches) {
    song("song.xm");
    // A row gives the panning mode and the sample storage expected, or pan -1 with the exact
    // message. For "-p12 song" the mode is 1: the first digit decides and the rest is passed over.
    // In contrast, "-qq" is refused, so trailing characters are not ignored for every switch.
    struct {
        std::string args;
        int pan;  // -1: refused
        bool delta;
        std::string err;
    } cases[] = {
        {"-P3 song", 3, true, ""},
        {"/p3 song", 3, true, ""},
        {"song -p4", 4, true, ""},  // switches and names in any order
        {"-p12 song", 1, true, ""},
        {"-p5 song", 5, true, ""},
        {"-d+ song", 0, false, ""},
        {"-d- song", 0, true, ""},
        {"-d song", 0, true, ""},
        {"-D+ -dx song", 0, true, ""},  // the last one counts
        {"-p6 song", -1, false, "invalid panning type! (-p6)\r\n"},
        {"-p song", -1, false, "invalid panning type! (-p)\r\n"},
        {"-x song", -1, false, "invalid switch! (-x)\r\n"},
        {"-qq song", -1, false, "invalid switch! (-qq)\r\n"},
        {"- song", -1, false, "invalid switch! (-)\r\n"},
        {"\"$(printf '%s\\033[2J' -)\" song", -1, false,
         "invalid switch! (-\\x1b[2J)\r\n"},  // named, escaped
        {"song -o", -1, false, "invalid switch! (-o needs the folder to write into)\r\n"},
        {"song a b", -1, false,
         "invalid parameter! (b: more than two names; -o outdir converts several sources)\r\n"},
        {"-x -p9 a b c", -1, false, "invalid switch! (-x)\r\n"},  // the first error stops
    };
    // The starting panning of the first two channels for modes 0 to 5. With "song -p4" row 4
    // applies, so channel 0 must hold 64 and channel 1 must hold 192. Modes 0 and 5 both give 128
    // for the two, and the fixed panning flag tells them apart.
    const uint8_t tables[6][2] = {{128, 128}, {0, 255}, {64, 192}, {0, 255}, {64, 192}, {128, 128}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.args);
        // Without this, a result left by the case before could pass for this one's, and a refused
        // case would find a second file. Removing a file that is not there is no error, which the
        // first round needs.
        fs::remove(dir / "song.trs");
        run r = trsconv(t.args);
        EXPECT_EQ(r.err, t.err);
        if (t.pan < 0) {
            EXPECT_NE(r.status, 0);
            EXPECT_EQ(r.out, banner);
            EXPECT_EQ(files(), std::vector<std::string>{"song.xm"});
            continue;
        }
        EXPECT_EQ(r.status, 0);
        trsheader h = header("song.trs");
        EXPECT_EQ(h.initpan[0], tables[t.pan][0]);
        EXPECT_EQ(h.initpan[1], tables[t.pan][1]);
        EXPECT_EQ((h.flags & TRS_FLAG_FIXEDPAN) != 0, t.pan != 0);
        EXPECT_EQ((h.flags & TRS_FLAG_DELTA) != 0, t.delta);
    }
}

// Tracker-faithful output by default; -c writes what the core's classic mode
// writes, refusing what it refuses.
TEST_F(Cli, ClassicSwitch) {
    // Version 0x0103 converts in the default mode, as the last row shows; the refusal of the same
    // version under -c is checked in RefusedSources.
    xmtest::xmmod old = xmtest::simplexm();
    old.version = 0x0103;
    song("song.xm");
    song("old.xm", old);
    const struct {
        std::string args, source, dest;
        bool classic;
    } cases[] = {
        {"song", "song.xm", "song.trs", false},
        {"-c song", "song.xm", "song.trs", true},
        {"/C -d+ song", "song.xm", "song.trs", true},
        {"old", "old.xm", "old.trs", false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.args);
        run r = trsconv(t.args);
        ASSERT_EQ(r.status, 0) << r.err;
        convoptions opt;
        opt.classic = t.classic;
        // Taken from the arguments, so the core gets the options the program was given: "/C -d+
        // song" contains "-d+" and makes delta false, while the other rows keep it true.
        opt.delta = t.args.find("-d+") == std::string::npos;
        std::string xm = slurp(dir / t.source);
        convresult core = convtest::convertbytes(std::vector<uint8_t>(xm.begin(), xm.end()), opt);
        EXPECT_EQ(slurp(dir / t.dest), std::string(core.trs.begin(), core.trs.end()));
        EXPECT_EQ((header(t.dest).flags & TRS_FLAG_FAITHFUL) != 0, !t.classic);
        fs::remove(dir / t.dest);
    }
}

// A name without extension finds the MOD beside it; classic playback stays XM's.
TEST_F(Cli, ModSources) {
    modtest::modsong m;
    m.samples.push_back(modtest::square("lead", 32));
    const std::vector<uint8_t> mod = modtest::buildmod(m);
    spit(dir / "tune.mod", mod);
    run r = trsconv("tune");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + "tune.trs written\r\n");
    EXPECT_EQ(r.err, "");
    convresult core = convertmodule(mod.data(), mod.size(), {});
    EXPECT_EQ(slurp(dir / "tune.trs"), std::string(core.trs.begin(), core.trs.end()));
    // Removed so that the file list at the end proves the refused run wrote nothing. The message
    // names tune.mod although the argument was only "tune", which shows the search had already
    // settled on that file.
    fs::remove(dir / "tune.trs");
    r = trsconv("-c tune");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tune.mod: classic playback is for XM only\r\n");
    EXPECT_EQ(files(), std::vector<std::string>({"tune.mod"}));
}

// Without a second name the result goes to the current directory under the source's base name. A
// second name without an extension gets .trs, one with an extension is kept as it is, and a folder
// receives the base name. music/tune.mod holds XM bytes, so its conversion also shows that the
// extension does not decide the format.
TEST_F(Cli, NamingRules) {
    fs::create_directory(dir / "music");
    fs::create_directory(dir / "outdir");
    song("song.xm");
    song("music/song.xm");
    song("music/tune.mod");
    struct {
        std::string args, dest;
    } cases[] = {
        {"song", "song.trs"},
        {"music/song.xm", "song.trs"},  // the current directory, not music
        {"music/song", "song.trs"},
        {"song.xm out", "out.trs"},
        {"song.xm out.bin", "out.bin"},
        {"song.xm outdir/", "outdir/song.trs"},
        {"song.xm outdir", "outdir/song.trs"},  // an existing folder is a folder
        {"song.xm outdir/x", "outdir/x.trs"},
        {"music/tune.mod", "tune.trs"},
        {"'" + (dir / "music/song.xm").string() + "'", "song.trs"},  // an absolute path is a name
        {"song.xm '" + (dir / "outdir").string() + "/abs'", "outdir/abs.trs"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.args);
        run r = trsconv(t.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::exists(dir / t.dest));
        std::string shown = t.dest;
        // The message shows the destination as it was asked for: relative in most rows, but
        // absolute in the row whose second name is an absolute path. An absolute source does not
        // make the destination absolute.
        if (t.args.find("/abs") != std::string::npos) shown = (dir / t.dest).string();
        EXPECT_EQ(r.out, banner + shown + " written\r\n");
        // Several rows expect the same song.trs, so each has to start without it for the existence
        // check to mean anything. The list after the loop then shows that no row wrote a file
        // elsewhere.
        fs::remove(dir / t.dest);
    }
    EXPECT_EQ(files(), std::vector<std::string>({"music/song.xm", "music/tune.mod", "song.xm"}));
}

TEST_F(Cli, RefusedSources) {
    xmtest::xmmod old = xmtest::simplexm();
    old.version = 0x0103;
    song("old.xm", old);
    spit(dir / "text.xm", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    fs::create_directory(dir / "folder.xm");
    std::vector<uint8_t> cut = xmtest::buildxm(xmtest::simplexm());
    cut.resize(cut.size() - 3);  // inside the sample data
    spit(dir / "cut.xm", cut);
    // The rows also fix which error wins. With a missing destination folder, old.xm under /C is
    // still refused for its version, but cut.xm is reported for the destination rather than for
    // its missing data. The length limit applies to the completed name: 257 letters plus ".xm"
    // make 260, one over 259.
    struct {
        std::string args, err;
    } cases[] = {
        {"missing", "cannot read missing.xm (from \"missing\"): No such file or directory\r\n"},
        {"missing.xm", "cannot read missing.xm: No such file or directory\r\n"},
        {"folder", "cannot read folder.xm (from \"folder\"): Is a directory\r\n"},
        {"text", "text.xm: not a module (no XM, MOD or S3M signature)\r\n"},
        {"-c old", "old.xm: XM version 0x0103 is too old (0x0104 or later needed)\r\n"},
        {"cut", "cut.xm: source ends early (in the data of sample 0 of instrument 1)\r\n"},
        {"/C old.xm nodir/x", "old.xm: XM version 0x0103 is too old (0x0104 or later needed)\r\n"},
        {"cut.xm nodir/x", "cannot write nodir/x.trs: No such file or directory\r\n"},
        {"cut.xm cut.xm", "cannot write cut.xm: it is the input file\r\n"},
        {std::string(300, 'a'), "file name too long (at most 259 characters)\r\n"},
        {std::string(257, 'a'), "file name too long (at most 259 characters)\r\n"},  // with ".xm"
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.args);
        run r = trsconv(t.args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, t.err);
        // Checked after every row, so no refusal may leave a result or a temporary file. folder.xm
        // is missing from the list because it is a directory.
        EXPECT_EQ(files(), std::vector<std::string>({"cut.xm", "old.xm", "text.xm"}));
    }
}

// The old destination holds three known bytes, so any early truncation or partial write would
// show. The source is readable but refused by the converter, which puts the failure after the file
// has been found.
TEST_F(Cli, AFailedRunLeavesTheDestinationAlone) {
    xmtest::xmmod bad = xmtest::simplexm();
    bad.instruments[0].samples.clear();
    song("bad.xm", bad);
    song("good.xm");
    spit(dir / "out.trs", {'o', 'l', 'd'});
    run r = trsconv("bad out");
    EXPECT_EQ(r.err, "bad.xm: no instruments\r\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(slurp(dir / "out.trs"), "old");
    EXPECT_EQ(files(), std::vector<std::string>({"bad.xm", "good.xm", "out.trs"}));  // no temporary left

    // A destination that cannot be replaced is reported, and nothing is left behind.
    fs::create_directory(dir / "taken.trs");
    // "taken" itself is not a folder, so it becomes taken.trs, which is one. The source converts,
    // so this failure comes from the destination alone.
    r = trsconv("good taken");
    EXPECT_EQ(r.err, "cannot write taken.trs: Is a directory\r\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(files(), std::vector<std::string>({"bad.xm", "good.xm", "out.trs"}));

    r = trsconv("good out");  // success replaces it whole
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(slurp(dir / "out.trs").size(), size_t{TRS_FIXEDSIZE});
}

// A warning does not make the run fail: the status stays 0 and the file is written. The header
// must count the one instrument that was kept, not the three the source announced.
TEST_F(Cli, WarningsGoToStandardError) {
    xmtest::xmmod m = xmtest::simplexm();
    m.insnum = 3;  // two more instruments than the file holds
    song("short.xm", m);
    run r = trsconv("short");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "short.xm: warning: source ends inside instrument 2 of 3: instruments from 2 on dropped\r\n");
    EXPECT_EQ(r.out, banner + "short.trs written\r\n");
    EXPECT_EQ(header("short.trs").insnum, 1u);
}

// Several sources and folders in one run: each message names its file, a
// folder's other files are passed by, the run ends with its count, and the
// status is 1 when any source failed.
TEST_F(Cli, FoldersAndSeveralSources) {
    xmtest::xmmod bad = xmtest::simplexm();
    bad.instruments[0].samples.clear();
    std::vector<uint8_t> cut = xmtest::buildxm(xmtest::simplexm());
    cut.resize(cut.size() - 3);
    for (const char *d : {"songs", "songs/sub", "more", "empty", "out"}) fs::create_directory(dir / d);
    song("songs/good.xm");
    song("songs/bad.xm", bad);
    spit(dir / "songs/cut.xm", cut);
    spit(dir / "songs/notes.txt", {'h', 'i'});
    // Valid songs that must not be taken when songs is scanned: one has a name starting with a
    // dot, the other lies a level deeper. Neither is converted nor counted, so the "1 other file"
    // in the summary is notes.txt alone.
    song("songs/.hidden.xm");
    song("songs/sub/deeper.xm");
    song("more/good.xm");
    song("more/other.xm");
    // Joined as badmsg + cutmsg below, so the messages must come in name order, bad.xm before
    // cut.xm.
    const std::string badmsg = "songs/bad.xm: no instruments\r\n",
                      cutmsg =
                          "songs/cut.xm: source ends early (in the data of sample 0 of instrument 1)\r\n";
    // For the folder songs the count is one written (good), two failed (bad and cut) and one
    // passed by (notes.txt). The same notes.txt is an error when it is named directly. When two
    // sources lead to one destination the first keeps it: more/good.xm makes out/good.trs, and
    // songs/good.xm is then refused with status 1.
    struct {
        std::string args;
        int status;
        std::string out, err;
        std::vector<std::string> made;
    } cases[] = {
        {"-o out songs",
         1,
         banner + "out/good.trs written\r\n1 written, 2 failed, 1 other file passed by\r\n",
         badmsg + cutmsg,
         {"out/good.trs"}},
        {"songs/",
         1,
         banner + "good.trs written\r\n1 written, 2 failed, 1 other file passed by\r\n",
         badmsg + cutmsg,
         {"good.trs"}},
        {"songs out",
         1,
         banner + "out/good.trs written\r\n1 written, 2 failed, 1 other file passed by\r\n",
         badmsg + cutmsg,
         {"out/good.trs"}},
        {"-q -o out songs", 1, "", badmsg + cutmsg, {"out/good.trs"}},
        {"/Q more -o out", 0, "", "", {"out/good.trs", "out/other.trs"}},
        {"-oout more/good more/other.xm",
         0,
         banner + "out/good.trs written\r\nout/other.trs written\r\n2 written, 0 failed\r\n",
         "",
         {"out/good.trs", "out/other.trs"}},
        {"-q -o out more/good songs/bad.xm missing",
         1,
         "",
         "songs/bad.xm: no instruments\r\ncannot read missing.xm (from \"missing\"): No such file or "
         "directory\r\n",
         {"out/good.trs"}},
        {"-q -o out more songs/good.xm",
         1,
         "",
         "songs/good.xm: not converted: out/good.trs was written from another source in this run\r\n",
         {"out/good.trs", "out/other.trs"}},
        {"-q -o out songs/sub", 0, "", "", {"out/deeper.trs"}},
        {"-q -o out empty", 1, "", "empty: no files in this folder\r\n", {}},
        {"-q -o out songs/notes.txt",
         1,
         "",
         "songs/notes.txt: not a module (no XM, MOD or S3M signature)\r\n",
         {}},
        {"-q -o nowhere songs", 1, "", "cannot write into nowhere: No such file or directory\r\n", {}},
        {"-q songs out.trs",
         1,
         "",
         "cannot write out.trs: a folder of sources needs a folder to write into\r\n",
         {}},
    };
    // Taken before the first run; each round deletes what it made, so this list holds for every
    // row.
    const std::vector<std::string> sources = files();
    for (const auto &t : cases) {
        SCOPED_TRACE(t.args);
        run r = trsconv(t.args);
        EXPECT_EQ(r.status, t.status);
        EXPECT_EQ(r.out, t.out);
        EXPECT_EQ(r.err, t.err);
        std::vector<std::string> want = sources;
        want.insert(want.end(), t.made.begin(), t.made.end());
        // The made files are appended at the end, while files() returns a sorted list, so the two
        // compare equal only after this sort.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(files(), want);
        for (const std::string &m : t.made) {
            // Called for its checks on the file; the returned header is not needed. The removal
            // after it lets the next row write the same name afresh.
            header(m);
            fs::remove(dir / m);
        }
    }
}

// A folder is scanned for every format the core recognises, not by extension:
// an S3M named .bin is taken (converted, or refused with the core's reason,
// as the core reads it), a text file named .xm is passed by.
TEST_F(Cli, FoldersTakeWhatTheCoreRecognises) {
    fs::create_directory(dir / "mixed");
    fs::create_directory(dir / "out");
    spit(dir / "mixed/tune.bin", s3mtest::builds3m(s3mtest::simples3m()));
    spit(dir / "mixed/notes.xm", {'h', 'i'});
    run r = trsconv("-o out mixed");
    // Either outcome is accepted, a written tune.trs or a refusal that names tune.bin, so the two
    // streams are searched together. What matters is that the file was not silently skipped.
    EXPECT_NE((r.out + r.err).find("tune"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find(", 1 other file passed by\r\n"), std::string::npos) << r.out;
    // A passed-by file appears only in the count, without a message of its own.
    EXPECT_EQ(r.err.find("notes"), std::string::npos) << r.err;
}

}  // namespace
