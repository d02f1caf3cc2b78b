// skeleton/KaASFNodeReader.cpp
#include "skeleton/KaASFNodeReader.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "skeleton/KaASFFields.h"
#include "toolkit/core/KtStatus.h"

namespace {

const float kRadiansPerDegree = 0.017453292f;

float AngleToRadians(const KaASFHeader& header, float v) {
    const KaASFUnit& u = header.angle;
    float w = u.multiply ? v * u.factor : v * (1.0f / u.factor);
    if (u.unit == KaASFDegree) w *= kRadiansPerDegree;
    return w;
}

bool AtEndOfInput(const KaASFTokenizer& tok, const char* token) { return token[0] == '\0' && tok.atEnd(); }

// The end of a line-bound list: its line end, or the end of input.
bool EndsLine(const KaASFTokenizer& tok, const char* token) {
    return KaIsEndOfLine(token) || AtEndOfInput(tok, token);
}

void ToIntArray(KtDArray<int>& out, const KtArray<int>& in) {
    out.setSize(0);
    for (int i = 0; i < in.count(); ++i) out.append(in[i]);
}

void Fail(KaASFTokenizer& tok, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Adds the error and its line prefix.
void Fail(KaASFTokenizer& tok, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KtAddError(KtStr(text));
    tok.addLineToMessage(0);
}

// Three numbers, each read on its own (they may run over lines).
bool ReadThree(KaASFTokenizer& tok, float out[3]) {
    char buf[KaASFTokenSize];
    for (int i = 0; i < 3; ++i) {
        tok.readTokenSkipNewlines(buf, sizeof buf);
        out[i] = KaParseFloat(buf, nullptr);
        if (KtIsError()) return false;
    }
    return true;
}

// The value of an axis order keyword; false (its message given) on error.
bool ReadAxisOrder(KaASFTokenizer& tok, const char* keyName, KtArray<int>& out) {
    char buf[KaASFTokenSize];
    tok.readTokenSkipNewlines(buf, sizeof buf);
    KtArray<int> codes = KaParseAxisOrder(buf, keyName);
    if (codes.count() != 3) {
        tok.addLineToMessage(0);
        return false;
    }
    out = codes;
    return true;
}

bool ConflictsWithRotationOrder(const KaASFNode& node, const KaASFDofList& list) {
    if (node.rotationOrder.count() != 3) return false;
    return !KaIsOrderedSubset(list.rotationAxes(), node.rotationOrder);
}

void ParseParentScaleCompensate(KaASFTokenizer& tok, KaASFBone& bone) {
    char buf[KaASFTokenSize];
    tok.readToken(buf, sizeof buf);
    if (EndsLine(tok, buf)) {
        Fail(tok, "No value given for parent-scale-compensate.");
        return;
    }
    bool value = false;
    if (!KtStr(buf).toBool(value)) {
        Fail(tok, "Invalid value '%s' for parent-scale-compensate.", buf);
        return;
    }
    tok.readToken(buf, sizeof buf);
    if (!EndsLine(tok, buf)) {
        Fail(tok, "Unexpected '%s' after value for parent-scale-compensate.", buf);
        return;
    }
    bone.parentScaleCompensate = value ? 1 : 0;
    bone.parentScaleCompensateUnset = 0;
}

// The limit pairs after "limits", one per own dof in order. On return `buf`
// holds the word that ended them.
void ParseLimits(KaASFTokenizer& tok, KaASFBone& bone, const KaASFHeader& header, char* buf) {
    int next = 0;
    for (;;) {
        tok.readTokenSkipNewlines(buf, KaASFTokenSize);
        KtStatus scratch;
        float lower = KaParseLimitValue(buf, &scratch);
        if (scratch.isError()) return;
        tok.readTokenSkipNewlines(buf, KaASFTokenSize);
        float upper = KaParseLimitValue(buf, nullptr);
        if (KtIsError()) {
            Fail(tok, "Invalid value for upper limit in :bonedata section.");
            return;
        }
        if (lower > upper) {
            Fail(tok, "Lower limit greater than upper limit in :bonedata section.");
            return;
        }
        KaASFDofEntry* target = nullptr;
        const KtDArray<KaASFDofEntry*>& entries = bone.dofs.entries;
        while (next < entries.count() && !target) {
            if (!entries[next]->group) target = entries[next];
            ++next;
        }
        if (!target) {
            Fail(tok, "Too many limits specified in :bonedata section.");
            return;
        }
        // Limits of other dofs stay in the file's units, as read.
        if (KaASFIsRotationDof(target->code)) {
            if (lower != -FLT_MAX && lower != FLT_MAX) lower = AngleToRadians(header, lower);
            if (upper != -FLT_MAX && upper != FLT_MAX) upper = AngleToRadians(header, upper);
        }
        target->lower = lower;
        target->upper = upper;
    }
}

template <class Node>
bool HasName(const KtDArray<Node*>& nodes, const char* name) {
    for (int i = 0; i < nodes.count(); ++i)
        if (!nodes[i]->name.unset && nodes[i]->name.value == name) return true;
    return false;
}

template <class Node>
bool HasId(const KtDArray<Node*>& nodes, int id) {
    for (int i = 0; i < nodes.count(); ++i)
        if (nodes[i]->id == id) return true;
    return false;
}

// The keywords of a bone block, and which of them count as data.
struct BoneFlags {
    bool id = false, name = false, direction = false, length = false, axis = false;
    bool bodyMass = false, cofMass = false, rotorder = false, dof = false, limits = false;
    bool dataSeen() const {
        return direction || length || axis || bodyMass || cofMass || rotorder || dof || limits;
    }
};

// One keyword inside a bone block; false after an error. `reuse` is set
// when `buf` already holds the next keyword.
bool ParseBoneKeyword(KaASFTokenizer& tok, char* buf, bool& reuse, KaASFBone& bone, BoneFlags& seen,
                      const KtDArray<KaASFRoot*>& roots, const KtDArray<KaASFBone*>& bones,
                      const KaASFHeader& header) {
    const float version = tok.version;
    char value[KaASFTokenSize];
    if (KaTokenIs(buf, "id")) {
        if (seen.dataSeen()) {
            Fail(tok, "The id must come before all other data except name in :bonedata section.");
            return false;
        }
        if (seen.id) {
            Fail(tok, "Duplicate id specification in :bonedata section.");
            return false;
        }
        seen.id = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        int id = KaParseInt(value);
        if (KtIsError() || id < 1) {
            Fail(tok, "Invalid value for 'id' in :bonedata section.");
            return false;
        }
        if (HasId(bones, id)) {
            Fail(tok, "Multiple bones have id %d.", id);
            return false;
        }
        if (HasId(roots, id)) {
            Fail(tok, "A root uses id %d.", id);
            return false;
        }
        bone.id = id;
    } else if (KaTokenIs(buf, "name")) {
        if (seen.dataSeen()) {
            Fail(tok, "Name must come before all other attributes except id in the :bonedata section.");
            return false;
        }
        if (seen.name) {
            Fail(tok, "Duplicate name specification in :bonedata section.");
            return false;
        }
        seen.name = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        if (HasName(roots, value)) {
            Fail(tok, "A bone cannot have the same name, \"%s\", as a root.", value);
            return false;
        }
        if (HasName(bones, value)) {
            Fail(tok, "More than one bone is named \"%s\".", value);
            return false;
        }
        bone.name.set(KtStr(value));
    } else if (KaTokenIs(buf, "direction")) {
        if (!seen.name) {
            Fail(tok, "Direction specification defined before name in :bonedata section.");
            return false;
        }
        if (seen.direction) {
            Fail(tok, "Duplicate direction specification in :bonedata section.");
            return false;
        }
        seen.direction = true;
        if (!ReadThree(tok, bone.direction)) {
            Fail(tok, "Invalid value for direction in :bonedata section.");
            return false;
        }
    } else if (KaTokenIs(buf, "length")) {
        if (!seen.name) {
            Fail(tok, "Length specification defined before name in :bonedata section.");
            return false;
        }
        if (seen.length) {
            Fail(tok, "Duplicate length specification in :bonedata section.");
            return false;
        }
        seen.length = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        float v = KaParseFloat(value, nullptr);
        if (KtIsError()) {
            Fail(tok, "Invalid value for length in :bonedata section.");
            return false;
        }
        bone.length = header.length.toInches(v);
    } else if (KaTokenIs(buf, "axis")) {
        if (!seen.name) {
            Fail(tok, "Axis defined before name in :bonedata section.");
            return false;
        }
        if (seen.axis) {
            Fail(tok, "Duplicate axis specification in :bonedata section.");
            return false;
        }
        seen.axis = true;
        float angles[3];
        if (!ReadThree(tok, angles)) {
            Fail(tok, "Invalid value for axis in :bonedata section.");
            return false;
        }
        bone.axis.setSize(3);
        for (int i = 0; i < 3; ++i) bone.axis[i] = AngleToRadians(header, angles[i]);
        if (!ReadAxisOrder(tok, "axis orient order", bone.axisOrder)) return false;
    } else if (KaTokenIs(buf, "bodymass") || KaTokenIs(buf, "cofmass")) {
        bool body = KaTokenIs(buf, "bodymass");
        const char* label = body ? "Bodymass" : "Cofmass";
        const char* key = body ? "bodymass" : "cofmass";
        bool& flag = body ? seen.bodyMass : seen.cofMass;
        if (!seen.name) {
            Fail(tok, "%s defined before name in :bonedata section.", label);
            return false;
        }
        if (flag) {
            Fail(tok, "Duplicate %s specification in :bonedata section.", key);
            return false;
        }
        flag = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        float v = KaParseFloat(value, nullptr);
        if (KtIsError()) {
            Fail(tok, "Invalid value for %s in :bonedata section.", key);
            return false;
        }
        (body ? bone.bodyMass : bone.cofMass) = v;
    } else if (version >= KaASFFormat21 && KaTokenIs(buf, "rotorder")) {
        if (seen.dof) {
            Fail(tok, "The \"rotorder\" cannot be specified after \"dof\" in :bonedata section.");
            return false;
        }
        if (seen.rotorder) {
            Fail(tok, "Duplicate rotorder keyword in :bonedata section.");
            return false;
        }
        seen.rotorder = true;
        KtArray<int> order;
        if (!ReadAxisOrder(tok, "rotorder", order)) return false;
        ToIntArray(bone.rotationOrder, order);
    } else if (KaTokenIs(buf, "dof")) {
        if (seen.limits) {
            Fail(tok, "Limits defined before dof in :bonedata section.");
            return false;
        }
        if (!seen.name) {
            Fail(tok, "Dof defined before name in :bonedata section.");
            return false;
        }
        if (seen.dof) {
            Fail(tok, "Duplicate dof specification in :bonedata section.");
            return false;
        }
        seen.dof = true;
        KaASFDofList list;
        KaReadDofList(tok, list, buf);
        if (KtIsError()) {
            Fail(tok, "Unable to read dof in :bonedata section.");
            return false;
        }
        if (ConflictsWithRotationOrder(bone, list)) {
            Fail(tok, "The \"dof\" order conflicts with \"rotorder\" in :bonedata section.");
            return false;
        }
        bone.dofs = list;
        reuse = true;
    } else if (KaTokenIs(buf, "limits")) {
        if (!seen.dof) {
            Fail(tok, "Limits defined without the definition of dof in :bonedata section.");
            return false;
        }
        if (!seen.name) {
            Fail(tok, "Limits defined before name in :bonedata section.");
            return false;
        }
        if (seen.limits) {
            Fail(tok, "Duplicate limits specification in :bonedata section.");
            return false;
        }
        seen.limits = true;
        ParseLimits(tok, bone, header, buf);
        if (KtIsError()) return false;
        reuse = true;
    } else if (version >= KaASFFormat21 && KaTokenIs(buf, "const")) {
        KaParseConstants(tok, bone);
        if (KtIsError()) return false;
    } else if (version >= KaASFFormat21 && KaTokenIs(buf, "attr")) {
        KaParseAttributes(tok, bone);
        if (KtIsError()) return false;
    } else if (version >= KaASFFormat22 && KaTokenIs(buf, "parent-scale-compensate")) {
        ParseParentScaleCompensate(tok, bone);
        if (KtIsError()) return false;
    } else {
        Fail(tok, "Unexpected '%s' encountered in :bonedata section.", buf);
        return false;
    }
    return true;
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

// The keywords of one :root section; false after an error.
bool ParseRootBody(KaASFTokenizer& tok, KaASFRoot& root, const KaASFHeader& header) {
    const float version = tok.version;
    RootFlags seen;
    char buf[KaASFTokenSize];
    char value[KaASFTokenSize];
    bool reuse = false;
    for (;;) {
        if (!reuse) tok.readTokenSkipNewlines(buf, sizeof buf);
        reuse = false;
        if (AtEndOfInput(tok, buf)) {
            Fail(tok, "Unexpected end of input.");
            return false;
        }
        if (KaIsEndOfSection(buf)) {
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
        if (version >= KaASFFormat21 && KaTokenIs(buf, "id")) {
            if (seen.dataSeen()) {
                Fail(tok, "The id must come before all other data except name in :root section.");
                return false;
            }
            if (seen.id) {
                Fail(tok, "Duplicate id specification in :root section.");
                return false;
            }
            seen.id = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            int id = KaParseInt(value);
            if (KtIsError() || id < 1) {
                Fail(tok, "Invalid value for \"id\" in :root section.");
                return false;
            }
            root.id = id;
        } else if (version >= KaASFFormat21 && KaTokenIs(buf, "name")) {
            if (seen.dataSeen()) {
                Fail(tok, "Name must come before all other attributes except id in :root section.");
                return false;
            }
            if (seen.name) {
                Fail(tok, "Duplicate name specification in :root section.");
                return false;
            }
            seen.name = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            root.name.set(KtStr(value));
        } else if (KaTokenIs(buf, "axis")) {
            if (seen.axis) {
                Fail(tok, "Duplicate axis keyword in :root section.");
                return false;
            }
            seen.axis = true;
            if (!ReadAxisOrder(tok, "axis", root.axisOrder)) return false;
        } else if (KaTokenIs(buf, "bodymass") || KaTokenIs(buf, "cofmass")) {
            bool body = KaTokenIs(buf, "bodymass");
            const char* label = body ? "Bodymass" : "Cofmass";
            const char* key = body ? "bodymass" : "cofmass";
            bool& flag = body ? seen.bodyMass : seen.cofMass;
            if (!seen.name) {
                Fail(tok, "%s defined before name in :root section.", label);
                return false;
            }
            if (flag) {
                Fail(tok, "Duplicate %s specification in :root section.", key);
                return false;
            }
            flag = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            float v = KaParseFloat(value, nullptr);
            if (KtIsError()) {
                Fail(tok, "Invalid value for %s in :root section.", key);
                return false;
            }
            (body ? root.bodyMass : root.cofMass) = v;
        } else if (version >= KaASFFormat21 && KaTokenIs(buf, "rotorder")) {
            if (seen.order) {
                Fail(tok, "The \"rotorder\" cannot be specified after \"order\" in :root section.");
                return false;
            }
            if (seen.rotorder) {
                Fail(tok, "Duplicate rotorder keyword in :root section.");
                return false;
            }
            seen.rotorder = true;
            KtArray<int> order;
            if (!ReadAxisOrder(tok, "rotorder", order)) return false;
            ToIntArray(root.rotationOrder, order);
        } else if (KaTokenIs(buf, "order")) {
            if (seen.order) {
                Fail(tok, "Duplicate order keyword in :root section.");
                return false;
            }
            seen.order = true;
            KaASFDofList list;
            KaReadDofList(tok, list, buf);
            if (KtIsError()) {
                KtAddError("Unable to read order in :root section.");
                return false;
            }
            if (ConflictsWithRotationOrder(root, list)) {
                Fail(tok, "The \"order\" conflicts with \"rotorder\" in :root section.");
                return false;
            }
            root.dofs = list;
            reuse = true;
        } else if (KaTokenIs(buf, "position")) {
            if (seen.position) {
                Fail(tok, "Duplicate position keyword in :root section.");
                return false;
            }
            seen.position = true;
            float v[3];
            if (!ReadThree(tok, v)) {
                Fail(tok, "Invalid value for position in :root section.");
                return false;
            }
            for (int i = 0; i < 3; ++i) root.position[i] = header.length.toInches(v[i]);
        } else if (KaTokenIs(buf, "orientation")) {
            if (seen.orientation) {
                Fail(tok, "Duplicate orientation keyword in :root section.");
                return false;
            }
            seen.orientation = true;
            float v[3];
            if (!ReadThree(tok, v)) {
                Fail(tok, "Invalid value for orientation in :root section.");
                return false;
            }
            for (int i = 0; i < 3; ++i) v[i] = AngleToRadians(header, v[i]);
            root.setOrientation(v);
        } else if (version >= KaASFFormat21 && KaTokenIs(buf, "const")) {
            KaParseConstants(tok, root);
            if (KtIsError()) return false;
        } else if (version >= KaASFFormat21 && KaTokenIs(buf, "attr")) {
            KaParseAttributes(tok, root);
            if (KtIsError()) return false;
        } else if (version >= KaASFFormat22 && KaTokenIs(buf, "scale")) {
            if (seen.scale) {
                Fail(tok, "Duplicate scale keyword in :root section.");
                return false;
            }
            seen.scale = true;
            float v[3];
            if (!ReadThree(tok, v)) {
                Fail(tok, "Invalid value for scale in :root section.");
                return false;
            }
            root.scale.setSize(3);
            for (int i = 0; i < 3; ++i) root.scale[i] = v[i];
        } else {
            Fail(tok, "Unexpected '%s' encountered in :root section.", buf);
            return false;
        }
    }
}

}  // namespace

void KaParseRootSection(KaASFTokenizer& tok, KaASFSkeleton& skel) {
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
    if (skel.findRoot(root->name.value.c_str())) {
        KtAddError("Duplicate root name \"%s\".", root->name.value.c_str());
        delete root;
        return;
    }
    if (root->id > 0 && skel.findRootById(root->id)) {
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
    KaASFBone* bone = nullptr;
    BoneFlags seen;
    int completed = 0;
    char buf[KaASFTokenSize];
    bool reuse = false;
    for (;;) {
        if (!reuse) tok.readTokenSkipNewlines(buf, sizeof buf);
        reuse = false;
        if (!bone) {
            if (KaIsEndOfSection(buf)) return;
            if (KaTokenIs(buf, "begin")) {
                bone = new KaASFBone;
                seen = BoneFlags();
                continue;
            }
            if (KaTokenIs(buf, "end"))
                Fail(tok, "Unexpected 'end' encountered in :bonedata section.");
            else
                Fail(tok, "Data specified outside of begin/end pair in :bonedata section.");
            return;
        }
        if (KaIsEndOfSection(buf) || KaTokenIs(buf, "begin")) {
            Fail(tok, "Expected 'end' keyword in :bonedata section.");
            break;
        }
        if (KaTokenIs(buf, "end")) {
            const char* missing = !seen.name        ? "Name undefined in :bonedata section."
                                  : !seen.direction ? "Direction undefined in :bonedata section."
                                  : !seen.length    ? "Length undefined in :bonedata section."
                                  : !seen.axis      ? "Axis undefined in :bonedata section."
                                                    : nullptr;
            if (missing) {
                Fail(tok, "%s", missing);
                break;
            }
            if (++completed % 10 == 0 && KtCheckCanceled()) break;
            bones.append(bone);
            bone = nullptr;
            continue;
        }
        if (!ParseBoneKeyword(tok, buf, reuse, *bone, seen, roots, bones, header)) break;
    }
    delete bone;
}

// ---------------------------------------------------------------------------
// Dof lists, constants and attributes

void KaReadDofList(KaASFTokenizer& tok, KaASFDofList& list, char* buf) {
    for (;;) {
        tok.readTokenSkipNewlines(buf, KaASFTokenSize);
        int code = KaASFDofCode(buf, tok.version);
        if (code == -1) return;
        if (list.hasDof(code)) {
            Fail(tok, "Dof '%s' specified more than once.", KaASFDofName(code).c_str());
            return;
        }
        list.append(new KaASFDofEntry(nullptr, code, -FLT_MAX, FLT_MAX));
    }
}

namespace {

// A quoted constant value for `name`.
bool SetTextConstant(KaASFTokenizer& tok, KaASFNode& node, const KtStr& name, const KtStr& text) {
    KaASFConst* existing = node.findConstant(name.c_str());
    bool asBoolean = existing ? existing->isBoolean() : KaIsOverridableName(name);
    if (existing && !existing->isBoolean() && !existing->isString()) {
        Fail(tok, "Constant \"%s\" is given two different types of values.", name.c_str());
        return false;
    }
    if (asBoolean && !KaIsBoolText(text)) {
        Fail(tok, "Invalid boolean value \"%s\" for \"%s\".", text.c_str(), name.c_str());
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
        node.addConstant(c);
    } else {
        KaASFStrConst c;
        c.name = name;
        c.value = text;
        node.addConstant(c);
    }
    return true;
}

// A numeric constant value for `name`.
bool SetNumberConstant(KaASFTokenizer& tok, KaASFNode& node, const KtStr& name, const char* text) {
    if (name.endsWith(".type")) {
        Fail(tok, "Expected double quoted string value for constant \"%s\".", name.c_str());
        return false;
    }
    float number = 0.0f;
    if (!KtStr(text).toFloat(number, false)) {
        Fail(tok, "Invalid floating point value given for constant \"%s\".", name.c_str());
        return false;
    }
    KaASFConst* existing = node.findConstant(name.c_str());
    if (existing && existing->isString()) {
        Fail(tok, "Constant \"%s\" is given two different types of values.", name.c_str());
        return false;
    }
    if (existing && existing->isBoolean()) {
        static_cast<KaASFBooleanConst*>(existing)->value = number != 0.0f ? 1 : 0;
    } else if (existing && existing->isFloat()) {
        static_cast<KaASFFloatConst*>(existing)->value = number;
    } else if (existing) {
        Fail(tok, "Constant \"%s\" is given two different types of values.", name.c_str());
        return false;
    } else if (KaIsOverridableName(name)) {
        KaASFBooleanConst c;
        c.name = name;
        c.value = number != 0.0f ? 1 : 0;
        node.addConstant(c);
    } else {
        KaASFFloatConst c;
        c.name = name;
        c.value = number;
        node.addConstant(c);
    }
    return true;
}

}  // namespace

void KaParseConstants(KaASFTokenizer& tok, KaASFNode& node) {
    char nameBuf[KaASFTokenSize];
    char value[KaASFTokenSize];
    for (;;) {
        tok.readToken(nameBuf, sizeof nameBuf);
        if (EndsLine(tok, nameBuf)) return;
        KtStr name(nameBuf);
        tok.readToken(value, sizeof value);
        if (EndsLine(tok, value)) {
            Fail(tok, "No value given for constant \"%s\".", nameBuf);
            return;
        }
        bool ok;
        if (value[0] == '"') {
            int n = static_cast<int>(std::strlen(value));
            if (n < 2 || value[n - 1] != '"') {
                Fail(tok, "Expected closing '\"'.");
                return;
            }
            ok = SetTextConstant(tok, node, name, KtStr(value + 1, n - 2));
        } else {
            ok = SetNumberConstant(tok, node, name, value);
        }
        if (!ok) return;
    }
}

void KaParseAttributes(KaASFTokenizer& tok, KaASFNode& node) {
    char buf[KaASFTokenSize];
    for (;;) {
        tok.readToken(buf, sizeof buf);
        if (EndsLine(tok, buf)) return;
        if (node.findAttribute(buf)) {
            Fail(tok, "Duplicate attribute name \"%s\".", buf);
            return;
        }
        node.addAttribute(KaASFAttr(KtStr(buf)));
    }
}
