// Seeds for the fuzzers, made at run time: each XM, MOD and S3M file of the
// shared corpus as it is for the converter target; its conversions (faithful
// and delta-coded, classic and plain) and hand-made edge images for the
// check-and-play target;
// a few inputs of varied sizes for the scripted target.
#include <stdio.h>

#include <string>
#include <vector>

#include "convert.h"
#include "findfiles.h"
#include "handseeds.h"
#include "inputfile.h"
#include "safeout.h"

namespace {

bool save(const std::string &path, const std::vector<uint8_t> &bytes) {
    fileio::safeout f;
    std::string why = f.open(path);
    if (why.empty()) why = f.write(bytes.data(), bytes.size());
    if (why.empty()) why = f.commit();
    if (!why.empty()) fprintf(stderr, "makeseeds: cannot write %s: %s\n", path.c_str(), why.c_str());
    return why.empty();
}

// The scripted target reads a module description and then calls; any bytes
// make a valid input, so a spread of sizes is enough to start from.
std::vector<uint8_t> scriptseed(uint32_t seed, size_t size) {
    std::vector<uint8_t> b(size);
    for (uint8_t &x : b) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<uint8_t>(seed >> 24);
    }
    return b;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: makeseeds CORPUSDIR XMDIR TRSDIR SCRIPTDIR\n");
        return 2;
    }
    std::string corpus = argv[1], xmdir = argv[2], trsdir = argv[3], scriptdir = argv[4];
    std::vector<std::string> files;
    // The converter target reads any format; names are compared without regard to case.
    for (const char *ext : {".xm", ".mod", ".wow", ".s3m"})
        for (std::string &f : fileio::findfiles(corpus, ext)) files.push_back(std::move(f));
    int nxm = 0, ntrs = 0, nscript = 0;
    for (size_t i = 0; i < files.size(); i++) {
        std::vector<uint8_t> xm = fileio::readwhole(files[i]).bytes;
        std::string base = std::to_string(i);
        if (!save(xmdir + "/" + base + files[i].substr(files[i].rfind('.')), xm)) return 1;
        nxm++;
        // Both modes and both codings.
        for (bool classic : {false, true}) {
            convoptions opt;
            opt.delta = !classic;
            opt.classic = classic;
            convresult r = convertmodule(xm.data(), xm.size(), opt);
            if (!r.ok()) continue;
            if (!save(trsdir + "/" + base + (classic ? ".classic.trs" : ".trs"), r.trs)) return 1;
            ntrs++;
        }
    }
    for (const auto &s : handmadeseeds()) {
        if (!save(trsdir + "/hand-" + s.first + ".trs", s.second)) return 1;
        ntrs++;
    }
    for (uint32_t k = 0; k < 12; k++) {
        if (!save(scriptdir + "/" + std::to_string(k), scriptseed(k, size_t{64} << (k % 6)))) return 1;
        nscript++;
    }
    printf("makeseeds: %d module, %d TRS and %d script seeds (corpus %s)\n", nxm, ntrs, nscript,
           corpus.c_str());
    return 0;
}
