#include "modelfile/KaMDNumberOut.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>

KaMDNumberOut::Format::Format(std::ostream& out)
    : m_out(out), m_precision(out.precision()), m_flags(out.flags()) {
    // General notation at nine digits: what KtWriteFloat sets for each
    // number.
    out.precision(9);
    out.flags(m_flags & ~std::ios_base::floatfield);
}

KaMDNumberOut::Format::~Format() {
    m_out.flags(m_flags);
    m_out.precision(m_precision);
}

KaMDNumberOut::KaMDNumberOut(std::ostream& out)
    : m_out(out), m_format(out), m_plain(false), m_used(0), m_buffer(new char[kBlock]) {
    // Only these can make "<<" give other digits than to_chars does; the
    // writer sets neither while it lives.
    const std::ios_base::fmtflags f = out.flags();
    const std::ios_base::fmtflags other = std::ios_base::showpos | std::ios_base::showpoint |
                                          std::ios_base::uppercase | std::ios_base::oct | std::ios_base::hex;
    m_plain = out.getloc() == std::locale::classic() && out.width() == 0 && !(f & other);
}

KaMDNumberOut::~KaMDNumberOut() { flush(); }

bool KaMDNumberOut::flush() {
    if (m_used > 0) {
        // As the stream's sentry: a stream that is not good takes nothing.
        if (!m_out.good()) {
            m_out.setstate(std::ios_base::failbit);
        } else {
            if (m_out.tie()) m_out.tie()->flush();
            const std::streamsize n =
                m_out.rdbuf()->sputn(m_buffer.get(), static_cast<std::streamsize>(m_used));
            if (n != static_cast<std::streamsize>(m_used)) m_out.setstate(std::ios_base::badbit);
            if (m_out.flags() & std::ios_base::unitbuf) m_out.flush();
        }
        m_used = 0;
    }
    return !m_out.fail();
}

void KaMDNumberOut::writeThroughStream(double value) {
    flush();
    m_out << value;
}

void KaMDNumberOut::writeThroughStream(int value) {
    flush();
    m_out << value;
}

namespace {

// The powers of ten a double holds exactly.
const double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const int kMaxExactPow10 = 22;

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The nine digits of 10^8 <= n < 10^9.
void NineDigits(char* out, uint32_t n) {
    out[0] = static_cast<char>('0' + n / 100000000);
    n %= 100000000;
    for (int i = 7; i >= 1; i -= 2) {
        std::memcpy(out + i, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
}

// `value` times 10^q, one rounding away from the exact product.
double Scaled(double value, int q) { return q >= 0 ? value * kExactPow10[q] : value / kExactPow10[-q]; }

}  // namespace

char* KaMDFormatFloat(char* out, float value) {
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
    // The decimal exponent from the binary one: exact or one too small.
    // A subnormal float (a biased exponent of 0) is far below the exact
    // powers.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int exponent2 = static_cast<int>((bits >> 23) & 0xff) - 127;
    int exponent10 = (exponent2 * 78913) >> 18;
    int q = 8 - exponent10;
    if (q > kMaxExactPow10 || q - 1 < -kMaxExactPow10)
        return std::to_chars(start, start + 32, static_cast<double>(value), std::chars_format::general, 9)
            .ptr;
    double y = Scaled(d, q);
    if (y >= 1e9) {
        ++exponent10;
        y = Scaled(d, --q);
    }
    // y lies within 2^-23 of the exact d * 10^q (below 10^9, one rounding
    // of relative error 2^-53); only a fraction near one half could round
    // the other way.
    // y is positive and below 10^9 + 1: the conversion floors it.
    uint32_t n = static_cast<uint32_t>(y);
    const double fraction = y - static_cast<double>(n);
    if (fraction > 0.5 - 1e-6 && fraction < 0.5 + 1e-6)
        return std::to_chars(start, start + 32, static_cast<double>(value), std::chars_format::general, 9)
            .ptr;
    if (fraction > 0.5) ++n;
    if (n >= 1000000000) {
        n = 100000000;
        ++exponent10;
    }
    int significant = 9;
    for (uint32_t rest = n; rest % 10 == 0; rest /= 10) --significant;
    // Nine digits; the fixed-size copies below read beyond them into the
    // rest of the array, whose bytes land only in scratch.
    char digits[24] = {};
    NineDigits(digits, n);
    // Every copy is of a fixed size, so none is a call; what lies beyond
    // the end is scratch within the room.
    if (exponent10 >= 0 && exponent10 < 9) {
        const int integral = exponent10 + 1;
        std::memcpy(out, digits, 9);
        out[integral] = '.';
        std::memcpy(out + integral + 1, digits + integral, 8);
        return out + (significant > integral ? significant + 1 : integral);
    }
    if (exponent10 < 0 && exponent10 >= -4) {
        std::memcpy(out, "0.000", 5);
        out += 1 - exponent10;
        std::memcpy(out, digits, 9);
        return out + significant;
    }
    out[0] = digits[0];
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, 8);
    out += significant > 1 ? significant + 1 : 1;
    *out++ = 'e';
    *out++ = exponent10 < 0 ? '-' : '+';
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    std::memcpy(out, kDigitPairs + 2 * magnitude, 2);
    return out + 2;
}
