// The console key: key codes from the bytes of a key, and the terminal's
// modes through raw mode, the signals that end the program, and a stop and
// continue, on a pseudo-terminal of the test's own.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "consolekey.h"

namespace {

long long nowms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

TEST(KeyRead, TurnsTheBytesOfEachKeyIntoOneCode) {
    struct keycase {
        const char *bytes;
        std::vector<int> keys;
    };
    const keycase cases[] = {
        {"q", {'q'}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT}},
        {"\x1bOA\x1bOD", {KEY_UP, KEY_LEFT}},  // the terminal's application mode
        {"\x1b[15~x", {KEY_OTHER, 'x'}},       // F5, swallowed whole
        {"\x1b[1;5A", {KEY_OTHER}},            // Ctrl-Up is not Up
        {"\x1bx", {KEY_OTHER}},                // Alt-x
        {"\x1b", {KEY_ESC}},                   // Esc alone: nothing follows it
        {"\x1b\x1b[A", {KEY_ESC, KEY_UP}},
        {"\x03 ", {3, ' '}},
    };
    for (const keycase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ssize_t n = static_cast<ssize_t>(strlen(c.bytes));
        ASSERT_EQ(write(p[1], c.bytes, static_cast<size_t>(n)), n);
        close(p[1]);
        keyopen(p[0]);
        std::vector<int> got;
        int k;
        while ((k = keyread(1000)) >= 0) got.push_back(k);
        EXPECT_EQ(got, c.keys);
        EXPECT_EQ(k, KEY_END);
        keyclose();
        close(p[0]);
    }
}

TEST(KeyRead, ReturnsNoKeyWhenTheTimeRunsOutAndTheEndWhenInputEnds) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    keyopen(p[0]);
    long long start = nowms();
    EXPECT_EQ(keyread(50), KEY_NONE);
    long long took = nowms() - start;
    EXPECT_GE(took, 45);
    EXPECT_LT(took, 2000);
    keyclose();
    close(p[0]);
    close(p[1]);

    keyopen(-1);  // a closed standard input
    EXPECT_EQ(keyread(-1), KEY_END);
    keyclose();
    int devnull = open("/dev/null", O_RDONLY);
    keyopen(devnull);
    EXPECT_EQ(keyread(-1), KEY_END);
    keyclose();
    close(devnull);
}

bool rawmode(int master) {
    termios t;
    if (tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & (ICANON | ECHO)) == 0;
}

bool cookedmode(int master) {
    termios t;
    if (tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

// A child that reads keys on the slave side of a fresh pseudo-terminal, in a
// process group of its own as a shell starts it (so that a stop signal does
// stop it). It reports each key code on a pipe.
class OnTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_TRUE(cookedmode(master));
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(p[0]);
            close(master);
            rlimit nocore{0, 0};  // the signals that dump core need not leave one
            setrlimit(RLIMIT_CORE, &nocore);
            setpgid(0, 0);
            keyopen(slave);
            if (write(p[1], "r", 1) != 1) _exit(3);
            for (int k; (k = keyread(-1)) != KEY_END;) {
                std::string s = std::to_string(k) + "\n";
                if (write(p[1], s.data(), s.size()) < 0) _exit(3);
                if (k == 'q') break;
            }
            keyclose();
            _exit(0);
        }
        close(slave);
        close(p[1]);
        reports = p[0];
        ASSERT_EQ(report(), "r");
    }
    void TearDown() override {
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        close(reports);
        close(master);
    }
    // The child's next report, or "" after 5 s.
    std::string report() {
        std::string s;
        for (;;) {
            pollfd p{reports, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1) return s;
            char c;
            if (read(reports, &c, 1) != 1) return s;
            if (c == '\n') return s;
            s += c;
            if (s == "r") return s;
        }
    }
    // Waits up to 5 s for the child to stop or end; its status, or -1.
    int waitchild(int flags) {
        for (int i = 0; i < 500; i++) {
            int status;
            pid_t r = waitpid(child, &status, WNOHANG | flags);
            if (r == child) return status;
            usleep(10000);
        }
        return -1;
    }
    bool becomes(bool (*mode)(int)) {
        for (int i = 0; i < 500; i++) {
            if (mode(master)) return true;
            usleep(10000);
        }
        return false;
    }
    void type(const char *s) { ASSERT_EQ(write(master, s, strlen(s)), static_cast<ssize_t>(strlen(s))); }

    int master = -1;
    int reports = -1;
    pid_t child = -1;
};

TEST_F(OnTerminal, ReadsRawAndPutsTheModesBack) {
    EXPECT_TRUE(rawmode(master));
    type("\x1b[D");
    EXPECT_EQ(report(), std::to_string(KEY_LEFT));
    type("q");
    EXPECT_EQ(report(), std::to_string('q'));
    int status = waitchild(0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(cookedmode(master));
}

TEST_F(OnTerminal, StopPutsTheModesBackAndContinueMakesItRawAgain) {
    ASSERT_TRUE(rawmode(master));
    ASSERT_EQ(kill(child, SIGTSTP), 0);
    int status = waitchild(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_TRUE(cookedmode(master));
    ASSERT_EQ(kill(child, SIGCONT), 0);
    EXPECT_TRUE(becomes(rawmode));
    // Still reading, and a second stop works as the first.
    type("x");
    EXPECT_EQ(report(), std::to_string('x'));
    ASSERT_EQ(kill(child, SIGTSTP), 0);
    status = waitchild(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_TRUE(cookedmode(master));
    ASSERT_EQ(kill(child, SIGCONT), 0);
    EXPECT_TRUE(becomes(rawmode));
    type("q");
    EXPECT_EQ(report(), std::to_string('q'));
    status = waitchild(0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(cookedmode(master));
}

class EndedBySignal : public OnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(EndedBySignal, PutsTheModesBackAndEndsByThatSignal) {
    ASSERT_TRUE(rawmode(master));
    ASSERT_EQ(kill(child, GetParam()), 0);
    int status = waitchild(0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_TRUE(cookedmode(master));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                           SIGABRT),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(sigabbrev_np(i.param));
                         });

}  // namespace
