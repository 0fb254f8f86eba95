// Walking a folder with the standard library, errors ending the walk quietly.
#include "findfiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fileio {

namespace fs = std::filesystem;

namespace {

bool endswithnocase(const std::string &s, const std::string &tail) {
    if (s.size() < tail.size()) return false;
    // The size check above keeps this start iterator inside s. An empty tail compares nothing, so
    // it matches every name.
    return std::equal(
        tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

}  // namespace

std::vector<std::string> findfiles(const std::string &dir, const std::string &ext, bool recursive) {
    std::vector<std::string> found;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return found;
    auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
    // The type queries in the body write to ec too, but increment resets it before the condition
    // is tested, so a failed query on one entry doesn't end the walk.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') {
            // The iterator would enter this folder on its next increment, so skipping the entry
            // alone would still list what is inside.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!recursive) it.disable_recursion_pending();
        if (it->is_regular_file(ec) && endswithnocase(name, ext))
            found.push_back(it->path().generic_string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace fileio
