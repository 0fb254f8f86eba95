// Test support: running a built program without a shell, in a folder of the
// test's choosing, with standard error closed if asked, and waiting for it or
// signalling it while it runs.
#ifndef TRS_TESTS_PROGRUN_H
#define TRS_TESTS_PROGRUN_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace trstest {

struct progopts {
    std::string cwd;               // "" = the test's own
    std::string in = "/dev/null";  // standard input
    bool closeerr = false;         // start with descriptor 2 closed
    std::string appendout;         // standard output appended to this file, "" = captured
    unsigned long filelimit = 0;   // the largest file it may write (ulimit -f), 0 = none
};

struct progresult {
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    std::string out, err;
};

class prog {
public:
    prog(const std::vector<std::string> &argv, const progopts &o = progopts{});
    ~prog();  // kills a program still running
    prog(const prog &) = delete;
    prog &operator=(const prog &) = delete;

    void kill(int sig);
    progresult wait();

private:
    pid_t pid_ = -1;
    std::string outpath_, errpath_;
};

inline progresult runprog(const std::vector<std::string> &argv, const progopts &o = progopts{}) {
    return prog(argv, o).wait();
}

}  // namespace trstest

#endif
