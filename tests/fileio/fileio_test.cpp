// The file library: the walker's choice and order of files, and the reader's
// size limit and first-bytes judgement on files and on pipes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "findfiles.h"
#include "inputfile.h"

namespace {

namespace fs = std::filesystem;

// Runs the file library against real files and pipes. Each test gets its own temporary folder,
// fills it through put, calls findfiles or readwhole on paths below it, and compares the returned
// list, bytes, failure kind and cause. The folder goes away with its contents after the test.
class FileIo : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template must be a writable string; dir
        // takes the finished name only afterwards.
        std::string t = (fs::temp_directory_path() / "trsfileioXXXXXX").string();
        ASSERT_TRUE(mkdtemp(&t[0]));
        dir = t;
    }
    void TearDown() override { fs::remove_all(dir); }
    void put(const std::string &name, const std::string &bytes) {
        fs::create_directories((dir / name).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    fs::path dir;
};

TEST_F(FileIo, FindFilesByExtensionSortedWithoutHiddenOnes) {
    for (const char *f :
         {"b/c.xm", "b/A.XM", "b/.e.xm", ".hidden/d.xm", "top.xm", "notes.txt", "b/deep/f.Xm"})
        put(f, "x");
    const std::string d = dir.generic_string();
    // The extension matches in either case, while the order is by byte value: A.XM comes before
    // c.xm.
    EXPECT_EQ(fileio::findfiles(d, ".xm"),
              std::vector<std::string>({d + "/b/A.XM", d + "/b/c.xm", d + "/b/deep/f.Xm", d + "/top.xm"}));
    // With false the walk stays in the top folder, so nothing from b appears.
    EXPECT_EQ(fileio::findfiles(d, "", false), std::vector<std::string>({d + "/notes.txt", d + "/top.xm"}));
    EXPECT_TRUE(fileio::findfiles(d + "/missing", "").empty());
    EXPECT_TRUE(fileio::findfiles(d + "/top.xm", "").empty());  // a file is no folder
}

TEST_F(FileIo, ReadWholeHoldsTheLimitOnFilesAndPipes) {
    put("ten", "0123456789");
    const std::string ten = (dir / "ten").string();
    fileio::readresult r = fileio::readwhole(ten, 10);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "0123456789");
    EXPECT_TRUE(r.id.known);
    // The limit is inclusive: ten bytes pass at 10 and fail at 9.
    r = fileio::readwhole(ten, 9);
    EXPECT_EQ(r.fail, fileio::readfail::toolarge);
    EXPECT_EQ(r.cause, "larger than 9 bytes");
    EXPECT_TRUE(r.bytes.empty());

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "0123456789", 10), 10);
    // Without this close the pipe would never report its end to a reader that drains it.
    close(p[1]);
    r = fileio::readwhole("/dev/fd/" + std::to_string(p[0]), 9);
    close(p[0]);
    EXPECT_EQ(r.fail, fileio::readfail::toolarge);

    r = fileio::readwhole(dir.string());
    EXPECT_EQ(r.fail, fileio::readfail::io);
    EXPECT_EQ(r.cause, "Is a directory");
}

// A refusing sniffer ends the read at the first bytes: a pipe that never ends
// after them does not hold the reader.
TEST_F(FileIo, TheFirstBytesAreJudgedBeforeTheRest) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "HEADrest", 8), 8);  // the writer stays open
    size_t seen = 0;
    // The sniffer is handed 4 of the 8 bytes waiting, and its text comes back as the cause.
    fileio::readresult r = fileio::readwhole("/dev/fd/" + std::to_string(p[0]), fileio::MAXINPUT, 4,
                                             [&](const uint8_t *b, size_t n) {
                                                 seen = n;
                                                 return std::string(b, b + n) == "HEAD" ? "no" : "";
                                             });
    EXPECT_EQ(seen, 4u);
    EXPECT_EQ(r.fail, fileio::readfail::content);
    EXPECT_EQ(r.cause, "no");
    close(p[0]);
    close(p[1]);
}

}  // namespace
