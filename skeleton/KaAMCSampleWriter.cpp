/*
 * Turns motion samples into text: a line with the sample number and any timecodes, an optional
 * meta line, then one line per node group. The sample and group writers share one line builder,
 * which formats finite floats through a local buffer and passes the rest to the value formatter
 * that the single-value writers also use. Errors build up from the inside out: the refused value
 * reports first, and the enclosing levels add their own messages after it. A group that fails
 * halfway still sends the text built so far to the stream, whereas a refused single value writes
 * nothing.
 */
#include "skeleton/KaAMCSample.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <string>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCText.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNineDigits.h"
#include "toolkit/timecode/KtTimecode.h"

// The writers of samples, node lines, values and timecodes. Lines are
// assembled in memory and handed to the stream whole: a take holds
// millions of values, and the stream's per-call overhead would otherwise
// outweigh the formatting.

namespace {

const char* const kFloatNaN = "Single precision floating point value is not a number (nan).";
const char* const kFloatInf = "Invalid single precision floating point value (inf).";
const char* const kDoubleNaN = "Double precision floating point value is not a number (nan).";
const char* const kDoubleInf = "Invalid double precision floating point value (inf).";
const char* const kCannotWriteName = "Unable to write name.";
const char* const kCannotWriteValue = "Unable to write value.";
const char* const kCannotWriteValueOf = "Unable to write value for \"%s\".";
const char* const kCannotWriteChannel = "Unable to write value for channel \"%s\" of \"%s\".";
const char* const kCannotWriteMotion = "Unable to write motion for sample %d.";

// Falls back to an empty string for both a missing name pointer and a null name, so callers can
// append or print the result unchecked. Otherwise the pointer belongs to the group's name and must
// not outlive it.
const char* NameOf(const KaAMCDOFGroup& group) {
    return group.nodeName && !group.nodeName->isNull() ? group.nodeName->c_str() : "";
}

// Appends the text of one value; false (with the error in `status`) when
// the value is refused. refuseFloatInf is the global-status form's extra
// refusal.
bool AppendValueText(std::string& out, const KaAMCChannelValue& v, KtStatus* status, bool refuseFloatInf) {
    // Tested before the type, so an unknown value is written whatever its number holds, even NaN.
    if (v.unknown) {
        out += "unknown";
        return true;
    }
    switch (v.type) {
        case KaAMCChannelValue::Float: {
            // Narrowed first, so that the tests below judge the same single precision number that
            // gets written.
            float f = float(v.value);
            if (std::isnan(f)) {
                KtAddError(status, kFloatNaN);
                return false;
            }
            if (refuseFloatInf && std::isinf(f)) {
                KtAddError(status, kFloatInf);
                return false;
            }
            KaAppendFloat(out, f);
            return true;
        }
        case KaAMCChannelValue::Double:
            if (std::isnan(v.value)) {
                KtAddError(status, kDoubleNaN);
                return false;
            }
            if (std::isinf(v.value)) {
                KtAddError(status, kDoubleInf);
                return false;
            }
            KaAppendDouble(out, v.value);
            return true;
        case KaAMCChannelValue::Int: {
            // Halves round upwards rather than away from zero: 2.5 becomes floor(3.0) = 3, while
            // -2.5 becomes floor(-2.0) = -2. The sum is taken in single precision, so whole
            // numbers beyond 2^24 may already have lost their last digits. NaN ends up as 0 and
            // infinities as the nearest int limit.
            double r = std::floor(double(float(v.value) + 0.5f));
            // Out of the int range the nearest int is written, not whatever a
            // wrapped conversion would give.
            int i = std::isnan(r)        ? 0
                    : r >= 2147483647.0  ? 2147483647
                    : r <= -2147483648.0 ? (-2147483647 - 1)
                                         : int(r);
            char buf[16];
            auto res = std::to_chars(buf, buf + sizeof buf, i);
            out.append(buf, size_t(res.ptr - buf));
            return true;
        }
        case KaAMCChannelValue::Boolean:
            out += v.value == 0.0 ? "false" : "true";
            return true;
        case KaAMCChannelValue::String:
            // A null string still yields the pair of quotes, so the value keeps its place in the
            // line; a null user-defined value below adds nothing.
            out += '"';
            if (!v.text.isNull()) out += v.text.c_str();
            out += '"';
            return true;
        case KaAMCChannelValue::UserDefined:
            if (!v.text.isNull()) out += v.text.c_str();
            return true;
        default:
            return true;
    }
}

// Appends one node line without its line end; false after an error.
bool AppendGroupLine(std::string& out, const KaAMCDOFGroup& group, const KaAMCHeader& header,
                     KtStatus* status) {
    out += NameOf(group);
    out += ' ';
    int n = group.values.count();
    // Here blanks go between the channel=value pairs, so the last pair has none after it. The
    // other form puts a blank after each value and therefore ends in one. A group without values
    // gives its name and one blank in both.
    if (header.dataFormat == KaAMCHeader::FullySpecifiedByChannel) {
        for (int i = 0; i < n; ++i) {
            const KaAMCChannelValue& v = group.values[i];
            if (i > 0) out += ' ';
            if (!v.channel.isNull()) out += v.channel.c_str();
            out += '=';
            if (!AppendValueText(out, v, status, false)) {
                KtAddError(kCannotWriteChannel, v.channel.isNull() ? "" : v.channel.c_str(), NameOf(group));
                return false;
            }
        }
        return true;
    }
    // The bulk of a take are finite floats: they and their blanks gather
    // here and go to the line in a few appends.
    char floats[512];
    size_t used = 0;
    for (int i = 0; i < n; ++i) {
        const KaAMCChannelValue& v = group.values[i];
        // Non-finite floats must leave the fast path: AppendValueText refuses NaN with an error
        // and, as the flag passed below is false, lets infinity through.
        if (!v.unknown && v.type == KaAMCChannelValue::Float && std::isfinite(float(v.value))) {
            // The formatter may write up to 32 bytes, its text and blank 17.
            if (used > sizeof floats - 33) {
                out.append(floats, used);
                used = 0;
            }
            char* end = KtFormatNineDigits(floats + used, float(v.value));
            *end++ = ' ';
            used = size_t(end - floats);
            continue;
        }
        // The gathered floats must reach the line before this value does, or the values would
        // change order. It also means that they are already in the line if this value is refused.
        out.append(floats, used);
        used = 0;
        if (!AppendValueText(out, v, status, false)) {
            KtAddError(status, kCannotWriteValueOf, NameOf(group));
            return false;
        }
        out += ' ';
    }
    out.append(floats, used);
    return true;
}

void AppendTimecodeText(std::string& out, const KaAMCTimecodeValue& tc) {
    KtStr text;
    tc.format(text);
    out += text.c_str();
}

}  // namespace

// The stream's state is not examined here: false means that the value was refused, not that the
// output failed.
bool KaAMCChannelValue::write(std::ostream& out, KtStatus* status) const {
    std::string text;
    if (!AppendValueText(text, *this, status, false)) return false;
    out.write(text.data(), std::streamsize(text.size()));
    return true;
}

// Reports to KtGlobalStatus and also refuses an infinite float, which the form with an explicit
// status writes.
bool KaAMCChannelValue::write(std::ostream& out) const {
    std::string text;
    if (!AppendValueText(text, *this, &KtGlobalStatus, true)) return false;
    out.write(text.data(), std::streamsize(text.size()));
    return true;
}

// Writes no line end; that is left to the caller. On a refused value the partial line is still
// written.
void KaAMCDOFGroup::write(std::ostream& out, const KaAMCHeader& header, KtStatus* status) const {
    std::string line;
    bool ok = AppendGroupLine(line, *this, header, status);
    out.write(line.data(), std::streamsize(line.size()));
    // The stream is checked only if the line was built without error, so a refused value does not
    // also get a message about writing.
    if (ok && !out) KtAddError(status, values.count() > 0 ? kCannotWriteValue : kCannotWriteName);
}

void KaAMCTimecodeValue::format(KtStr& out) const {
    if (unknown) {
        out = dropFrame ? "--:--:--;--" : "--:--:--:--";
        // Keeps just the part from the dot on: a fraction of 0.25 prints as "0.2500" and gives
        // "--:--:--:--.2500".
        if (fraction > 0.0f) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.4f", double(fraction));
            const char* dot = buf;
            while (*dot && *dot != '.') ++dot;
            out += dot;
        }
        return;
    }
    // A fraction that is not above zero, NaN included, is handed over as -1.
    out = KtFormatTimecode(timecode, dropFrame != 0, false, fraction > 0.0f ? fraction : -1.0f);
}

void KaAMCTimecodeValue::write(std::ostream& out) const {
    KtStr text;
    format(text);
    out << text;
}

void KaAMCSample::write(std::ostream& out, const KaAMCHeader& header, KtStatus* status) const {
    std::string text;
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, number);
    text.append(buf, size_t(res.ptr - buf));
    // For header versions below 2.1 the timecodes are left out without an error, and the line
    // holds just the number.
    if (header.version >= 2.1f) {
        for (KtListIterator<KaAMCTimecodeValue> it(timecodes); !it.atEnd(); it.next()) {
            text += ' ';
            AppendTimecodeText(text, *it.data());
        }
    }
    text += '\n';
    if (meta) {
        text += ":meta ";
        text += KaTagValueList::format(meta, false).c_str();
        text += '\n';
    }
    for (int i = 0; i < groups.count(); ++i) {
        // The first refused value ends the sample: the remaining groups are not written, and the
        // failing line goes out without its line end. The message with the sample number comes
        // last, after those from the value and its group.
        if (!AppendGroupLine(text, groups[i], header, status)) {
            out.write(text.data(), std::streamsize(text.size()));
            KtAddError(status, kCannotWriteMotion, number);
            return;
        }
        text += '\n';
    }
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) {
        KtAddError(status, kCannotWriteValue);
        KtAddError(status, kCannotWriteMotion, number);
    }
}
