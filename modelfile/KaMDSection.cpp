/*
 * Pulls entries and numbers out of model text, answers whether a body or material name is known,
 * and judges whether a text would survive being written and read again. The number parsers cut
 * what they read off the front of their text, so repeated calls on one string walk through its
 * values. When reading fails, the narrower message is added before the wider one. Writers test a
 * text with KaMDWritableValue or KaMDWritableLine beforehand, since the KaMDValue inserter refuses
 * nothing.
 */
#include "modelfile/KaMDSection.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtTaggedText.h"

namespace {

const char kNoValue[] = "No value given.";
const char kBadFloat[] = "Invalid floating point value.";
const char kBadInt[] = "Invalid integer value.";
const char kUnwritable[] = "%s \"%s\" cannot be written: its %s would not read back as it is.";
const char kUnwritableInner[] = "A %s of %s \"%s\" cannot be written: its %s would not read back as it is.";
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
        // For "1.5 2 3", 7 characters long, 4 are still in the buffer after 1.5, so the text is
        // cut from index 3 and " 2 3" remains.
        text = text.fromIndex(text.length() - static_cast<int>(in.rdbuf()->in_avail()));
    }
    return true;
}

// What the tagged reader trims off both ends of a value.
bool TrimmedOff(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Trims its own copy, so the caller's text keeps its leading blanks.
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
    // The length is passed along, so a name holding a zero byte is compared in full here.
    return m_names.count(std::string(name.c_str(), static_cast<size_t>(name.length()))) != 0;
}

bool KaMDBodyLookup::hasId(int id) const { return m_ids.count(id) != 0; }

// A null name is kept as a flag because a std::string cannot tell it from an empty one. An unset
// id is left out; otherwise its placeholder 0 would count as a used id.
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
    // add() has counted only the records that exist. With one null slot among three it reaches 2,
    // and hasName() would rebuild the index on every call unless the full count 3 were stored
    // here.
    m_count = m_materials.count();
}

bool KaMDMaterialLookup::hasName(const KtStr& name) {
    // The count is the only sign of change looked at. A material appended to the array and passed
    // to add() keeps the two counts equal and saves the rebuild.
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
    // Key and value start out null for each entry, so nothing from the previous one is carried
    // over.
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

int KaMDLikelyCount(std::istream& text, std::streamsize before, int read) {
    std::streambuf* buf = text.rdbuf();
    const std::streamsize left = buf ? buf->in_avail() : 0;
    // No estimate is made, and 0 returned, until at least an eighth of the text has been consumed,
    // as fewer entries say little about the average size.
    if (read <= 0 || left <= 0 || before - left < before / 8) return 0;
    const double each = static_cast<double>(before - left) / read;
    // With 8000 characters before, 6000 left and 100 entries read, each took 20. The rest should
    // hold 300, a sixteenth more makes 318.75, and with the 100 read and 1 spare the answer is
    // 419.
    const double likely = read + static_cast<double>(left) / each * (17.0 / 16.0) + 1;
    return likely < INT_MAX / 2 ? static_cast<int>(likely) : 0;
}

const char* KaMDText(const KtStr& text) { return text.isNull() ? "" : text.c_str(); }

std::ostream& operator<<(std::ostream& out, const KaMDValue& value) {
    // Judged by what is written: a text holding a NUL is written up to it.
    const char* text = KaMDText(value.text);
    const size_t length = std::strlen(text);
    out << text;
    // The blank keeps a final backslash from standing directly before whatever is written next;
    // the tagged reader trims it off again.
    if (length > 0 && text[length - 1] == '\\') out << ' ';
    return out;
}

bool KaMDHasBlank(const KtStr& text) { return !text.isNull() && (text.find(' ') || text.find('\t')); }

bool KaMDWritableValue(const KtStr& text) {
    const char* c = KaMDText(text);
    const int length = text.isNull() ? 0 : text.length();
    // The reader trims both ends of a value, so outer white space would be lost.
    if (length > 0 && (TrimmedOff(c[0]) || TrimmedOff(c[length - 1]))) return false;
    for (int i = 0; i < length; ++i) {
        if (c[i] == '\0' || c[i] == '\n' || c[i] == '\r') return false;
        if (c[i] != '{') continue;
        int next = i + 1;
        while (next < length && (c[next] == ' ' || c[next] == '\t')) ++next;
        // An opening brace is refused when only blanks or tabs follow it up to the end, or when a
        // # comes next after them: "a {" and "a { #b" fail, "a {b" passes.
        if (next == length || c[next] == '#') return false;
    }
    return true;
}

bool KaMDWritableLine(const KtStr& text) {
    const char* c = KaMDText(text);
    // An empty or null text has a zero byte at c[0] and passes.
    return c[0] != '#' && c[0] != '}' && KaMDWritableValue(text);
}

bool KaMDRefuse(KtStatus* status, const char* kind, const KtStr& name, const char* field) {
    KtAddError(status, kUnwritable, kind, KaMDText(name), field);
    return false;
}

bool KaMDCheckWritable(KtStatus* status, const KtStr& text, const char* kind, const KtStr& name,
                       const char* field) {
    return KaMDWritableValue(text) || KaMDRefuse(status, kind, name, field);
}

bool KaMDRefuseInner(KtStatus* status, const char* kind, const char* ownerKind, const KtStr& ownerName,
                     const char* field) {
    KtAddError(status, kUnwritableInner, kind, ownerKind, KaMDText(ownerName), field);
    return false;
}

bool KaMDKeyIs(const KtStr& key, const char* word) { return key.compareNoCase(word) == 0; }

bool KaMDReadName(const KtStr& value, bool isValue, const char* bad, const char* blank, KtStr& name) {
    if (!isValue) {
        KtAddError(KtStr(bad));
        return false;
    }
    // A name with a blank or tab gets two messages, the specific one first. On either failure
    // `name` keeps its old value.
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
    // The scan works on a copy because a number such as 1e39 is refused only after it has been cut
    // off, and the caller's text must stay whole on failure. Infinities and NaN that the text
    // itself spells out pass the range test.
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
    // No copy is needed here, as ScanFront leaves the text alone when it fails.
    if (!ScanFront(text, number)) {
        KtAddError(kBadInt);
        return false;
    }
    value = number;
    return true;
}

// `point` is written only once all three numbers are read, but `text` loses each number as it
// goes. "1 2 x" leaves " x" in `text` and `point` unchanged, with the float message followed by
// the one for Z.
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
