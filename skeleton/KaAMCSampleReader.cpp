#include "skeleton/KaAMCSample.h"

#include <climits>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCText.h"
#include "skeleton/KaNameIndex.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStreamGetArea.h"
#include "toolkit/text/KtTextUtil.h"
#include "toolkit/text/KtValueParse.h"
#include "toolkit/timecode/KtTimecode.h"

// The readers of samples. The node lines are the bulk of a take, so they
// are scanned straight from the stream's buffer and their values parsed in
// place: a word, a run of blanks or a positional line that lies whole in
// the buffer is taken in one step, anything else a character at a time
// through the buffer's public calls. The forms that are rare (tag
// comments, :meta lines, the by-channel form) go through the general text
// parsers.

namespace {

const char* const kNoSampleNumber = "Unable to read sample number.";
const char* const kBadSampleNumber = "Invalid sample number \"%d\". Sample numbers cannot be less than 1.";
const char* const kTooManyTimecodes = "Too many timecode streams specified for sample %d.";
const char* const kBadTimecodeOf = "Unable to read timecode for sample %d.";
const char* const kMissingTimecode = "Expecting timecode stream \"%s\" value for sample %d.";
const char* const kNoWhitespace = "Unable to read passed whitespace.";
const char* const kNoCharacter = "Unable to read character.";
const char* const kNoNodeName = "Unable to read bone/root name for sample %d.";
const char* const kUnexpectedNode = "Unexpected root/bone name \"%s\" in sample %d.";
const char* const kBadValuesOf = "Unable to read values for \"%s\", sample %d.";
const char* const kNoSkipTimecode = "Unable to ignore sample timecode.";
const char* const kNoSkipComment = "Unable to ignore sample comment.";
const char* const kNoSkipValues = "Unable to bone values.";
const char* const kBadValues = "Unable to read values for root/bone.";
const char* const kUnexpectedQuote = "Unexpected '\"' encountered.";
const char* const kValueNaN = "Invalid floating point value (nan).";
const char* const kValueInf = "Invalid floating point value (inf).";
const char* const kInvalidChannel = "Invalid channel name \"%s\".";
const char* const kChannelTwice = "Channel name \"%s\" used more than once.";
const char* const kNoChannelValue = "No value given for \"%s\".";
const char* const kBadChannelValue = "Unable to read value for \"%s\".";
const char* const kChannelNaN = "Invalid floating point value.";
const char* const kNoTimecode = "Unable to read timecode.";
const char* const kBadTimecode = "Invalid value \"%s\" for timecode.";
const char* const kNoClosingQuote = "Expected ending double quote for string value.";

typedef std::char_traits<char> Traits;
typedef KtStreamGetArea GetArea;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool EqualNoCase(const std::string& a, const char* b, size_t bn) {
    return a.size() == bn && EqualNoCase(a.data(), b, bn);
}

// Skips white space straight on the stream's buffer. False at the end of
// input (the end-of-file state is then set).
bool SkipSpace(std::istream& in) {
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        const char* p = GetArea::current(buf);
        const char* e = GetArea::end(buf);
        const char* q = p;
        while (q < e && IsBlank(static_cast<unsigned char>(*q))) ++q;
        GetArea::advance(buf, q - p);
        if (q < e) return true;
        int c = buf->sgetc();
        if (c == Traits::eof()) {
            in.setstate(std::ios::eofbit);
            return false;
        }
        if (!IsBlank(c)) return true;
        buf->sbumpc();
    }
}

// The word up to the next white space (what `in >> word` extracts, without
// the sentry's cost); false when the input ended before any character.
bool ReadWord(std::istream& in, std::string& word) {
    word.clear();
    if (!SkipSpace(in)) return false;
    std::streambuf* buf = in.rdbuf();
    const char* p = GetArea::current(buf);
    const char* e = GetArea::end(buf);
    const char* q = p;
    while (q < e && !IsBlank(static_cast<unsigned char>(*q))) ++q;
    if (q < e) {
        word.assign(p, q);
        GetArea::advance(buf, q - p);
        return true;
    }
    for (;;) {
        int c = buf->sgetc();
        if (c == Traits::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (IsBlank(c)) break;
        word += char(c);
        buf->sbumpc();
    }
    return true;
}

// The rest of the current line without its line end. A last line without a
// line end counts as a line; false only when the stream has gone bad.
bool ReadRestOfLine(std::istream& in, std::string& line) {
    line.clear();
    if (in.eof()) return !in.bad();
    // What getline takes from a good stream without a tie when the line
    // end is in the buffer: the characters before it, and it.
    if (in.good() && !in.tie()) {
        std::streambuf* buf = in.rdbuf();
        const char* p = GetArea::current(buf);
        const char* e = GetArea::end(buf);
        const char* end = p < e ? static_cast<const char*>(std::memchr(p, '\n', size_t(e - p))) : nullptr;
        if (end) {
            line.assign(p, end);
            GetArea::advance(buf, end + 1 - p);
            return true;
        }
    }
    std::getline(in, line);
    if (in.bad()) return false;
    if (in.fail()) in.clear(in.rdstate() & ~std::ios::failbit);
    return true;
}

void TrimRight(std::string& s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(static_cast<unsigned char>(s[n - 1]))) --n;
    s.resize(n);
}

void CutAtHash(std::string& s) {
    size_t p = s.find('#');
    if (p != std::string::npos) s.resize(p);
}

bool IsIntegerWord(const std::string& w, int* value) {
    return KaParseIntegerText(w.data(), int(w.size()), value);
}

// Tags from a comment or :meta line, merged into the sample's tags; the
// parser's complaints about text that is no tag are dropped.
void MergeTags(KaTagValueList*& meta, const std::string& rest, bool colonForm) {
    KtStr text(rest.c_str());
    text.trimLeft(colonForm);
    KtStatus local;
    KaTagValueList* parsed = nullptr;
    if (colonForm)
        KaTagValueList::parseColonForm(text, parsed, &local);
    else
        KaTagValueList::parsePlainForm(text, parsed, &local);
    if (parsed) {
        KaTagValueList::merge(meta, parsed);
        delete parsed;
    }
}

// A quoted string as KaReadQuotedString reads it, from text[pos]: the
// quotes and backslashes are kept. False (with the error) when the closing
// quote is missing.
bool ReadQuoted(const char* text, size_t n, size_t& pos, std::string& out) {
    out.clear();
    out += text[pos++];
    char prev = '"';
    while (pos < n) {
        char c = text[pos++];
        out += c;
        if (c == '"' && prev != '\\') return true;
        prev = c;
    }
    KtAddError(kNoClosingQuote);
    return false;
}

// One value of a line as the positional scan finds it: a number, or a
// text (its bounds in the line, or the quoted string's in tPiece).
// A value as scanned: numbers stand alone, and only a value that holds
// text has an entry among the line's texts (a take is mostly numbers).
struct ScannedValue {
    uint32_t type;
    uint8_t unknown;
    // The index of its text, or -1.
    int32_t text;
    double value;
};

// Scratch storage of the by-channel values of one line, whose name
// index counts places from its start.
thread_local std::vector<KaAMCChannelValue> tValues;
thread_local std::string tLine;
thread_local std::string tPiece;

// The bytes that end a plain word of a positional line: white space, and
// a double quote, which the word may hold only after a backslash.
struct WordEnds {
    bool table[256] = {};
    WordEnds() {
        for (int c = 0; c < 256; ++c) table[c] = IsBlank(c) || c == '"';
    }
    bool operator[](unsigned char c) const { return table[c]; }
};
const WordEnds kEndsWord;

// The values of the `n` characters at `text`, a positional line without
// its line end.
bool ParsePositional(const char* text, size_t n, std::vector<ScannedValue>& out, std::vector<KtStr>& texts) {
    size_t pos = 0;
    for (;;) {
        while (pos < n && IsBlank(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos >= n || text[pos] == '#') return true;
        if (text[pos] == '"') {
            if (!ReadQuoted(text, n, pos, tPiece)) return false;
            KtStr quoted = tPiece.size() == 2 ? KtStr("") : KtStr(tPiece.c_str() + 1, int(tPiece.size()) - 2);
            out.push_back(ScannedValue{KaAMCChannelValue::String, 0, int32_t(texts.size()), 0.0});
            texts.push_back(quoted);
            continue;
        }
        // The usual word, a plain decimal, read as the word is scanned.
        double d = 0.0;
        const char* plain = KaReadPlainDecimal(text + pos, text + n, d);
        if (plain && (plain == text + n || IsBlank(static_cast<unsigned char>(*plain)))) {
            out.push_back(ScannedValue{KaAMCChannelValue::Double, 0, -1, d});
            pos = size_t(plain - text);
            continue;
        }
        // A word ends at white space; a double quote inside it must follow
        // a backslash.
        size_t start = pos;
        for (;;) {
            while (pos < n && !kEndsWord[static_cast<unsigned char>(text[pos])]) ++pos;
            if (pos >= n || text[pos] != '"') break;
            if (pos == start || text[pos - 1] != '\\') {
                KtAddError(kUnexpectedQuote);
                return false;
            }
            ++pos;
        }
        const char* w = text + start;
        size_t wn = pos - start;
        if (KaParseWholeDouble(w, w + wn, d)) {
            if (d != d) {
                KtAddError(kValueNaN);
                return false;
            }
            if (d - d != 0.0) {
                KtAddError(kValueInf);
                return false;
            }
            out.push_back(ScannedValue{KaAMCChannelValue::Double, 0, -1, d});
        } else if (wn == 7 && EqualNoCase(w, "unknown", 7)) {
            out.push_back(ScannedValue{KaAMCChannelValue::Double, 1, -1, 0.0});
        } else {
            out.push_back(ScannedValue{KaAMCChannelValue::UserDefined, 0, int32_t(texts.size()), 0.0});
            texts.push_back(KtStr(w, int(wn)));
        }
    }
}

bool StartsWithBlankOrEnd(const KtStr& t) {
    return t.length() == 0 || IsBlank(static_cast<unsigned char>(t[0]));
}

// The channel names of the line being read, told apart without regard to
// ASCII case by their places among the line's values: the reader's
// scratch, so that a line of few channels allocates nothing for it and one
// of many stays linear.
thread_local KaNameIndex tChannelNames;

// Whether values[place]'s channel equals, ignoring case, one before it;
// otherwise it is entered in the index.
bool ChannelSeenBefore(const std::vector<KaAMCChannelValue>& values, uint32_t place) {
    const KtStr& name = values[place].channel;
    const char* text = name.c_str();
    const size_t length = size_t(name.length());
    auto same = [&](uint32_t other) {
        const KtStr& known = values[other].channel;
        return size_t(known.length()) == length && EqualNoCase(known.c_str(), text, length);
    };
    return tChannelNames.findOrAdd(KaNameIndex::hashNoCase(text, length), place, same) >= 0;
}

// A node's known channel names stop growing here, so that a take whose
// lines keep naming new channels costs a bounded search per value.
const size_t kMaxKnownChannels = 64;

bool SameBytes(const KtStr& known, const char* text, int n) {
    return known.length() == n && std::memcmp(known.c_str(), text, size_t(n)) == 0;
}

// The node's known name of these bytes, looked for first at `place` (a
// take names its channels in one order line after line), or null.
const KtStr* KnownChannel(const std::vector<KtStr>* known, size_t place, const char* text, int n) {
    if (!known) return nullptr;
    if (place < known->size() && SameBytes((*known)[place], text, n)) return &(*known)[place];
    for (const KtStr& name : *known)
        if (SameBytes(name, text, n)) return &name;
    return nullptr;
}

// The channel name to store for `name`, read at `place` of a node line:
// the node's known copy of the same bytes, so that the values share it,
// or `name` itself, which becomes known while there is room.
KtStr SharedChannel(std::vector<KtStr>* known, size_t place, const KtStr& name) {
    if (const KtStr* same = KnownChannel(known, place, name.c_str(), name.length())) return *same;
    if (!known || known->size() >= kMaxKnownChannels) return name;
    // A text of its own, so that a known name holds no longer text alive.
    known->push_back(KtStr(name.c_str(), name.length()));
    return known->back();
}

bool ParseByChannel(const std::string& line, std::vector<KaAMCChannelValue>& out, std::vector<KtStr>* known) {
    // `out` arrives empty: every channel of the line is in the index.
    tChannelNames.clear();
    std::string cut(line);
    CutAtHash(cut);
    TrimRight(cut);
    KtStr text(cut.c_str());
    for (;;) {
        text.trimLeft();
        if (text.length() == 0) return true;
        const size_t place = out.size();
        KtStr name;
        // A plain name the node already knows is taken as it stands.
        const int plain = KtIdentifierLength(text);
        const char* at = text.c_str();
        const KtStr* same = plain > 0 && at[plain] != '.' && at[plain] != ':'
                                ? KnownChannel(known, place, at, plain)
                                : nullptr;
        if (same) {
            name = *same;
            text.erase(0, plain);
        } else {
            name = KtParseIdentifier(text, nullptr);
        }
        if (name.isNull()) return false;
        while (!same && text.length() > 0 && (text[0] == '.' || text[0] == ':')) {
            name += KtStr(text.c_str(), 1);
            text.erase(0, 1);
            if (StartsWithBlankOrEnd(text)) {
                KtAddError(kInvalidChannel, name.c_str());
                return false;
            }
            KtStr more = KtParseIdentifier(text, nullptr);
            if (more.isNull()) return false;
            name += more;
        }
        if (!same) name = SharedChannel(known, place, name);
        out.emplace_back();
        out.back().channel = name;
        if (ChannelSeenBefore(out, uint32_t(out.size() - 1))) {
            KtAddError(kChannelTwice, name.c_str());
            return false;
        }
        if (!KtExpectString(text, "=", nullptr)) return false;
        text.trimLeft();
        if (text.length() == 0) {
            KtAddError(kNoChannelValue, name.c_str());
            return false;
        }
        KaAMCChannelValue& v = out.back();
        if (text[0] == '"') {
            KtStr value;
            if (!KtParseQuotedString(text, value, nullptr)) {
                KtAddError(kBadChannelValue, name.c_str());
                return false;
            }
            v.type = KaAMCChannelValue::String;
            v.text = value;
            continue;
        }
        KtStr rest(text);
        double d = 0.0;
        bool number = KtParseDouble(rest, d, false);
        if (number && StartsWithBlankOrEnd(rest)) {
            v.value = d;
            text = rest;
            continue;
        }
        if (!number && d != d) {
            KtAddError(kChannelNaN);
            return false;
        }
        int end = 0;
        while (end < text.length() && !IsBlank(static_cast<unsigned char>(text[end]))) ++end;
        KtStr word(text.c_str(), end);
        text.erase(0, end);
        for (int i = 0; i < word.length(); ++i) {
            if (word[i] == '"' && (i == 0 || word[i - 1] != '\\')) {
                KtAddError(kUnexpectedQuote);
                return false;
            }
        }
        if (word.compareNoCase("unknown") == 0) {
            v.unknown = 1;
        } else {
            v.type = KaAMCChannelValue::UserDefined;
            v.text = word;
        }
    }
}

// Splits "text" at the first of the characters in `stops`; the part before
// goes to `part`, the rest (after the separator) stays in `rest`. False when
// no separator is there.
bool SplitAt(std::string& rest, const char* stops, std::string& part, char* sep) {
    size_t p = rest.find_first_of(stops);
    if (p == std::string::npos) return false;
    part = rest.substr(0, p);
    if (sep) *sep = rest[p];
    rest.erase(0, p + 1);
    return true;
}

// "--" gives unknown; otherwise only an optional '-' and digits.
bool TimecodeField(const std::string& s, bool& unknown, int& value) {
    unknown = s == "--";
    if (unknown) return true;
    KtStr text(s.c_str());
    return KaIsIntegerText(text, &value);
}

// The rest of the current line, with the lines that a trailing backslash
// continues joined to it.
bool ReadJoinedLine(std::istream& in, std::string& line) {
    if (!ReadRestOfLine(in, line)) return false;
    for (;;) {
        size_t n = line.size();
        size_t cut = n > 0 && line[n - 1] == '\\'                          ? n - 1
                     : n > 1 && line[n - 1] == '\r' && line[n - 2] == '\\' ? n - 2
                                                                           : n;
        if (cut == n || in.eof()) {
            if (cut != n) line.resize(cut);
            return true;
        }
        line.resize(cut);
        if (!ReadRestOfLine(in, tPiece)) return false;
        line += tPiece;
    }
}

bool IsByChannel(const KaAMCHeader& header) {
    return header.version >= 2.1f && header.dataFormat == KaAMCHeader::FullySpecifiedByChannel;
}

// The values of node lines as scanned, before they have a group: a
// sample's lines are scanned first, so that all their values can get one
// block of the sample's (KaAMCSample::setValueCounts).
struct ScannedLines {
    std::vector<ScannedValue> positional;
    std::vector<KtStr> texts;
    std::vector<KaAMCChannelValue> byChannel;

    void clear() {
        positional.clear();
        texts.clear();
        byChannel.clear();
    }
    size_t size(bool channels) const { return channels ? byChannel.size() : positional.size(); }
    // Fills `values`, sized to `count`, with the scanned values from
    // `begin` on.
    void fill(KtDArray<KaAMCChannelValue>& values, bool channels, size_t begin, size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            KaAMCChannelValue& v = values[int(i)];
            if (channels) {
                v = byChannel[begin + i];
                continue;
            }
            const ScannedValue& scanned = positional[begin + i];
            v.type = scanned.type;
            v.unknown = scanned.unknown;
            v.value = scanned.value;
            if (scanned.text >= 0) v.text = texts[size_t(scanned.text)];
        }
    }
};

thread_local ScannedLines tLines;

// Scans the values of one node line onto `lines`; false after an error.
// `known`, when given, holds the channel names of the node's earlier lines.
bool ScanValues(ScannedLines& lines, std::istream& in, const KaAMCHeader& header,
                std::vector<KtStr>* known = nullptr) {
    // A positional line that lies whole in the buffer and continues on no
    // other is parsed where it stands (as the general path below would take
    // it: the blanks it trims are skipped all the same).
    if (!IsByChannel(header) && in.good() && !in.tie()) {
        std::streambuf* buf = in.rdbuf();
        const char* p = GetArea::current(buf);
        const char* e = GetArea::end(buf);
        const char* end = p < e ? static_cast<const char*>(std::memchr(p, '\n', size_t(e - p))) : nullptr;
        const size_t n = end ? size_t(end - p) : 0;
        const bool continued = n > 0 && (p[n - 1] == '\\' || (n > 1 && p[n - 1] == '\r' && p[n - 2] == '\\'));
        if (end && !continued) {
            const bool parsed = ParsePositional(p, n, lines.positional, lines.texts);
            GetArea::advance(buf, end + 1 - p);
            return parsed;
        }
    }
    std::string& line = tLine;
    if (!ReadJoinedLine(in, line)) {
        KtAddError(kBadValues);
        return false;
    }
    TrimRight(line);
    if (IsByChannel(header)) {
        std::vector<KaAMCChannelValue>& scratch = tValues;
        scratch.clear();
        if (!ParseByChannel(line, scratch, known)) return false;
        lines.byChannel.insert(lines.byChannel.end(), scratch.begin(), scratch.end());
        return true;
    }
    return ParsePositional(line.data(), line.size(), lines.positional, lines.texts);
}

// The values of one node line into the group; false after an error.
bool ReadValues(KaAMCDOFGroup& group, std::istream& in, const KaAMCHeader& header) {
    ScannedLines& lines = tLines;
    lines.clear();
    if (!ScanValues(lines, in, header)) return false;
    const bool channels = IsByChannel(header);
    KtDArray<KaAMCChannelValue>& values = group.values;
    if (values.count() > 0) values.setSize(0);
    values.setSize(int(lines.size(channels)));
    lines.fill(values, channels, 0, lines.size(channels));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Values of one node line

void KaAMCDOFGroup::readValues(std::istream& in, const KaAMCHeader& header) {
    (void)ReadValues(*this, in, header);
}

// ---------------------------------------------------------------------------
// Timecode values

bool KaAMCTimecodeValue::parse(std::istream& in, const KaAMCTimecodeSpec& spec, bool& adjusted,
                               KtStatus* status) {
    std::string word;
    if (!(in >> word)) {
        KtAddError(status, kNoTimecode);
        return false;
    }
    // The packed form holds rates up to 157: a value of a faster
    // specification cannot be stored and is refused (a huge rate must not
    // wrap into some int either).
    float rounded = spec.rate + 0.5f;
    int rate = spec.rateUnknown ? 30 : rounded >= 1000.0f ? 1000 : int(rounded);
    std::string rest = word, hPart, mPart, sPart;
    char sep = 0;
    bool ok = SplitAt(rest, ":", hPart, nullptr) && SplitAt(rest, ":", mPart, nullptr);
    bool drop = ok && rest.find(';') != std::string::npos;
    ok = ok && SplitAt(rest, ":;", sPart, &sep);
    std::string fPart = rest, fracPart;
    bool hasFraction = false;
    size_t dot = fPart.find('.');
    if (ok && dot != std::string::npos) {
        fracPart = "0." + fPart.substr(dot + 1);
        fPart.resize(dot);
        hasFraction = true;
    }
    bool hu = false, mu = false, su = false, fu = false;
    int h = 0, m = 0, s = 0, f = 0;
    ok = ok && TimecodeField(hPart, hu, h) && TimecodeField(mPart, mu, m) && TimecodeField(sPart, su, s) &&
         TimecodeField(fPart, fu, f);
    float fraction = -1.0f;
    if (ok && hasFraction) {
        KtStr text(fracPart.c_str());
        ok = text.toFloat(fraction, false);
        if (ok && fraction == 1.0f) fraction = 0.99999994f;
        ok = ok && fraction >= 0.0f && fraction < 1.0f;
    }
    if (ok && hu && mu && su) {
        if (hasFraction) {
            KtAddError(status, kBadTimecode, word.c_str());
            return false;
        }
        unknown = 1;
        timecode = 0;
        this->fraction = -1.0f;
        dropFrame = drop ? 1 : 0;
        return true;
    }
    ok = ok && !hu && !mu && !su && !fu && rate <= 157;
    if (ok) {
        KtTimecode tc;
        tc.hours = h;
        tc.minutes = m;
        tc.seconds = s;
        tc.frames = f;
        tc.rate = rate;
        if (!tc.isValid() && f >= rate) {
            // A frame count at or beyond the rate is the last frame of its
            // second: the value is kept and the read warns once.
            tc.frames = rate - 1;
            if (tc.isValid()) adjusted = true;
        }
        ok = tc.isValid();
        if (ok) tc.pack(timecode);
    }
    if (!ok) {
        KtAddError(status, kBadTimecode, word.c_str());
        return false;
    }
    unknown = 0;
    this->fraction = hasFraction ? fraction : -1.0f;
    dropFrame = drop ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------------------
// Samples

namespace {

// The timecode values after the sample number, one per declared stream;
// false after an error.
bool ReadSampleTimecodes(KaAMCSample& sample, std::istream& in, const KaAMCHeader& header, bool& adjusted) {
    std::string rest;
    if (!ReadRestOfLine(in, rest)) {
        KtAddError(kNoSampleNumber);
        return false;
    }
    CutAtHash(rest);
    TrimRight(rest);
    KtStr tokens(rest.c_str());
    size_t index = 0;
    for (KtStr token = tokens.extractToken(" \t\n\r"); !token.isNull() && token.length() > 0;
         token = tokens.extractToken(" \t\n\r")) {
        if (index >= header.timecodeSpecs.size()) {
            KtAddError(kTooManyTimecodes, sample.number);
            return false;
        }
        KtISStream one(token.c_str());
        KaAMCTimecodeValue value;
        if (!value.parse(one, header.timecodeSpecs[index], adjusted, nullptr)) {
            KtAddError(kBadTimecodeOf, sample.number);
            return false;
        }
        sample.timecodes.append(value);
        ++index;
    }
    if (index < header.timecodeSpecs.size()) {
        KtAddError(kMissingTimecode, header.timecodeSpecs[index].name.c_str(), sample.number);
        return false;
    }
    return true;
}

// The slot of a node line's name: a new entry of the table for the first
// sample, else the table's entry (the expected one first); -1 after an
// error.
int NodeSlot(KaAMCSample& sample, const std::string& word, KaAMCNodeNames& table, bool first,
             bool orderedMatch, int& expected, int lines) {
    if (first) {
        table.names.push_back(KtStr(word.c_str()));
        KtStr key(word.c_str());
        key.toUpper();
        table.indexByUpperName.emplace(key, int(table.names.size()) - 1);
        sample.groups.setSize(lines + 1);
        return lines;
    }
    int slot = -1;
    if (orderedMatch && expected < int(table.names.size())) {
        const KtStr& name = table.names[size_t(expected)];
        if (EqualNoCase(word, name.c_str(), size_t(name.length()))) slot = expected;
    }
    if (slot < 0) slot = table.indexOf(word.c_str());
    if (slot < 0) {
        KtAddError(kUnexpectedNode, word.c_str(), sample.number);
        return -1;
    }
    expected = slot + 1;
    return slot;
}

// Where a node line's values stand among the scanned ones.
struct LineSpan {
    size_t begin = 0;
    size_t count = 0;
};

thread_local std::vector<LineSpan> tSpans;
thread_local std::vector<int> tCounts;

// Reads the lines as ReadNodeLines does, scanning each node line's values
// onto `lines`; spans[slot] tells where the values of the group in `slot`
// stand (a later line of a node replaces the earlier one).
void ScanNodeLines(KaAMCSample& sample, std::istream& in, const KaAMCHeader& header, KaAMCNodeNames& table,
                   int* nextNumber, bool first, ScannedLines& scanned, std::vector<LineSpan>& spans) {
    const bool channels = IsByChannel(header);
    // A table without duplicate keys lets a line that follows the table's
    // order be matched by one comparison instead of a lookup.
    bool orderedMatch = !first && table.indexByUpperName.size() == table.names.size();
    int expected = 0;
    sample.groups.setSize(0);
    if (!first) sample.groups.setSize(int(table.names.size()));
    int lines = 0;
    std::string word;
    std::streambuf* buf = in.rdbuf();
    for (;;) {
        if (!SkipSpace(in)) break;
        if (in.bad()) {
            KtAddError(kNoWhitespace);
            return;
        }
        int c = buf->sgetc();
        if (c == Traits::eof()) break;
        if (c == '#') {
            buf->sbumpc();
            std::string rest;
            if (!ReadRestOfLine(in, rest)) {
                KtAddError(kNoCharacter);
                return;
            }
            MergeTags(sample.meta, rest, true);
            continue;
        }
        if (!ReadWord(in, word)) break;
        if (in.bad()) {
            KtAddError(kNoNodeName, sample.number);
            return;
        }
        int next = 0;
        if (IsIntegerWord(word, &next)) {
            if (nextNumber) *nextNumber = next;
            break;
        }
        if (EqualNoCase(word, ":META", 5)) {
            std::string rest;
            ReadRestOfLine(in, rest);
            MergeTags(sample.meta, rest, false);
            continue;
        }
        int slot = NodeSlot(sample, word, table, first, orderedMatch, expected, lines);
        if (slot < 0) return;
        const size_t begin = scanned.size(channels);
        std::vector<KtStr>* known = nullptr;
        if (channels) {
            if (table.channelNames.size() <= size_t(slot)) table.channelNames.resize(size_t(slot) + 1);
            known = &table.channelNames[size_t(slot)];
        }
        if (!ScanValues(scanned, in, header, known)) {
            KtAddError(kBadValuesOf, word.c_str(), sample.number);
            return;
        }
        if (spans.size() <= size_t(slot)) spans.resize(size_t(slot) + 1);
        spans[size_t(slot)] = LineSpan{begin, scanned.size(channels) - begin};
        ++lines;
    }
    if (first) sample.groups.setSize(lines);
}

// The comment, :meta and node lines up to the next sample number (given
// to nextNumber) or the end of input; errors are reported. The values of
// the lines read, also before an error, go into one block of the sample.
void ReadNodeLines(KaAMCSample& sample, std::istream& in, const KaAMCHeader& header, KaAMCNodeNames& table,
                   int* nextNumber, bool first) {
    ScannedLines& scanned = tLines;
    scanned.clear();
    std::vector<LineSpan>& spans = tSpans;
    spans.clear();
    ScanNodeLines(sample, in, header, table, nextNumber, first, scanned, spans);
    std::vector<int>& counts = tCounts;
    counts.assign(spans.size(), 0);
    for (size_t i = 0; i < spans.size(); ++i) counts[i] = int(spans[i].count);
    sample.setValueCounts(counts);
    const bool channels = IsByChannel(header);
    for (size_t i = 0; i < spans.size() && int(i) < sample.groups.count(); ++i)
        if (spans[i].count > 0)
            scanned.fill(sample.groups[int(i)].values, channels, spans[i].begin, spans[i].count);
}

}  // namespace

void KaAMCSample::read(std::istream& in, const KaAMCHeader& header, KaAMCNodeNames& table, bool& adjusted,
                       int pendingNumber, int* nextNumber) {
    readSample(in, header, table, adjusted, pendingNumber, nextNumber, table.names.empty());
}

bool KaAMCSample::readSample(std::istream& in, const KaAMCHeader& header, KaAMCNodeNames& table,
                             bool& adjusted, int pendingNumber, int* nextNumber, bool first) {
    destroyMeta();
    if (nextNumber) *nextNumber = 0;
    if (pendingNumber == INT_MIN) {
        int n = 0;
        if (!(in >> n)) {
            if (in.eof() && !in.bad()) return false;
            KtAddError(kNoSampleNumber);
            return true;
        }
        number = n;
    } else {
        number = pendingNumber;
    }
    if (number < 1) {
        KtAddError(kBadSampleNumber, number);
        return true;
    }
    timecodes.removeAll();
    if (header.version >= 2.1f && !ReadSampleTimecodes(*this, in, header, adjusted)) return true;
    ReadNodeLines(*this, in, header, table, nextNumber, first);
    return true;
}

void KaAMCSample::skip(std::istream& in, int pendingNumber, int* nextNumber) {
    if (nextNumber) *nextNumber = 0;
    int number = pendingNumber;
    if (pendingNumber == INT_MIN) {
        if (!(in >> number)) {
            if (in.eof() && !in.bad()) return;
            KtAddError(kNoSampleNumber);
            return;
        }
    }
    std::string rest;
    if (!ReadRestOfLine(in, rest)) {
        KtAddError(kNoSkipTimecode);
        return;
    }
    std::string word;
    for (;;) {
        if (!SkipSpace(in)) return;
        int c = in.rdbuf()->sgetc();
        if (c == Traits::eof()) return;
        if (c == '#') {
            in.rdbuf()->sbumpc();
            if (!ReadRestOfLine(in, rest)) {
                KtAddError(kNoSkipComment);
                return;
            }
            continue;
        }
        if (!ReadWord(in, word)) return;
        int next = 0;
        if (IsIntegerWord(word, &next)) {
            if (nextNumber) *nextNumber = next;
            return;
        }
        if (!ReadRestOfLine(in, rest)) {
            KtAddError(kNoSkipValues);
            return;
        }
    }
}
