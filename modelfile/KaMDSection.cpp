#include "modelfile/KaMDSection.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <istream>
#include <locale>

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtTaggedText.h"

namespace {

const char kNoValue[] = "No value given.";
const char kBadFloat[] = "Invalid floating point value.";
const char kBadInt[] = "Invalid integer value.";
const char* const kBadComponent[3] = {"Invalid X component", "Invalid Y component", "Invalid Z component"};

// Scans one number from the front of `text` and cuts off what it took.
// False, with the text untouched, when no number was read.
template <class T>
bool ScanFront(KtStr& text, T& value) {
    KtISStream in(text.isNull() ? "" : text.c_str());
    KtNumberScan(in, KtNumberScan::kWithNonFinite) >> value;
    if (in.fail()) return false;
    // The text is read in place, so what is left of it is what the buffer
    // still holds.
    if (in.eof()) {
        text = "";
    } else {
        text = text.fromIndex(text.length() - static_cast<int>(in.rdbuf()->in_avail()));
    }
    return true;
}

// The get area of any stream buffer, reached through a derived class (the
// only way to name the protected members of another buffer).
struct GetArea : std::streambuf {
    static char* current(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void advance(std::streambuf* b, long n) { (b->*&GetArea::gbump)(static_cast<int>(n)); }
};

// White space as the stream skips it.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every power of ten up to 1e22 is a double exactly.
const double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The first character after the white space at `p`; null when the get
// area ends first.
const char* SkipSpace(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) ++p;
    return p < end ? p : nullptr;
}

// An int of one to nine digits that ends before the get area does.
bool QuickInt(const char* p, const char* end, int& value, const char*& stop) {
    if (!IsDigit(*p)) return false;
    const char* last = end - p > 9 ? p + 9 : end;
    int number = 0;
    const char* q = p;
    while (q < last && IsDigit(*q)) number = number * 10 + (*q++ - '0');
    // A tenth digit may overflow; the buffer's end may cut the number.
    if (q == end || IsDigit(*q)) return false;
    value = number;
    stop = q;
    return true;
}

// A plain decimal followed by white space, converted exactly (see the
// header); false for anything else.
bool QuickDouble(const char* p, const char* end, double& value, const char*& stop) {
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0;
    const char* q = p;
    while (q < end && IsDigit(*q) && count < 20) {
        digits = digits * 10 + static_cast<unsigned>(*q++ - '0');
        ++count;
    }
    if (q == p) return false;
    int decimals = 0;
    if (q < end && *q == '.') {
        const char* first = ++q;
        while (q < end && IsDigit(*q) && count < 20) {
            digits = digits * 10 + static_cast<unsigned>(*q++ - '0');
            ++count;
        }
        decimals = static_cast<int>(q - first);
        if (decimals == 0) return false;
    }
    if (count > 19 || decimals > 22 || digits > (std::uint64_t(1) << 53) || q == end || !IsSpace(*q))
        return false;
    // Both operands are exact, so the one rounding of the division is the
    // rounding of the decimal itself.
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    stop = q;
    return true;
}

bool Empty(KtStr text) {
    if (text.isNull()) return true;
    text.trimLeft();
    return text.length() == 0;
}

}  // namespace

KaMDBodyLookup::KaMDBodyLookup(const KaModelData& data) {
    for (int i = 0; i < data.bodies.count(); ++i)
        if (data.bodies[i]) add(*data.bodies[i]);
}

bool KaMDBodyLookup::hasName(const KtStr& name) const {
    if (name.isNull()) return m_nullName;
    return m_names.count(std::string(name.c_str(), static_cast<size_t>(name.length()))) != 0;
}

bool KaMDBodyLookup::hasId(int id) const { return m_ids.count(id) != 0; }

void KaMDBodyLookup::add(const KaMDBody& body) {
    if (body.name.isNull())
        m_nullName = true;
    else
        m_names.insert(std::string(body.name.c_str(), static_cast<size_t>(body.name.length())));
    if (!body.id.unset) m_ids.insert(body.id.value);
}

KaMDMaterialLookup::KaMDMaterialLookup(const KtDArray<KaMDMaterial*>& materials) : m_materials(materials) {
    index();
}

void KaMDMaterialLookup::index() {
    m_names.clear();
    m_nullName = false;
    m_count = 0;
    for (int i = 0; i < m_materials.count(); ++i)
        if (m_materials[i]) add(*m_materials[i]);
    m_count = m_materials.count();
}

bool KaMDMaterialLookup::hasName(const KtStr& name) {
    if (m_count != m_materials.count()) index();
    if (name.isNull()) return m_nullName;
    // The text up to its first zero byte, as the string comparison reads it.
    return m_names.count(std::string(name.c_str())) != 0;
}

void KaMDMaterialLookup::add(const KaMDMaterial& material) {
    if (material.name.isNull())
        m_nullName = true;
    else
        m_names.insert(std::string(material.name.c_str()));
    ++m_count;
}

bool KaMDNextEntry(std::istream& in, KtStr& key, KtStr& value, bool& isValue) {
    key = KtStr();
    value = KtStr();
    isValue = false;
    return KtReadTaggedEntry(in, key, value, &isValue) != 0;
}

bool KaMDNextEntry(std::istream& in, KtStr& key, KtTaggedValue& value, bool& isValue) {
    key = KtStr();
    value = KtTaggedValue();
    isValue = false;
    return KtReadTaggedEntry(in, key, value, &isValue) != 0;
}

const char* KaMDText(const KtStr& text) { return text.isNull() ? "" : text.c_str(); }

bool KaMDHasBlank(const KtStr& text) { return !text.isNull() && (text.find(' ') || text.find('\t')); }

bool KaMDKeyIs(const KtStr& key, const char* word) { return key.compareNoCase(word) == 0; }

bool KaMDReadName(const KtStr& value, bool isValue, const char* bad, const char* blank, KtStr& name) {
    if (!isValue) {
        KtAddError(KtStr(bad));
        return false;
    }
    if (KaMDHasBlank(value)) {
        KtAddError(KtStr(blank));
        KtAddError(KtStr(bad));
        return false;
    }
    name = value;
    return true;
}

bool KaMDParseFloat(KtStr& text, float& value) {
    if (Empty(text)) {
        KtAddError(kNoValue);
        return false;
    }
    double number = 0.0;
    KtStr rest = text;
    // A finite double beyond the float range would become an infinity that
    // the file never said.
    if (!ScanFront(rest, number) || (std::isfinite(number) && std::fabs(number) > FLT_MAX)) {
        KtAddError(kBadFloat);
        return false;
    }
    text = rest;
    value = static_cast<float>(number);
    return true;
}

bool KaMDParseInt(KtStr& text, int& value) {
    int number = 0;
    if (!ScanFront(text, number)) {
        KtAddError(kBadInt);
        return false;
    }
    value = number;
    return true;
}

bool KaMDParsePoint(KtStr& text, float point[3]) {
    float read[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!KaMDParseFloat(text, read[i])) {
            KtAddError(KtStr(kBadComponent[i]));
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) point[i] = read[i];
    return true;
}

KaMDNumberScan::KaMDNumberScan(std::istream& in, KtNumberScan::Texts texts)
    : m_scan(in, texts), m_buf(in.rdbuf()), m_quick(false) {
    m_quick = m_buf && in.good() && !in.tie();
    // The form's own syntax is the classic one whatever the stream says;
    // extraction follows the stream's flags and locale.
    if (m_quick && texts == KtNumberScan::kAsExtraction) {
        const std::ios_base::fmtflags f = in.flags();
        m_quick = (f & std::ios_base::skipws) && (f & std::ios_base::basefield) == std::ios_base::dec &&
                  in.getloc() == std::locale::classic();
    }
}

KaMDNumberScan& KaMDNumberScan::operator>>(int& value) {
    if (m_quick) {
        const char* p = GetArea::current(m_buf);
        const char* end = GetArea::end(m_buf);
        const char* first = SkipSpace(p, end);
        const char* stop = nullptr;
        if (first && QuickInt(first, end, value, stop)) {
            GetArea::advance(m_buf, stop - p);
            return *this;
        }
    }
    m_scan >> value;
    m_quick = m_quick && m_scan.stream().good();
    return *this;
}

KaMDNumberScan& KaMDNumberScan::operator>>(double& value) {
    if (m_quick) {
        const char* p = GetArea::current(m_buf);
        const char* end = GetArea::end(m_buf);
        const char* first = SkipSpace(p, end);
        const char* stop = nullptr;
        if (first && QuickDouble(first, end, value, stop)) {
            GetArea::advance(m_buf, stop - p);
            return *this;
        }
    }
    m_scan >> value;
    m_quick = m_quick && m_scan.stream().good();
    return *this;
}
