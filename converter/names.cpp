// File naming: splitting, joining and completing the converter's names.
#include "names.h"

namespace {

// Cuts a path into parts at its drive colon, last separator and last dot, and puts parts back
// together. Both completions split the given name, fill only the parts left empty and join again.
// The disk is consulted through the caller's exists callback alone.
bool issep(char c) { return c == '/' || c == '\\'; }

}  // namespace

pathparts splitpath(const std::string &path) {
    pathparts p;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        p.drive = path.substr(0, 2);
        at = 2;
    }
    size_t namestart = at;
    for (size_t i = at; i < path.size(); i++)
        if (issep(path[i])) namestart = i + 1;
    p.dir = path.substr(at, namestart - at);
    std::string name = path.substr(namestart);
    // A closing dot counts: "song." gives the extension ".", which is not empty, so neither
    // completion adds one.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        p.base = name;
    } else {
        p.base = name.substr(0, dot);
        p.ext = name.substr(dot);
    }
    return p;
}

std::string joinpath(const pathparts &p) {
    std::string s = p.drive + p.dir;
    // A drive without a directory gets no separator, as "C:song" and "C:/song" are different
    // places.
    if (!p.dir.empty() && !issep(p.dir.back())) s += '/';
    s += p.base;
    if (!p.ext.empty() && p.ext[0] != '.') s += '.';
    return s + p.ext;
}

std::string completesource(const std::string &source, bool (*exists)(const std::string &)) {
    pathparts p = splitpath(source);
    if (!p.ext.empty()) return joinpath(p);
    for (const char *ext : {".xm", ".mod", ".s3m", ".XM", ".MOD", ".S3M"}) {
        p.ext = ext;
        std::string name = joinpath(p);
        if (exists(name)) return name;
    }
    p.ext = ".xm";
    return joinpath(p);
}

std::string completedest(const std::string &dest, const std::string &source) {
    pathparts d = splitpath(dest);
    // "out/" with the source "in/song.xm" becomes "out/song.trs".
    if (d.base.empty()) d.base = splitpath(source).base;
    if (d.ext.empty()) d.ext = ".trs";
    return joinpath(d);
}

std::string dirof(const std::string &path) {
    pathparts p = splitpath(path);
    return p.drive + p.dir;
}
