// Running the built tools from a test: a command line in, exit status and
// standard output back, and scratch files in the test temp folder.
#ifndef TRS_TESTS_TOOLRUN_H
#define TRS_TESTS_TOOLRUN_H

#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"

namespace trstest {

struct runresult {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;  // standard output
};

inline runresult runtool(const std::string &cmd) {
    runresult r;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int w = pclose(p);
    if (WIFEXITED(w)) r.status = WEXITSTATUS(w);
    return r;
}

inline std::string scratchpath(const std::string &name) {
    return testing::TempDir() + "trstools_" + std::to_string(getpid()) + "_" + name;
}

inline void writefile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace trstest

#endif
