#include "modelfile/KaMDNumberOut.h"

#include <locale>

#include "toolkit/text/KtNumberWriter.h"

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
        KtPutToStream(m_out, m_buffer.get(), static_cast<std::streamsize>(m_used));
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
