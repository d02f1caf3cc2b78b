/*
 * Reads the text header of an AMC stream into a KaAMCHeader and then loads the skeletons it refers
 * to. ReadHeaderText loops over the lines: comments go to the preamble, and a ':' line is split
 * and handed to ReadKeyword, which picks a section reader that consumes its own lines from the
 * same stream. The version read so far decides which keywords are known, so the version line has
 * to come before those that depend on it. Errors are posted to the status list and signalled by
 * false; a failed read can leave the header partly filled.
 */
#include "skeleton/KaAMCHeaderReader.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaASFFields.h"
#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaASFTokenizer.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtPathName.h"

// The header text: one reader per keyword and its section, the preamble,
// the checks at the end of the header, and then the skeletons it names or
// embeds.

namespace {

// The placeholders have to match the arguments at the KtAddError calls, and their order varies:
// kZeroFactor takes the value and then the section, kNodeTwice the section and then the node.
const char* const kReadError = "Error reading file.";
const char* const kNoKeyword = "Expected key word after \":\".\n";
const char* const kUnrecognized = "Unrecognized key word \"%s\".";
const char* const kBadVersion = "Invalid value for \"version\".";
const char* const kUnsupportedVersion = "Unsupported AMC version (%.2f).";
const char* const kBadSampleRate = "Invalid value for \"samples-per-second\".";
const char* const kBadSampleOffset = "Invalid value for \"samples-offset\".";
const char* const kCustomFormat = "The AMC data format mode, custom-specified is not supported.";
const char* const kBadUnits = "Unable to read :units section.";
const char* const kBadSection = "Unable to read :%s section.";
const char* const kNoCurrentDir = "Unable to determine the current working directory.";
const char* const kNoBaseDir = "The base directory of the amc path could not be determined.";
const char* const kNoASFValue = "Unable to resolve the value for :asf.";
const char* const kNoASFPath = "Expecting path for :%s.";
const char* const kNoStart = "Expecting start frame for :%s.";
const char* const kBadStart = "Invalid value for the start frame of :%s.";
const char* const kNoEnd = "Expecting end frame for :%s.";
const char* const kBadEnd = "Invalid value for the end frame of :%s.";
const char* const kEndBeforeStart = "The end frame cannot be before the start frame for :%s.";
const char* const kNoFps = "Expecting fps for :%s.";
const char* const kBadFps = "Invalid value for the fps of :%s.";
const char* const kFpsNotPositive = "Invalid value for fps of :%s.";
const char* const kEndOfInput = "Unexpected end of input.";
const char* const kNoBaseRate = "Expected timecode base rate.";
const char* const kBadBaseRate = "Invalid value specified for base rate of timecode (%s).";
const char* const kTwoReferences = "The :%s section is specified more than once.";
const char* const kStreamError = "Read error.";
const char* const kNoFactor = "Expecting factor for :%s.";
const char* const kBadFactor = "Invalid factor for :%s.";
const char* const kUnexpectedText = "Unexpected \"%s\" encountered.";
const char* const kGlobalScaleTwice = "A global scale factor can only be specified once.";
const char* const kScaleTwice = "A scale factor for %s has been specified more than once.";
const char* const kNoEndKeyword = "Expected 'end' keyword in :%s section.";
const char* const kStrayEnd = "Unexpected 'end' encountered in :%s section.";
const char* const kNoBlockName = "Expecting name in begin/end pair of :%s section.";
const char* const kNoOperation =
    "Expecting at least one factor or direction in begin/end pair of :%s section.";
const char* const kOutsideBlock = "Data specified outside of begin/end pair in :%s section.";
const char* const kNameTwice = "Duplicate name specification in :%s section.";
const char* const kFactorCount = "Expecting one value or three values for factor in :%s section.";
const char* const kZeroFactor = "Invalid value '%s' for factor in :%s section.";
const char* const kCompensateTwice = "Duplicate scale-compensate specification in :%s section.";
const char* const kNoCompensate = "Expecting value for scale-compensate in :%s section.";
const char* const kExtraCompensate = "Unexpected value '%s' for scale-compensate in :%s section.";
const char* const kBadCompensate = "Invalid value '%s' for scale-compensate in :%s section.";
const char* const kDirectionCount = "Expecting three values for direction in :%s section.";
const char* const kUnexpectedToken = "Unexpected '%s' encountered in :%s section.";
const char* const kInvalidNumber = "Invalid number.";
const char* const kBadOperationValue = "Invalid value '%s' for %s in :%s section.";
const char* const kNoComponent = "Expecting value for %s.";
const char* const kBadComponent = "Invalid value for %s.";
const char* const kBadOffset = "Unable to read the offset vector for :%s.";
const char* const kNoOrder = "Expecting the rotation order for :%s.";
const char* const kBadOrder = "Unable to read the rotation order for :%s.";
const char* const kRotateExtra = "Unexpected value \"%s\" for :%s.";
const char* const kTranslateExtra = "Unexpected \"%s\" encountered for :%s.";
const char* const kDefaultTwice = "More than one default :%s is specified.";
const char* const kNodeTwice = "More than one :%s specified for %s.";
const char* const kOverrideAttribute =
    "Override \"%s\" is an attribute of a constant. Constant attribute values cannot be overridden.";
const char* const kNoConstantValue = "Expected value for constant \"%s\".";
const char* const kNotNumeric = "Unquoted value for :const \"%s\" must be numeric.";
const char* const kNoOverrideNode = "No bone name is specified for constant override \"%s\".";
const char* const kBoneInTwoScales = "Bone \"%s\" is specified in more than one :asf-scale sections.";
const char* const kNoFormat = "Expecting :fully-specified.";
const char* const kNoAngle = "Expecting :degrees or :radians.";
const char* const kNoSamples = "Expecting :samples.";
const char* const kCannotOpen = "Unable to open \"%s\".";
const char* const kCannotRead = "Unable to read \"%s\".";
const char* const kBadASF = "Unable to read the ASF file specified in the AMC.";
const char* const kBadReference = "Unable to read ASF reference specified in the AMC.";
const char* const kNotRegular = "'%s' is not a regular file.";
const char* const kNoOpeningQuote = "Expected beginning double quote for string value.";
const char* const kNoClosingQuote = "Expected ending double quote for string value.";

// The carriage return is listed so that lines ending in "\r\n" do not leave it attached to their
// last word.
const char* const kDelimiters = " \t\n\r";
const int kNameTokenSize = 81;
// The size counts the terminating zero, so ReadConstantLine cuts node names to 255 characters.
const int kNodeTokenSize = 256;
const int kBlockTokenSize = 1025;

// Case is ignored but the lengths must agree, so "ASF" matches "asf" while "asf-scale" does not.
bool Is(const KtStr& word, const char* keyword) {
    return word.compareNoCase(keyword) == 0 && word.length() == int(std::strlen(keyword));
}

// There is no length test in this overload; ReadBlockWord and ReadASFScale test for an empty token
// themselves.
bool Is(const char* word, const char* keyword) { return KtStr(word).compareNoCase(keyword) == 0; }

// A finite float over the whole text.
bool WholeFloat(const KtStr& text, float& value) { return !text.isNull() && text.toFloat(value, false); }

// The tokens left on the current line of a section, up to its end.
void LineTokens(KaASFTokenizer& tok, std::vector<std::string>& out, int size) {
    out.clear();
    std::vector<char> buf(size_t(size), '\0');
    for (;;) {
        tok.readToken(buf.data(), size);
        // An empty token ends the line too, so the loop also stops when the input runs out.
        if (KaIsEndOfLine(buf.data()) || KaIsEndOfSection(buf.data()) || buf[0] == '\0') {
            // The section's end stays for the caller's next read.
            if (KaIsEndOfSection(buf.data())) tok.sectionOpen = 1, tok.atLineStart = 1;
            return;
        }
        out.push_back(buf.data());
    }
}

// What every section reader is given: the header it fills, the stream
// after the keyword line, the folder relative paths are taken against, and
// the keyword as written (the messages quote it) with the rest of its line.
struct Keyword {
    // The struct only borrows: the references and pointers must outlive the call of the section
    // reader. ReadHeaderText builds one for each keyword line from locals of the same loop pass.
    KaAMCHeader& header;
    std::istream& in;
    // May be null when no folder is known; that matters only to ReadAsf, and there only for a path
    // that is not absolute.
    const KtStr* baseDir;
    const char* word;
    // Null, not empty, when the line has no argument. SplitKeywordLine sees to that, and the
    // readers test isNull for a missing argument.
    const KtStr& argument;
};

// What the end-of-header checks need to know of the keywords read.
struct KeywordsSeen {
    // The first two are demanded of a 1.1 header, the last of 2.1 and later, where it also ends
    // the reading loop.
    bool format = false;
    bool angle = false;
    bool samples = false;
};

// Returns false so that a caller can post and leave in one statement. The text is posted as it
// stands, so messages with placeholders have to go through KtAddError directly.
bool Fail(const char* text) {
    KtAddError("%s", text);
    return false;
}

// Adds the section's name after the specific error, so callers post their own message first and
// return this result.
bool SectionFailed(const Keyword& k) {
    KtAddError(kBadSection, k.word);
    return false;
}

// A double-quoted string, quotes and escapes kept as read; what was read
// is kept when the closing quote is missing.
bool ReadQuotedString(std::istream& in, KtStr& out) {
    out = KtStr("");
    in >> std::ws;
    // Peeking leaves the character in the stream when it is not a quote.
    if (in.peek() != '"') return Fail(kNoOpeningQuote);
    std::string text;
    char prev = 0;
    int c;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        text += char(c);
        // The size test keeps the opening quote from closing the string at once: for "" the first
        // quote makes the size 1, the second makes it 2 and ends the loop. In "a\"b" the quote
        // after the backslash is passed over, and all six characters are returned.
        if (c == '"' && text.size() > 1 && prev != '\\') {
            out = KtStr(text.c_str());
            return true;
        }
        prev = char(c);
    }
    out = KtStr(text.c_str());
    return Fail(kNoClosingQuote);
}

// A section's words are read quietly: the header's own messages say where.
void PrepareTokenizer(KaASFTokenizer& t, const KaAMCHeader& header) {
    // SplitKeywordLine has already consumed the keyword line, so the tokenizer has to start as if
    // it were inside the section.
    t.sectionOpen = 1;
    t.quiet = 1;
    // This is the version known at this moment, so a version line further down has no effect on a
    // section already being read.
    t.version = header.version;
}

bool ReadVersion(const Keyword& k) {
    float v = 0.0f;
    if (!WholeFloat(k.argument, v)) return Fail(kBadVersion);
    // Only these exact values pass; 2.0, for instance, is refused. ReadKeyword and CheckHeaderEnd
    // depend on this when they compare with 1.1f and 2.1f.
    if (v != 1.1f && v != 2.1f && v != 2.2f) {
        KtAddError(kUnsupportedVersion, double(v));
        return false;
    }
    k.header.version = v;
    return true;
}

bool ReadSampleRate(const Keyword& k) {
    float v = 0.0f;
    // Zero and negative rates are refused, and the header keeps its former value on failure.
    if (!WholeFloat(k.argument, v) || v <= 0.0f) return Fail(kBadSampleRate);
    k.header.samplesPerSecond = v;
    return true;
}

bool ReadSampleOffset(const Keyword& k) {
    int v = 0;
    // The text must convert to an integer; no range is imposed, so a negative offset is not
    // refused here.
    if (k.argument.isNull() || !k.argument.toInt(v)) return Fail(kBadSampleOffset);
    k.header.sampleOffset = v;
    return true;
}

bool ReadUnits(const Keyword& k) {
    KaASFTokenizer t(k.in);
    PrepareTokenizer(t, k.header);
    // Parsing into locals keeps the header's units unchanged if the section turns out to be
    // faulty. They start with a factor of 1 for a unit the section does not mention.
    KaASFUnit mass(1.0f, 1, 0), length(1.0f, 1, 0), angle(1.0f, 1, 0);
    // The mark has to be made before the parser runs, since the parser's failure is seen only
    // through errors posted after it.
    KtStatusMark mark;
    KaParseUnitsSection(t, mass, length, angle);
    if (mark.errorSince()) return Fail(kBadUnits);
    k.header.massUnit = mass;
    k.header.lengthUnit = length;
    k.header.angleUnit = angle;
    return true;
}

bool ReadDocumentation(const Keyword& k) {
    KaASFTokenizer t(k.in);
    PrepareTokenizer(t, k.header);
    KtStr text;
    KtStatusMark mark;
    // The text is collected in a local and reaches the header only if no error was posted since
    // the mark.
    KaReadDocumentation(t, text);
    if (mark.errorSince()) return SectionFailed(k);
    k.header.documentation.set(text);
    return true;
}

bool ReadAsf(const Keyword& k) {
    // A keyword without its path is refused like the other keywords whose
    // argument is missing; nothing is expanded or resolved.
    if (k.argument.isNull()) {
        KtAddError(kNoASFPath, k.word);
        return false;
    }
    KtStr path = KtExpandEnvPath(k.argument);
    // An absolute path is taken as it is and needs no base folder. Everything else, including a
    // path that expands to nothing, is resolved against baseDir.
    if (path.isNull() || path.length() == 0 || path[0] != '/') {
        if (!k.baseDir || k.baseDir->isNull()) {
            // The three messages run from the cause to its effect on the keyword.
            KtAddError(kNoCurrentDir);
            KtAddError(kNoBaseDir);
            KtAddError(kNoASFValue);
            return false;
        }
        // A local status is passed so that the resolving call does not report into the global one.
        KtStatus local;
        path = KtAbsolutePath(path.isNull() ? KtStr("") : path, *k.baseDir, &local);
    }
    if (!path.isNull()) k.header.asfPath.set(path);
    return true;
}

// One bound of :frame-range: a number or "unknown".
bool ReadFrameBound(KtStr& rest, const Keyword& k, const char* missing, const char* invalid, float& value,
                    bool& unknown) {
    KtStr t = rest.extractToken(kDelimiters);
    // The comma expression posts the message and yields false as the result.
    if (t.isNull() || t.length() == 0) return KtAddError(missing, k.word), false;
    // For "unknown" the value is left alone, so it keeps the 0 that ReadFrameRange gave it and
    // only the flag tells that it has no meaning.
    if (Is(t, "unknown"))
        unknown = true;
    else if (!WholeFloat(t, value))
        return KtAddError(invalid, k.word), false;
    return true;
}

bool ReadFrameRange(const Keyword& k) {
    // A missing argument becomes empty text, so that the first bound reports the missing start
    // frame.
    KtStr rest = k.argument.isNull() ? KtStr("") : k.argument;
    bool startUnknown = false, endUnknown = false;
    float start = 0.0f, end = 0.0f, fps = 0.0f;
    if (!ReadFrameBound(rest, k, kNoStart, kBadStart, start, startUnknown)) return false;
    if (!ReadFrameBound(rest, k, kNoEnd, kBadEnd, end, endUnknown)) return false;
    // The order can be judged only when both bounds are known. In "10 unknown 24" the end stays 0
    // with its flag set, and comparing 10 with that 0 would refuse a valid range. Equal bounds
    // such as "5 5 30" pass.
    if (!startUnknown && !endUnknown && start > end) return KtAddError(kEndBeforeStart, k.word), false;
    KtStr t = rest.extractToken(kDelimiters);
    if (t.isNull() || t.length() == 0) return KtAddError(kNoFps, k.word), false;
    if (!WholeFloat(t, fps)) return KtAddError(kBadFps, k.word), false;
    if (fps <= 0.0f) return KtAddError(kFpsNotPositive, k.word), false;
    KaAMCHeader& h = k.header;
    // The header is written after the last check, so a refused line changes none of these five
    // fields.
    h.start = start;
    h.startUnknown = startUnknown ? 1 : 0;
    h.end = end;
    h.endUnknown = endUnknown ? 1 : 0;
    h.fps = fps;
    return true;
}

// The base rate of a specification: "unknown", or a rate with an optional
// "df" (drop frame) or "--" (drop frame unknown) after it.
bool ParseBaseRate(const char* rate, KaAMCTimecodeSpec& spec) {
    KtStr text(rate);
    // The specification keeps its constructed values here; the two unknown flags are cleared only
    // once an actual rate follows.
    if (Is(text, "unknown")) return true;
    spec.rateUnknown = 0;
    spec.dropFrameUnknown = 0;
    int n = text.length();
    // A suffix is cut only if something remains before it, so a bare "df" reaches the number test
    // and is refused. For "29.97df" the length is 7, dropFrame becomes 1 and the first 5
    // characters give the rate 29.97; "30--" gives 30 with dropFrameUnknown set.
    if (n > 2) {
        KtStr last = text.right(2);
        if (Is(last, "df")) {
            spec.dropFrame = 1;
            text = text.left(n - 2);
        } else if (last == "--") {
            spec.dropFrameUnknown = 1;
            text = text.left(n - 2);
        }
    }
    // The suffix is gone by now, so the remaining text has to be a number as a whole, and greater
    // than zero.
    return WholeFloat(text, spec.rate) && spec.rate > 0.0f;
}

bool ReadTimecodeSpecs(const Keyword& k) {
    KaASFTokenizer t(k.in);
    PrepareTokenizer(t, k.header);
    std::vector<KaAMCTimecodeSpec> specs;
    char name[kNameTokenSize], rate[kNameTokenSize];
    for (;;) {
        // A specification may be preceded by blank lines, but its rate has to follow on the same
        // line, which is why the next read does not skip newlines.
        t.readTokenSkipNewlines(name, kNameTokenSize);
        // The end of the input closes the section just as its regular end does, as long as no
        // specification has been started.
        if (KaIsEndOfSection(name) || (name[0] == '\0' && t.atEnd())) break;
        t.readToken(rate, kNameTokenSize);
        if (rate[0] == '\0' && t.atEnd()) {
            KtAddError(kEndOfInput);
            return SectionFailed(k);
        }
        if (KaIsEndOfLine(rate) || KaIsEndOfSection(rate)) {
            KtAddError(kNoBaseRate);
            return SectionFailed(k);
        }
        KaAMCTimecodeSpec spec;
        spec.name = name;
        if (!ParseBaseRate(rate, spec)) {
            KtAddError(kBadBaseRate, rate);
            return SectionFailed(k);
        }
        std::vector<std::string> words;
        // The remaining words of the line are node names; there may be none, which leaves the node
        // list empty.
        LineTokens(t, words, kNameTokenSize);
        for (const std::string& w : words) spec.nodes.push_back(KtStr(w.c_str()));
        specs.push_back(spec);
    }
    // The list is assigned as a whole after the last line, so a faulty section leaves the header's
    // list alone and a later section replaces an earlier one.
    k.header.timecodeSpecs = specs;
    return true;
}

// The embedded skeleton's lines, kept as text up to ":asf-reference-end".
bool ReadReference(const Keyword& k) {
    // A text already held is refused, not extended or replaced.
    if (!k.header.referenceASFText.unset) {
        KtAddError(kTwoReferences, k.word);
        return SectionFailed(k);
    }
    std::istream& in = k.in;
    std::string text, line;
    for (;;) {
        if (!std::getline(in, line)) {
            if (in.bad()) {
                KtAddError(kStreamError);
                return SectionFailed(k);
            }
            // Reaching the end without the closing line is not an error here. Only the fail bit is
            // cleared; the end-of-file bit stays, so the next read in ReadHeaderText fails.
            in.clear(in.rdstate() & ~std::ios::failbit);
            break;
        }
        // The closing line is recognised by its first 18 characters in either case, so a trailing
        // carriage return does no harm. It has to start in the first column; an indented one is
        // kept as text.
        if (line.size() > 17 && KtStr(line.substr(0, 18).c_str()).compareNoCase(":ASF-REFERENCE-END") == 0)
            break;
        text += line;
        // getline drops the newline, so it is put back; a last line that had none gains one.
        text += '\n';
        // The last line had no newline and is already stored, so another pass would find nothing.
        if (in.eof()) break;
    }
    // A section without lines leaves the text unset, and LoadASFs then builds no reference
    // skeleton.
    if (!text.empty()) k.header.referenceASFText.set(text);
    return true;
}

// The "factor [node]" line of :scale and :asf-scale; refuses a second
// entry for the same node (or a second global one).
bool ReadScaleLine(const Keyword& k, bool asfScale, float& factor, KtStr& node) {
    if (k.argument.isNull()) return KtAddError(kNoFactor, k.word), false;
    // extractToken takes words off the string it is called on, so a copy is cut up and the
    // argument stays whole.
    KtStr rest(k.argument);
    KtStr first = rest.extractToken(kDelimiters);
    if (!WholeFloat(first, factor) || factor <= 0.0f) return KtAddError(kBadFactor, k.word), false;
    KtStr second = rest.extractToken(kDelimiters);
    // The node stays null when none is written, and null stands for the global entry: "2.5 hips"
    // gives 2.5 for hips, "2.5" gives a global 2.5.
    if (!second.isNull() && second.length() > 0) node = second;
    // Anything but blanks after the second word is refused, so a line cannot name two nodes.
    if (!rest.isNull()) {
        rest.trimLeft();
        rest.trimRight();
        if (rest.length() > 0) return KtAddError(kUnexpectedText, rest.c_str()), false;
    }
    // The two keywords have separate lists, so a :scale and an :asf-scale may name the same node.
    // A null node looks up the global entry.
    bool taken = asfScale ? k.header.findASFScale(node) != nullptr : k.header.findScale(node) != nullptr;
    if (taken) {
        if (node.isNull()) return Fail(kGlobalScaleTwice);
        KtAddError(kScaleTwice, node.c_str());
        return false;
    }
    return true;
}

bool ReadScale(const Keyword& k) {
    KaAMCScale entry;
    // The entry is appended only after the line has passed every check, including the one for
    // duplicates.
    if (!ReadScaleLine(k, false, entry.factor, entry.node)) return false;
    k.header.scales.append(entry);
    return true;
}

// A number with strtof's leniency (a numeric prefix is enough).
bool OperationValue(const std::string& token, const char* what, const char* kw, float& value) {
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    // strtof leaves end at the start when it converts nothing: "2.5cm" gives 2.5, while "abc" is
    // refused.
    if (end != token.c_str()) return true;
    KtAddError(kInvalidNumber);
    KtAddError(kBadOperationValue, token.c_str(), what, kw);
    return false;
}

// The begin/end block of :asf-scale being read.
struct BoneBlock {
    // True from "begin" until the matching "end"; a section that ends while it is true is an
    // error.
    bool open = false;
    bool named = false;
    // Serves only to refuse a second scale-compensate; unlike the name, the setting is not
    // required when the block ends.
    bool compensated = false;
    KaAMCASFScale::BoneEntry bone;
};

// "factor" (one or three values) or "direction" (three), appended to the
// block's operations in order.
bool ReadScaleOperation(const Keyword& k, KaASFTokenizer& t, bool factor, KaAMCASFScale::BoneEntry& bone) {
    std::vector<std::string> words;
    LineTokens(t, words, kBlockTokenSize);
    // The count is checked before any conversion, which also keeps the index into v within its
    // three places.
    if (factor ? (words.size() != 1 && words.size() != 3) : words.size() != 3) {
        KtAddError(factor ? kFactorCount : kDirectionCount, k.word);
        return SectionFailed(k);
    }
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < words.size(); ++i) {
        if (!OperationValue(words[i], factor ? "factor" : "direction", k.word, v[i])) return SectionFailed(k);
        // Only factors refuse zero; a direction such as "0 0 1" needs zero components. Negative
        // factors are let through.
        if (factor && v[i] == 0.0f) {
            KtAddError(kZeroFactor, words[i].c_str(), k.word);
            return SectionFailed(k);
        }
    }
    // The number of words picks the type: "factor 2" makes a UniformFactor, "factor 1 2 1" a
    // NonUniformFactor, even if its three values are equal.
    if (!factor)
        bone.operations.push_back(new KaAMCASFScale::Direction(v[0], v[1], v[2]));
    else if (words.size() == 1)
        bone.operations.push_back(new KaAMCASFScale::UniformFactor(v[0]));
    else
        bone.operations.push_back(new KaAMCASFScale::NonUniformFactor(v[0], v[1], v[2]));
    return true;
}

bool ReadScaleCompensate(const Keyword& k, KaASFTokenizer& t, BoneBlock& block) {
    // Tested before the line is read, so a repeated setting is refused whatever its value.
    if (block.compensated) {
        KtAddError(kCompensateTwice, k.word);
        return SectionFailed(k);
    }
    std::vector<std::string> words;
    LineTokens(t, words, kBlockTokenSize);
    if (words.empty()) {
        KtAddError(kNoCompensate, k.word);
        return SectionFailed(k);
    }
    if (words.size() > 1) {
        KtAddError(kExtraCompensate, words[1].c_str(), k.word);
        return SectionFailed(k);
    }
    const char* w = words[0].c_str();
    if (Is(w, "parent"))
        block.bone.compensate = KaAMCASFScale::CompensateParent;
    else if (Is(w, "child"))
        block.bone.compensate = KaAMCASFScale::CompensateChild;
    else if (Is(w, "both"))
        block.bone.compensate = KaAMCASFScale::CompensateBoth;
    else {
        KtAddError(kBadCompensate, w, k.word);
        return SectionFailed(k);
    }
    // Set only after a valid word, once the bone holds the setting.
    block.compensated = true;
    return true;
}

// One word inside an open begin/end block; `buf` holds it and may be
// reused for the bone's name. A finished block goes to `entry`.
bool ReadBlockWord(const Keyword& k, KaASFTokenizer& t, std::vector<char>& buf, BoneBlock& block,
                   KaAMCASFScale& entry) {
    // The pointer looks into buf, so it stops naming the current word as soon as buf is read into
    // again.
    const char* token = buf.data();
    // Refusing an empty token keeps the loop in ReadASFScale from running on when the input ends
    // inside a block.
    if (token[0] == '\0') {
        KtAddError(kUnexpectedToken, token, k.word);
        return SectionFailed(k);
    }
    // Blocks do not nest, so a second "begin" means that the "end" of the current one is missing.
    if (Is(token, "begin")) {
        KtAddError(kNoEndKeyword, k.word);
        return SectionFailed(k);
    }
    if (Is(token, "end")) {
        // A block needs a name and at least one operation, in either order; both can be judged
        // only at its end.
        if (!block.named) {
            KtAddError(kNoBlockName, k.word);
            return SectionFailed(k);
        }
        if (block.bone.operations.empty()) {
            KtAddError(kNoOperation, k.word);
            return SectionFailed(k);
        }
        // The bone joins the entry only when its block is complete. The block's old contents
        // remain until the next "begin" replaces them.
        entry.bones.push_back(block.bone);
        block.open = false;
        return true;
    }
    if (Is(token, "name")) {
        if (block.named) {
            KtAddError(kNameTwice, k.word);
            return SectionFailed(k);
        }
        // The bone's name may stand on the next line, since newlines are skipped, and it
        // overwrites the word "name" in buf. That is why the branch returns without using token
        // again.
        t.readTokenSkipNewlines(buf.data(), kBlockTokenSize);
        block.bone.name = buf.data();
        block.named = true;
        return true;
    }
    if (Is(token, "factor") || Is(token, "direction"))
        return ReadScaleOperation(k, t, Is(token, "factor"), block.bone);
    if (Is(token, "scale-compensate")) return ReadScaleCompensate(k, t, block);
    KtAddError(kUnexpectedToken, token, k.word);
    return SectionFailed(k);
}

bool ReadASFScale(const Keyword& k) {
    KaAMCASFScale entry;
    // The factor and the optional root stand on the keyword line and are checked before any line
    // of the section is read.
    if (!ReadScaleLine(k, true, entry.factor, entry.root)) return false;
    KaASFTokenizer t(k.in);
    PrepareTokenizer(t, k.header);
    std::vector<char> buf(kBlockTokenSize, '\0');
    BoneBlock block;
    for (;;) {
        t.readTokenSkipNewlines(buf.data(), kBlockTokenSize);
        const char* token = buf.data();
        if (KaIsEndOfSection(token)) {
            if (block.open) {
                KtAddError(kNoEndKeyword, k.word);
                return SectionFailed(k);
            }
            break;
        }
        if (block.open) {
            if (!ReadBlockWord(k, t, buf, block, entry)) return false;
            continue;
        }
        // Between blocks nothing but "begin" is accepted. The test for an empty token makes the
        // end of the input an error here too, instead of an endless loop.
        if (!Is(token, "begin") || token[0] == '\0') {
            KtAddError(Is(token, "end") && token[0] ? kStrayEnd : kOutsideBlock, k.word);
            return SectionFailed(k);
        }
        // A fresh block drops the name, the flags and the operations of the one before it.
        block = BoneBlock();
        block.open = true;
    }
    // Nothing reaches the header until the section has ended properly, so a faulty one leaves no
    // partial entry. A section without any block is accepted and has an empty bone list.
    k.header.asfScales.append(entry);
    return true;
}

// The x, y and z of an offset line.
bool ReadOffsetVector(KtStr& rest, const Keyword& k, float v[3]) {
    const char* names[3] = {"x", "y", "z"};
    // Each missing or faulty component is reported with its axis name first and the keyword
    // second, and the reading stops there.
    for (int i = 0; i < 3; ++i) {
        KtStr t = rest.extractToken(kDelimiters);
        if (t.isNull() || t.length() == 0) {
            KtAddError(kNoComponent, names[i]);
            KtAddError(kBadOffset, k.word);
            return false;
        }
        if (!WholeFloat(t, v[i])) {
            KtAddError(kBadComponent, names[i]);
            KtAddError(kBadOffset, k.word);
            return false;
        }
    }
    return true;
}

// "x y z [order] [node]" of :rotate-offset (with the order) and
// :translate-offset; one entry per node and one default.
bool ReadOffset(const Keyword& k, bool rotate) {
    KtStr rest = k.argument.isNull() ? KtStr("") : k.argument;
    float v[3];
    if (!ReadOffsetVector(rest, k, v)) return false;
    KtArray<int> order;
    // With rotate set, the word after the vector is always taken as the order, and it is required:
    // "0 90 0 XYZ hips" has the node fifth, while "0 5 0 hips" of a translate line has it fourth.
    if (rotate) {
        KtStr t = rest.extractToken(kDelimiters);
        if (t.isNull() || t.length() == 0) return KtAddError(kNoOrder, k.word), false;
        order = KaParseAxisOrder(t.c_str(), "rotation order");
        // An empty array is how the parser's failure shows.
        if (order.count() == 0) return KtAddError(kBadOrder, k.word), false;
    }
    KtStr node = rest.extractToken(kDelimiters);
    // An empty word is turned into null, because null alone stands for the default entry in the
    // lookup and in the messages below.
    if (!node.isNull() && node.length() == 0) node = KtStr();
    if (!rest.isNull()) {
        rest.trimLeft();
        rest.trimRight();
        if (rest.length() > 0) {
            KtAddError(rotate ? kRotateExtra : kTranslateExtra, rest.c_str(), k.word);
            return false;
        }
    }
    KaAMCHeader& h = k.header;
    // A null node asks for the default entry, so one lookup covers both a second default and a
    // second entry for a node.
    bool taken = rotate ? h.findRotateOffset(node) != nullptr : h.findTranslateOffset(node) != nullptr;
    if (taken) {
        if (node.isNull())
            KtAddError(kDefaultTwice, k.word);
        else
            KtAddError(kNodeTwice, k.word, node.c_str());
        return false;
    }
    if (rotate) {
        KaAMCRotateOffset e;
        e.x = v[0], e.y = v[1], e.z = v[2];
        e.node = node;
        e.axisOrder = order;
        h.rotateOffsets.append(e);
    } else {
        KaAMCTranslateOffset e;
        e.x = v[0], e.y = v[1], e.z = v[2];
        e.node = node;
        h.translateOffsets.append(e);
    }
    return true;
}

// The constants of one section as they are read: a later line for the
// same (name, node) replaces the value in its place. The index keeps a
// section of many constants from comparing each with all before it.
struct SectionConstants {
    // Owns the constants until ReadConstants hands them over, so leaving early after a faulty line
    // frees them.
    std::vector<std::unique_ptr<KaAMCConstant>> list;
    // (name, whether a node is given, node) to the place in `list`.
    std::map<std::tuple<std::string, bool, std::string>, size_t> index;

    // Only the value that matches isString is used; the other is ignored.
    void set(const KtStr& name, const KtStr& node, bool isString, float number, const KtStr& text) {
        std::unique_ptr<KaAMCConstant> made;
        if (isString) {
            auto s = std::make_unique<KaAMCStrConstant>();
            s->value = text;
            made = std::move(s);
        } else {
            auto f = std::make_unique<KaAMCFloatConstant>();
            f->value = number;
            made = std::move(f);
        }
        made->name = name;
        made->node = node;
        // The flag keeps a constant without a node apart from one whose node name is empty, since
        // both have "" as the last part of the key.
        auto key = std::make_tuple(std::string(name.c_str()), !node.isNull(),
                                   std::string(node.isNull() ? "" : node.c_str()));
        auto known = index.find(key);
        if (known != index.end()) {
            // The new constant takes the old one's place and frees it, so the first appearance
            // fixes the order: "a 1", "b 2", "a 3" give a with 3, then b with 2. The replacement
            // may be of the other type.
            list[known->second] = std::move(made);
            return;
        }
        // The size before the push is the index the new constant is about to get, so this has to
        // precede the push_back.
        index.emplace(key, list.size());
        list.push_back(std::move(made));
    }
};

// The value of a constant line: a quoted text (quotes dropped, escapes
// undone) or a number; `kept` receives the rest of the line.
bool ReadConstantValue(const KtStr& rest, const char* name, bool& isString, float& number, KtStr& text,
                       KtStr& kept) {
    // Reading the first character needs a text that is not empty; ReadConstantLine has trimmed it
    // and refused an empty one.
    isString = rest[0] == '"';
    if (!isString) {
        kept = rest;
        // The number is taken off kept, which leaves the node names there.
        KtStr first = kept.extractToken(kDelimiters);
        if (!WholeFloat(first, number)) {
            KtAddError(kNotNumeric, name);
            return false;
        }
        return true;
    }
    KtISStream s(rest.c_str());
    if (!ReadQuotedString(s, text)) return false;
    if (text == "\"\"") {
        text = "";
    } else {
        // Drops the outer quotes before the escapes are undone: "a\"b" has 6 characters, the 4
        // inside are kept, and the result is a"b with 3.
        text = text.substr(1, text.length() - 2);
        text.replaceAll("\\\\", "\\");
        text.replaceAll("\\\"", "\"");
    }
    std::string after;
    // With a zero character as the delimiter, getline takes everything after the closing quote,
    // which is where the node names stand.
    std::getline(s, after, '\0');
    kept = after.c_str();
    return true;
}

// One "name value [node ...]" line of :const or :const-override.
bool ReadConstantLine(KaASFTokenizer& t, const char* name, bool override, SectionConstants& fresh) {
    KtStr constName(name);
    KtStr rest;
    // A name with nothing more to read after it is an error, so a section cannot stop halfway
    // through a line unnoticed.
    if (!t.readRestOfLine(rest, false)) return Fail(kEndOfInput);
    if (rest.isNull()) rest = "";
    int hash = 0;
    if (rest.find('#', &hash)) rest = rest.left(hash);
    rest.trimRight();
    // A dot marks the name as an attribute of a constant. Plain constants may have one; overrides
    // may not.
    if (override && constName.find('.')) {
        KtAddError(kOverrideAttribute, name);
        return false;
    }
    rest.trimLeft();
    if (rest.length() == 0) {
        KtAddError(kNoConstantValue, name);
        return false;
    }
    bool isString = false;
    float number = 0.0f;
    KtStr text, kept;
    if (!ReadConstantValue(rest, name, isString, number, text, kept)) return false;
    std::vector<KtStr> nodes;
    if (!kept.isNull()) {
        // The words left after the value are nodes. The loop ends at a null token, or as soon as
        // the rest is used up.
        for (KtStr n = kept.extractToken(kDelimiters); !n.isNull(); n = kept.extractToken(kDelimiters)) {
            if (n.length() > kNodeTokenSize - 1) n = n.left(kNodeTokenSize - 1);
            if (n.length() > 0) nodes.push_back(n);
            if (kept.isNull()) break;
        }
    }
    // Without a node a constant is stored under a null node, whereas an override has to name at
    // least one.
    if (nodes.empty()) {
        if (override) {
            KtAddError(kNoOverrideNode, name);
            return false;
        }
        fresh.set(constName, KtStr(), isString, number, text);
    } else {
        // Every node gets a constant of its own with the same value, so "stiffness 2 hip knee"
        // makes two entries.
        for (const KtStr& node : nodes) fresh.set(constName, node, isString, number, text);
    }
    return true;
}

// The whole section replaces the header's constants (or overrides) only
// once every line has been read.
bool ReadConstants(const Keyword& k, bool override) {
    KaASFTokenizer t(k.in);
    PrepareTokenizer(t, k.header);
    SectionConstants fresh;
    char name[kNameTokenSize];
    for (;;) {
        t.readTokenSkipNewlines(name, kNameTokenSize);
        if (KaIsEndOfSection(name) || (name[0] == '\0' && t.atEnd())) break;
        if (!ReadConstantLine(t, name, override, fresh)) return SectionFailed(k);
    }
    std::vector<KaAMCConstant*>& target = override ? k.header.constantOverrides : k.header.constants;
    // The header's list holds plain pointers that it has to free, so the old constants are deleted
    // before the list is refilled. A later section of the same kind therefore replaces the earlier
    // one entirely.
    for (KaAMCConstant* c : target) delete c;
    target.clear();
    // release passes the ownership to the header's list; the local section then has nothing left
    // to free.
    for (std::unique_ptr<KaAMCConstant>& c : fresh.list) target.push_back(c.release());
    return true;
}

bool ReadConst(const Keyword& k) {
    if (!ReadConstants(k, false)) return false;
    // A true result means that the types do not agree. The constants are already in the header by
    // then, so they are cleared again before the failure is returned. Overrides do not go through
    // this check.
    if (k.header.checkConstantTypes()) {
        k.header.clearConstants();
        return false;
    }
    return true;
}

// Cannot fail; it returns true so that ReadKeyword can return it directly. A later format keyword
// overwrites an earlier one.
bool SetDataFormat(const Keyword& k, uint32_t format, KeywordsSeen& seen) {
    k.header.dataFormat = format;
    seen.format = true;
    return true;
}

// The 1.1 form's angle keyword.
bool SetAngleUnit(const Keyword& k, KeywordsSeen& seen) {
    // ReadKeyword calls this for two words only, so whatever is not "degrees" is "radians".
    k.header.angleUnit = KaASFUnit(1.0f, 1, Is(k.word, "degrees") ? KaASFDegree : KaASFRadian);
    seen.angle = true;
    return true;
}

// One keyword line and its section; false after an error. The keywords of
// the 2.x forms are unknown to a 1.1 header.
bool ReadKeyword(const Keyword& k, KeywordsSeen& seen) {
    const KtStr word(k.word);
    // Worked out anew for each line from the version read so far, so a 2.x keyword is judged by
    // the lines above it.
    bool v2 = k.header.version >= 2.1f;
    if (Is(word, "version")) return ReadVersion(k);
    if (Is(word, "samples-per-second")) return ReadSampleRate(k);
    if (v2 && Is(word, "sample-offset")) return ReadSampleOffset(k);
    // Is compares whole words, so the longer keyword tested next is not caught here and the order
    // of the tests does not matter.
    if (Is(word, "fully-specified")) return SetDataFormat(k, KaAMCHeader::FullySpecified, seen);
    if (Is(word, "fully-specified-by-channel"))
        return SetDataFormat(k, KaAMCHeader::FullySpecifiedByChannel, seen);
    if (Is(word, "custom-specified")) return Fail(kCustomFormat);
    // These two words exist only for 1.1; in later versions they end up as unrecognized, and the
    // angle unit comes from the units section.
    if (k.header.version == 1.1f && (Is(word, "degrees") || Is(word, "radians")))
        return SetAngleUnit(k, seen);
    if (v2 && Is(word, "units")) return ReadUnits(k);
    if (v2 && Is(word, "name")) {
        k.header.name.set(k.argument);
        return true;
    }
    if (v2 && Is(word, "asf")) return ReadAsf(k);
    if (v2 && Is(word, "frame-range")) return ReadFrameRange(k);
    if (v2 && Is(word, "documentation")) return ReadDocumentation(k);
    if (v2 && Is(word, "timecode-specification")) return ReadTimecodeSpecs(k);
    if (v2 && Is(word, "asf-reference-begin")) return ReadReference(k);
    if (v2 && Is(word, "scale")) return ReadScale(k);
    if (v2 && Is(word, "rotate-offset")) return ReadOffset(k, true);
    if (v2 && Is(word, "translate-offset")) return ReadOffset(k, false);
    // Has no version condition, unlike the other section keywords around it, so a 1.1 header may
    // scale its skeleton as well.
    if (Is(word, "asf-scale")) return ReadASFScale(k);
    if (v2 && Is(word, "samples")) {
        // Reads nothing itself; the flag makes ReadHeaderText stop, with the stream just after
        // this line.
        seen.samples = true;
        return true;
    }
    if (v2 && Is(word, "const")) return ReadConst(k);
    if (v2 && Is(word, "const-override")) return ReadConstants(k, true);
    KtAddError(kUnrecognized, k.word);
    return false;
}

// A comment line before the first keyword or right after one is part of
// the preamble; later comments are passed over.
void ReadCommentLine(std::istream& in, bool keep, std::string& preamble) {
    if (!keep) {
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return;
    }
    KtStr line;
    line.readLine(in);
    // The caller consumed the '#' to recognise the comment, so it is put back to keep the preamble
    // as it was written.
    preamble += "#";
    if (!line.isNull()) preamble += line.c_str();
    preamble += "\n";
}

// The rest of a ':' line cut into its keyword and its argument (null when
// the line has none); false after an error.
bool SplitKeywordLine(std::istream& in, KtStr& word, KtStr& argument) {
    KtStr line;
    line.readLine(in);
    if (in.bad()) return Fail(kReadError);
    if (line.isNull()) line = "";
    line.trimLeft();
    line.trimRight();
    int hash = 0;
    // A comment at the end of the line is cut off before the split: "asf-scale 2 hips # left"
    // gives the word "asf-scale" and the argument "2 hips".
    if (line.find('#', &hash)) line = line.left(hash);
    line.trimRight();
    argument = line;
    // The argument starts as the whole line and loses its first word here, so what remains is the
    // argument.
    word = argument.extractToken(kDelimiters);
    if (word.isNull() || word.length() == 0) return Fail(kNoKeyword);
    if (!argument.isNull()) {
        argument.trimLeft();
        // Blanks alone count as no argument, so the section readers need to test only for null.
        if (argument.length() == 0) argument = KtStr();
    }
    return true;
}

// What can only be judged once the header has ended.
bool CheckHeaderEnd(const KaAMCHeader& header, const KeywordsSeen& seen) {
    // One set serves all the sections, so a bone may appear only once in the whole header, even
    // within a single section.
    std::set<KtStr> bones;
    for (KtListIterator<KaAMCASFScale> it(header.asfScales); !it.atEnd(); it.next()) {
        for (const KaAMCASFScale::BoneEntry& b : it.data()->bones) {
            if (!bones.insert(b.name).second) {
                KtAddError(kBoneInTwoScales, b.name.c_str());
                return false;
            }
        }
    }
    // Only 1.1 states the format and the angle unit as keywords of their own that have to be
    // present.
    if (header.version == 1.1f) {
        if (!seen.format) return Fail(kNoFormat);
        if (!seen.angle) return Fail(kNoAngle);
    }
    return true;
}

// The :asf skeleton and the embedded reference (2.1 and later); false
// after an error.
bool LoadASFs(KaAMCHeader& header) {
    if (header.version < 2.1f) return true;
    // Dropping the old skeletons first lets loadASFs be called repeatedly, and after a failure
    // none of an earlier load is left behind.
    header.deleteASF();
    header.deleteReferenceASF();
    if (!header.asfPath.unset) {
        // A name from inside a take is not trusted to be a file: a device
        // would never end the reading and a named pipe would block it.
        const KtStr path(header.asfPath.value.c_str());
        // A name without a compression extension may stand for a compressed file, so the test is
        // made on the name of the variant.
        const KtStr opened =
            KtCompressedExtension(path.c_str(), nullptr) ? path : KtCompressedVariant(path.c_str());
        // A file that does not exist passes this test and is left for KaReadASFFile to report.
        if (KtExistsButNotRegular(opened.c_str())) {
            KtAddError(kNotRegular, opened.c_str());
            return Fail(kBadASF);
        }
        // Held locally until the reading has succeeded, so a skeleton read only in part is freed
        // and header.asf stays null.
        auto skeleton = std::make_unique<KaASFSkeleton>();
        KtStatusMark mark;
        KaReadASFFile(*skeleton, header.asfPath.value.c_str());
        if (mark.errorSince()) return Fail(kBadASF);
        header.asf = skeleton.release();
    }
    if (!header.referenceASFText.unset) {
        auto skeleton = std::make_unique<KaASFSkeleton>();
        std::istringstream text(header.referenceASFText.value);
        KtStatusMark mark;
        KaReadASF(*skeleton, text, header.referenceBaseDir.toKtStr());
        // The skeleton loaded from asfPath stays in the header even when the embedded one fails.
        if (mark.errorSince()) return Fail(kBadReference);
        header.referenceASF = skeleton.release();
    }
    return true;
}

// The header text from the current position of `in` into a header that
// was just reset, up to the first sample (or ":samples").
bool ReadHeaderText(KaAMCHeader& header, std::istream& in, const KtStr* baseDir, bool skipASF) {
    std::string preambleText;
    bool keywordSeen = false, commentSeen = false;
    KeywordsSeen seen;
    for (;;) {
        char c = 0;
        // Skips blanks and empty lines. Since the loop ends only at sample data or ":samples", an
        // input that stops before either is an error.
        if (!(in >> c)) return Fail(kReadError);
        if (c == '#') {
            // Comments are kept until a keyword has been seen; after one, a comment is kept only
            // if none came earlier. With two comments, a keyword and a third comment, the third is
            // dropped; with a keyword and then two comments, only the first of them is kept.
            ReadCommentLine(in, !(keywordSeen && commentSeen), preambleText);
            commentSeen = true;
            continue;
        }
        if (c != ':') {
            // The character belongs to the first sample, so it goes back for whoever reads the
            // samples from this stream.
            in.unget();
            break;
        }
        KtStr word, argument;
        if (!SplitKeywordLine(in, word, argument)) return false;
        if (!ReadKeyword(Keyword{header, in, baseDir, word.c_str(), argument}, seen)) return false;
        keywordSeen = true;
        if (seen.samples) break;
    }
    if (!CheckHeaderEnd(header, seen)) return false;
    if (!preambleText.empty()) header.preamble.set(preambleText);
    // Sample data reached without ":samples" is accepted only for 1.1, where that keyword is
    // unknown.
    if (header.version >= 2.1f && !seen.samples) return Fail(kNoSamples);
    // The skeletons come last, once the paths and the text have been read and checked; skipASF
    // leaves both unloaded.
    return skipASF || LoadASFs(header);
}

}  // namespace

// The result is dropped, so a caller learns of a failure only from the posted errors.
void KaAMCHeader::read(std::istream& in, const KtStr* baseDir, bool skipASF) {
    reset();
    (void)ReadHeaderText(*this, in, baseDir, skipASF);
}

// Serves a header that was read with skipASF: the path and the reference text are kept in it,
// which is all the loading needs.
void KaAMCHeader::loadASFs() { (void)LoadASFs(*this); }

void KaReadQuotedString(std::istream& in, KtStr& out) { (void)ReadQuotedString(in, out); }

bool KaReadAMCHeader(std::istream& in, KaAMCHeader* header, const KtStr* baseDir, bool skipASF) {
    // With a null header the text goes into this local, so the input is still checked in full and
    // the stream moves on as usual.
    KaAMCHeader scratch;
    KaAMCHeader& target = header ? *header : scratch;
    target.reset();
    return ReadHeaderText(target, in, baseDir, skipASF);
}

KtStr KaAMCBaseDirectory(const char* path) {
    KtStr folder;
    // A local status receives the reason for a failure, so the caller sees only a null folder.
    KtStatus quiet;
    (void)KtAbsoluteFolder(path, folder, &quiet);
    return folder;
}

bool KaReadAMCHeaderFile(const char* path, KaAMCHeader* header, bool skipASF) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.good()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    // A folder that cannot be found leaves relative :asf paths unresolved,
    // which the header's own message reports.
    const KtStr base = KaAMCBaseDirectory(path);
    // A null pointer, not an empty string, tells ReadAsf that there is no folder.
    bool ok = KaReadAMCHeader(in, header, base.isNull() ? nullptr : &base, skipASF);
    // The header of a compressed file that does not decompress whole is not
    // taken for the file's.
    if (!in.finish()) ok = false;
    // Posted last, so the file name follows the errors that explain the failure. The header keeps
    // whatever had been read by then.
    if (!ok) KtAddError(kCannotRead, path);
    return ok;
}
