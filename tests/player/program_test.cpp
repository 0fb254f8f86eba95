// The console program's steps with the scripted device, and the key wait on
// input that is not a terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "consolekey.h"
#include "output.h"
#include "program.h"
#include "scripted.h"
#include "trsbuild.h"

namespace {

std::string text(FILE *f) {
    rewind(f);
    std::string t;
    for (int c; (c = fgetc(f)) != EOF;) t += static_cast<char>(c);
    fclose(f);
    return t;
}

TEST(Program, PrintsBothLinesAndEndsWithOrWithoutADevice) {
    // The step that fails, and the one line that the error stream then gets.
    const struct {
        const char *failat;
        const char *err;
    } cases[] = {
        {nullptr, ""},
        {"create", "tarsle: no sound device, playing in silence\n"},
        {"secondary",
         "tarsle: the sound device failed at the ring buffer (0x80004005), "
         "playing in silence\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failat != nullptr ? c.failat : "device works");
        scripted::reset();
        if (c.failat != nullptr) scripted::failat(c.failat);
        scripted::freerun(4400);
        std::vector<uint8_t> img = trstest::build(trstest::simplemodule());
        int key[2];
        ASSERT_EQ(pipe(key), 0);
        ASSERT_EQ(write(key[1], "q", 1), 1);
        FILE *out = tmpfile(), *err = tmpfile();
        EXPECT_EQ(tarslemain(nullptr, img.data(), img.size(), key[0], out, err), 0);
        EXPECT_EQ(text(out), "playing...\nwe are very good.\n");
        EXPECT_EQ(text(err), c.err);
        bool opened = c.failat == nullptr || std::string(c.failat) != "create";
        EXPECT_EQ(scripted::releases("device"), opened ? 1 : 0);
        trs_status st;
        trs_get_status(&soundctx.player, &st);
        EXPECT_EQ(st.playing, 0);
        close(key[0]);
        close(key[1]);
    }
}

// Given an argument, tarsle names it (escaped: it may hold terminal codes),
// points to trsplay and ends with 2.
TEST(Program, RefusesArgumentsNamingThemEscaped) {
    const char *argv[] = {"tarsle", "x\x1b]0;PWNED\x07\xffRED.xm"};
    FILE *err = tmpfile();
    EXPECT_EQ(tarsleargs(1, argv, err), 0);
    EXPECT_EQ(tarsleargs(2, argv, err), 2);
    EXPECT_EQ(
        text(err),
        "tarsle: plays only the song it carries and takes no arguments (given: "
        "x\\x1b]0;PWNED\\x07\\xffRED.xm)\nto play a file, use: trsplay x\\x1b]0;PWNED\\x07\\xffRED.xm\n");
}

// Runs waitkey(fd) in a child process: true when it returned within ms.
bool waitkeyends(int fd, int ms) {
    pid_t child = fork();
    if (child == 0) {
        waitkey(fd);
        _exit(0);
    }
    for (int i = 0; i < ms / 10; i++) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status);
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

TEST(ConsoleKey, AByteTheEndOfInputOrAReadErrorIsTheKey) {
    int withbyte[2], closed[2], idle[2];
    ASSERT_EQ(pipe(withbyte), 0);
    ASSERT_EQ(write(withbyte[1], "xy", 2), 2);
    waitkey(withbyte[0]);
    char rest = 0;
    EXPECT_EQ(read(withbyte[0], &rest, 1), 1);  // one byte per key, no more
    EXPECT_EQ(rest, 'y');

    ASSERT_EQ(pipe(closed), 0);
    close(closed[1]);
    int devnull = open("/dev/null", O_RDONLY);
    for (int fd : {closed[0], devnull, -1, 1000}) {  // 1000: no such descriptor
        SCOPED_TRACE(fd);
        EXPECT_TRUE(waitkeyends(fd, 2000));
    }
    // And the wait does wait while no key comes.
    ASSERT_EQ(pipe(idle), 0);
    EXPECT_FALSE(waitkeyends(idle[0], 300));
    for (int fd : {withbyte[0], withbyte[1], closed[0], devnull, idle[0], idle[1]}) close(fd);
}

}  // namespace
