// The conversion core's driver: recognises the format, runs the XM steps in
// the order that lays out the TRS file (fixed part, instruments, patterns,
// sample areas) and turns a refusal into the result's message.
#include "convert.h"

#include <memory>

#include "convstate.h"
#include "modformat.h"
#include "runreader.h"
#include "s3m.h"

namespace {

void xmsteps(convstate &cs) {
    checksignature(cs);
    buildheader(cs);
    if (cs.oldlayout()) {
        cs.in.seek(cs.firstpattern);  // the instruments come first here
        convertinstruments(cs);       // data positions still relative to the data area
        cs.firstpattern = cs.in.pos();
        skippatterns(cs);  // leaves the cursor at the data area
        for (smpinfo &s : cs.samples) s.pos += cs.in.pos();
    } else {
        skippatterns(cs);        // the instruments follow the patterns
        convertinstruments(cs);  // before the patterns, which need the instrument map
        readxmmessage(cs);       // behind the last instrument's data
    }
    convertpatterns(cs);
    convertsamples(cs);
}

}  // namespace

convresult convertxm(const uint8_t *xm, size_t len, const convoptions &opt) {
    return runreader<convstate>(xm, len, opt, xmsteps);
}

std::string checkxmsignature(const uint8_t *xm, size_t len, const convoptions &opt) {
    auto cs = std::make_unique<convstate>(xm, len, opt);
    try {
        checksignature(*cs);
    } catch (const convfail &f) { return f.msg; }
    return {};
}

namespace {

// Not a module this converter reads: "" when it is one.
std::string unreadable(sourceformat f, const convoptions &opt) {
    switch (f) {
    case sourceformat::xm: return {};
    case sourceformat::it: return "Impulse Tracker modules are not supported\r\n";
    case sourceformat::s3m:
    case sourceformat::mod: return opt.classic ? "classic playback is for XM only\r\n" : std::string();
    default: return "not a module (no XM, MOD or S3M signature)\r\n";
    }
}

}  // namespace

convresult convertmodule(const uint8_t *bytes, size_t len, const convoptions &opt) {
    const sourceformat f = identifysource(bytes, len);
    convresult r;
    r.error = unreadable(f, opt);
    if (!r.ok()) return r;
    if (f == sourceformat::s3m) return converts3m(bytes, len, opt);
    if (f == sourceformat::mod) {
        const modvariant v = modidentify(bytes, len);
        return runreader<convstate>(bytes, len, opt, [&v](convstate &cs) { convertmod(cs, v); });
    }
    return convertxm(bytes, len, opt);
}

std::string checkmodulesignature(const uint8_t *bytes, size_t len, const convoptions &opt) {
    const sourceformat f = identifysource(bytes, len);
    std::string why = unreadable(f, opt);
    if (!why.empty()) return why;
    // S3M and MOD files are told by their signatures alone; the rest is read as it comes.
    if (f == sourceformat::s3m || f == sourceformat::mod) return {};
    return checkxmsignature(bytes, len, opt);
}
