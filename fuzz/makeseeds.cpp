// Seeds for the fuzzers, made at run time from the shared corpus: each XM file
// as it is for the converter target, and its conversion (delta-coded and plain)
// for the check-and-play target.
#include <dirent.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert.h"

namespace {

void findxm(const std::string &dir, std::vector<std::string> &found) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n[0] == '.') continue;
        if (e->d_type == DT_DIR)
            findxm(dir + "/" + n, found);
        else if (n.size() > 3 && (n.substr(n.size() - 3) == ".xm" || n.substr(n.size() - 3) == ".XM"))
            found.push_back(dir + "/" + n);
    }
    closedir(d);
}

bool save(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: makeseeds CORPUSDIR XMDIR TRSDIR\n");
        return 2;
    }
    std::string corpus = argv[1], xmdir = argv[2], trsdir = argv[3];
    std::vector<std::string> files;
    findxm(corpus, files);
    int nxm = 0, ntrs = 0;
    for (size_t i = 0; i < files.size(); i++) {
        std::ifstream f(files[i], std::ios::binary);
        std::vector<uint8_t> xm{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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
