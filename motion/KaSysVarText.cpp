#include "motion/KaSysVarText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

#include "motion/KaSysVarLoad.h"
#include "motion/KaTagValueList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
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
    KtNumberScan numbers(in, KtNumberScan::kWithNonFinite);
    numbers >> read >> readId;
    if (in.good() && readId != id) KtAddError(kInvalidVariableId, id);
    if (in.fail()) KtAddError(kRowReadError);
    numbers.skipRestOfLine(kSkipWidth);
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
        KtNumberScan(in, KtNumberScan::kWithNonFinite) >> read;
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

bool KaReadSysVarTextCounts(std::istream& in, int* frames, int* sysVars) {
    int frameCount = 0;
    int variableCount = 0;
    KtNumberScan numbers(in, KtNumberScan::kWithNonFinite);
    numbers >> frameCount;
    if (in.fail()) {
        KtAddError(kCannotReadFrames);
        return false;
    }
    numbers >> variableCount;
    // A negative count cannot size a frame, and a huge one would set work
    // that no file's size bounds: either is as unreadable as no count.
    if (in.fail() || variableCount < 0 || variableCount > KaMaxSysVars) {
        KtAddError(kCannotReadVariables);
        return false;
    }
    numbers.skipRestOfLine(kSkipWidth);
    if (frames) *frames = frameCount;
    if (sysVars) *sysVars = variableCount;
    return true;
}

void KaReadSysVarText(KaMotion& motion, std::istream& in) {
    motion.clear();
    int frameCount = 0;
    if (!KaReadSysVarTextCounts(in, &frameCount, &motion.numSysVars)) {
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

int KaSkipTextFrame(std::istream& in, int numSysVars) {
    in.ignore(kFrameLinePrefixWidth);
    int number = 0;
    KtNumberScan(in, KtNumberScan::kWithNonFinite) >> number;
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
