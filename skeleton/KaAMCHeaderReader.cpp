// The header text itself: keyword lines, their sections, the preamble and
// the checks at the end of the header; the skeletons are then loaded by the
// header.
#include "skeleton/KaAMCHeaderReader.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaASFFields.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaASFTokenizer.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtPathName.h"

namespace {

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

const char* const kDelimiters = " \t\n\r";
const int kNameTokenSize = 81;
const int kNodeTokenSize = 256;
const int kBlockTokenSize = 1025;

bool Is(const KtStr& word, const char* keyword) {
    return word.compareNoCase(keyword) == 0 && word.length() == int(std::strlen(keyword));
}

bool Is(const char* word, const char* keyword) { return KtStr(word).compareNoCase(keyword) == 0; }

// A finite float over the whole text.
bool WholeFloat(const KtStr& text, float& value) { return !text.isNull() && text.toFloat(value, false); }

// The tokens left on the current line of a section, up to its end.
void LineTokens(KaASFTokenizer& tok, std::vector<std::string>& out, int size) {
    out.clear();
    std::vector<char> buf(size_t(size), '\0');
    for (;;) {
        tok.readToken(buf.data(), size);
        if (KaIsEndOfLine(buf.data()) || KaIsEndOfSection(buf.data()) || buf[0] == '\0') {
            // The section's end stays for the caller's next read.
            if (KaIsEndOfSection(buf.data())) tok.sectionOpen = 1, tok.atLineStart = 1;
            return;
        }
        out.push_back(buf.data());
    }
}

// One keyword line's reading state.
class HeaderReader {
public:
    HeaderReader(KaAMCHeader& h, std::istream& s, const KtStr* base) : header(h), in(s), baseDir(base) {}

    // False after an error.
    bool keyword(const KtStr& word, const KtStr& argument, bool& samplesSeen);
    bool formatGiven = false;
    bool angleGiven = false;

private:
    bool fail(const char* text) {
        KtAddError("%s", text);
        return false;
    }
    bool sectionFailed() {
        KtAddError(kBadSection, kw);
        return false;
    }
    KaASFTokenizer& tokenizer() {
        tok.reset(new KaASFTokenizer(in));
        tok->sectionOpen = 1;
        tok->quiet = 1;
        tok->version = header.version;
        return *tok;
    }
    bool readVersion(const KtStr& argument);
    bool readAsf(const KtStr& argument);
    bool readFrameRange(const KtStr& argument);
    bool readTimecodeSpecs();
    bool readReference();
    bool readScaleLine(const KtStr& argument, bool asfScale, float& factor, KtStr& name);
    bool readScale(const KtStr& argument);
    bool readASFScale(const KtStr& argument);
    bool readOffset(const KtStr& argument, bool rotate);
    bool readConstants(bool override);

    KaAMCHeader& header;
    std::istream& in;
    const KtStr* baseDir;
    const char* kw = "";
    std::unique_ptr<KaASFTokenizer> tok;
};

bool HeaderReader::keyword(const KtStr& word, const KtStr& argument, bool& samplesSeen) {
    kw = word.c_str();
    bool v2 = header.version >= 2.1f;
    if (Is(word, "version")) return readVersion(argument);
    if (Is(word, "samples-per-second")) {
        float v = 0.0f;
        if (!WholeFloat(argument, v) || v <= 0.0f) return fail(kBadSampleRate);
        header.samplesPerSecond = v;
        return true;
    }
    if (v2 && Is(word, "sample-offset")) {
        int v = 0;
        if (argument.isNull() || !argument.toInt(v)) return fail(kBadSampleOffset);
        header.sampleOffset = v;
        return true;
    }
    if (Is(word, "fully-specified")) {
        header.dataFormat = KaAMCHeader::FullySpecified;
        formatGiven = true;
        return true;
    }
    if (Is(word, "fully-specified-by-channel")) {
        header.dataFormat = KaAMCHeader::FullySpecifiedByChannel;
        formatGiven = true;
        return true;
    }
    if (Is(word, "custom-specified")) return fail(kCustomFormat);
    if (header.version == 1.1f && (Is(word, "degrees") || Is(word, "radians"))) {
        header.angleUnit = KaASFUnit(1.0f, 1, Is(word, "degrees") ? KaASFDegree : KaASFRadian);
        angleGiven = true;
        return true;
    }
    if (v2 && Is(word, "units")) {
        KaASFUnit mass(1.0f, 1, 0), length(1.0f, 1, 0), angle(1.0f, 1, 0);
        KaParseUnitsSection(tokenizer(), mass, length, angle);
        if (KtIsError()) return fail(kBadUnits);
        header.massUnit = mass;
        header.lengthUnit = length;
        header.angleUnit = angle;
        return true;
    }
    if (v2 && Is(word, "name")) {
        header.name.set(argument);
        return true;
    }
    if (v2 && Is(word, "asf")) return readAsf(argument);
    if (v2 && Is(word, "frame-range")) return readFrameRange(argument);
    if (v2 && Is(word, "documentation")) {
        KtStr text;
        KaReadDocumentation(tokenizer(), text);
        if (KtIsError()) return sectionFailed();
        header.documentation.set(text);
        return true;
    }
    if (v2 && Is(word, "timecode-specification")) return readTimecodeSpecs();
    if (v2 && Is(word, "asf-reference-begin")) return readReference();
    if (v2 && Is(word, "scale")) return readScale(argument);
    if (v2 && Is(word, "rotate-offset")) return readOffset(argument, true);
    if (v2 && Is(word, "translate-offset")) return readOffset(argument, false);
    if (Is(word, "asf-scale")) return readASFScale(argument);
    if (v2 && Is(word, "samples")) {
        samplesSeen = true;
        return true;
    }
    if (v2 && Is(word, "const")) {
        if (!readConstants(false)) return false;
        if (header.checkConstantTypes()) {
            header.clearConstants();
            return false;
        }
        return true;
    }
    if (v2 && Is(word, "const-override")) return readConstants(true);
    KtAddError(kUnrecognized, kw);
    return false;
}

bool HeaderReader::readVersion(const KtStr& argument) {
    float v = 0.0f;
    if (!WholeFloat(argument, v)) return fail(kBadVersion);
    if (v != 1.1f && v != 2.1f && v != 2.2f) {
        KtAddError(kUnsupportedVersion, double(v));
        return false;
    }
    header.version = v;
    return true;
}

bool HeaderReader::readAsf(const KtStr& argument) {
    // A keyword without its path is refused like the other keywords whose
    // argument is missing; nothing is expanded or resolved.
    if (argument.isNull()) {
        KtAddError(kNoASFPath, kw);
        return false;
    }
    KtStr path = KtExpandEnvPath(argument);
    if (path.isNull() || path.length() == 0 || path[0] != '/') {
        if (!baseDir || baseDir->isNull()) {
            KtAddError(kNoCurrentDir);
            KtAddError(kNoBaseDir);
            KtAddError(kNoASFValue);
            return false;
        }
        KtStatus local;
        path = KtAbsolutePath(path.isNull() ? KtStr("") : path, *baseDir, &local);
    }
    if (!path.isNull()) header.asfPath.set(path);
    return true;
}

bool HeaderReader::readFrameRange(const KtStr& argument) {
    KtStr rest = argument.isNull() ? KtStr("") : argument;
    bool startUnknown = false, endUnknown = false;
    float start = 0.0f, end = 0.0f, fps = 0.0f;
    KtStr t = rest.extractToken(kDelimiters);
    if (t.isNull() || t.length() == 0) return KtAddError(kNoStart, kw), false;
    if (Is(t, "unknown"))
        startUnknown = true;
    else if (!WholeFloat(t, start))
        return KtAddError(kBadStart, kw), false;
    t = rest.extractToken(kDelimiters);
    if (t.isNull() || t.length() == 0) return KtAddError(kNoEnd, kw), false;
    if (Is(t, "unknown"))
        endUnknown = true;
    else if (!WholeFloat(t, end))
        return KtAddError(kBadEnd, kw), false;
    if (!startUnknown && !endUnknown && start > end) return KtAddError(kEndBeforeStart, kw), false;
    t = rest.extractToken(kDelimiters);
    if (t.isNull() || t.length() == 0) return KtAddError(kNoFps, kw), false;
    if (!WholeFloat(t, fps)) return KtAddError(kBadFps, kw), false;
    if (fps <= 0.0f) return KtAddError(kFpsNotPositive, kw), false;
    header.start = start;
    header.startUnknown = startUnknown ? 1 : 0;
    header.end = end;
    header.endUnknown = endUnknown ? 1 : 0;
    header.fps = fps;
    return true;
}

bool HeaderReader::readTimecodeSpecs() {
    KaASFTokenizer& t = tokenizer();
    std::vector<KaAMCTimecodeSpec> specs;
    char name[kNameTokenSize], rate[kNameTokenSize];
    for (;;) {
        t.readTokenSkipNewlines(name, kNameTokenSize);
        if (KaIsEndOfSection(name) || (name[0] == '\0' && t.atEnd())) break;
        t.readToken(rate, kNameTokenSize);
        if (rate[0] == '\0' && t.atEnd()) {
            KtAddError(kEndOfInput);
            return sectionFailed();
        }
        if (KaIsEndOfLine(rate) || KaIsEndOfSection(rate)) {
            KtAddError(kNoBaseRate);
            return sectionFailed();
        }
        KaAMCTimecodeSpec spec;
        spec.name = name;
        KtStr text(rate);
        if (!Is(text, "unknown")) {
            spec.rateUnknown = 0;
            spec.dropFrameUnknown = 0;
            int n = text.length();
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
            if (!WholeFloat(text, spec.rate) || spec.rate <= 0.0f) {
                KtAddError(kBadBaseRate, rate);
                return sectionFailed();
            }
        }
        std::vector<std::string> words;
        LineTokens(t, words, kNameTokenSize);
        for (const std::string& w : words) spec.nodes.push_back(KtStr(w.c_str()));
        specs.push_back(spec);
    }
    header.timecodeSpecs = specs;
    return true;
}

bool HeaderReader::readReference() {
    if (!header.referenceASFText.unset) {
        KtAddError(kTwoReferences, kw);
        return sectionFailed();
    }
    std::string text, line;
    for (;;) {
        if (!std::getline(in, line)) {
            if (in.bad()) {
                KtAddError(kStreamError);
                return sectionFailed();
            }
            in.clear(in.rdstate() & ~std::ios::failbit);
            break;
        }
        if (line.size() > 17 && KtStr(line.substr(0, 18).c_str()).compareNoCase(":ASF-REFERENCE-END") == 0)
            break;
        text += line;
        text += '\n';
        if (in.eof()) break;
    }
    if (!text.empty()) header.referenceASFText.set(text);
    return true;
}

bool HeaderReader::readScaleLine(const KtStr& argument, bool asfScale, float& factor, KtStr& node) {
    if (argument.isNull()) return KtAddError(kNoFactor, kw), false;
    KtStr rest(argument);
    KtStr first = rest.extractToken(kDelimiters);
    if (!WholeFloat(first, factor) || factor <= 0.0f) return KtAddError(kBadFactor, kw), false;
    KtStr second = rest.extractToken(kDelimiters);
    if (!second.isNull() && second.length() > 0) node = second;
    if (!rest.isNull()) {
        rest.trimLeft();
        rest.trimRight();
        if (rest.length() > 0) return KtAddError(kUnexpectedText, rest.c_str()), false;
    }
    bool taken = false;
    if (asfScale) {
        taken = header.findASFScale(node) != nullptr;
    } else {
        taken = header.findScale(node) != nullptr;
    }
    if (taken) {
        if (node.isNull()) return fail(kGlobalScaleTwice);
        KtAddError(kScaleTwice, node.c_str());
        return false;
    }
    return true;
}

bool HeaderReader::readScale(const KtStr& argument) {
    KaAMCScale entry;
    if (!readScaleLine(argument, false, entry.factor, entry.node)) return false;
    header.scales.append(entry);
    return true;
}

// A number with strtof's leniency (a numeric prefix is enough).
bool OperationValue(const std::string& token, const char* what, const char* kw, float& value) {
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    if (end != token.c_str()) return true;
    KtAddError(kInvalidNumber);
    KtAddError(kBadOperationValue, token.c_str(), what, kw);
    return false;
}

bool HeaderReader::readASFScale(const KtStr& argument) {
    KaAMCASFScale entry;
    if (!readScaleLine(argument, true, entry.factor, entry.root)) return false;
    KaASFTokenizer& t = tokenizer();
    std::vector<char> buf(kBlockTokenSize, '\0');
    bool inBlock = false, named = false, compensated = false;
    KaAMCASFScale::BoneEntry bone;
    std::vector<std::string> words;
    for (;;) {
        t.readTokenSkipNewlines(buf.data(), kBlockTokenSize);
        const char* token = buf.data();
        if (KaIsEndOfSection(token)) {
            if (inBlock) {
                KtAddError(kNoEndKeyword, kw);
                return sectionFailed();
            }
            break;
        }
        if (!inBlock) {
            if (!Is(token, "begin") || token[0] == '\0') {
                KtAddError(Is(token, "end") && token[0] ? kStrayEnd : kOutsideBlock, kw);
                return sectionFailed();
            }
            inBlock = true;
            named = compensated = false;
            bone = KaAMCASFScale::BoneEntry();
            continue;
        }
        if (token[0] == '\0') {
            KtAddError(kUnexpectedToken, token, kw);
            return sectionFailed();
        }
        if (Is(token, "begin")) {
            KtAddError(kNoEndKeyword, kw);
            return sectionFailed();
        }
        if (Is(token, "end")) {
            if (!named) {
                KtAddError(kNoBlockName, kw);
                return sectionFailed();
            }
            if (bone.operations.empty()) {
                KtAddError(kNoOperation, kw);
                return sectionFailed();
            }
            entry.bones.push_back(bone);
            inBlock = false;
            continue;
        }
        if (Is(token, "name")) {
            if (named) {
                KtAddError(kNameTwice, kw);
                return sectionFailed();
            }
            t.readTokenSkipNewlines(buf.data(), kBlockTokenSize);
            bone.name = buf.data();
            named = true;
            continue;
        }
        if (Is(token, "factor") || Is(token, "direction")) {
            bool factor = Is(token, "factor");
            LineTokens(t, words, kBlockTokenSize);
            if (factor ? (words.size() != 1 && words.size() != 3) : words.size() != 3) {
                KtAddError(factor ? kFactorCount : kDirectionCount, kw);
                return sectionFailed();
            }
            float v[3] = {0.0f, 0.0f, 0.0f};
            for (size_t i = 0; i < words.size(); ++i) {
                if (!OperationValue(words[i], factor ? "factor" : "direction", kw, v[i]))
                    return sectionFailed();
                if (factor && v[i] == 0.0f) {
                    KtAddError(kZeroFactor, words[i].c_str(), kw);
                    return sectionFailed();
                }
            }
            if (!factor)
                bone.operations.push_back(new KaAMCASFScale::Direction(v[0], v[1], v[2]));
            else if (words.size() == 1)
                bone.operations.push_back(new KaAMCASFScale::UniformFactor(v[0]));
            else
                bone.operations.push_back(new KaAMCASFScale::NonUniformFactor(v[0], v[1], v[2]));
            continue;
        }
        if (Is(token, "scale-compensate")) {
            if (compensated) {
                KtAddError(kCompensateTwice, kw);
                return sectionFailed();
            }
            LineTokens(t, words, kBlockTokenSize);
            if (words.empty()) {
                KtAddError(kNoCompensate, kw);
                return sectionFailed();
            }
            if (words.size() > 1) {
                KtAddError(kExtraCompensate, words[1].c_str(), kw);
                return sectionFailed();
            }
            const char* w = words[0].c_str();
            if (Is(w, "parent"))
                bone.compensate = KaAMCASFScale::CompensateParent;
            else if (Is(w, "child"))
                bone.compensate = KaAMCASFScale::CompensateChild;
            else if (Is(w, "both"))
                bone.compensate = KaAMCASFScale::CompensateBoth;
            else {
                KtAddError(kBadCompensate, w, kw);
                return sectionFailed();
            }
            compensated = true;
            continue;
        }
        KtAddError(kUnexpectedToken, token, kw);
        return sectionFailed();
    }
    header.asfScales.append(entry);
    return true;
}

bool HeaderReader::readOffset(const KtStr& argument, bool rotate) {
    KtStr rest = argument.isNull() ? KtStr("") : argument;
    float v[3];
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        KtStr t = rest.extractToken(kDelimiters);
        if (t.isNull() || t.length() == 0) {
            KtAddError(kNoComponent, names[i]);
            KtAddError(kBadOffset, kw);
            return false;
        }
        if (!WholeFloat(t, v[i])) {
            KtAddError(kBadComponent, names[i]);
            KtAddError(kBadOffset, kw);
            return false;
        }
    }
    KtArray<int> order;
    if (rotate) {
        KtStr t = rest.extractToken(kDelimiters);
        if (t.isNull() || t.length() == 0) return KtAddError(kNoOrder, kw), false;
        order = KaParseAxisOrder(t.c_str(), "rotation order");
        if (order.count() == 0) return KtAddError(kBadOrder, kw), false;
    }
    KtStr node = rest.extractToken(kDelimiters);
    if (!node.isNull() && node.length() == 0) node = KtStr();
    if (!rest.isNull()) {
        rest.trimLeft();
        rest.trimRight();
        if (rest.length() > 0) {
            KtAddError(rotate ? kRotateExtra : kTranslateExtra, rest.c_str(), kw);
            return false;
        }
    }
    bool taken =
        rotate ? header.findRotateOffset(node) != nullptr : header.findTranslateOffset(node) != nullptr;
    if (taken) {
        if (node.isNull())
            KtAddError(kDefaultTwice, kw);
        else
            KtAddError(kNodeTwice, kw, node.c_str());
        return false;
    }
    if (rotate) {
        KaAMCRotateOffset e;
        e.x = v[0], e.y = v[1], e.z = v[2];
        e.node = node;
        e.axisOrder = order;
        header.rotateOffsets.append(e);
    } else {
        KaAMCTranslateOffset e;
        e.x = v[0], e.y = v[1], e.z = v[2];
        e.node = node;
        header.translateOffsets.append(e);
    }
    return true;
}

// Sets (name, node) to a numeric or a string value in `constants`.
void SetConstant(std::vector<KaAMCConstant*>& constants, const KtStr& name, const KtStr& node, bool isString,
                 float number, const KtStr& text) {
    KaAMCConstant* made;
    if (isString) {
        KaAMCStrConstant* s = new KaAMCStrConstant;
        s->value = text;
        made = s;
    } else {
        KaAMCFloatConstant* f = new KaAMCFloatConstant;
        f->value = number;
        made = f;
    }
    made->name = name;
    made->node = node;
    for (KaAMCConstant*& c : constants) {
        if (c->name == name && c->node == node) {
            delete c;
            c = made;
            return;
        }
    }
    constants.push_back(made);
}

bool HeaderReader::readConstants(bool override) {
    KaASFTokenizer& t = tokenizer();
    std::vector<KaAMCConstant*> fresh;
    auto failWith = [&](bool own) {
        for (KaAMCConstant* c : fresh) delete c;
        return own ? sectionFailed() : false;
    };
    char name[kNameTokenSize];
    for (;;) {
        t.readTokenSkipNewlines(name, kNameTokenSize);
        if (KaIsEndOfSection(name) || (name[0] == '\0' && t.atEnd())) break;
        KtStr constName(name);
        KtStr rest;
        if (!t.readRestOfLine(rest, false)) {
            KtAddError(kEndOfInput);
            return failWith(true);
        }
        if (rest.isNull()) rest = "";
        int hash = 0;
        if (rest.find('#', &hash)) rest = rest.left(hash);
        rest.trimRight();
        if (override && constName.find('.')) {
            KtAddError(kOverrideAttribute, name);
            return failWith(true);
        }
        rest.trimLeft();
        if (rest.length() == 0) {
            KtAddError(kNoConstantValue, name);
            return failWith(true);
        }
        bool isString = rest[0] == '"';
        float number = 0.0f;
        KtStr text, kept;
        if (isString) {
            KtISStream s(rest.c_str());
            KaReadQuotedString(s, text);
            if (KtIsError()) return failWith(true);
            if (text == "\"\"") {
                text = "";
            } else {
                text = text.substr(1, text.length() - 2);
                text.replaceAll("\\\\", "\\");
                text.replaceAll("\\\"", "\"");
            }
            std::string after;
            std::getline(s, after, '\0');
            kept = after.c_str();
        } else {
            kept = rest;
            KtStr first = kept.extractToken(kDelimiters);
            if (!WholeFloat(first, number)) {
                KtAddError(kNotNumeric, name);
                return failWith(true);
            }
        }
        std::vector<KtStr> nodes;
        if (!kept.isNull()) {
            for (KtStr n = kept.extractToken(kDelimiters); !n.isNull(); n = kept.extractToken(kDelimiters)) {
                if (n.length() > kNodeTokenSize - 1) n = n.left(kNodeTokenSize - 1);
                if (n.length() > 0) nodes.push_back(n);
                if (kept.isNull()) break;
            }
        }
        if (nodes.empty()) {
            if (override) {
                KtAddError(kNoOverrideNode, name);
                return failWith(true);
            }
            SetConstant(fresh, constName, KtStr(), isString, number, text);
        } else {
            for (const KtStr& node : nodes) SetConstant(fresh, constName, node, isString, number, text);
        }
    }
    std::vector<KaAMCConstant*>& target = override ? header.constantOverrides : header.constants;
    for (KaAMCConstant* c : target) delete c;
    target.swap(fresh);
    return true;
}

}  // namespace

void KaReadAMCHeaderText(KaAMCHeader& header, std::istream& in, const KtStr* baseDir, bool skipASF) {
    std::string preambleText;
    bool keywordSeen = false, commentSeen = false, samplesSeen = false;
    HeaderReader reader(header, in, baseDir);
    for (;;) {
        char c = 0;
        if (!(in >> c)) {
            KtAddError(kReadError);
            return;
        }
        if (c == '#') {
            if (keywordSeen && commentSeen) {
                in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            } else {
                KtStr line;
                line.readLine(in);
                preambleText += "#";
                if (!line.isNull()) preambleText += line.c_str();
                preambleText += "\n";
            }
            commentSeen = true;
            continue;
        }
        if (c != ':') {
            in.unget();
            break;
        }
        KtStr line;
        line.readLine(in);
        if (in.bad()) {
            KtAddError(kReadError);
            return;
        }
        if (line.isNull()) line = "";
        line.trimLeft();
        line.trimRight();
        int hash = 0;
        if (line.find('#', &hash)) line = line.left(hash);
        line.trimRight();
        KtStr argument(line);
        KtStr word = argument.extractToken(kDelimiters);
        if (word.isNull() || word.length() == 0) {
            KtAddError(kNoKeyword);
            return;
        }
        if (!argument.isNull()) {
            argument.trimLeft();
            if (argument.length() == 0) argument = KtStr();
        }
        if (!reader.keyword(word, argument, samplesSeen)) return;
        keywordSeen = true;
        if (samplesSeen) break;
    }

    std::set<KtStr> bones;
    for (KtListIterator<KaAMCASFScale> it(header.asfScales); !it.atEnd(); it.next()) {
        for (const KaAMCASFScale::BoneEntry& b : it.data()->bones) {
            if (!bones.insert(b.name).second) {
                KtAddError(kBoneInTwoScales, b.name.c_str());
                return;
            }
        }
    }
    if (header.version == 1.1f) {
        if (!reader.formatGiven) {
            KtAddError(kNoFormat);
            return;
        }
        if (!reader.angleGiven) {
            KtAddError(kNoAngle);
            return;
        }
    }
    if (!preambleText.empty()) header.preamble.set(preambleText);
    if (header.version >= 2.1f && !samplesSeen) {
        KtAddError(kNoSamples);
        return;
    }
    if (!skipASF) header.loadASFs();
}

bool KaReadAMCHeader(std::istream& in, KaAMCHeader* header, const KtStr* baseDir, bool skipASF) {
    KaAMCHeader scratch;
    (header ? *header : scratch).read(in, baseDir, skipASF);
    return !KtIsError();
}

bool KaReadAMCHeaderFile(const char* path, KaAMCHeader* header, bool skipASF) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.good()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    KtStr base = KaAMCBaseDirectory(KtStr(path));
    bool ok = KaReadAMCHeader(in, header, base.isNull() ? nullptr : &base, skipASF);
    if (in.isCompressed()) {
        char piece[1024];
        while (in.read(piece, sizeof piece).gcount() == std::streamsize(sizeof piece)) {}
    }
    in.close();
    if (!ok) KtAddError(kCannotRead, path);
    return ok;
}

KtStr KaAMCBaseDirectory(const KtStr& path) {
    KtStatus local;
    KtStr dir = KtDirName(path.c_str());
    if (dir.isNull()) return KtCurrentDir(&local);
    return KtAbsolutePath(dir, &local);
}
