#include "toolkit/text/KtNineDigits.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "toolkit/text/KtFormatInt.h"

namespace {

// The powers of ten a double holds exactly.
const double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const int kMaxExactPow10 = 22;

// The eight digits of n < 10^8, digit k in byte k counted from the low end.
// They are worked out in the lanes of one register (two of 4 digits, four
// of 2, eight of 1, each split by a multiply that is exact in its range),
// not built in memory and read back, as a wide read of narrow stores just
// made waits for them to land.
uint64_t EightDigits(uint32_t n) {
    const uint64_t fours = n / 10000 | static_cast<uint64_t>(n % 10000) << 32;
    const uint64_t hundreds = (fours * 10486 >> 20) & 0x0000007F0000007FULL;
    const uint64_t twos = hundreds | (fours - hundreds * 100) << 16;
    const uint64_t tens = (twos * 103 >> 10) & 0x000F000F000F000FULL;
    return (tens | (twos - tens * 10) << 8) | 0x3030303030303030ULL;
}

// Stores the eight bytes of `digits` at `out`, its low byte first.
void Store(char* out, uint64_t digits) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    digits = __builtin_bswap64(digits);
#endif
    std::memcpy(out, &digits, sizeof digits);
}

// `value` times 10^q, one rounding away from the exact product.
double Scaled(double value, int q) { return q >= 0 ? value * kExactPow10[q] : value / kExactPow10[-q]; }

// The nine significant digits of the positive finite `d` (the float
// `value`) as the integer n of 10^8 to 10^9 - 1, or exactly 10^8 after a
// carry, and the decimal exponent of its first digit: d rounds to
// n * 10^(exponent10 - 8). False for the floats that only the library's
// formatting decides: beyond the exactly held powers of ten, or with a
// fraction so near one half that the error of the scaling could decide it.
bool NineDigits(double d, float value, uint32_t& n, int& exponent10) {
    // The decimal exponent from the binary one: exact or one too small.
    // A subnormal float (a biased exponent of 0) is far below the exact
    // powers.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int exponent2 = static_cast<int>((bits >> 23) & 0xff) - 127;
    exponent10 = (exponent2 * 78913) >> 18;
    int q = 8 - exponent10;
    if (q > kMaxExactPow10 || q - 1 < -kMaxExactPow10) return false;
    double y = Scaled(d, q);
    if (y >= 1e9) {
        ++exponent10;
        y = Scaled(d, --q);
    }
    // y lies within 2^-23 of the exact d * 10^q (below 10^9, one rounding
    // of relative error 2^-53); only a fraction near one half could round
    // the other way.
    // y is positive and below 10^9 + 1: the conversion floors it.
    n = static_cast<uint32_t>(y);
    const double fraction = y - static_cast<double>(n);
    // Written without branches on the fraction, which a random value makes
    // unforeseeable.
    if (std::fabs(fraction - 0.5) < 1e-6) return false;
    n += fraction > 0.5;
    if (n >= 1000000000) {
        n = 100000000;
        ++exponent10;
    }
    return true;
}

}  // namespace

char* KtFormatNineDigits(char* out, float value) {
    double d = static_cast<double>(value);
    if (d == 0) {
        if (std::signbit(d)) *out++ = '-';
        *out++ = '0';
        return out;
    }
    char* const start = out;
    if (d < 0) {
        *out++ = '-';
        d = -d;
    }
    uint32_t n = 0;
    int exponent10 = 0;
    if (!NineDigits(d, value, n, exponent10))
        return std::to_chars(start, start + 32, static_cast<double>(value), std::chars_format::general, 9)
            .ptr;
    const char first = static_cast<char>('0' + n / 100000000);
    const uint64_t rest = EightDigits(n % 100000000);
    // The digits after the first that are not trailing zeros.
    const uint64_t zeros = rest ^ 0x3030303030303030ULL;
    const int significant = 9 - (zeros ? __builtin_clzll(zeros) / 8 : 8);
    // Every store is of a fixed size, so none is a call; what lies beyond
    // the end is scratch within the room.
    if (exponent10 >= 0 && exponent10 < 9) {
        const int integral = exponent10 + 1;
        out[0] = first;
        Store(out + 1, rest);
        out[integral] = '.';
        if (integral < 9) Store(out + integral + 1, rest >> (8 * (integral - 1)));
        return out + (significant > integral ? significant + 1 : integral);
    }
    if (exponent10 < 0 && exponent10 >= -4) {
        std::memcpy(out, "0.000", 5);
        out += 1 - exponent10;
        out[0] = first;
        Store(out + 1, rest);
        return out + significant;
    }
    out[0] = first;
    out[1] = '.';
    Store(out + 2, rest);
    out += significant > 1 ? significant + 1 : 1;
    *out++ = 'e';
    *out++ = exponent10 < 0 ? '-' : '+';
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    return KtPutDigitPair(out, static_cast<uint32_t>(magnitude));
}

bool KtNineDigitsValue(float value, double& written, int& digits) {
    double d = static_cast<double>(value);
    if (d == 0) {
        written = d;
        digits = 1;
        return true;
    }
    uint32_t n = 0;
    int exponent10 = 0;
    if (!NineDigits(std::fabs(d), value, n, exponent10) || n < 100000000) return false;
    // n and the power are exact, so one rounding gives the double nearest
    // the decimal, as a correct reader of the text does; a carry may have
    // taken the power one beyond the exact ones.
    const int p = 8 - exponent10;
    if (p > kMaxExactPow10 || p < -kMaxExactPow10) return false;
    const double magnitude =
        p >= 0 ? static_cast<double>(n) / kExactPow10[p] : static_cast<double>(n) * kExactPow10[-p];
    written = d < 0 ? -magnitude : magnitude;
    digits = 9;
    for (uint32_t m = n; m % 10 == 0; m /= 10) --digits;
    // The fixed form writes every digit before the point, zeros or not.
    if (exponent10 >= 0 && exponent10 < 9 && digits < exponent10 + 1) digits = exponent10 + 1;
    return true;
}
