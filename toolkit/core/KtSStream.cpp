/*
 * Collects written characters in a malloc block that overflow enlarges, and reads a given text by
 * pointing the get area straight at it. m_capacity marks the end of the put area and m_allocated
 * the real size of the block, so extend can often add a step without calling realloc.
 * terminatedText hands out the block itself, which later growth may move. The number writers at
 * the end take a plain std::ostream.
 */
#include "toolkit/core/KtSStream.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

const int kGrowStep = 1024;
const int kInitialOutputCapacity = 1024;

const char kGrowFailedMessage[] = "\nUnable to increase stream buffer size, aborting.\n";
const char kNoBufferMessage[] = "\nUnable to allocate stream buffer, aborting.\n";

[[noreturn]] void abortWith(const char* message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

// ------------------------------------------------------------- KtSStreamBuf

KtSStreamBuf::KtSStreamBuf(int initialCapacity, bool abortOnFailure)
    : m_buffer(nullptr), m_capacity(0), m_abortOnFailure(abortOnFailure ? 1 : 0), m_allocated(0) {
    // Without a block there is no put area, so a written character goes to overflow, which then
    // aborts or returns end-of-file.
    if (initialCapacity > 0) {
        m_buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(initialCapacity)));
        if (!m_buffer) {
            if (m_abortOnFailure) abortWith(kNoBufferMessage);
            return;
        }
        m_capacity = initialCapacity;
        m_allocated = static_cast<std::size_t>(initialCapacity);
        setp(m_buffer, m_buffer + m_capacity);
    }
}

KtSStreamBuf::~KtSStreamBuf() { std::free(m_buffer); }

void KtSStreamBuf::readInPlace(const char* text) {
    if (!text) text = "";
    // The get area is only read: putting back a different character fails
    // (the default pbackfail), so the caller's text is never written.
    char* start = const_cast<char*>(text);
    setg(start, start, start + std::strlen(text));
}

// Callers raise m_capacity first and this makes the block catch up. From 1024 bytes, a capacity of
// 2048 doubles the block to 2048, 3072 doubles it to 4096, and 4096 then fits without realloc.
bool KtSStreamBuf::grow() {
    const std::size_t wanted = static_cast<std::size_t>(m_capacity > 0 ? m_capacity : 0);
    if (m_buffer && wanted <= m_allocated) return true;
    std::size_t size = m_allocated * 2;
    if (size < wanted) size = wanted;
    if (size == 0) size = 1;
    // A failed realloc leaves the old block valid, so m_buffer is replaced only after the check.
    char* block = static_cast<char*>(std::realloc(m_buffer, size));
    if (!block) {
        if (m_abortOnFailure) abortWith(kGrowFailedMessage);
        return false;
    }
    m_buffer = block;
    m_allocated = size;
    return true;
}

bool KtSStreamBuf::extend(int_type c) {
    const int oldCapacity = m_capacity;
    // Tested by subtraction, since adding the step first could overflow int.
    if (oldCapacity > INT_MAX - kGrowStep) {
        if (m_abortOnFailure) abortWith(kGrowFailedMessage);
        return false;
    }
    m_capacity = oldCapacity + kGrowStep;
    if (!grow()) {
        // Keep the capacity true to the block, so nothing is written past it.
        m_capacity = oldCapacity;
        return false;
    }
    // The put area must be full on entry, so the new bytes begin where the old capacity ended.
    // setp moves pbase here as well, which is why terminatedText returns m_buffer and not pbase.
    char* pos = m_buffer + oldCapacity;
    if (!traits_type::eq_int_type(c, traits_type::eof())) *pos++ = traits_type::to_char_type(c);
    setp(pos, m_buffer + m_capacity);
    return true;
}

bool KtSStreamBuf::setText(const char* text) {
    if (!m_buffer) return true;
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX)) {
        if (m_abortOnFailure) abortWith(kGrowFailedMessage);
        return false;
    }
    if (static_cast<int>(length) > m_capacity) {
        const int oldCapacity = m_capacity;
        // grow takes the wanted size from m_capacity, so it is set before the call and put back on
        // failure.
        m_capacity = static_cast<int>(length);
        if (!grow()) {
            m_capacity = oldCapacity;
            return false;
        }
    }
    std::memcpy(m_buffer, text, length);
    setp(m_buffer, m_buffer + m_capacity);
    // setp leaves the write position at the start; moving it past the text makes later writes
    // append.
    pbump(static_cast<int>(length));
    return true;
}

void KtSStreamBuf::dump() const {
    std::cerr << "Buffer is '";
    if (pbase()) std::cerr.write(pbase(), pptr() - pbase());
    std::cerr << "'\n";
}

const char* KtSStreamBuf::terminatedText() {
    if (!m_buffer) return nullptr;
    // A full put area has no byte for the terminator, so a step is added, and end-of-file as the
    // argument stores nothing. The write position stays on the terminator, so the next character
    // written replaces it.
    if (pptr() == epptr() && !extend(traits_type::eof())) return nullptr;
    *pptr() = '\0';
    return m_buffer;
}

int KtSStreamBuf::sync() { return 0; }

// readInPlace already exposes the whole text, so running out of it means the end.
KtSStreamBuf::int_type KtSStreamBuf::underflow() { return traits_type::eof(); }

KtSStreamBuf::int_type KtSStreamBuf::overflow(int_type c) {
    if (!m_buffer) {
        if (m_abortOnFailure) abortWith(kNoBufferMessage);
        return traits_type::eof();
    }
    const bool isEof = traits_type::eq_int_type(c, traits_type::eof());
    if (pptr() < epptr()) {
        // Room left: store the character rather than dropping it.
        if (!isEof) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // not_eof changes an end-of-file argument into another value, so success is not mistaken
        // for failure.
        return traits_type::not_eof(c);
    }
    if (!extend(c)) return traits_type::eof();
    return traits_type::not_eof(c);
}

// ------------------------------------------------------------ stream classes

KtSStreamBase::KtSStreamBase(int initialCapacity) : m_buf(initialCapacity, true) {}

KtSStreamBase::~KtSStreamBase() = default;

// KtSStreamBase is the first of the two bases, so m_buf is built before std::ostream gets its
// address and destroyed after it.
KtOSStream::KtOSStream() : KtSStreamBase(kInitialOutputCapacity), std::ostream(&m_buf) {}

KtOSStream::~KtOSStream() = default;

const char* KtOSStream::str() { return m_buf.terminatedText(); }

KtISStream::KtISStream(const char* text) : KtSStreamBase(0), std::istream(&m_buf) { m_buf.readInPlace(text); }

KtISStream::~KtISStream() = default;

// ---------------------------------------------------------- number writing

namespace {

template <typename T>
std::ostream& writeWithFormat(std::ostream& out, int precision, std::ios_base::fmtflags set,
                              std::ios_base::fmtflags clear, T value) {
    const std::streamsize oldPrecision = out.precision();
    const std::ios_base::fmtflags oldFlags = out.flags();
    out.precision(precision);
    // Flags outside `clear` stay in force during the write, showpos for instance.
    out.flags((oldFlags & ~clear) | set);
    out << static_cast<double>(value);
    out.flags(oldFlags);
    out.precision(oldPrecision);
    return out;
}

}  // namespace

std::ostream& KtWriteFixed(std::ostream& out, int precision, float value) {
    return writeWithFormat(out, precision, std::ios_base::fixed, std::ios_base::floatfield, value);
}

std::ostream& KtWriteFixed(std::ostream& out, int precision, double value) {
    return writeWithFormat(out, precision, std::ios_base::fixed, std::ios_base::floatfield, value);
}

// Nine digits show the float's own value: 0.1f comes out as 0.100000001.
std::ostream& KtWriteFloat(std::ostream& out, float value) {
    // Clearing the whole float field (not only `fixed`) keeps the notation
    // general even on a stream left in scientific mode.
    return writeWithFormat(out, 9, std::ios_base::fmtflags(), std::ios_base::floatfield, value);
}

std::ostream& KtWriteDouble(std::ostream& out, double value) {
    char buffer[256];
    int n = std::snprintf(buffer, sizeof buffer, "%.*g", 16, value);
    // snprintf returns the length it wanted to write, so a result of 256 or more is cut to the 255
    // characters stored.
    if (n > 0)
        out.write(buffer, n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1);
    return out;
}
