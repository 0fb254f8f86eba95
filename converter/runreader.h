// Runs one reader's steps on a fresh state of its own kind (the XM and MOD
// readers' convstate, the S3M reader's) and turns a refusal into the result's
// message; the state's destination, warnings and song information become the
// result's.
#ifndef TRS_CONVERTER_RUNREADER_H
#define TRS_CONVERTER_RUNREADER_H

#include <memory>
#include <new>

#include "convert.h"
#include "xmread.h"

template <class state, class steps>
convresult runreader(const uint8_t *bytes, size_t len, const convoptions &opt, steps run) {
    convresult r;
    // The state holds the 10 KB fixed part: keep it off the stack.
    auto cs = std::make_unique<state>(bytes, len, opt);
    try {
        run(*cs);
        r.trs = std::move(cs->out);
    } catch (const convfail &f) { r.error = f.msg; } catch (const std::bad_alloc &) {
        r.trs.clear();
        r.error = "out of memory\r\n";
    }
    r.warnings = std::move(cs->warnings);
    r.info = std::move(cs->info);
    return r;
}

#endif
