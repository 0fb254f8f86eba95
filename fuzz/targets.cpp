// The fuzz targets' bodies.
#include "targets.h"

#include <string.h>

#include <memory>

#include "check.h"
#include "convert.h"
#include "engine.h"

std::string fuzzconvert(const uint8_t *data, size_t size) {
    // The switches come from the size, so the seeds stay plain XM files.
    convoptions opt;
    opt.panmode = static_cast<int>(size % 6);
    opt.delta = (size / 6) % 2 == 0;
    convresult r = convertmodule(data, size, opt);
    if (!r.ok()) {
        if (!r.trs.empty()) return "a refused source still gave output";
        return {};
    }
    std::string why = checkmodule(r.trs.data(), r.trs.size());
    if (!why.empty()) return "converted output refused by the check: " + why;
    return {};
}

std::string fuzzcheckplay(const uint8_t *data, size_t size) {
    if (!checkmodule(data, size).empty()) return {};
    // An exact-size writable copy: the engine decodes in place, and a read past
    // the end must be seen by the sanitizer.
    std::unique_ptr<uint8_t[]> image(new uint8_t[size]);
    memcpy(image.get(), data, size);
    auto st = std::make_unique<playstate>();
    if (!loadmodule(st.get(), image.get())) return "an accepted image was refused by loadmodule";
    // Order from the size: past ordnum too, which plays from restart.
    startplay(static_cast<uint32_t>(size % 7 == 0 ? 300 : size % 3));
    setmastervol(static_cast<uint8_t>(size % 128));
    std::unique_ptr<int32_t[]> mix(new int32_t[2 * 4096]);
    uint32_t slice = static_cast<uint32_t>(size % 97);
    // Every call counts at least one frame, so that calls of 0 frames end too.
    for (uint32_t done = 0; done < 3 * 44100;) {
        uint32_t n = slice % 4097;
        render(n, mix.get());
        done += n + 1;
        slice = slice * 13 + 7;
    }
    stopplay();
    return {};
}
