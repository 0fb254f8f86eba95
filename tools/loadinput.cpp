// Recognising, converting and checking the renderer's input.
#include "loadinput.h"

#include <string.h>

#include "check.h"
#include "showname.h"
#include "trs.h"

namespace {

// The converter's messages carry the console line end of trsconv.
std::string oneline(std::string m) {
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    // Strips every trailing CR and LF, so "bad header\r\n" becomes "bad header"; line ends inside
    // the text stay.
    return m;
}

// The song's name as the converter read it, printable as it stands.
std::string plaintitle(const std::string &s) {
    std::string t;
    for (char c : s) t += c >= 32 && c < 127 ? c : '?';
    return t;
}

}  // namespace

loadedinput loadinput(std::vector<uint8_t> bytes, const convoptions &opt) {
    loadedinput in;
    if (bytes.size() >= TRS_MAGICSIZE && trs_ismagic(bytes.data())) {
        // The magic alone settles the kind of input. Title, format and info keep their empty
        // defaults on this path.
        in.image = std::move(bytes);
    } else {
        in.fromxm = true;
        convresult c = convertmodule(bytes.data(), bytes.size(), opt);
        in.title = plaintitle(c.info.title);
        in.format = c.info.format;
        in.info = std::move(c.info);
        // Warnings are taken over before the result is tested, so the caller can show them for a
        // module that failed to convert as well.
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
        // A refused image is dropped, so that a non-empty error goes with an empty image.
        in.image.clear();
    }
    return in;
}

std::string recogniseinput(const std::vector<uint8_t> &head, const convoptions &opt) {
    if (head.size() >= TRS_MAGICSIZE && trs_ismagic(head.data())) return {};
    return oneline(checkmodulesignature(head.data(), head.size(), opt));
}

loadedinput loadinputfile(const std::string &path, const convoptions &opt) {
    loadedinput in;
    fileio::inputfile file;
    std::string err = file.open(path);
    // The first read has a fixed size; from those bytes signaturebytes tells how many are needed
    // to recognise the input. Each step runs only while err is empty, so the first failure is the
    // one reported.
    if (err.empty()) err = file.head(FIRSTSIGNATUREBYTES);
    if (err.empty()) err = file.head(signaturebytes(file.bytes().data(), file.bytes().size()));
    if (err.empty()) {
        err = recogniseinput(file.bytes(), opt);
        if (!err.empty()) {
            in.error = showname(path) + ": " + err;
            return in;
        }
        err = file.rest();
    }
    if (!err.empty()) {
        in.error = "cannot read " + showname(path) + ": " + err;
        return in;
    }
    in = loadinput(file.take(), opt);
    // Set after the call, because the assignment from loadinput replaces the whole struct. A
    // refused input gets its id too.
    in.id = file.id();
    if (!in.error.empty()) in.error = showname(path) + ": " + in.error;
    return in;
}
