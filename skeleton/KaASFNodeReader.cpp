#include "skeleton/KaASFNodeReader.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "skeleton/KaASFFields.h"
#include "skeleton/KaReadBack.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

// The keywords of :root and :bonedata, told apart once per token instead of
// by one comparison after another.
enum Keyword {
    kOther,
    kBegin,
    kEnd,
    kId,
    kName,
    kDirection,
    kLength,
    kAxis,
    kBodyMass,
    kCofMass,
    kRotOrder,
    kDof,
    kLimits,
    kConst,
    kAttr,
    kParentScaleCompensate,
    kOrder,
    kPosition,
    kOrientation,
    kScale
};

// A keyword's bytes are set beside a token's as two loads of the same
// width that between them cover the text: the first and the last 2, 4 or 8
// bytes (overlapping where the text is shorter than twice that), the first
// byte lowest, as a load gives them, each byte with bit 5 set. Among texts
// of one length the pair tells the text. Bit 5 turns A to Z into a to z
// and makes no other byte of a token a lower-case letter or the '-' of a
// keyword (only '\r' would become '-', and no word holds one).
constexpr int ProbeWidth(int length) { return length >= 8 ? 8 : length >= 4 ? 4 : 2; }

constexpr uint64_t FoldedBytes(const char* text, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(text[i]) | 0x20) << (8 * i);
    return v;
}

constexpr int TextLength(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

struct Probe {
    uint64_t first;
    uint64_t last;
};

constexpr Probe ProbeOfWord(const char* word) {
    const int n = TextLength(word);
    const int width = ProbeWidth(n);
    if (n < 2) return {0, 0};
    return {FoldedBytes(word, width), FoldedBytes(word + n - width, width)};
}

// The same of a token of 2 to 11 bytes, loaded as whole words.
Probe ProbeOfToken(const char* text, int n) {
    auto load = [](const char* at, int width) -> uint64_t {
        uint64_t v = 0;
        if (width == 8) {
            std::memcpy(&v, at, 8);
            return v | uint64_t(0x2020202020202020ULL);
        }
        if (width == 4) {
            uint32_t w;
            std::memcpy(&w, at, 4);
            return uint64_t(w | 0x20202020U);
        }
        uint16_t w;
        std::memcpy(&w, at, 2);
        return uint64_t(static_cast<uint16_t>(w | 0x2020U));
    };
    const int width = ProbeWidth(n);
    return {load(text, width), load(text + n - width, width)};
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "keywords are packed in the order bytes are loaded");

// The keywords as probed, by Keyword (the long one is compared whole).
constexpr const char* kKeywordTexts[] = {"",          "begin",  "end",      "id",          "name",
                                         "direction", "length", "axis",     "bodymass",    "cofmass",
                                         "rotorder",  "dof",    "limits",   "const",       "attr",
                                         "",          "order",  "position", "orientation", "scale"};

struct KeywordProbes {
    Probe of[kScale + 1];
    constexpr KeywordProbes() : of() {
        for (int k = 0; k <= kScale; ++k) of[k] = ProbeOfWord(kKeywordTexts[k]);
    }
};

constexpr KeywordProbes kKeywordProbes;

// The keyword the token spells, ignoring the case of A to Z as the
// comparison of tokens does: its probe set beside those of the few
// keywords of its length.
Keyword KeywordOf(const KaASFTokenView& token) {
    const int n = token.length;
    if (n >= 12) return KaTokenIs(token, "parent-scale-compensate") ? kParentScaleCompensate : kOther;
    if (n < 2) return kOther;
    const Probe probe = ProbeOfToken(token.text, n);
    auto is = [probe](Keyword k) {
        return probe.first == kKeywordProbes.of[k].first && probe.last == kKeywordProbes.of[k].last;
    };
    switch (n) {
        case 2:
            return is(kId) ? kId : kOther;
        case 3:
            return is(kEnd) ? kEnd : is(kDof) ? kDof : kOther;
        case 4:
            return is(kName) ? kName : is(kAxis) ? kAxis : is(kAttr) ? kAttr : kOther;
        case 5:
            return is(kBegin)   ? kBegin
                   : is(kConst) ? kConst
                   : is(kOrder) ? kOrder
                   : is(kScale) ? kScale
                                : kOther;
        case 6:
            return is(kLength) ? kLength : is(kLimits) ? kLimits : kOther;
        case 7:
            return is(kCofMass) ? kCofMass : kOther;
        case 8:
            return is(kBodyMass) ? kBodyMass : is(kRotOrder) ? kRotOrder : is(kPosition) ? kPosition : kOther;
        case 9:
            return is(kDirection) ? kDirection : kOther;
        case 11:
            return is(kOrientation) ? kOrientation : kOther;
        default:
            return kOther;
    }
}

// The constants and attributes a node got so far in this read, by name, so
// that each pair of a "const" line and each name of an "attr" line is
// checked in one look-up however many came before. The reader never gives
// a node two constants or two attributes of one name.
struct NodeNames {
    std::unordered_map<std::string, KaASFConst*> constants;
    std::unordered_set<std::string> attributes;
    // Takes in what the node holds already.
    explicit NodeNames(const KaASFNode* node = nullptr);
    // Forgets every name; most nodes have none to forget.
    void clear() {
        if (!constants.empty()) constants.clear();
        if (!attributes.empty()) attributes.clear();
    }
};

void ParseConstants(KaASFTokenizer& tok, KaASFNode& node, NodeNames& names);
// KaReadDofList with the word that ends the list given as a view.
void ReadDofList(KaASFTokenizer& tok, KaASFDofList& list, KaASFTokenView& next);
void ParseAttributes(KaASFTokenizer& tok, KaASFNode& node, NodeNames& names);

// The text of a number, kept while the tokens after it are read, when it
// has the writer's fixed shape (nine digits after the point): only such a
// number can be one the writer wrote.
struct WrittenText {
    char text[48];
    int length = 0;
    void keep(const KaASFTokenView& t) {
        length = 0;
        if (t.length < int(sizeof text) && KaHasNineDecimals(t.text, t.length)) {
            std::memcpy(text, t.text, size_t(t.length));
            length = t.length;
        }
    }
};

// The internal value of the number v read from `text`: the conversion's
// product, unless the writer's conversion back, `write`, gives v's text
// only for a float next to it.
template <class Write>
float ReadBack(float v, float product, const WrittenText& text, Write write) {
    if (!text.length) return product;
    return KaReadBack(
        product, write, [&](float w) { return w == v || KaIsFixedNineText(text.text, text.length, w); },
        [&] { return KaIsFixedNineText(text.text, text.length, v); });
}

float InchesRead(const KaASFHeader& header, float v, const WrittenText& text) {
    const KaASFUnit& u = header.length;
    return ReadBack(v, u.toInches(v), text, [&u](float c) { return u.fromInches(c); });
}

float RadiansRead(const KaASFHeader& header, float v, const WrittenText& text) {
    const KaASFUnit& u = header.angle;
    return ReadBack(v, u.toRadians(v), text, [&u](float c) { return u.fromRadians(c); });
}

// The end of a line-bound list: its line end, or the end of input.
bool EndsLine(const KaASFTokenizer& tok, const char* token) {
    return KaIsEndOfLine(token) || KaIsEndOfInput(tok, token);
}

// A view's text as the parsers of texts take it, for the rare ways.
std::string Text(const KaASFTokenView& token) {
    return std::string(token.text, static_cast<size_t>(token.length));
}

// Three numbers, each read on its own (they may run over lines), with
// their texts when asked.
bool ReadThree(KaASFTokenizer& tok, float out[3], WrittenText* texts) {
    for (int i = 0; i < 3; ++i) {
        const KaASFTokenView t = tok.viewTokenSkipNewlines();
        if (texts) texts[i].keep(t);
        if (!KaScanFloat(t, &out[i])) {
            // Its message.
            out[i] = KaParseFloat(Text(t).c_str(), nullptr);
            return false;
        }
    }
    return true;
}

// The value of an axis order keyword; false (its message given) on error.
bool ReadAxisOrder(KaASFTokenizer& tok, const char* keyName, KtArray<int>& out) {
    const KaASFTokenView t = tok.viewTokenSkipNewlines();
    // Only a value of three letters can be an order; any other is refused
    // for its length alone.
    char value[4] = "";
    if (t.length == 3) {
        std::memcpy(value, t.text, 3);
        value[3] = '\0';
    }
    int codes[3];
    if (!KaParseAxisOrder(value, keyName, codes)) {
        tok.addLineToMessage(0);
        return false;
    }
    out.setSize(3);
    for (int i = 0; i < 3; ++i) out[i] = codes[i];
    return true;
}

bool ConflictsWithRotationOrder(const KaASFNode& node, const KaASFDofList& list) {
    if (node.rotationOrder.count() != 3) return false;
    return !KaIsOrderedSubset(list.rotationAxes(), node.rotationOrder);
}

// One order rule of a keyword: when `broken`, the keyword is refused with
// `message`.
struct OrderRule {
    bool broken;
    const char* message;
};

// The check every keyword of a node block that is given at most once goes
// through: its order rules in turn, then that it was not given before. Marks
// it given; false after the error.
bool GivenOnceInOrder(KaASFTokenizer& tok, std::initializer_list<OrderRule> rules, bool& given,
                      const char* duplicate) {
    for (const OrderRule& rule : rules) {
        if (rule.broken) {
            KaAddLineError(tok, "%s", rule.message);
            return false;
        }
    }
    if (given) {
        KaAddLineError(tok, "%s", duplicate);
        return false;
    }
    given = true;
    return true;
}

// Three numbers into `out`; `message` after a bad one.
bool ReadVector(KaASFTokenizer& tok, float out[3], const char* message, WrittenText* texts = nullptr) {
    if (ReadThree(tok, out, texts)) return true;
    KaAddLineError(tok, "%s", message);
    return false;
}

// "bodymass" or "cofmass" of a node of `section` (":root", ":bonedata");
// the value is kept as read.
bool ReadMass(KaASFTokenizer& tok, KaASFNode& node, bool body, bool nameSeen, bool& seen,
              const char* section) {
    KtStatusMark mark;
    const char* key = body ? "bodymass" : "cofmass";
    char early[128], twice[128];
    std::snprintf(early, sizeof early, "%s defined before name in %s section.", body ? "Bodymass" : "Cofmass",
                  section);
    std::snprintf(twice, sizeof twice, "Duplicate %s specification in %s section.", key, section);
    if (!GivenOnceInOrder(tok, {{!nameSeen, early}}, seen, twice)) return false;
    char value[KaASFTokenSize];
    tok.readTokenSkipNewlines(value, sizeof value);
    float v = KaParseFloat(value, nullptr);
    if (mark.errorSince()) {
        KaAddLineError(tok, "Invalid value for %s in %s section.", key, section);
        return false;
    }
    (body ? node.bodyMass : node.cofMass) = v;
    return true;
}

// "rotorder", which must come before the node's dof list (`listKeyword`).
bool ReadRotationOrder(KaASFTokenizer& tok, KaASFNode& node, bool listSeen, bool& seen, const char* section,
                       const char* listKeyword) {
    char late[128], twice[128];
    std::snprintf(late, sizeof late, "The \"rotorder\" cannot be specified after \"%s\" in %s section.",
                  listKeyword, section);
    std::snprintf(twice, sizeof twice, "Duplicate rotorder keyword in %s section.", section);
    if (!GivenOnceInOrder(tok, {{listSeen, late}}, seen, twice)) return false;
    return ReadAxisOrder(tok, "rotorder", node.rotationOrder);
}

// The dof list of "dof" (bones) or "order" (roots), which must agree with
// an earlier "rotorder". On return `next` is the word that ended it.
bool ReadNodeDofs(KaASFTokenizer& tok, KaASFNode& node, KaASFTokenView& next, const char* unreadable,
                  bool lineNumbered, const char* conflict) {
    KtStatusMark mark;
    // The keyword is given once, so the node's list is still empty: it is
    // read in place. After an error the node is dropped whole.
    KaASFDofList& list = node.dofs;
    ReadDofList(tok, list, next);
    if (mark.errorSince()) {
        if (lineNumbered)
            KaAddLineError(tok, "%s", unreadable);
        else
            KtAddError("%s", unreadable);
        return false;
    }
    if (ConflictsWithRotationOrder(node, list)) {
        KaAddLineError(tok, "%s", conflict);
        return false;
    }
    return true;
}

void ParseParentScaleCompensate(KaASFTokenizer& tok, KaASFBone& bone) {
    char buf[KaASFTokenSize];
    tok.readToken(buf, sizeof buf);
    if (EndsLine(tok, buf)) {
        KaAddLineError(tok, "No value given for parent-scale-compensate.");
        return;
    }
    bool value = false;
    if (!KtStr(buf).toBool(value)) {
        KaAddLineError(tok, "Invalid value '%s' for parent-scale-compensate.", buf);
        return;
    }
    tok.readToken(buf, sizeof buf);
    if (!EndsLine(tok, buf)) {
        KaAddLineError(tok, "Unexpected '%s' after value for parent-scale-compensate.", buf);
        return;
    }
    bone.parentScaleCompensate = value ? 1 : 0;
    bone.parentScaleCompensateUnset = 0;
}

// The limit pairs after "limits", one per own dof in order. On return `t`
// is the word that ended them.
void ParseLimits(KaASFTokenizer& tok, KaASFBone& bone, const KaASFHeader& header, KaASFTokenView& t) {
    int next = 0;
    for (;;) {
        t = tok.viewTokenSkipNewlines();
        float lower = 0.0f;
        if (!KaScanLimitValue(t, &lower)) return;
        WrittenText lowerText, upperText;
        lowerText.keep(t);
        t = tok.viewTokenSkipNewlines();
        float upper = 0.0f;
        upperText.keep(t);
        if (!KaScanLimitValue(t, &upper)) {
            KaParseLimitValue(Text(t).c_str(), nullptr);  // its message
            KaAddLineError(tok, "Invalid value for upper limit in :bonedata section.");
            return;
        }
        if (lower > upper) {
            KaAddLineError(tok, "Lower limit greater than upper limit in :bonedata section.");
            return;
        }
        KaASFDofEntry* target = nullptr;
        const KtDArray<KaASFDofEntry*>& entries = bone.dofs.entries;
        while (next < entries.count() && !target) {
            if (!entries[next]->group) target = entries[next];
            ++next;
        }
        if (!target) {
            KaAddLineError(tok, "Too many limits specified in :bonedata section.");
            return;
        }
        // Limits of other dofs stay in the file's units, as read.
        if (KaASFIsRotationDof(target->code)) {
            if (lower != -FLT_MAX && lower != FLT_MAX) lower = RadiansRead(header, lower, lowerText);
            if (upper != -FLT_MAX && upper != FLT_MAX) upper = RadiansRead(header, upper, upperText);
        }
        target->lower = lower;
        target->upper = upper;
    }
}

// The keywords of a bone block, and which of them count as data.
struct BoneFlags {
    bool id = false, name = false, direction = false, length = false, axis = false;
    bool bodyMass = false, cofMass = false, rotorder = false, dof = false, limits = false;
    bool dataSeen() const {
        return direction || length || axis || bodyMass || cofMass || rotorder || dof || limits;
    }
};

bool ReadBoneId(KaASFTokenizer& tok, KaASFBone& bone, const KaASFNodeIndex& index) {
    KtStatusMark mark;
    char value[KaASFTokenSize];
    tok.readTokenSkipNewlines(value, sizeof value);
    int id = KaParseInt(value);
    if (mark.errorSince() || id < 1) {
        KaAddLineError(tok, "Invalid value for 'id' in :bonedata section.");
        return false;
    }
    if (index.hasBoneId(id)) {
        KaAddLineError(tok, "Multiple bones have id %d.", id);
        return false;
    }
    if (index.hasRootId(id)) {
        KaAddLineError(tok, "A root uses id %d.", id);
        return false;
    }
    bone.id = id;
    return true;
}

bool ReadBoneName(KaASFTokenizer& tok, KaASFBone& bone, const KaASFNodeIndex& index) {
    const KaASFTokenView t = tok.viewTokenSkipNewlines();
    const KaASFNodeIndex::Key key(std::string_view(t.text, static_cast<size_t>(t.length)));
    if (index.root(key)) {
        KaAddLineError(tok, "A bone cannot have the same name, \"%.*s\", as a root.", t.length, t.text);
        return false;
    }
    if (index.bone(key)) {
        KaAddLineError(tok, "More than one bone is named \"%.*s\".", t.length, t.text);
        return false;
    }
    bone.name.value.assign(key.name.data(), key.name.size());
    bone.name.unset = 0;
    return true;
}

bool ReadBoneLength(KaASFTokenizer& tok, KaASFBone& bone, const KaASFHeader& header) {
    const KaASFTokenView t = tok.viewTokenSkipNewlines();
    float v = 0.0f;
    if (!KaScanFloat(t, &v)) {
        KaParseFloat(Text(t).c_str(), nullptr);  // its message
        KaAddLineError(tok, "Invalid value for length in :bonedata section.");
        return false;
    }
    WrittenText text;
    text.keep(t);
    bone.length = InchesRead(header, v, text);
    return true;
}

bool ReadBoneAxis(KaASFTokenizer& tok, KaASFBone& bone, const KaASFHeader& header) {
    float angles[3];
    WrittenText texts[3];
    if (!ReadVector(tok, angles, "Invalid value for axis in :bonedata section.", texts)) return false;
    bone.axis.setSize(3);
    for (int i = 0; i < 3; ++i) bone.axis[i] = RadiansRead(header, angles[i], texts[i]);
    return ReadAxisOrder(tok, "axis orient order", bone.axisOrder);
}

// The keywords of a bone that may follow it any number of times.
bool ParseBoneListKeyword(KaASFTokenizer& tok, Keyword k, KaASFBone& bone, NodeNames& names, bool& known) {
    KtStatusMark mark;
    const float version = tok.version;
    known = true;
    if (version >= KaASFFormat21 && k == kConst) {
        ParseConstants(tok, bone, names);
    } else if (version >= KaASFFormat21 && k == kAttr) {
        ParseAttributes(tok, bone, names);
    } else if (version >= KaASFFormat22 && k == kParentScaleCompensate) {
        ParseParentScaleCompensate(tok, bone);
    } else {
        known = false;
        return true;
    }
    return !mark.errorSince();
}

// One keyword inside a bone block (`k`, spelled in `t`); false after an
// error. `reuse` is set when `t` is already the next keyword.
bool ParseBoneKeyword(KaASFTokenizer& tok, Keyword k, KaASFTokenView& t, bool& reuse, KaASFBone& bone,
                      BoneFlags& seen, NodeNames& names, const KaASFNodeIndex& index,
                      const KaASFHeader& header) {
    if (k == kId)
        return GivenOnceInOrder(
                   tok,
                   {{seen.dataSeen(),
                     "The id must come before all other data except name in :bonedata section."}},
                   seen.id, "Duplicate id specification in :bonedata section.") &&
               ReadBoneId(tok, bone, index);
    if (k == kName)
        return GivenOnceInOrder(
                   tok,
                   {{seen.dataSeen(),
                     "Name must come before all other attributes except id in the :bonedata section."}},
                   seen.name, "Duplicate name specification in :bonedata section.") &&
               ReadBoneName(tok, bone, index);
    if (k == kDirection)
        return GivenOnceInOrder(
                   tok, {{!seen.name, "Direction specification defined before name in :bonedata section."}},
                   seen.direction, "Duplicate direction specification in :bonedata section.") &&
               ReadVector(tok, bone.direction, "Invalid value for direction in :bonedata section.");
    if (k == kLength)
        return GivenOnceInOrder(
                   tok, {{!seen.name, "Length specification defined before name in :bonedata section."}},
                   seen.length, "Duplicate length specification in :bonedata section.") &&
               ReadBoneLength(tok, bone, header);
    if (k == kAxis)
        return GivenOnceInOrder(tok, {{!seen.name, "Axis defined before name in :bonedata section."}},
                                seen.axis, "Duplicate axis specification in :bonedata section.") &&
               ReadBoneAxis(tok, bone, header);
    if (k == kBodyMass || k == kCofMass) {
        bool body = k == kBodyMass;
        return ReadMass(tok, bone, body, seen.name, body ? seen.bodyMass : seen.cofMass, ":bonedata");
    }
    if (tok.version >= KaASFFormat21 && k == kRotOrder)
        return ReadRotationOrder(tok, bone, seen.dof, seen.rotorder, ":bonedata", "dof");
    if (k == kDof) {
        reuse = true;
        return GivenOnceInOrder(tok,
                                {{seen.limits, "Limits defined before dof in :bonedata section."},
                                 {!seen.name, "Dof defined before name in :bonedata section."}},
                                seen.dof, "Duplicate dof specification in :bonedata section.") &&
               ReadNodeDofs(tok, bone, t, "Unable to read dof in :bonedata section.", true,
                            "The \"dof\" order conflicts with \"rotorder\" in :bonedata section.");
    }
    if (k == kLimits) {
        reuse = true;
        if (!GivenOnceInOrder(
                tok,
                {{!seen.dof, "Limits defined without the definition of dof in :bonedata section."},
                 {!seen.name, "Limits defined before name in :bonedata section."}},
                seen.limits, "Duplicate limits specification in :bonedata section."))
            return false;
        KtStatusMark mark;
        ParseLimits(tok, bone, header, t);
        return !mark.errorSince();
    }
    bool known = false;
    bool ok = ParseBoneListKeyword(tok, k, bone, names, known);
    if (known) return ok;
    KaAddLineError(tok, "Unexpected '%.*s' encountered in :bonedata section.", t.length, t.text);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// :root

namespace {

struct RootFlags {
    bool id = false, name = false, axis = false, bodyMass = false, cofMass = false, rotorder = false;
    bool order = false, position = false, orientation = false, scale = false;
    bool dataSeen() const { return axis || rotorder || order || position || orientation || scale; }
};

bool ReadRootId(KaASFTokenizer& tok, KaASFRoot& root) {
    KtStatusMark mark;
    char value[KaASFTokenSize];
    tok.readTokenSkipNewlines(value, sizeof value);
    int id = KaParseInt(value);
    if (mark.errorSince() || id < 1) {
        KaAddLineError(tok, "Invalid value for \"id\" in :root section.");
        return false;
    }
    root.id = id;
    return true;
}

bool ReadRootName(KaASFTokenizer& tok, KaASFRoot& root) {
    const KaASFTokenView t = tok.viewTokenSkipNewlines();
    root.name.value.assign(t.text, static_cast<size_t>(t.length));
    root.name.unset = 0;
    return true;
}

bool ReadRootPosition(KaASFTokenizer& tok, KaASFRoot& root, const KaASFHeader& header) {
    float v[3];
    WrittenText texts[3];
    if (!ReadVector(tok, v, "Invalid value for position in :root section.", texts)) return false;
    for (int i = 0; i < 3; ++i) root.position[i] = InchesRead(header, v[i], texts[i]);
    return true;
}

bool ReadRootOrientation(KaASFTokenizer& tok, KaASFRoot& root, const KaASFHeader& header) {
    float v[3];
    WrittenText texts[3];
    if (!ReadVector(tok, v, "Invalid value for orientation in :root section.", texts)) return false;
    for (int i = 0; i < 3; ++i) v[i] = RadiansRead(header, v[i], texts[i]);
    root.setOrientation(v);
    return true;
}

bool ReadRootScale(KaASFTokenizer& tok, KaASFRoot& root) {
    float v[3];
    if (!ReadVector(tok, v, "Invalid value for scale in :root section.")) return false;
    root.scale.setSize(3);
    for (int i = 0; i < 3; ++i) root.scale[i] = v[i];
    return true;
}

// One keyword of a :root section; false after an error. `reuse` is set
// when `t` is already the next keyword.
bool ParseRootKeyword(KaASFTokenizer& tok, KaASFTokenView& t, bool& reuse, KaASFRoot& root, RootFlags& seen,
                      NodeNames& names, const KaASFHeader& header) {
    const Keyword k = KeywordOf(t);
    KtStatusMark mark;
    const float version = tok.version;
    if (version >= KaASFFormat21 && k == kId)
        return GivenOnceInOrder(tok,
                                {{seen.dataSeen(),
                                  "The id must come before all other data except name in :root section."}},
                                seen.id, "Duplicate id specification in :root section.") &&
               ReadRootId(tok, root);
    if (version >= KaASFFormat21 && k == kName)
        return GivenOnceInOrder(tok,
                                {{seen.dataSeen(),
                                  "Name must come before all other attributes except id in :root section."}},
                                seen.name, "Duplicate name specification in :root section.") &&
               ReadRootName(tok, root);
    if (k == kAxis)
        return GivenOnceInOrder(tok, {}, seen.axis, "Duplicate axis keyword in :root section.") &&
               ReadAxisOrder(tok, "axis", root.axisOrder);
    if (k == kBodyMass || k == kCofMass) {
        bool body = k == kBodyMass;
        return ReadMass(tok, root, body, seen.name, body ? seen.bodyMass : seen.cofMass, ":root");
    }
    if (version >= KaASFFormat21 && k == kRotOrder)
        return ReadRotationOrder(tok, root, seen.order, seen.rotorder, ":root", "order");
    if (k == kOrder) {
        reuse = true;
        return GivenOnceInOrder(tok, {}, seen.order, "Duplicate order keyword in :root section.") &&
               ReadNodeDofs(tok, root, t, "Unable to read order in :root section.", false,
                            "The \"order\" conflicts with \"rotorder\" in :root section.");
    }
    if (k == kPosition)
        return GivenOnceInOrder(tok, {}, seen.position, "Duplicate position keyword in :root section.") &&
               ReadRootPosition(tok, root, header);
    if (k == kOrientation)
        return GivenOnceInOrder(tok, {}, seen.orientation,
                                "Duplicate orientation keyword in :root section.") &&
               ReadRootOrientation(tok, root, header);
    if (version >= KaASFFormat21 && k == kConst) {
        ParseConstants(tok, root, names);
        return !mark.errorSince();
    }
    if (version >= KaASFFormat21 && k == kAttr) {
        ParseAttributes(tok, root, names);
        return !mark.errorSince();
    }
    if (version >= KaASFFormat22 && k == kScale)
        return GivenOnceInOrder(tok, {}, seen.scale, "Duplicate scale keyword in :root section.") &&
               ReadRootScale(tok, root);
    KaAddLineError(tok, "Unexpected '%.*s' encountered in :root section.", t.length, t.text);
    return false;
}

// The keywords of one :root section; false after an error.
bool ParseRootBody(KaASFTokenizer& tok, KaASFRoot& root, const KaASFHeader& header) {
    RootFlags seen;
    NodeNames names;
    KaASFTokenView t{"", 0};
    bool reuse = false;
    for (;;) {
        if (!reuse) t = tok.viewTokenSkipNewlines();
        reuse = false;
        if (KaIsEndOfInput(tok, t)) {
            KaAddLineError(tok, "Unexpected end of input.");
            return false;
        }
        if (KaIsEndOfSection(t)) {
            if (!seen.axis) {
                KtAddError("No 'axis' specified in :root section.");
                return false;
            }
            if (!seen.order) {
                KtAddError("No 'order' specified in :root section.");
                return false;
            }
            return true;
        }
        if (!ParseRootKeyword(tok, t, reuse, root, seen, names, header)) return false;
    }
}

}  // namespace

void KaParseRootSection(KaASFTokenizer& tok, KaASFSkeleton& skel) {
    KaASFNodeIndex index;
    KaParseRootSection(tok, skel, index);
}

void KaParseRootSection(KaASFTokenizer& tok, KaASFSkeleton& skel, KaASFNodeIndex& index) {
    if (tok.version < KaASFFormat21 && skel.roots.count() > 0) {
        KtAddError("Multiple roots are specified.");
        return;
    }
    KaASFRoot* root = new KaASFRoot;
    if (!ParseRootBody(tok, *root, skel.header)) {
        KtAddError("Unable to read :root section.");
        delete root;
        return;
    }
    index.update(skel.roots, skel.bones);
    if (index.root(root->name.value.c_str())) {
        KtAddError("Duplicate root name \"%s\".", root->name.value.c_str());
        delete root;
        return;
    }
    if (root->id > 0 && index.hasRootId(root->id)) {
        KtAddError("Duplicate root id \"%d\".", root->id);
        delete root;
        return;
    }
    skel.roots.append(root);
}

// ---------------------------------------------------------------------------
// :bonedata

void KaParseBoneData(KaASFTokenizer& tok, const KtDArray<KaASFRoot*>& roots, KtDArray<KaASFBone*>& bones,
                     const KaASFHeader& header) {
    KaASFNodeIndex index;
    KaParseBoneData(tok, roots, bones, header, index);
}

void KaParseBoneData(KaASFTokenizer& tok, const KtDArray<KaASFRoot*>& roots, KtDArray<KaASFBone*>& bones,
                     const KaASFHeader& header, KaASFNodeIndex& index) {
    index.update(roots, bones);
    KaASFBone* bone = nullptr;
    BoneFlags seen;
    NodeNames names;
    int completed = 0;
    KaASFTokenView t{"", 0};
    bool reuse = false;
    for (;;) {
        if (!reuse) t = tok.viewTokenSkipNewlines();
        reuse = false;
        const Keyword k = KeywordOf(t);
        if (!bone) {
            if (KaIsEndOfSection(t)) return;
            if (k == kBegin) {
                bone = new KaASFBone;
                seen = BoneFlags();
                names.clear();
                continue;
            }
            if (k == kEnd)
                KaAddLineError(tok, "Unexpected 'end' encountered in :bonedata section.");
            else
                KaAddLineError(tok, "Data specified outside of begin/end pair in :bonedata section.");
            return;
        }
        if (KaIsEndOfSection(t) || k == kBegin) {
            KaAddLineError(tok, "Expected 'end' keyword in :bonedata section.");
            break;
        }
        if (k == kEnd) {
            const char* missing = !seen.name        ? "Name undefined in :bonedata section."
                                  : !seen.direction ? "Direction undefined in :bonedata section."
                                  : !seen.length    ? "Length undefined in :bonedata section."
                                  : !seen.axis      ? "Axis undefined in :bonedata section."
                                                    : nullptr;
            if (missing) {
                KaAddLineError(tok, "%s", missing);
                break;
            }
            if (++completed % 10 == 0 && KtCheckCanceled()) break;
            bones.append(bone);
            index.update(roots, bones);
            bone = nullptr;
            continue;
        }
        if (!ParseBoneKeyword(tok, k, t, reuse, *bone, seen, names, index, header)) break;
    }
    delete bone;
}

// ---------------------------------------------------------------------------
// Dof lists, constants and attributes

void KaReadDofList(KaASFTokenizer& tok, KaASFDofList& list, char* buf) {
    KaASFTokenView next;
    ReadDofList(tok, list, next);
    std::memcpy(buf, next.text, static_cast<size_t>(next.length));
    buf[next.length] = '\0';
}

namespace {

void ReadDofList(KaASFTokenizer& tok, KaASFDofList& list, KaASFTokenView& next) {
    // The codes are gathered first and the entries appended together. No
    // code comes twice, so there are at most as many as there are dof codes.
    int codes[KaASFDofSz];
    int count = 0;
    auto appendGathered = [&]() {
        for (int i = 0; i < count; ++i) list.appendEntry(nullptr, codes[i], -FLT_MAX, FLT_MAX);
    };
    for (;;) {
        next = tok.viewTokenSkipNewlines();
        // Every dof name is one or two letters.
        if (next.length < 1 || next.length > 2) break;
        const char name[3] = {next.text[0], next.length == 2 ? next.text[1] : '\0', '\0'};
        int code = KaASFDofCode(name, tok.version);
        if (code == -1) break;
        bool twice = list.hasDof(code);
        for (int i = 0; i < count && !twice; ++i) twice = codes[i] == code;
        if (twice) {
            appendGathered();
            KaAddLineError(tok, "Dof '%s' specified more than once.", KaASFDofName(code).c_str());
            return;
        }
        codes[count++] = code;
    }
    appendGathered();
}

// A quoted constant value for `name`.
NodeNames::NodeNames(const KaASFNode* node) {
    if (!node) return;
    // The first of a name, as the node's own look-ups find it; a token is
    // never a null text.
    for (KtListIterator<KaASFConst*> it(node->constants); !it.atEnd(); it.next()) {
        const KaASFConst* c = *it.data();
        if (c && !c->name.isNull()) constants.emplace(c->name.c_str(), *it.data());
    }
    for (KtListIterator<KaASFAttr*> it(node->attributes); !it.atEnd(); it.next()) {
        const KaASFAttr* a = *it.data();
        if (a && !a->name.isNull()) attributes.insert(a->name.c_str());
    }
}

KaASFConst* FindConstant(const NodeNames& names, const KtStr& name) {
    auto it = names.constants.find(name.c_str());
    return it == names.constants.end() ? nullptr : it->second;
}

// Appends the constant to the node, as KaASFNode::addConstant does, and
// to the names.
void AddConstant(KaASFNode& node, NodeNames& names, const KaASFConst& c) {
    KaASFConst* added = c.clone();
    node.constants.append(added);
    names.constants.emplace(added->name.c_str(), added);
}

// A quoted constant value for `name`.
bool SetTextConstant(KaASFTokenizer& tok, KaASFNode& node, NodeNames& names, const KtStr& name,
                     const KtStr& text) {
    KaASFConst* existing = FindConstant(names, name);
    bool asBoolean = existing ? existing->isBoolean() : KaIsOverridableName(name);
    if (existing && !existing->isBoolean() && !existing->isString()) {
        KaAddLineError(tok, "Constant \"%s\" is given two different types of values.", name.c_str());
        return false;
    }
    if (asBoolean && !KaIsBoolText(text)) {
        KaAddLineError(tok, "Invalid boolean value \"%s\" for \"%s\".", text.c_str(), name.c_str());
        return false;
    }
    if (existing && asBoolean) {
        static_cast<KaASFBooleanConst*>(existing)->value = KaBoolTextValue(text) ? 1 : 0;
    } else if (existing) {
        static_cast<KaASFStrConst*>(existing)->value = text;
    } else if (asBoolean) {
        KaASFBooleanConst c;
        c.name = name;
        c.value = KaBoolTextValue(text) ? 1 : 0;
        AddConstant(node, names, c);
    } else {
        KaASFStrConst c;
        c.name = name;
        c.value = text;
        AddConstant(node, names, c);
    }
    return true;
}

// A numeric constant value for `name`.
bool SetNumberConstant(KaASFTokenizer& tok, KaASFNode& node, NodeNames& names, const KtStr& name,
                       const char* text) {
    if (name.endsWith(".type")) {
        KaAddLineError(tok, "Expected double quoted string value for constant \"%s\".", name.c_str());
        return false;
    }
    float number = 0.0f;
    if (!KtStr(text).toFloat(number, false)) {
        KaAddLineError(tok, "Invalid floating point value given for constant \"%s\".", name.c_str());
        return false;
    }
    KaASFConst* existing = FindConstant(names, name);
    if (existing && existing->isString()) {
        KaAddLineError(tok, "Constant \"%s\" is given two different types of values.", name.c_str());
        return false;
    }
    if (existing && existing->isBoolean()) {
        static_cast<KaASFBooleanConst*>(existing)->value = number != 0.0f ? 1 : 0;
    } else if (existing && existing->isFloat()) {
        static_cast<KaASFFloatConst*>(existing)->value = number;
    } else if (existing) {
        KaAddLineError(tok, "Constant \"%s\" is given two different types of values.", name.c_str());
        return false;
    } else if (KaIsOverridableName(name)) {
        KaASFBooleanConst c;
        c.name = name;
        c.value = number != 0.0f ? 1 : 0;
        AddConstant(node, names, c);
    } else {
        KaASFFloatConst c;
        c.name = name;
        c.value = number;
        AddConstant(node, names, c);
    }
    return true;
}

void ParseConstants(KaASFTokenizer& tok, KaASFNode& node, NodeNames& names) {
    char nameBuf[KaASFTokenSize];
    char value[KaASFTokenSize];
    for (;;) {
        tok.readToken(nameBuf, sizeof nameBuf);
        if (EndsLine(tok, nameBuf)) return;
        KtStr name(nameBuf);
        tok.readToken(value, sizeof value);
        if (EndsLine(tok, value)) {
            KaAddLineError(tok, "No value given for constant \"%s\".", nameBuf);
            return;
        }
        bool ok;
        if (value[0] == '"') {
            int n = static_cast<int>(std::strlen(value));
            if (n < 2 || value[n - 1] != '"') {
                KaAddLineError(tok, "Expected closing '\"'.");
                return;
            }
            ok = SetTextConstant(tok, node, names, name, KtStr(value + 1, n - 2));
        } else {
            ok = SetNumberConstant(tok, node, names, name, value);
        }
        if (!ok) return;
    }
}

void ParseAttributes(KaASFTokenizer& tok, KaASFNode& node, NodeNames& names) {
    char buf[KaASFTokenSize];
    for (;;) {
        tok.readToken(buf, sizeof buf);
        if (EndsLine(tok, buf)) return;
        if (!names.attributes.insert(buf).second) {
            KaAddLineError(tok, "Duplicate attribute name \"%s\".", buf);
            return;
        }
        node.addAttribute(KaASFAttr(KtStr(buf)));
    }
}

}  // namespace

void KaParseConstants(KaASFTokenizer& tok, KaASFNode& node) {
    NodeNames names(&node);
    ParseConstants(tok, node, names);
}

void KaParseAttributes(KaASFTokenizer& tok, KaASFNode& node) {
    NodeNames names(&node);
    ParseAttributes(tok, node, names);
}
