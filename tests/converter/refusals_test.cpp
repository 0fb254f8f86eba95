// Sources the converter refuses before any instrument is read: signature and
// version, a source cut short, and files the TRS format cannot hold.
#include "convhelp.h"

namespace {

using xmtest::xmmod;

// Each call starts from a fresh simplexm, so one case's change can't leak into the next. The
// parameter is a plain function pointer, so only lambdas without captures can be passed.
std::vector<uint8_t> with(void (*change)(xmmod &)) {
    xmmod m = xmtest::simplexm();
    change(m);
    return xmtest::buildxm(m);
}

TEST(Refusals, SignatureAndVersion) {
    std::vector<uint8_t> good = xmtest::buildxm(xmtest::simplexm());
    convoptions classic;
    classic.classic = true;
    // The shortened sources stop one byte before a boundary: 16 of the signature's 17 characters,
    // 63 bytes where the four-byte header size at offset 60 needs 64, and 335 of the 336 bytes up
    // to the first pattern.
    struct {
        std::vector<uint8_t> xm;
        std::string msg;
        convoptions opt = {};
    } cases[] = {
        {{}, "not an XM file (no \"Extended Module: \" signature)\r\n"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 16),
         "not an XM file (no \"Extended Module: \" signature)\r\n"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 63), "source ends early (in the XM header)\r\n"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 335), "source ends early (in the XM header)\r\n"},
        {with([](xmmod &m) { m.version = 0x0103; }),
         "XM version 0x0103 is too old (0x0104 or later needed)\r\n", classic},
        {with([](xmmod &m) { m.version = 0x0000; }),
         "XM version 0x0000 is too old (0x0104 or later needed)\r\n", classic},
        // Tracker-faithful conversion reads 1.02 and 1.03 in their own layout.
        {with([](xmmod &m) { m.version = 0x0101; }),
         "XM version 0x0101 is too old (0x0102 or later needed)\r\n"},
    };
    // Row 0 is declared with no bytes and filled here, because changing a single byte of a good
    // file can't be written in the initializer. Index 16 is the signature's last character, the
    // space after the colon.
    cases[0].xm = good;
    cases[0].xm[16] = '_';  // "Extended Module:_"
    std::vector<uint8_t> bad1a = good;
    bad1a[37] = 0x1B;
    convtest::refused(bad1a, "not an XM file (byte 37 is not 0x1A)\r\n");
    // The full conversion and the signature check alone must give the same message. Both get the
    // row's options, because the oldest accepted version depends on them: 0x0104 for classic,
    // 0x0102 otherwise.
    for (const auto &t : cases) {
        convtest::refused(t.xm, t.msg, t.opt);
        EXPECT_EQ(checkxmsignature(t.xm.data(), t.xm.size(), t.opt), t.msg);
    }
    // An empty string means accepted. With the conversion below it shows that the refusals above
    // come from the changed bytes and not from the base module.
    EXPECT_EQ(checkxmsignature(good.data(), good.size()), "");
    convtest::convert(xmtest::simplexm());
}

// The entry recognises the format first; what it cannot read is named.
TEST(Refusals, FormatsTheEntryRefuses) {
    // The text is long enough to cover offset 1080, where a MOD file keeps its signature, so it is
    // turned away for its content and not for being short.
    std::vector<uint8_t> it(0x200, 0), text(2000, 'x'), xm = xmtest::buildxm(xmtest::simplexm());
    memcpy(it.data(), "IMPM", 4);
    convoptions classic;
    classic.classic = true;
    struct {
        // A reference spares copying the sources. The row written as {} binds to a temporary
        // vector, which brace initialization keeps alive as long as the array.
        const std::vector<uint8_t> &bytes;
        std::string msg;
        convoptions opt = {};
    } cases[] = {
        {it, "Impulse Tracker modules are not supported\r\n"},
        {text, "not a module (no XM, MOD or S3M signature)\r\n"},
        {{}, "not a module (no XM, MOD or S3M signature)\r\n"},
        {xm, ""},
        {xm, "", classic},
    };
    for (const auto &t : cases) {
        EXPECT_EQ(checkmodulesignature(t.bytes.data(), t.bytes.size(), t.opt), t.msg);
        convresult r = convertmodule(t.bytes.data(), t.bytes.size(), t.opt);
        EXPECT_EQ(r.error, t.msg);
        // An image comes back exactly when there is no error, so a refusal never carries partial
        // output.
        EXPECT_EQ(r.trs.empty(), !t.msg.empty());
    }
    EXPECT_EQ(convertmodule(xm.data(), xm.size(), {}).trs, convtest::convertbytes(xm).trs);
}

TEST(Refusals, LimitsOfTheFormat) {
    // Most counts sit just past their limit, such as 33 channels where 32 are allowed, so a limit
    // that is off by one shows up here.
    struct {
        void (*change)(xmmod &);
        std::string msg;
    } cases[] = {
        {[](xmmod &m) { m.channels = 0; }, "no channels/orders/patterns\r\n"},
        {[](xmmod &m) { m.ordnum = 0; }, "no channels/orders/patterns\r\n"},
        {[](xmmod &m) { m.patnum = 0; }, "no channels/orders/patterns\r\n"},
        {[](xmmod &m) { m.channels = 33; }, "too many channels: 33 (at most 32)\r\n"},
        {[](xmmod &m) { m.ordnum = 257; }, "too many orders: 257 (at most 256)\r\n"},
        {[](xmmod &m) { m.patnum = 300; }, "too many patterns: 300 (at most 256)\r\n"},
        {[](xmmod &m) { m.insnum = 129; }, "too many instruments: 129 (at most 128)\r\n"},
        {[](xmmod &m) { m.bpm = 1001; }, "default BPM 1001 is above 1000\r\n"},
        {[](xmmod &m) { m.bpm = 0; }, "default BPM 0 has a low byte of 0 (tempo 0)\r\n"},
        {[](xmmod &m) { m.instruments.assign(3, xmtest::xmins{}); }, "no instruments\r\n"},
        {[](xmmod &m) { m.instruments[0].samples[0].length = 0; }, "no instruments\r\n"},
        {[](xmmod &m) { m.insnum = 0; }, "no instruments\r\n"},
        {[](xmmod &m) { m.patterns[0].packedsize = 60000; },
         "source ends early (in the data of pattern 0)\r\n"},
        {[](xmmod &m) { m.instruments[0].samples[0].length = 1u << 31; },
         "source ends early (in the data of sample 0 of instrument 1)\r\n"},
    };
    for (const auto &t : cases) convtest::refused(with(t.change), t.msg);
    // The classic conversion reads only the tempo's low byte, as it always has.
    convtest::refused(with([](xmmod &m) { m.bpm = 0x100; }),
                      "default BPM 256 has a low byte of 0 (tempo 0)\r\n", convoptions{0, true, true});
}

// Writes v with its lowest byte first, the byte order of XM fields: 100000 (0x000186A0) becomes A0
// 86 01 00. The caller must make sure that at + 3 lies inside b.
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> 8 * i);
}

TEST(Refusals, SizesFromTheFileNeverReachOutside) {
    // simplexm: header to 336, one empty 64-row pattern (9 + 256 bytes), then instrument 1.
    const size_t pat = 336, ins = pat + 9 + 256;
    struct {
        size_t at;
        uint32_t v;
        std::string msg;
    } cases[] = {
        {60, 100000, "source ends early (in the header of pattern 0)\r\n"},  // header size
        {60, 0xFFFFFFFFu, "source ends early (in the header of pattern 0)\r\n"},
        {pat, 0xFFFFFFF0u, "source ends early (in the data of pattern 0)\r\n"},  // header length
        {ins, 0xFFFFFFFFu, "no instruments\r\n"},  // its sample headers lie past the end: dropped
        {ins + 29, 0xFFFFFFFFu, "source ends early (in the data of sample 0 of instrument 1)\r\n"},
        {ins + 263, 0x80000000u, "source ends early (in the data of sample 0 of instrument 1)\r\n"},
    };
    std::vector<uint8_t> good = xmtest::buildxm(xmtest::simplexm());
    // The offsets in the table hold only for this exact layout: 601 bytes up to the instrument,
    // then 263 + 40 + 16, 920 in all. If simplexm changes, the test stops here instead of
    // overwriting unrelated fields.
    ASSERT_EQ(good.size(), ins + 263 + 40 + 16);
    for (const auto &t : cases) {
        std::vector<uint8_t> xm = good;
        put32(xm, t.at, t.v);
        convtest::refused(xm, t.msg);
    }
    // 65535 declared samples whose headers all lie at one spot: each claims
    // 16 bytes of data, and the 56 bytes behind the header hold three of them.
    std::vector<uint8_t> xm = good;
    // The two bytes of the sample count, both 0xFF, give 65535.
    xm[ins + 27] = xm[ins + 28] = 0xFF;
    // A sample header size of 0 makes the step from one header to the next 0, so each sample reads
    // the same 40 bytes.
    put32(xm, ins + 29, 0);
    // Three samples take 48 of the 56 bytes and leave 8, too few for the fourth, which is number 3
    // counted from 0.
    convtest::refused(xm, "source ends early (in the data of sample 3 of instrument 1)\r\n");
}

}  // namespace
