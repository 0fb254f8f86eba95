// Build-time helper: turns the song to carry into a checked TRS image.
//   carrymodule SONG OUT
// A SONG that is a TRS image (by its first bytes) is taken as it is; any other
// file is converted in memory by the converter core, with its default options,
// as trsconv would convert it. The image must pass the module check, else the
// build stops with the reason and OUT is removed.
#include <stdio.h>

#include <string>
#include <vector>

#include "check.h"
#include "convert.h"
#include "inputfile.h"
#include "safeout.h"
#include "stdfds.h"
#include "trs.h"

namespace {

// The converter's messages carry trsconv's console line end.
std::string oneline(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m;
}

int fail(const std::string &song, const std::string &out, const std::string &msg) {
    remove(out.c_str());  // a stale image must not pass for this song's
    fprintf(stderr, "carrymodule: %s: %s\n", song.c_str(), msg.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    fileio::guardstdfds();
    if (argc != 3) {
        fprintf(stderr, "usage: carrymodule SONG OUT\n");
        return 2;
    }
    const std::string song = argv[1], out = argv[2];
    fileio::readresult in = fileio::readwhole(song);
    if (!in.ok()) return fail(song, out, "cannot read it: " + in.cause);
    std::vector<uint8_t> image = std::move(in.bytes);

    if (image.size() < TRS_MAGICSIZE || !trs_ismagic(image.data())) {
        convresult c = convertmodule(image.data(), image.size(), convoptions{});
        for (const std::string &w : c.warnings)
            fprintf(stderr, "carrymodule: %s: %s\n", song.c_str(), oneline(w).c_str());
        if (!c.ok()) return fail(song, out, "cannot convert it: " + oneline(c.error));
        image = std::move(c.trs);
    }

    std::string msg = checkmodule(image.data(), image.size());
    if (!msg.empty()) return fail(song, out, "refused by the module check: " + msg);

    fileio::safeout f;
    msg = f.open(out, in.id);
    if (msg.empty()) msg = f.write(image.data(), image.size());
    if (msg.empty()) msg = f.commit();
    if (!msg.empty()) return fail(song, out, "cannot write " + out + ": " + msg);
    return 0;
}
