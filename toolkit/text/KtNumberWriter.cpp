/*
 * Formats numbers and text into a fixed buffer and passes it to the stream in larger pieces. Each
 * insertion either appends at the end of the used part or, when the stream's settings rule that
 * out, flushes first and lets the stream format the value itself, so the output keeps the order of
 * the calls. Text still buffered reaches the stream at the next flush, at the latest on
 * destruction.
 */
#include "toolkit/text/KtNumberWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <locale>

namespace {

// Room for the longest number formatted here: a fixed double of 309
// digits before the point and a precision of up to 100 after it.
const int kNumberRoom = 420;
// With a sign and a point the longest text is 1 + 309 + 1 + 100 = 411 characters, within
// kNumberRoom.
const int kMaxFastPrecision = 100;

}  // namespace

// The locale is compared once, here, while flags, width and precision are read again at each
// insertion.
KtNumberWriter::KtNumberWriter(std::ostream& out)
    : m_out(out), m_plainLocale(out.getloc() == std::locale::classic()), m_used(0) {}

KtNumberWriter::~KtNumberWriter() { flush(); }

bool KtPutToStream(std::ostream& out, const char* text, std::streamsize count) {
    if (!out.good()) {
        out.setstate(std::ios_base::failbit);
    } else {
        if (out.tie()) out.tie()->flush();
        if (out.rdbuf()->sputn(text, count) != count) out.setstate(std::ios_base::badbit);
        if (out.flags() & std::ios_base::unitbuf) out.flush();
    }
    return !out.fail();
}

bool KtNumberWriter::flush() {
    if (m_used > 0) {
        KtPutToStream(m_out, m_buffer, m_used);
        // Emptied even when the stream took nothing: failed text is dropped, not retried.
        m_used = 0;
    }
    return !m_out.fail();
}

// Reserves nothing: the caller advances m_used itself. n must not exceed the buffer size, since
// flushing can free no more than that.
char* KtNumberWriter::room(int n) {
    if (m_used + n > static_cast<int>(sizeof m_buffer)) flush();
    return m_buffer + m_used;
}

KtNumberWriter& KtNumberWriter::operator<<(double value) {
    const std::ios_base::fmtflags f = m_out.flags();
    const std::ios_base::fmtflags other =
        std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;
    const std::ios_base::fmtflags notation = f & std::ios_base::floatfield;
    const std::streamsize precision = m_out.precision();
    if (m_plainLocale && m_out.width() == 0 && !(f & other) && std::isfinite(value) && precision >= 0 &&
        precision <= kMaxFastPrecision && (notation == std::ios_base::fixed || notation == 0)) {
        char* p = room(kNumberRoom);
        std::to_chars_result r = std::to_chars(
            p, p + kNumberRoom, value,
            notation == std::ios_base::fixed ? std::chars_format::fixed : std::chars_format::general,
            static_cast<int>(precision));
        if (r.ec == std::errc()) {
            m_used += static_cast<int>(r.ptr - p);
            return *this;
        }
    }
    flush();
    m_out << value;
    return *this;
}

KtNumberWriter& KtNumberWriter::operator<<(int value) {
    const std::ios_base::fmtflags f = m_out.flags();
    const std::ios_base::fmtflags base = f & std::ios_base::basefield;
    if (m_plainLocale && m_out.width() == 0 && !(f & std::ios_base::showpos) && base != std::ios_base::oct &&
        base != std::ios_base::hex) {
        // The longest int, "-2147483648", has 11 characters, so the conversion cannot run out of
        // room.
        char* p = room(16);
        std::to_chars_result r = std::to_chars(p, p + 16, value);
        m_used += static_cast<int>(r.ptr - p);
        return *this;
    }
    flush();
    m_out << value;
    return *this;
}

KtNumberWriter& KtNumberWriter::operator<<(const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (m_out.width() != 0 || n > static_cast<int>(sizeof m_buffer)) {
        flush();
        m_out << text;
        return *this;
    }
    std::memcpy(room(n), text, n);
    m_used += n;
    return *this;
}

KtNumberWriter& KtNumberWriter::operator<<(char c) {
    if (m_out.width() != 0) {
        flush();
        m_out << c;
        return *this;
    }
    *room(1) = c;
    ++m_used;
    return *this;
}
