// toolkit/text/KtFormatInt.h
//
// Ints as decimal text, the bytes std::to_chars gives, two digits at a
// time from a table of the hundred digit pairs, which the float formatter
// of the same files shares (toolkit/text/KtNineDigits.h). Inline, as the
// writers of the model and motion files call it for every index they
// write.
//
// Failure: none; the caller gives room for 11 bytes.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>

// "00", "01", ... "99", one after the other.
inline constexpr char KtDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of n < 100 at `out`; answers their end.
inline char* KtPutDigitPair(char* out, uint32_t n) {
    std::memcpy(out, KtDigitPairs + 2 * n, 2);
    return out + 2;
}

// Writes `value` at `out` and answers the end of its text (at most 11
// bytes).
inline char* KtFormatInt(char* out, int value) {
    uint32_t u = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        u = 0u - u;
    }
    if (u < 10) {
        *out = static_cast<char>('0' + u);
        return out + 1;
    }
    if (u < 100) return KtPutDigitPair(out, u);
    if (u < 10000) {
        if (u < 1000)
            *out++ = static_cast<char>('0' + u / 100);
        else
            out = KtPutDigitPair(out, u / 100);
        return KtPutDigitPair(out, u % 100);
    }
    if (u < 1000000) {
        if (u < 100000)
            *out++ = static_cast<char>('0' + u / 10000);
        else
            out = KtPutDigitPair(out, u / 10000);
        u %= 10000;
        return KtPutDigitPair(KtPutDigitPair(out, u / 100), u % 100);
    }
    return std::to_chars(out, out + 11, u).ptr;
}
