// The converter module's entry points for pages: module or TRS bytes in, a TRS
// image that has passed the module check (or the reason it was refused) out,
// with what the source says about itself (title, names, message) as JSON.
// The page copies its bytes in through web_alloc and reads the results through
// the pointers below; the module keeps one result at a time.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "check.h"
#include "convert.h"
#include "trs.h"

namespace {

std::vector<uint8_t> image;  // the last prepared image
std::string message;         // why the last input was refused, or its warnings
std::string title;           // the song's name, empty for TRS
std::string info;            // format, tracker, title, instruments, message as JSON

bool istrs(const uint8_t *b, uint32_t n) { return n >= TRS_MAGICSIZE && trs_ismagic(b); }

// A JSON string of the module's own bytes: every byte above 0x7f and every
// control byte as \u00XX (the byte's value), so the page decodes them in the
// code page the trackers used and shows control bytes visibly.
void jsonstring(std::string &out, const std::string &s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string infojson(const moduleinfo &m) {
    std::string j = "{\"format\":";
    jsonstring(j, m.format);
    j += ",\"tracker\":";
    jsonstring(j, m.tracker);
    j += ",\"title\":";
    jsonstring(j, m.title);
    j += ",\"message\":";
    jsonstring(j, m.message);
    j += ",\"instruments\":[";
    for (size_t i = 0; i < m.instruments.size(); ++i) {
        if (i) j += ',';
        j += "{\"name\":";
        jsonstring(j, m.instruments[i].name);
        j += ",\"samples\":[";
        for (size_t k = 0; k < m.instruments[i].samples.size(); ++k) {
            if (k) j += ',';
            jsonstring(j, m.instruments[i].samples[k]);
        }
        j += "]}";
    }
    return j + "]}";
}

std::string oneline(std::string s) {
    // converter messages end in CR LF; a page shows them as plain lines
    std::string r;
    for (char c : s)
        if (c != '\r') r += c;
    while (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
}

}  // namespace

extern "C" {

uint8_t *web_alloc(uint32_t n) { return static_cast<uint8_t *>(malloc(n ? n : 1)); }
void web_free(uint8_t *p) { free(p); }

// options: bit 0 classic playback (as trsconv -c), bits 4-7 the panning table (-p)
// Returns 0 with an image ready, 1 when refused (web_message says why).
int web_prepare(const uint8_t *bytes, uint32_t len, uint32_t options) {
    image.clear();
    message.clear();
    title.clear();
    info = "{}";
    try {
        if (istrs(bytes, len)) {
            image.assign(bytes, bytes + len);
            info = "{\"format\":\"TRS\"}";  // an image carries no names
        } else {
            convoptions opt;
            opt.classic = (options & 1) != 0;
            opt.panmode = static_cast<int>((options >> 4) & 15);
            if (opt.panmode > 5) opt.panmode = 0;
            convresult r = convertmodule(bytes, len, opt);
            if (!r.ok()) {
                message = oneline(r.error);
                return 1;
            }
            for (const std::string &w : r.warnings) message += oneline(w) + "\n";
            image = std::move(r.trs);
            title = r.info.title;
            info = infojson(r.info);
        }
        std::string why = checkmodule(image.data(), image.size());
        if (!why.empty()) {
            message = "not a playable module: " + why;
            image.clear();
            return 1;
        }
    } catch (...) {
        message = "out of memory";
        image.clear();
        return 1;
    }
    return 0;
}

const uint8_t *web_image(void) { return image.data(); }
uint32_t web_imagelen(void) { return static_cast<uint32_t>(image.size()); }
const char *web_message(void) { return message.c_str(); }
const char *web_title(void) { return title.c_str(); }
const char *web_info(void) { return info.c_str(); }
}
