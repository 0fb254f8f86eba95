// Running programs for the tests: fork and exec, output into scratch files.
#include "progrun.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"

namespace trstest {

namespace {

// Runs a program as a child process whose output goes to scratch files, read back once it has
// ended. The constructor forks and execs, kill signals the child while pid_ is positive, and wait
// reaps it and collects both files. The destructor kills and reaps a child that was not waited
// for, then removes the files. With files instead of pipes, the child cannot block on a full pipe
// while the test waits.
std::string scratch(const char *what) {
    const char *t = getenv("TMPDIR");
    std::string path = std::string(t != nullptr && *t != 0 ? t : "/tmp") + "/trsprog" + what + "XXXXXX";
    int fd = mkstemp(&path[0]);
    if (fd >= 0) close(fd);
    return path;
}

}  // namespace

prog::prog(const std::vector<std::string> &argv, const progopts &o)
    : outpath_(scratch("out")), errpath_(scratch("err")) {
    pid_ = fork();
    // A failed fork leaves by this return too, with pid_ at -1; wait then reports status -1 and
    // signal 0.
    if (pid_ != 0) return;
    // The child: no core files from QUIT, then the descriptors, then the program.
    struct rlimit nocore = {0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    // Changing folder before the opens makes relative input and append paths resolve in the new
    // folder. Status 126 means the setup failed, 127 that exec did.
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    int in = open(o.in.c_str(), O_RDONLY);
    int out = o.appendout.empty() ? open(outpath_.c_str(), O_WRONLY | O_TRUNC)
                                  : open(o.appendout.c_str(), O_WRONLY | O_APPEND);
    int err = open(errpath_.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
        if (fd > 2) close(fd);
    if (o.closeerr) close(2);
    if (o.filelimit != 0) {
        struct rlimit fsize = {o.filelimit, o.filelimit};
        setrlimit(RLIMIT_FSIZE, &fsize);
    }
    // Ignored signals stay ignored across exec, so the child would inherit such settings from the
    // test process.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ})
        signal(sig, SIG_DFL);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

prog::~prog() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(outpath_.c_str());
    unlink(errpath_.c_str());
}

void prog::kill(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}

progresult prog::wait() {
    progresult r;
    int w = 0;
    if (pid_ > 0 && waitpid(pid_, &w, 0) == pid_) {
        if (WIFEXITED(w)) r.status = WEXITSTATUS(w);
        if (WIFSIGNALED(w)) r.signal = WTERMSIG(w);
    }
    // Keeps a later kill or the destructor from signalling a reaped, possibly reused, process id.
    pid_ = -1;
    std::vector<uint8_t> o = readfile(outpath_), e = readfile(errpath_);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

}  // namespace trstest
