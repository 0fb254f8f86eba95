// trsconv and trsrender as a careless user or a hostile input meets them: the
// same file in and out, symlinks and modes, a full disk, signals, closed
// standard descriptors and endless inputs. Neither may lose or corrupt a file.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "check.h"
#include "convert.h"
#include "progrun.h"
#include "toolrun.h"
#include "trsbuild.h"
#include "xmbuild.h"

namespace {

namespace fs = std::filesystem;
using trstest::progopts;
using trstest::progresult;

// Runs the two built programs as child processes and judges them by exit status or signal, exact
// error text, directory listing and file bytes. Each test gets its own temporary directory from
// the fixture, holding song.xm and song.trs, whose bytes stay in xm and trs for later comparison.
// conv and rend run a program to its end; trstest::prog is used where a test must act while the
// program still runs, with tempappears as the signal that output has begun. Expected conversions
// come from calling convertxm in this process. trsconv ends its messages with \r\n, trsrender with
// \n.
const std::string TRSCONV = TRS_BINARY_DIR "/converter/trsconv";
const std::string TRSRENDER = TRS_BINARY_DIR "/tools/trsrender";

std::string slurp(const fs::path &p) {
    std::vector<uint8_t> b = trstest::readfile(p.string());
    return std::string(b.begin(), b.end());
}

// Reads a little-endian 32-bit value; at + 3 must lie inside b. The uint8_t casts matter because
// char may be signed: the bytes 44 AC 00 00 must give 0xAC44 = 44100, without sign bits from AC
// spreading upwards.
uint32_t le32(const std::string &b, size_t at) {
    return uint32_t{uint8_t(b[at])} | uint32_t{uint8_t(b[at + 1])} << 8 | uint32_t{uint8_t(b[at + 2])} << 16 |
           uint32_t{uint8_t(b[at + 3])} << 24;
}

// A WAV whose header states its own size, and its frame count.
bool completewav(const std::string &w, uint32_t frames) {
    // The size is tested first, so le32 never reads past the end of a short file. For 44100 frames
    // the file has 176444 bytes, with 176436 stored at offset 4 and 176400 at offset 40.
    return w.size() == 44 + size_t{frames} * 4 && w.compare(0, 4, "RIFF") == 0 &&
           le32(w, 4) == w.size() - 8 && le32(w, 40) == w.size() - 44;
}

class FileSafety : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and dir
        // is set only after it has succeeded.
        std::string t = (fs::temp_directory_path() / "trsfilesXXXXXX").string();
        ASSERT_TRUE(mkdtemp(&t[0]));
        dir = t;
        xm = xmtest::buildxm(xmtest::simplexm());
        trs = trstest::build(trstest::simplemodule());
        trstest::writefile((dir / "song.xm").string(), xm);
        trstest::writefile((dir / "song.trs").string(), trs);
    }
    void TearDown() override {
        // The mount has to go before remove_all, since a directory that is still a mount point
        // cannot be removed.
        if (!mounted.empty()) umount(mounted.c_str());
        fs::remove_all(dir);
    }

    // Relative names in args resolve in dir unless the test sets its own cwd. args is a copy, so
    // putting the program in front leaves the caller's list alone.
    progresult conv(std::vector<std::string> args, progopts o = progopts{}) {
        args.insert(args.begin(), TRSCONV);
        if (o.cwd.empty()) o.cwd = dir.string();
        return trstest::runprog(args, o);
    }
    progresult rend(std::vector<std::string> args, progopts o = progopts{}) {
        args.insert(args.begin(), TRSRENDER);
        if (o.cwd.empty()) o.cwd = dir.string();
        return trstest::runprog(args, o);
    }
    // The names in dir, hidden ones included, sorted.
    std::vector<std::string> names(const fs::path &in = {}) {
        // An empty path, the default, stands for dir itself.
        std::vector<std::string> v;
        for (const auto &e : fs::directory_iterator(in.empty() ? dir : in))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // Waits until a hidden temporary of at least minsize bytes appears in dir.
    bool tempappears(uintmax_t minsize) {
        // Gives up after 1000 waits of 10 ms, about ten seconds, so a program that never creates
        // its output fails the test instead of hanging it.
        for (int i = 0; i < 1000; i++) {
            for (const auto &e : fs::directory_iterator(dir)) {
                std::error_code ec;
                // The file may vanish between the listing and the size query. file_size then sets
                // ec and returns the largest uintmax_t, which would pass the minsize test, hence
                // the check of ec after it.
                if (e.path().filename().string()[0] == '.' && fs::file_size(e.path(), ec) >= minsize && !ec)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string convertedtrs() const {
        convresult r = convertxm(xm.data(), xm.size(), convoptions{});
        return std::string(r.trs.begin(), r.trs.end());
    }

    fs::path dir;
    // Stays empty unless a test has mounted something; TearDown unmounts whatever is named here.
    std::string mounted;
    std::vector<uint8_t> xm, trs;
};

TEST_F(FileSafety, TheInputIsNeverTheOutput) {
    // A hard link shares the inode under another name, so comparing paths, even resolved ones,
    // would not reveal that it is the input.
    fs::create_hard_link(dir / "song.xm", dir / "hard.xm");
    fs::create_symlink("song.xm", dir / "soft.trs");
    fs::create_symlink("song.trs", dir / "soft.wav");
    // The pair hard and soft is given without extensions: it stands for hard.xm and soft.trs, and
    // both lead to the data of song.xm.
    struct {
        bool render;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {false, {"song.xm", "song.xm"}, "cannot write song.xm: it is the input file\r\n"},
        {false, {"song.xm", "./song.xm"}, "cannot write ./song.xm: it is the input file\r\n"},
        {false,
         {"song.xm", dir.string() + "/hard.xm"},
         "cannot write " + dir.string() + "/hard.xm: it is the input file\r\n"},
        {false, {"hard", "soft"}, "cannot write soft.trs: it is the input file\r\n"},
        {true, {"song.xm", "song.xm"}, "trsrender: cannot write song.xm: it is the input file\n"},
        {true,
         {"-s", "1", "song.trs", "./soft.wav"},
         "trsrender: cannot write ./soft.wav: it is the input file\n"},
        // trsrender song.trs - >>song.trs
        {true,
         {"-s", "1", "song.trs", "-"},
         "trsrender: cannot write standard output: it is the input file\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        progopts o;
        // Appending leaves the contents of song.trs in place when the output is opened, so the
        // program still has a module to read.
        if (c.args.back() == "-") o.appendout = (dir / "song.trs").string();
        progresult r = c.render ? rend(c.args, o) : conv(c.args, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // A refusal must come before any damage: both inputs keep their bytes after every case,
        // and the listing shows that no temporary or new output stayed behind.
        EXPECT_EQ(slurp(dir / "song.xm"), std::string(xm.begin(), xm.end()));
        EXPECT_EQ(slurp(dir / "song.trs"), std::string(trs.begin(), trs.end()));
        EXPECT_EQ(names(),
                  std::vector<std::string>({"hard.xm", "soft.trs", "soft.wav", "song.trs", "song.xm"}));
    }
}

// Both tools write through a symlink to its target, keep the link and keep an
// existing file's mode.
TEST_F(FileSafety, SymlinksAndModesAreKept) {
    fs::create_directory(dir / "real");
    for (bool render : {false, true}) {
        SCOPED_TRACE(render ? "trsrender" : "trsconv");
        const std::string ext = render ? ".wav" : ".trs";
        const std::string link = "link" + ext, dangling = "dangling" + ext, kept = "kept" + ext;
        fs::path target = dir / "real" / ("target" + ext), fresh = dir / "real" / ("fresh" + ext);
        trstest::writefile(target.string(), {'o', 'l', 'd'});
        fs::create_symlink("real/target" + ext, dir / link);
        // This link points to a file that does not exist yet, so the tool has to create real/fresh
        // and leave the link as a link.
        fs::create_symlink("real/fresh" + ext, dir / dangling);
        trstest::writefile((dir / kept).string(), {'o', 'l', 'd'});
        // The two modes differ from each other and from the 0644 that a new file gets under the
        // common umask 022, so a replacement with default permissions would show.
        chmod((dir / kept).c_str(), 0640);
        chmod(target.c_str(), 0600);
        for (const std::string &out : {link, dangling, kept}) {
            progresult r = render ? rend({"-q", "-s", "1", "song.xm", out}) : conv({"song.xm", out});
            EXPECT_EQ(r.status, 0) << out << r.err;
        }
        EXPECT_TRUE(fs::is_symlink(dir / link));
        EXPECT_TRUE(fs::is_symlink(dir / dangling));
        for (const fs::path &p : {target, fresh, dir / kept}) {
            std::string b = slurp(p);
            EXPECT_TRUE(render ? completewav(b, 44100) : b == convertedtrs()) << p;
        }
        struct stat sb;
        ASSERT_EQ(stat(target.c_str(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 0777, 0600u);
        ASSERT_EQ(stat((dir / kept).c_str(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 0777, 0640u);
        ASSERT_EQ(stat(fresh.c_str(), &sb), 0);
        // umask can only be read by setting it, so it is set to 0 and put back at once. With 022
        // the expected mode is 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(sb.st_mode & 0777, 0666u & ~mask);  // a new file: as any new file
    }
    EXPECT_EQ(names(dir / "real"),
              std::vector<std::string>({"fresh.trs", "fresh.wav", "target.trs", "target.wav"}));
}

// Messages go nowhere when standard error is closed, never into the output.
TEST_F(FileSafety, ClosedStandardErrorReceivesNothingOfTheOutput) {
    xmtest::xmmod m = xmtest::simplexm();
    m.insnum = 3;  // the converter warns about the instruments it drops
    std::vector<uint8_t> warned = xmtest::buildxm(m);
    trstest::writefile((dir / "warned.xm").string(), warned);
    convresult expect = convertxm(warned.data(), warned.size(), convoptions{});
    ASSERT_FALSE(expect.warnings.empty());
    progopts closed;
    // With descriptor 2 closed, a later open may be given that number, and a message written to
    // standard error would then land in the output file. The byte comparison below would show it.
    closed.closeerr = true;
    progresult r = conv({"warned.xm"}, closed);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(slurp(dir / "warned.trs"), std::string(expect.trs.begin(), expect.trs.end()));
    r = rend({"-s", "1", "warned.xm", "warned.wav"}, closed);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(completewav(slurp(dir / "warned.wav"), 44100));
}

// Stopped by a signal, a program leaves neither a temporary nor a changed
// destination. trsconv is held while it reads a FIFO, after its output exists.
// A file size limit (SIGXFSZ) makes the write fail instead, with its message.
TEST_F(FileSafety, SignalsRemoveTheTemporary) {
    // If the reader of the FIFO is gone, a write then returns an error instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    trstest::writefile((dir / "out.trs").string(), {'o', 'l', 'd'});
    trstest::writefile((dir / "out.wav").string(), {'o', 'l', 'd'});
    ASSERT_EQ(mkfifo((dir / "fifo.xm").c_str(), 0600), 0);
    const std::vector<std::string> before = names();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(sig));
        progopts o;
        o.cwd = dir.string();
        if (sig == SIGXFSZ) {
            std::string trsout = convertedtrs();
            ASSERT_GT(trsout.size(), 400u);  // room for the banner below the limit
            // The limit lies 100 bytes below the full output, so the conversion cannot be written
            // whole.
            o.filelimit = trsout.size() - 100;
            progresult r = conv({"song.xm", "out.trs"}, o);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "cannot write out.trs: File too large\r\n");
            // 1 MiB is about 6 seconds of sound at 176400 bytes a second, so a render of 1800
            // seconds is bound to hit it.
            o.filelimit = 1 << 20;
            r = rend({"-q", "-s", "1800", "song.trs", "out.wav"}, o);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "trsrender: cannot write out.wav: File too large\n");
        } else {
            {
                trstest::prog p({TRSCONV, "fifo.xm", "out.trs"}, o);
                // Opening a FIFO for writing blocks until a reader has opened it, so past this
                // line trsconv is known to be running.
                int fd = open((dir / "fifo.xm").c_str(), O_WRONLY);
                ASSERT_GE(fd, 0);
                // All but the last byte: trsconv waits for the rest with its output open.
                ASSERT_EQ(write(fd, xm.data(), xm.size() - 1), static_cast<ssize_t>(xm.size() - 1));
                // Size 0 is enough here: trsconv is still waiting for input and has only created
                // its output.
                EXPECT_TRUE(tempappears(0));
                p.kill(sig);
                progresult r = p.wait();
                // The descriptor stays open until the program has ended. Closing it sooner would
                // give trsconv an end of file, and it could finish before the signal arrived.
                close(fd);
                EXPECT_EQ(r.signal, sig);
            }
            trstest::prog p({TRSRENDER, "-q", "-s", "1800", "song.trs", "out.wav"}, o);
            // At least one byte must be there, so the signal arrives after writing has begun; 1800
            // seconds of sound leave plenty still to write.
            EXPECT_TRUE(tempappears(1));
            p.kill(sig);
            EXPECT_EQ(p.wait().signal, sig);
        }
        // The state is the same after every signal, so each round also starts from the two old
        // files and no leftovers.
        EXPECT_EQ(names(), before);
        EXPECT_EQ(slurp(dir / "out.trs"), "old");
        EXPECT_EQ(slurp(dir / "out.wav"), "old");
    }
}

// Two renders to one name: the file is whole, never a mix of both.
TEST_F(FileSafety, ConcurrentRendersLeaveOneCompleteFile) {
    progopts o;
    o.cwd = dir.string();
    trstest::prog longer({TRSRENDER, "-q", "-s", "1800", "song.trs", "out.wav"}, o);
    // The second render must not start until the first has its temporary, or the two would not
    // overlap.
    ASSERT_TRUE(tempappears(1));
    progresult r = rend({"-q", "-s", "2", "song.trs", "out.wav"});
    EXPECT_EQ(r.status, 0);
    longer.kill(SIGTERM);
    longer.wait();
    // The short render finished while the long one was still at work, so the file must be its
    // 88200 frames, 352844 bytes. Any data from the stopped render would break the size or the
    // header fields.
    EXPECT_TRUE(completewav(slurp(dir / "out.wav"), 88200));
}

// An endless or random input is refused from its first bytes or at the size
// limit, with a message and status 1, not after exhausting memory.
TEST_F(FileSafety, EndlessInputsAreRefused) {
    // The feeding thread below writes until the program closes its end. With SIGPIPE ignored that
    // last write returns -1 and ends the loop instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    fs::create_symlink("/dev/zero", dir / "zero.xm");
    fs::create_symlink("/dev/urandom", dir / "random.xm");
    const std::string notxm = "not a module (no XM, MOD or S3M signature)";
    EXPECT_EQ(conv({"zero"}).err, "zero.xm: " + notxm + "\r\n");
    EXPECT_EQ(conv({"random.xm"}).err, "random.xm: " + notxm + "\r\n");
    EXPECT_EQ(rend({"zero.xm", "out.wav"}).err, "trsrender: zero.xm: " + notxm + "\n");
    EXPECT_EQ(rend({"random.xm", "out.wav"}).err, "trsrender: random.xm: " + notxm + "\n");

    // A FIFO that starts like an XM file and never ends.
    ASSERT_EQ(mkfifo((dir / "endless.xm").c_str(), 0600), 0);
    for (bool render : {false, true}) {
        progopts o;
        o.cwd = dir.string();
        trstest::prog p(render ? std::vector<std::string>{TRSRENDER, "endless.xm", "out.wav"}
                               : std::vector<std::string>{TRSCONV, "endless.xm"},
                        o);
        // The feeder needs its own thread: its open blocks until the program opens the FIFO, and
        // its writes block whenever the pipe is full.
        std::thread feed([&] {
            int fd = open((dir / "endless.xm").c_str(), O_WRONLY);
            if (fd < 0) return;
            std::vector<uint8_t> chunk(1 << 20);
            // Only the first chunk carries the module. Its bytes are zeroed after the first write,
            // so the rest of the stream is zeros, and xm must fit in the 1 MiB chunk.
            memcpy(chunk.data(), xm.data(), xm.size());
            while (write(fd, chunk.data(), chunk.size()) > 0) memset(chunk.data(), 0, xm.size());
            close(fd);
        });
        // wait comes before join because the feeder ends only once the program has stopped
        // reading.
        progresult r = p.wait();
        feed.join();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, render ? "trsrender: cannot read endless.xm: larger than 256 MiB\n"
                                : "cannot read endless.xm: larger than 256 MiB\r\n");
    }
    // No out.wav, converted file or temporary may remain from any of the refused runs.
    EXPECT_EQ(names(),
              std::vector<std::string>({"endless.xm", "random.xm", "song.trs", "song.xm", "zero.xm"}));
}

// On a full disk the existing output stays as it was and nothing is left.
TEST_F(FileSafety, FullDiskKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    fs::path disk = dir / "disk";
    fs::create_directory(disk);
    // Two old files of 100000 bytes leave roughly 60 KB of the 262144, while ten seconds of WAV
    // need 1764044 bytes.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    // Recorded right after the mount, so TearDown detaches the disk even when a later check fails.
    mounted = disk.string();
    std::vector<uint8_t> old(100000, 7);
    trstest::writefile((disk / "old.wav").string(), old);
    trstest::writefile((disk / "old.trs").string(), old);
    progresult r = rend({"-q", "-s", "10", "song.trs", "disk/old.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trsrender: cannot write disk/old.wav: No space left on device\n");
    xmtest::xmmod m = xmtest::simplexm();
    // 300000 points, at a byte each in the XM, are more than the whole disk can hold.
    m.instruments[0].samples[0] = xmtest::ramp(300000);
    trstest::writefile((dir / "big.xm").string(), xmtest::buildxm(m));
    r = conv({"big.xm", "disk/old.trs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cannot write disk/old.trs: No space left on device\r\n");
    EXPECT_EQ(trstest::readfile((disk / "old.wav").string()), old);
    EXPECT_EQ(trstest::readfile((disk / "old.trs").string()), old);
    EXPECT_EQ(names(disk), std::vector<std::string>({"old.trs", "old.wav"}));
}

}  // namespace
