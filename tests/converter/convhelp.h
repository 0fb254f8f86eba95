// Converter tests: convert a described XM file and read the TRS result back.
#ifndef TRS_TESTS_CONVERTER_CONVHELP_H
#define TRS_TESTS_CONVERTER_CONVHELP_H

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "convert.h"
#include "trs.h"
#include "xmbuild.h"

namespace convtest {

// Converts with one reader from an exact-size heap copy, so that
// AddressSanitizer sees any read past the end of the source.
template <class reader>
convresult convertcopy(const std::vector<uint8_t> &src, convoptions opt, reader read) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[src.size() ? src.size() : 1]);
    if (!src.empty()) memcpy(copy.get(), src.data(), src.size());
    return read(copy.get(), src.size(), opt);
}

inline convresult convertbytes(const std::vector<uint8_t> &xm, convoptions opt = {}) {
    return convertcopy(xm, opt, convertxm);
}

struct converted {
    convresult r;
    trsheader hdr{};

    trsinstr ins(uint32_t n) const {  // instrument n, counted from 1
        trsinstr rec;
        memcpy(&rec, r.trs.data() + hdr.instab[n - 1], sizeof rec);
        return rec;
    }
    trssample smp(uint32_t n, uint32_t i) const {
        trssample s;
        memcpy(&s, r.trs.data() + hdr.instab[n - 1] + TRS_INSTRSIZE + TRS_SAMPLESIZE * i, sizeof s);
        return s;
    }
    // The whole record of pattern p: row count and packed rows.
    std::vector<uint8_t> pattern(uint32_t p) const {
        size_t at = hdr.pattab[p], end = at + 4;
        uint32_t rows;
        memcpy(&rows, r.trs.data() + at, 4);
        for (uint32_t row = 0; row < rows; row++) {
            while (uint8_t head = r.trs[end++]) end += trs_cellbodysize(head);
        }
        return std::vector<uint8_t>(r.trs.begin() + static_cast<long>(at),
                                    r.trs.begin() + static_cast<long>(end));
    }
    // The bytes of row `row` of pattern p, without its closing 0.
    std::vector<uint8_t> row(uint32_t p, uint32_t rowno) const {
        std::vector<uint8_t> rec = pattern(p);
        size_t at = 4;
        for (uint32_t row = 0;; row++) {
            size_t start = at;
            while (uint8_t head = rec[at++]) at += trs_cellbodysize(head);
            if (row == rowno)
                return std::vector<uint8_t>(rec.begin() + static_cast<long>(start),
                                            rec.begin() + static_cast<long>(at - 1));
        }
    }
    const uint8_t *area8() const { return r.trs.data() + hdr.smpofs; }
};

// Requires a conversion's success and a result that passes the module check.
inline converted checked(convresult r) {
    converted c;
    c.r = std::move(r);
    EXPECT_EQ(c.r.error, "");
    if (c.r.trs.size() >= sizeof c.hdr) {
        memcpy(&c.hdr, c.r.trs.data(), sizeof c.hdr);
        EXPECT_EQ(checkmodule(c.r.trs.data(), c.r.trs.size()), "");
    } else {
        ADD_FAILURE() << "no TRS output";
    }
    return c;
}

inline converted convert(const xmtest::xmmod &m, convoptions opt = {}) {
    return checked(convertbytes(xmtest::buildxm(m), opt));
}

// Converts and requires a refusal with exactly this message.
inline void refused(const std::vector<uint8_t> &xm, const std::string &msg, convoptions opt = {}) {
    convresult r = convertbytes(xm, opt);
    EXPECT_EQ(r.error, msg);
    EXPECT_TRUE(r.trs.empty());
}

}  // namespace convtest

#endif
