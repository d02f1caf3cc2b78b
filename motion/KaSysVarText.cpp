#include "motion/KaSysVarText.h"

#include <locale.h>
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

#include "motion/KaSysVarBinary.h"
#include "motion/KaSysVarLoad.h"
#include "motion/KaTagValueList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtTaggedText.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

const char kFrameLinePrefix[] = " Results for frame ";
const int kFrameLinePrefixWidth = 19;
const char kColumnHeader[] = "    Value      #   Description";
const char kRowIndent[] = "    ";
// The longest rest of a line that the readers skip.
const int kSkipWidth = 80;

const char kCannotReadFrames[] = "Unable to read number of frames.";
const char kCannotReadVariables[] = "Unable to read number of variables.";
const char kInvalidFrameCount[] = "Invalid frame count";
const char kErrorReadingFile[] = "Error reading file.";
const char kInvalidFrameId[] = "Invalid frame id %d.";
const char kBadTimecode[] = "Unable to convert \"%s\" to timecode.";
const char kUnexpectedEnd[] = "Unexpected end of file encountered.";
const char kFirstVariableFailed[] = "Unable to read first system variable.";
const char kVariableFailed[] = "Unable to the read system variable after system variable id %d.";
const char kInvalidVariableId[] = "Invalid id for system variable %d.";
const char kRowReadError[] = "Error reading file";
const char kCannotReadFrameNumber[] = "Unable to read frame number.";
const char kFileReadError[] = "File read error.";

const char kCannotWriteFrames[] = "Unable to write number of frames.";
const char kCannotWriteVariables[] = "Unable to write number of system variables.";
const char kCannotWriteFrame[] = "Unable to write frame.";
const char kHeaderTagNotWritable[] =
    "The header tag \"%s\" cannot be written: its line would not read back as the same tag and value.";
const char kTagNotWritable[] =
    "The tag \"%s\" of frame %d cannot be written in the text form (an empty tag, a tag with blanks or "
    "a leading '\"', or a value with a line break).";
const char kCannotWriteFrameNumber[] = "Unable to write frame number.";
const char kCannotWriteTimecode[] = "Unable to write timecode.";
const char kCannotWriteHeader[] = "Unable to write system variable header.";
const char kCannotWriteVariable[] = "Unable to write system variable.";
const char kCannotWriteValue[] = "Unable to write system variable value.";
const char kCannotWriteId[] = "Unable to write system variable id.";

// Frames with more variables than this get their values as the rows arrive
// rather than all at once, so a corrupt count cannot ask for more memory
// than the file's rows take.
const int kValueChunk = 65536;

// ---------------------------------------------------------------------------
// Number scanning. The value rows are the bulk of a text file, and the
// stream's own number extraction goes through the locale machinery for every
// character; these read the same texts straight from the stream buffer.
// Like ">>" they skip white space (line ends included), set the failbit
// (value 0) when no number is there, and the eofbit when the input ends
// while they look. Unlike ">>", a value also reads from the texts that the
// writers print for infinities and NaN, so that every written value reads
// back.

typedef std::char_traits<char> Traits;

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Skips white space; the next character, or eof (with the eofbit set).
int SkipSpace(std::istream& in, std::streambuf* buf) {
    int c = buf->sgetc();
    while (IsSpace(c)) c = buf->snextc();
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    return c;
}

// The digits of a decimal number as they arrive, as an integer times a
// power of ten: the first 19 significant digits in `leading`, any further
// ones as text in `more`, and `scale` lowered by one for each digit after
// the decimal point.
struct DecimalDigits {
    uint64_t leading = 0;
    int significant = 0;
    int scale = 0;
    std::string more;

    void add(int c, bool fraction) {
        if (significant < 19) {
            leading = leading * 10 + uint64_t(c - '0');
            if (leading != 0) ++significant;
        } else {
            more.push_back(static_cast<char>(c));
        }
        if (fraction) --scale;
    }
};

// Exponents beyond this only say "out of range" however many digits the
// number has.
const long kExponentLimit = 100000000;

// The value when one correctly rounded operation gives it: the digits and
// the power of ten are both exact doubles.
bool ExactValue(const DecimalDigits& d, long exponent, double& value) {
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!d.more.empty() || d.leading > (uint64_t(1) << 53)) return false;
    long scale = d.scale + exponent;
    if (scale < -22 || scale > 22) return false;
    double digits = static_cast<double>(d.leading);
    value = scale < 0 ? digits / kPowers[-scale] : digits * kPowers[scale];
    return true;
}

// Any other value, through its digits and power of ten as text. False for
// an overflow, which reads as the largest double as the stream has it; an
// underflow keeps the tiny value.
bool TextValue(const DecimalDigits& d, long exponent, bool negative, double& value) {
    std::string text = negative ? "-" : "";
    text += std::to_string(d.leading) + d.more + "e" + std::to_string(d.scale + exponent);
    double parsed = 0.0;
    std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the C library tells
        // underflow from overflow.
        static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        parsed = cLocale ? strtod_l(text.c_str(), nullptr, cLocale) : std::strtod(text.c_str(), nullptr);
    }
    if (std::abs(parsed) == std::numeric_limits<double>::infinity()) {
        value = negative ? -DBL_MAX : DBL_MAX;
        return false;
    }
    value = parsed;
    return true;
}

// The writers print a value that is not finite as "inf" or "nan" (in
// capitals on a stream set to upper case), so these are read back as the
// value they stand for; c is the first letter. Anything else fails.
void ScanNonFinite(std::istream& in, std::streambuf* buf, int c, bool negative, double& value) {
    const char* word = (c == 'i' || c == 'I') ? "inf" : "nan";
    for (int i = 0; i < 3; ++i) {
        if (c == Traits::eof() || std::tolower(c) != word[i]) {
            if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
            in.setstate(std::ios_base::failbit);
            return;
        }
        c = buf->snextc();
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    double magnitude =
        word[0] == 'i' ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    value = std::copysign(magnitude, negative ? -1.0 : 1.0);
}

// The start that both numbers share: a stream still good, white space
// skipped, and an optional sign taken. False, with the failbit set, when the
// stream was not good or the input ends before a number; otherwise `c` is
// the first character after the sign.
bool ScanStart(std::istream& in, std::streambuf*& buf, int& c, bool& negative) {
    if (!in.good()) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    buf = in.rdbuf();
    c = SkipSpace(in, buf);
    if (c == Traits::eof()) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = buf->snextc();
    }
    return true;
}

void ScanDouble(std::istream& in, double& value) {
    value = 0.0;
    std::streambuf* buf = nullptr;
    int c = 0;
    bool negative = false;
    if (!ScanStart(in, buf, c, negative)) return;
    if (c == 'i' || c == 'I' || c == 'n' || c == 'N') {
        ScanNonFinite(in, buf, c, negative, value);
        return;
    }
    DecimalDigits d;
    bool digits = false;
    for (; IsDigit(c); c = buf->snextc()) {
        d.add(c, false);
        digits = true;
    }
    if (c == '.') {
        for (c = buf->snextc(); IsDigit(c); c = buf->snextc()) {
            d.add(c, true);
            digits = true;
        }
    }
    long exponent = 0;
    bool exponentOk = true;
    if (digits && (c == 'e' || c == 'E')) {
        c = buf->snextc();
        bool negativeExponent = false;
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            c = buf->snextc();
        }
        exponentOk = false;
        for (; IsDigit(c); c = buf->snextc()) {
            if (exponent < kExponentLimit) exponent = exponent * 10 + (c - '0');
            exponentOk = true;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    if (!digits || !exponentOk) {
        in.setstate(std::ios_base::failbit);
        return;
    }
    double parsed = 0.0;
    if (ExactValue(d, exponent, parsed)) {
        value = negative ? -parsed : parsed;
    } else if (!TextValue(d, exponent, negative, value)) {
        in.setstate(std::ios_base::failbit);
    }
}

void ScanInt(std::istream& in, int& value) {
    value = 0;
    std::streambuf* buf = nullptr;
    int c = 0;
    bool negative = false;
    if (!ScanStart(in, buf, c, negative)) return;
    bool digits = false;
    long long magnitude = 0;
    const long long limit = 1LL + std::numeric_limits<int>::max();
    while (IsDigit(c)) {
        digits = true;
        if (magnitude <= limit) magnitude = magnitude * 10 + (c - '0');
        c = buf->snextc();
    }
    if (c == Traits::eof()) in.setstate(std::ios_base::eofbit);
    if (!digits) {
        in.setstate(std::ios_base::failbit);
        return;
    }
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max()) {
        value = std::numeric_limits<int>::max();
        in.setstate(std::ios_base::failbit);
    } else if (signedValue < std::numeric_limits<int>::min()) {
        value = std::numeric_limits<int>::min();
        in.setstate(std::ios_base::failbit);
    } else {
        value = static_cast<int>(signedValue);
    }
}

// in.ignore(width, '\n') without its per-call overhead.
void SkipRest(std::istream& in, int width) {
    if (!in.good()) {
        in.setstate(std::ios_base::failbit);
        return;
    }
    std::streambuf* buf = in.rdbuf();
    for (int i = 0; i < width; ++i) {
        int c = buf->sbumpc();
        if (c == Traits::eof()) {
            in.setstate(std::ios_base::eofbit);
            return;
        }
        if (c == '\n') return;
    }
}

// The row loop of a frame: grows the values towards numSysVars as rows
// arrive. False after a reported row failure.
bool ReadValueRows(std::istream& in, KtDArray<KaVar>& values, int numSysVars) {
    values.setSize(std::max(0, std::min(numSysVars, kValueChunk)));
    bool grew = false;
    for (int id = 1; id <= numSysVars; ++id) {
        if (id > values.count()) {
            long long wanted = std::min<long long>(2LL * values.count(), numSysVars);
            values.setSize(static_cast<int>(wanted));
            grew = true;
        }
        values[id - 1].readText(in, id);
        if (KtIsError()) {
            if (id == 1)
                KtAddError(kFirstVariableFailed);
            else
                KtAddError(kVariableFailed, id - 1);
            return false;
        }
    }
    if (grew) {
        // Growing by doubling leaves spare room; give it back.
        KtDArray<KaVar> exact(values);
        values.freeElements();
        values = exact;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Writing rows

// Whether a stream formats numbers exactly as the fast row writer does: no
// sign, point or case flags, blank fill, and the classic decimal point with
// no digit grouping.
bool PlainNumberStream(std::ostream& out) {
    const std::ios_base::fmtflags odd = std::ios_base::showpos | std::ios_base::uppercase |
                                        std::ios_base::showpoint | std::ios_base::scientific;
    if ((out.flags() & odd) || out.fill() != ' ') return false;
    const std::numpunct<char>& punct = std::use_facet<std::numpunct<char>>(out.getloc());
    return punct.decimal_point() == '.' && punct.grouping().empty();
}

// Appends text right-aligned in `width` columns.
char* PutRight(char* p, const char* text, int length, int width) {
    for (int i = length; i < width; ++i) *p++ = ' ';
    std::memcpy(p, text, length);
    return p + length;
}

// One value row: four blanks, the value as "%9.8g", a blank, the id as "%3d"
// and a line end. `p` needs room for 64 characters.
char* FormatRow(char* p, float value, int id) {
    char number[40];
    std::to_chars_result r = std::to_chars(number, number + sizeof number, static_cast<double>(value),
                                           std::chars_format::general, 8);
    std::memcpy(p, kRowIndent, 4);
    p = PutRight(p + 4, number, static_cast<int>(r.ptr - number), 9);
    *p++ = ' ';
    r = std::to_chars(number, number + sizeof number, id);
    p = PutRight(p, number, static_cast<int>(r.ptr - number), 3);
    *p++ = '\n';
    return p;
}

// The value rows of a frame. The rows of a plain stream are formatted in
// blocks and written in large pieces; other streams get KaVar::writeText for
// each row.
bool WriteValueRows(std::ostream& out, const KtDArray<KaVar>& values, KtStatus* status) {
    if (!PlainNumberStream(out)) {
        for (int i = 0; i < values.count(); ++i) {
            values[i].writeText(out, i + 1, status);
            if (out.fail()) return false;
        }
        return true;
    }
    // Pieces stay below the size at which a file stream stops gathering
    // writes in its buffer and makes a system call for each one.
    const int kPiece = 960;
    char block[kPiece + 64];
    char* p = block;
    for (int i = 0; i < values.count(); ++i) {
        p = FormatRow(p, values[i].value, i + 1);
        if (p - block >= kPiece || i + 1 == values.count()) {
            out.write(block, p - block);
            p = block;
            if (out.fail()) {
                KtAddError(status, kCannotWriteValue);
                return false;
            }
        }
    }
    return true;
}

// The text of a string for a stream; a null string writes nothing.
const char* Text(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

// Restores a stream's format state when it goes out of scope.
class FormatState {
public:
    explicit FormatState(std::ostream& out)
        : m_out(out), m_flags(out.flags()), m_precision(out.precision()), m_width(out.width()) {}
    ~FormatState() {
        m_out.flags(m_flags);
        m_out.precision(m_precision);
        m_out.width(m_width);
    }
    FormatState(const FormatState&) = delete;
    FormatState& operator=(const FormatState&) = delete;

private:
    std::ostream& m_out;
    std::ios_base::fmtflags m_flags;
    std::streamsize m_precision;
    std::streamsize m_width;
};

// The first tag of the list that the tag line cannot carry so that the
// reader takes it back (null when there is none): the reader takes a tag up
// to the first blank and refuses one that starts with a quote, and reads the
// tag line up to its line feed.
KtStr UnwritableTag(const KaTagValueList* tags) {
    if (!tags) return KtStr();
    for (KtListIterator<KaTagValue> it(*tags); !it.atEnd(); it.next()) {
        const KtStr& tag = it.data()->tag;
        const char* t = tag.isNull() ? "" : tag.c_str();
        const char* v = it.data()->value.isNull() ? "" : it.data()->value.c_str();
        if (*t == '\0' || *t == '"' || std::strpbrk(t, " \t\n\r") || std::strchr(v, '\n')) return KtStr(t);
    }
    return KtStr();
}

}  // namespace

// ---------------------------------------------------------------------------
// Values

void KaVar::readText(std::istream& in, int id) {
    double read = 0.0;
    int readId = 0;
    ScanDouble(in, read);
    ScanInt(in, readId);
    if (in.good() && readId != id) KtAddError(kInvalidVariableId, id);
    if (in.fail()) KtAddError(kRowReadError);
    SkipRest(in, kSkipWidth);
    value = static_cast<float>(read);
}

void KaVar::writeText(std::ostream& out, int id, KtStatus* status) const {
    FormatState restore(out);
    out << kRowIndent;
    out.unsetf(std::ios_base::fixed);
    out.setf(std::ios_base::right, std::ios_base::adjustfield);
    out.precision(8);
    out.width(9);
    out << static_cast<double>(value);
    if (out.fail()) {
        KtAddError(status, kCannotWriteValue);
        return;
    }
    out << ' ';
    out.width(3);
    out << id << '\n';
    if (out.fail()) KtAddError(status, kCannotWriteId);
}

// ---------------------------------------------------------------------------
// Frames

void KaFrame::readText(std::istream& in, int numSysVars) {
    values.setSize(0);
    clearMasterTimecode();
    bool ok = false;
    do {
        in.ignore(kFrameLinePrefixWidth);
        int read = 0;
        ScanInt(in, read);
        if (in.fail()) {
            KtAddError(kErrorReadingFile);
            break;
        }
        number = read;
        if (number < KaMinFrameNumber || number > KaMaxFrameNumber) {
            KtAddError(kInvalidFrameId, number);
            break;
        }
        KtStr rest;
        rest.readLine(in);
        if (in.fail()) {
            KtAddError(kErrorReadingFile);
            break;
        }
        rest.trimLeft();
        rest.trimRight();
        if (rest.length() > 0) {
            unsigned packed = 0;
            if (!KtParseTimecode(rest.c_str(), packed, false)) {
                KtAddError(kBadTimecode, rest.c_str());
                break;
            }
            masterTimecode = packed;
            noMasterTimecode = false;
        }
        KtStr tagLine;
        tagLine.readLine(in);
        if (in.fail()) {
            KtAddError(kUnexpectedEnd);
            break;
        }
        if (!KaTagValueList::parseColonForm(tagLine, tags, &KtGlobalStatus)) break;
        if (in.fail()) {
            KtAddError(kErrorReadingFile);
            break;
        }
        ok = ReadValueRows(in, values, numSysVars);
    } while (false);
    if (!ok) {
        values.setSize(0);
        clearMasterTimecode();
    }
}

void KaFrame::writeText(std::ostream& out, const KaTagValueList* tagList, KtStatus* status) const {
    char line[64];
    std::snprintf(line, sizeof line, "%s%4d", kFrameLinePrefix, number);
    out << line;
    if (out.fail()) {
        KtAddError(status, kCannotWriteFrameNumber);
        return;
    }
    if (!noMasterTimecode) {
        out << ' ' << Text(KtFormatTimecode(masterTimecode, false));
        if (out.fail()) {
            KtAddError(status, kCannotWriteTimecode);
            return;
        }
    }
    out << '\n';
    if (tagList && tagList->count() > 0)
        out << Text(KaTagValueList::format(tagList, true));
    else
        out << kColumnHeader;
    out << '\n';
    if (out.fail()) {
        KtAddError(status, kCannotWriteHeader);
        return;
    }
    if (!WriteValueRows(out, values, status)) KtAddError(status, kCannotWriteVariable);
}

void KaFrame::writeText(std::ostream& out, KtStatus* status) const { writeText(out, tags, status); }

// ---------------------------------------------------------------------------
// Whole text bodies

bool KaReadSysVarCounts(std::istream& in, int* frames, int* sysVars, int fileType) {
    if (fileType != KaMotion::TextFile) return KaReadSysVarCounts(in, frames, sysVars);
    int frameCount = 0;
    int variableCount = 0;
    ScanInt(in, frameCount);
    if (in.fail()) {
        KtAddError(kCannotReadFrames);
        return false;
    }
    ScanInt(in, variableCount);
    // A negative count cannot size a frame: it is as unreadable as no count.
    if (in.fail() || variableCount < 0) {
        KtAddError(kCannotReadVariables);
        return false;
    }
    SkipRest(in, kSkipWidth);
    if (frames) *frames = frameCount;
    if (sysVars) *sysVars = variableCount;
    return true;
}

void KaReadSysVarText(KaMotion& motion, std::istream& in) {
    motion.clear();
    int frameCount = 0;
    if (!KaReadSysVarCounts(in, &frameCount, &motion.numSysVars, KaMotion::TextFile)) {
        motion.clear();
        return;
    }
    if (frameCount < 0) {
        KtAddError(kInvalidFrameCount);
        motion.clear();
        return;
    }
    KaBeginFrameLoad(motion, frameCount);
    for (int i = 0; i < frameCount; ++i) {
        KaReserveFrameSlot(motion, i, frameCount);
        motion.readFrame(in, i, false, 0);
        if (KtIsError() || ((i + 1) % 20 == 0 && KtCheckCanceled())) {
            motion.clear();
            return;
        }
    }
    KaFinishFrameLoad(motion);
    KaHeaderTags headerTags;
    KaReadHeaderTags(headerTags, in);
    motion.headerTags.swap(headerTags);
}

bool KaWriteSysVarText(const KaMotion& motion, std::ostream& out, KtStatus* status) {
    // Checked before anything is written, as the binary writer checks its
    // records: a file that the reader then refuses would lose the take.
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& frame = *motion.frames[i];
        KtStr tag = UnwritableTag(frame.tags);
        if (tag.isNull()) continue;
        KtAddError(status, kTagNotWritable, tag.c_str(), frame.number);
        KtAddError(status, kCannotWriteFrame);
        return false;
    }
    if (!KaCheckHeaderTagsWritable(motion.headerTags, ": ", status)) return false;
    out << motion.frames.count() << '\n';
    if (out.fail()) {
        KtAddError(status, kCannotWriteFrames);
        return false;
    }
    out << motion.numSysVars << '\n';
    if (out.fail()) {
        KtAddError(status, kCannotWriteVariables);
        return false;
    }
    for (int i = 0; i < motion.frames.count(); ++i) {
        motion.frames[i]->writeText(out, status);
        if (out.fail()) {
            KtAddError(status, kCannotWriteFrame);
            return false;
        }
    }
    KaWriteHeaderTagsText(out, motion.headerTags);
    return !out.fail();
}

void KaWriteHeaderTagsText(std::ostream& out, const KaHeaderTags& headerTags) {
    for (const auto& entry : headerTags) out << Text(entry.first) << ": " << Text(entry.second) << '\n';
}

bool KaCheckHeaderTagsWritable(const KaHeaderTags& headerTags, const char* separator, KtStatus* status) {
    for (const auto& entry : headerTags) {
        std::ostringstream line;
        line << Text(entry.first) << separator << Text(entry.second) << '\n';
        std::istringstream in(line.str());
        // The reader reports to the global status; here what it says only
        // means that the line does not read back.
        const KtStatus saved = KtGlobalStatus;
        KtStr tag, value, more, moreValue;
        const bool one = KtReadTaggedEntry(in, tag, value) && !tag.isNull() &&
                         KtReadTaggedEntry(in, more, moreValue) && more.isNull();
        KtGlobalStatus = saved;
        if (one && tag == entry.first && std::string(Text(value)) == Text(entry.second)) continue;
        KtAddError(status, kHeaderTagNotWritable, Text(entry.first));
        return false;
    }
    return true;
}

void KaReadHeaderTags(KaHeaderTags& headerTags, std::istream& in) {
    headerTags.clear();
    for (;;) {
        KtStr tag;
        KtStr value;
        if (!KtReadTaggedEntry(in, tag, value)) {
            headerTags.clear();
            return;
        }
        if (tag.isNull()) return;
        headerTags[tag] = value;
    }
}

int KaSkipTextFrame(std::istream& in, int numSysVars) {
    in.ignore(kFrameLinePrefixWidth);
    int number = 0;
    ScanInt(in, number);
    if (in.fail()) {
        KtAddError(kCannotReadFrameNumber);
        return 0;
    }
    in.ignore(kSkipWidth, '\n');
    // A tag line holds as many tags as the frame has, so it is skipped whole.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (!in.good()) {
        KtAddError(kFileReadError);
        return 0;
    }
    for (int i = 0; i < numSysVars; ++i) {
        in.ignore(kSkipWidth, '\n');
        // The last row of a file may end without a line end.
        bool lastRow = i == numSysVars - 1 && in.eof() && in.gcount() > 0;
        if (in.fail() || (in.eof() && !lastRow)) {
            KtAddError(kFileReadError);
            return 0;
        }
    }
    return number;
}
