// Sample data and the final layout: the 8-bit and the 16-bit area built from
// the XM data (XM's per-sample delta coding undone, an unfolded ping-pong loop
// stored again reversed, one guard point behind each sample, padding), optionally delta-coded area-wide, then the completed fixed
// part written over the provisional one.
#include <string.h>

#include <string>

#include "convstate.h"
#include "deltacode.h"

namespace {

bool forwardloop(uint8_t flags) { return (flags & (TRS_SMP_LOOP | TRS_SMP_PINGPONG)) == TRS_SMP_LOOP; }

uint64_t roundup(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

}  // namespace

void convertsamples(convstate &cs) {
    // Every kept sample's data must lie inside the source before any buffer is
    // sized from the lengths.
    uint64_t sum8 = 0, sum16 = 0;
    for (const smpinfo &si : cs.samples) {
        if (!cs.in.hasat(si.pos, si.plain ? si.avail : si.srclen))
            refuse("source ends early (in the data of sample " + std::to_string(si.xmsmp) +
                   " of instrument " + std::to_string(si.xmins) + ")\r\n");
        if (si.smpflags & TRS_SMP_16BIT)
            sum16 += (uint64_t{si.length} + si.mirror) / 2 + 1;
        else
            sum8 += uint64_t{si.length} + si.mirror + 1;
    }
    const uint64_t len8 = roundup(sum8, 16), len16 = roundup(sum16, 8);
    const uint64_t smpofs = cs.out.size();
    if (smpofs + len8 + 2 * len16 > UINT32_MAX) refuse("the TRS file would exceed 4 GiB\r\n");
    trsheader &h = cs.hdr;
    h.smpofs = static_cast<uint32_t>(smpofs);
    h.smp8len = static_cast<uint32_t>(len8);
    h.smp16len = static_cast<uint32_t>(len16);

    {
        std::vector<uint8_t> area(static_cast<size_t>(len8), 0);  // below 4 GiB, checked above
        size_t p = 0;
        for (size_t g = 0; g < cs.samples.size(); g++) {
            const smpinfo &si = cs.samples[g];
            if (si.smpflags & TRS_SMP_16BIT) continue;
            const uint8_t *src = cs.in.at(si.pos);
            uint8_t sum = 0;  // XM codes each sample from 0, wrapping at 8 bits
            if (si.plain) {
                memcpy(&area[p], src, si.avail < si.length ? si.avail : si.length);
            } else if (si.packed) {
                const uint8_t *table = src, *index = src + XM_PACKTABLE;
                for (uint32_t i = 0; i < si.length - (si.copyfrom >= 0 ? 2u : 0u); i++) {
                    uint8_t b = index[i / 2];
                    area[p + i] = sum = static_cast<uint8_t>(sum + table[(i & 1) ? b >> 4 : b & 15]);
                }
            } else {
                for (uint32_t i = 0; i < si.length; i++)
                    area[p + i] = sum = static_cast<uint8_t>(sum + src[i]);
            }
            if (si.copyfrom >= 0) {
                const size_t c = static_cast<size_t>(si.copyfrom);
                area[p + si.length - 2] = area[p + c];
                area[p + si.length - 1] = area[p + c + 1];
            }
            const size_t n = size_t{si.length} + si.mirror;
            for (size_t i = si.length; i < n; i++) area[p + i] = area[p + 2 * size_t{si.length} - 1 - i];
            // The interpolator reads one point past the position it plays.
            area[p + n] = forwardloop(si.smpflags) ? area[p + si.loopstart] : area[p + n - 1];
            h.smptab[g] = static_cast<uint32_t>(smpofs + p);
            p += n + 1;
        }
        if (cs.opt.delta) deltacode(area);
        appendout(cs, area.data(), area.size());
    }
    {
        std::vector<uint16_t> area(static_cast<size_t>(len16), 0);
        size_t p = 0;
        for (size_t g = 0; g < cs.samples.size(); g++) {
            const smpinfo &si = cs.samples[g];
            if (!(si.smpflags & TRS_SMP_16BIT)) continue;
            const uint8_t *src = cs.in.at(si.pos);
            const uint32_t m = si.length / 2;
            uint16_t sum = 0;  // from 0 for each sample, wrapping at 16 bits
            for (uint32_t i = 0; i < m; i++)
                area[p + i] = sum = static_cast<uint16_t>(sum + le16(src + 2 * i));
            const size_t n = size_t{m} + si.mirror / 2;
            for (size_t i = m; i < n; i++) area[p + i] = area[p + 2 * size_t{m} - 1 - i];
            area[p + n] = forwardloop(si.smpflags) ? area[p + si.loopstart / 2] : area[p + n - 1];
            h.smptab[g] = static_cast<uint32_t>(smpofs + len8 + 2 * p);
            p += n + 1;
        }
        if (cs.opt.delta) deltacode(area);  // from 0 again, independent of the 8-bit area
        // TRS is little-endian, as is every host these records build for.
        appendout(cs, area.data(), area.size() * 2);
    }

    memcpy(cs.out.data(), &h, sizeof h);  // the fixed part with its final values
}
