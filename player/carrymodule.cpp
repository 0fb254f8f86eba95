// Build-time helper: turns the song to carry into a checked TRS image.
//   carrymodule SONG TRSCONV OUT
// A SONG that is a TRS image (by its first bytes) is taken as it is; any other
// file is converted by running TRSCONV on it. The image must pass the module
// check, else the build stops with the check's message and OUT is removed.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "check.h"
#include "trs.h"
#include "wholefile.h"

extern char **environ;

namespace {

bool readfile(const std::string &path, std::vector<uint8_t> &out) {
    out.clear();
    return readwhole(path, out) == readstatus::ok;
}

bool istrs(const std::vector<uint8_t> &b) {
    return b.size() >= TRS_MAGICSIZE && trs_ismagic(b.data());
}

// Runs the converter without a shell, so no path can change what is run;
// its console output goes to logpath.
bool runconverter(const std::string &conv, const std::string &src, const std::string &dst,
                  const std::string &logpath, std::string &why) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char *> argv{const_cast<char *>(conv.c_str()), const_cast<char *>(src.c_str()),
                             const_cast<char *>(dst.c_str()), nullptr};
    pid_t pid;
    int err = posix_spawn(&pid, conv.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0) {
        why = "cannot run " + conv + ": " + std::strerror(err);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) {
        why = conv + " did not end normally";
        return false;
    }
    return true;
}

int fail(const std::string &song, const std::string &out, const std::string &msg) {
    std::remove(out.c_str());
    fprintf(stderr, "carrymodule: %s: %s\n", song.c_str(), msg.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: carrymodule SONG TRSCONV OUT\n");
        return 2;
    }
    const std::string song = argv[1], conv = argv[2], out = argv[3];
    std::vector<uint8_t> image, log;
    if (!readfile(song, image)) return fail(song, out, "cannot read the file");

    if (!istrs(image)) {
        // The converter names its output after the destination argument; a
        // stale file from an earlier run must not pass for a fresh one.
        const std::string tmp = out + ".conv.trs", logpath = out + ".conv.log";
        std::remove(tmp.c_str());
        std::string why;
        if (!runconverter(conv, song, tmp, logpath, why)) return fail(song, out, why);
        readfile(logpath, log);
        std::remove(logpath.c_str());
        bool made = readfile(tmp, image);
        std::remove(tmp.c_str());
        if (!made) {
            fwrite(log.data(), 1, log.size(), stderr);
            return fail(song, out, "the converter wrote no TRS file (is it an XM file?)");
        }
    }

    std::string msg = checkmodule(image.data(), image.size());
    if (!msg.empty()) {
        fwrite(log.data(), 1, log.size(), stderr);  // what the converter said, if it ran
        return fail(song, out, "refused by the module check: " + msg);
    }

    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    f.close();
    if (!f) return fail(song, out, "cannot write " + out);
    return 0;
}
