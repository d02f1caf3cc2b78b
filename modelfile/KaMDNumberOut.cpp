#include "modelfile/KaMDNumberOut.h"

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

KaMDNumberOut::KaMDNumberOut(std::ostream& out) : m_format(out), m_writer(out) {}

KaMDNumberOut::~KaMDNumberOut() { m_writer.flush(); }
