// The console program's steps with the scripted device, and the key wait on
// input that is not a terminal.
#include <fcntl.h>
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

std::string runprogram(uint8_t *image, int keyfd, int *status) {
    FILE *out = tmpfile();
    *status = tarslemain(nullptr, image, keyfd, out);
    rewind(out);
    std::string text;
    for (int c; (c = fgetc(out)) != EOF;) text += static_cast<char>(c);
    fclose(out);
    return text;
}

TEST(Program, PrintsBothLinesAndEndsWithOrWithoutADevice) {
    for (bool devicefails : {false, true}) {
        SCOPED_TRACE(devicefails ? "device fails" : "device works");
        scripted::reset();
        if (devicefails) scripted::failat("create");
        scripted::freerun(4400);
        std::vector<uint8_t> img = trstest::build(trstest::simplemodule());
        int key[2];
        ASSERT_EQ(pipe(key), 0);
        ASSERT_EQ(write(key[1], "q", 1), 1);
        int status = -1;
        EXPECT_EQ(runprogram(img.data(), key[0], &status), "playing...\nwe are very good.\n");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(scripted::releases("device"), devicefails ? 0 : 1);
        EXPECT_EQ(scripted::releases("secondary"), devicefails ? 0 : 1);
        EXPECT_EQ(soundctx.state.playing, 0);
        close(key[0]);
        close(key[1]);
    }
}

TEST(ConsoleKey, AByteTheEndOfInputOrAReadErrorIsTheKey) {
    int withbyte[2], closed[2];
    ASSERT_EQ(pipe(withbyte), 0);
    ASSERT_EQ(write(withbyte[1], "xy", 2), 2);
    waitkey(withbyte[0]);
    char rest = 0;
    EXPECT_EQ(read(withbyte[0], &rest, 1), 1);  // one byte per key, no more
    EXPECT_EQ(rest, 'y');

    ASSERT_EQ(pipe(closed), 0);
    close(closed[1]);
    waitkey(closed[0]);

    int devnull = open("/dev/null", O_RDONLY);
    waitkey(devnull);
    waitkey(-1);  // a closed standard input
    for (int fd : {withbyte[0], withbyte[1], closed[0], devnull}) close(fd);
}

}  // namespace
