// Test support: file reads and folder walks.
#include "files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace trstest {

namespace fs = std::filesystem;

// Reads whole files as bytes and lists the regular files whose names end in a given suffix. A file
// that cannot be opened gives an empty vector, and a missing folder gives an empty list.
std::vector<uint8_t> readfile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The size test must come first, or the subtraction would wrap for a name shorter than the tail.
static bool endswith(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> findfiles(const std::string &dir, const std::string &ext, bool recursive) {
    std::vector<std::string> found;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return found;
    auto take = [&](const fs::directory_entry &e) {
        if (e.is_regular_file() && endswith(e.path().filename().string(), ext))
            found.push_back(e.path().generic_string());
    };
    if (recursive)
        for (const auto &e : fs::recursive_directory_iterator(dir, ec)) take(e);
    else
        for (const auto &e : fs::directory_iterator(dir, ec)) take(e);
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace trstest
