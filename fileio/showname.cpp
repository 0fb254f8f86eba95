// The visible form of a name, unit by unit, and its width in terminal columns.
// Plain C calls only, so that the smallest program can print a name safely.
#include "showname.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Both ends belong to the range. The rows of each table stand in ascending order and do not
// overlap, which within() relies on: a row added out of order could make it miss characters.
struct range {
    uint32_t from, to;
};

// Marks drawn over the character before them: no column of their own.
const range zerowidth[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0902},
    {0x093A, 0x093A},   {0x093C, 0x093C}, {0x0941, 0x0948}, {0x094D, 0x094D}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200D},
    {0x20D0, 0x20FF},   {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xE0100, 0xE01EF},
};

// East Asian wide and full-width characters and the emoji drawn as such: two columns.
const range wide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x3029},   {0x302E, 0x303E},   {0x3041, 0x3098},   {0x309B, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251},
    {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Characters that change how the text around them is shown (C1 controls,
// direction overrides and isolates, line separators): printed as escapes.
const range hidden[] = {
    {0x0080, 0x009F}, {0x061C, 0x061C}, {0x200E, 0x200F},
    {0x2028, 0x202E}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF},
};

// Tells whether a table holds c by halving the rows still in question. N comes from the array
// itself, so a new row needs no count changed.
template <size_t N>
bool within(const range (&t)[N], uint32_t c) {
    size_t lo = 0, hi = N;
    // Rows lo up to but not including hi may still hold c. In the six rows of hidden, 0x202E is
    // found at once in row 3 (0x2028 to 0x202E); 0x2010 lies below row 3, above row 1 and above
    // row 2, so lo meets hi at 3 and the answer is false.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < t[mid].from)
            hi = mid;
        else if (c > t[mid].to)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

const char hexdigit[] = "0123456789abcdef";

// Writes the prefix and exactly the given number of hex digits, with no terminating zero: the
// caller must use the returned length. Digits of v above that number would be dropped; four are
// enough for hidden, whose last entry is 0xFEFF.
size_t escape(char *out, const char *prefix, uint32_t v, int digits) {
    size_t k = strlen(prefix);
    memcpy(out, prefix, k);
    // Highest digit first: 0x202e with four digits is shifted by 12, 8, 4 and 0 bits and gives
    // "202e".
    for (int d = digits - 1; d >= 0; d--) out[k++] = hexdigit[(v >> (4 * d)) & 15];
    return k;
}

#ifndef _WIN32
// UTF-8 decoding (not on Windows, whose console shows the bytes escaped).
bool iscont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at s (and its code point), 0 when none.
size_t decode(const unsigned char *s, size_t n, uint32_t *cp) {
    // Read without a look at n, so the caller must pass at least one byte.
    unsigned char b = s[0];
    size_t len;
    uint32_t c, lo2 = 0x80, hi2 = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2, c = b & 0x1Fu;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, c = b & 0x0Fu;
        // A smaller second byte would be a longer spelling of a character below U+0800, which has
        // a two-byte form.
        if (b == 0xE0) lo2 = 0xA0;
        if (b == 0xED) hi2 = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, c = b & 0x07u;
        if (b == 0xF0) lo2 = 0x90;
        if (b == 0xF4) hi2 = 0x8F;  // nothing past U+10FFFF
    } else
        return 0;
    // The length is tested first, so that a sequence cut off by the end of the text is refused
    // before s[1] is read.
    if (n < len || s[1] < lo2 || s[1] > hi2) return 0;
    for (size_t i = 1; i < len; i++) {
        if (!iscont(s[i])) return 0;
        // Each further byte adds six bits: E2 80 AE goes from 0x2 to 0x80 to 0x202E.
        c = (c << 6) | (s[i] & 0x3Fu);
    }
    *cp = c;
    return len;
}
#endif

}  // namespace

size_t showunit(const char *text, size_t n, char *out, size_t *outlen, int *cols) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    unsigned char b = s[0];
    *cols = 1;
    // Tested before the platform split, so control bytes and DEL are escaped on Windows too.
    if (b < 0x20 || b == 0x7F) {
        *outlen = escape(out, "\\x", b, 2);
        *cols = 4;
        return 1;
    }
#ifndef _WIN32
    if (b >= 0x80) {
        uint32_t c = 0;
        size_t len = decode(s, n, &c);
        // Only the one bad byte is used up, and decoding starts afresh at the next: in C3 41 the
        // C3 becomes "\xc3" and the "A" still shows as itself.
        if (len == 0) {
            *outlen = escape(out, "\\x", b, 2);
            *cols = 4;
            return 1;
        }
        if (within(hidden, c)) {
            *outlen = escape(out, "\\u", c, 4);
            *cols = 6;
            return len;
        }
        memcpy(out, s, len);
        *outlen = len;
        *cols = within(zerowidth, c) ? 0 : within(wide, c) ? 2 : 1;
        return len;
    }
#else
    (void)n;
#endif
    out[0] = static_cast<char>(b);
    *outlen = 1;
    return 1;
}

void putname(const char *name, void *f) {
    FILE *to = static_cast<FILE *>(f);
    size_t n = strlen(name);
    char unit[SHOWUNIT_MAX];
    while (n > 0) {
        size_t len = 0;
        int cols = 0;
        size_t used = showunit(name, n, unit, &len, &cols);
        // The unit has no terminating zero, so it is written by its length. That differs from used
        // for an escape: byte 0x1B uses one byte of the name and prints four.
        fwrite(unit, 1, len, to);
        name += used;
        n -= used;
    }
}
