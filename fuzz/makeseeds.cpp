// Seeds for the fuzzers, made at run time from the shared corpus: each XM file
// as it is for the converter target, and its conversion (delta-coded and plain)
// for the check-and-play target.
#include <stdio.h>

#include <string>
#include <vector>

#include "convert.h"
#include "findfiles.h"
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

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: makeseeds CORPUSDIR XMDIR TRSDIR\n");
        return 2;
    }
    std::string corpus = argv[1], xmdir = argv[2], trsdir = argv[3];
    std::vector<std::string> files = fileio::findfiles(corpus, ".xm");
    int nxm = 0, ntrs = 0;
    for (size_t i = 0; i < files.size(); i++) {
        std::vector<uint8_t> xm = fileio::readwhole(files[i]).bytes;
        std::string base = std::to_string(i);
        if (!save(xmdir + "/" + base + ".xm", xm)) return 1;
        nxm++;
        for (bool delta : {true, false}) {
            convoptions opt;
            opt.delta = delta;
            convresult r = convertxm(xm.data(), xm.size(), opt);
            if (!r.ok()) continue;
            if (!save(trsdir + "/" + base + (delta ? ".trs" : ".plain.trs"), r.trs)) return 1;
            ntrs++;
        }
    }
    printf("makeseeds: %d XM and %d TRS seeds from %s\n", nxm, ntrs, corpus.c_str());
    return nxm > 0 ? 0 : 1;
}
