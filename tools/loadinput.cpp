// Recognising, converting and checking the renderer's input.
#include "loadinput.h"

#include <string.h>

#include "check.h"
#include "trs.h"

namespace {

// The converter's messages carry the console line end of trsconv.
std::string oneline(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m;
}

}  // namespace

loadedinput loadinput(std::vector<uint8_t> bytes, const convoptions &opt) {
    loadedinput in;
    if (bytes.size() >= TRS_MAGICSIZE && trs_ismagic(bytes.data())) {
        in.image = std::move(bytes);
    } else {
        in.fromxm = true;
        convresult c = convertxm(bytes.data(), bytes.size(), opt);
        for (std::string &w : c.warnings) in.warnings.push_back(oneline(std::move(w)));
        if (!c.ok()) {
            in.error = oneline(c.error);
            return in;
        }
        in.image = std::move(c.trs);
    }
    // Converted images are checked too: the engine trusts only what passed the check.
    std::string why = checkmodule(in.image.data(), in.image.size());
    if (!why.empty()) {
        in.error = (in.fromxm ? "the converted module was refused: " : "") + why;
        in.image.clear();
    }
    return in;
}
