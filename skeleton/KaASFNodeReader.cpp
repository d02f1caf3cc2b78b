// skeleton/KaASFNodeReader.cpp
#include "skeleton/KaASFNodeReader.h"

#include <cfloat>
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

// The end of a line-bound list: its line end, or the end of input.
bool EndsLine(const KaASFTokenizer& tok, const char* token) {
    return KaIsEndOfLine(token) || KaIsEndOfInput(tok, token);
}

void ToIntArray(KtDArray<int>& out, const KtArray<int>& in) {
    out.setSize(0);
    for (int i = 0; i < in.count(); ++i) out.append(in[i]);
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

// "bodymass" or "cofmass" of a node of `section` (":root", ":bonedata");
// the value is kept as read.
bool ReadMass(KaASFTokenizer& tok, KaASFNode& node, bool body, bool nameSeen, bool& seen,
              const char* section) {
    const char* key = body ? "bodymass" : "cofmass";
    if (!nameSeen) {
        KaAddLineError(tok, "%s defined before name in %s section.", body ? "Bodymass" : "Cofmass", section);
        return false;
    }
    if (seen) {
        KaAddLineError(tok, "Duplicate %s specification in %s section.", key, section);
        return false;
    }
    seen = true;
    char value[KaASFTokenSize];
    tok.readTokenSkipNewlines(value, sizeof value);
    float v = KaParseFloat(value, nullptr);
    if (KtIsError()) {
        KaAddLineError(tok, "Invalid value for %s in %s section.", key, section);
        return false;
    }
    (body ? node.bodyMass : node.cofMass) = v;
    return true;
}

// "rotorder", which must come before the node's dof list (`listKeyword`).
bool ReadRotationOrder(KaASFTokenizer& tok, KaASFNode& node, bool listSeen, bool& seen, const char* section,
                       const char* listKeyword) {
    if (listSeen) {
        KaAddLineError(tok, "The \"rotorder\" cannot be specified after \"%s\" in %s section.", listKeyword,
                       section);
        return false;
    }
    if (seen) {
        KaAddLineError(tok, "Duplicate rotorder keyword in %s section.", section);
        return false;
    }
    seen = true;
    KtArray<int> order;
    if (!ReadAxisOrder(tok, "rotorder", order)) return false;
    ToIntArray(node.rotationOrder, order);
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
            if (lower != -FLT_MAX && lower != FLT_MAX) lower = AngleToRadians(header, lower);
            if (upper != -FLT_MAX && upper != FLT_MAX) upper = AngleToRadians(header, upper);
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

// One keyword inside a bone block; false after an error. `reuse` is set
// when `buf` already holds the next keyword.
bool ParseBoneKeyword(KaASFTokenizer& tok, char* buf, bool& reuse, KaASFBone& bone, BoneFlags& seen,
                      const KaASFNodeIndex& index, const KaASFHeader& header) {
    const float version = tok.version;
    char value[KaASFTokenSize];
    if (KaTokenIs(buf, "id")) {
        if (seen.dataSeen()) {
            KaAddLineError(tok, "The id must come before all other data except name in :bonedata section.");
            return false;
        }
        if (seen.id) {
            KaAddLineError(tok, "Duplicate id specification in :bonedata section.");
            return false;
        }
        seen.id = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        int id = KaParseInt(value);
        if (KtIsError() || id < 1) {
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
    } else if (KaTokenIs(buf, "name")) {
        if (seen.dataSeen()) {
            KaAddLineError(tok,
                           "Name must come before all other attributes except id in the :bonedata section.");
            return false;
        }
        if (seen.name) {
            KaAddLineError(tok, "Duplicate name specification in :bonedata section.");
            return false;
        }
        seen.name = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        if (index.root(value)) {
            KaAddLineError(tok, "A bone cannot have the same name, \"%s\", as a root.", value);
            return false;
        }
        if (index.bone(value)) {
            KaAddLineError(tok, "More than one bone is named \"%s\".", value);
            return false;
        }
        bone.name.set(KtStr(value));
    } else if (KaTokenIs(buf, "direction")) {
        if (!seen.name) {
            KaAddLineError(tok, "Direction specification defined before name in :bonedata section.");
            return false;
        }
        if (seen.direction) {
            KaAddLineError(tok, "Duplicate direction specification in :bonedata section.");
            return false;
        }
        seen.direction = true;
        if (!ReadThree(tok, bone.direction)) {
            KaAddLineError(tok, "Invalid value for direction in :bonedata section.");
            return false;
        }
    } else if (KaTokenIs(buf, "length")) {
        if (!seen.name) {
            KaAddLineError(tok, "Length specification defined before name in :bonedata section.");
            return false;
        }
        if (seen.length) {
            KaAddLineError(tok, "Duplicate length specification in :bonedata section.");
            return false;
        }
        seen.length = true;
        tok.readTokenSkipNewlines(value, sizeof value);
        float v = KaParseFloat(value, nullptr);
        if (KtIsError()) {
            KaAddLineError(tok, "Invalid value for length in :bonedata section.");
            return false;
        }
        bone.length = header.length.toInches(v);
    } else if (KaTokenIs(buf, "axis")) {
        if (!seen.name) {
            KaAddLineError(tok, "Axis defined before name in :bonedata section.");
            return false;
        }
        if (seen.axis) {
            KaAddLineError(tok, "Duplicate axis specification in :bonedata section.");
            return false;
        }
        seen.axis = true;
        float angles[3];
        if (!ReadThree(tok, angles)) {
            KaAddLineError(tok, "Invalid value for axis in :bonedata section.");
            return false;
        }
        bone.axis.setSize(3);
        for (int i = 0; i < 3; ++i) bone.axis[i] = AngleToRadians(header, angles[i]);
        if (!ReadAxisOrder(tok, "axis orient order", bone.axisOrder)) return false;
    } else if (KaTokenIs(buf, "bodymass") || KaTokenIs(buf, "cofmass")) {
        bool body = KaTokenIs(buf, "bodymass");
        if (!ReadMass(tok, bone, body, seen.name, body ? seen.bodyMass : seen.cofMass, ":bonedata"))
            return false;
    } else if (version >= KaASFFormat21 && KaTokenIs(buf, "rotorder")) {
        if (!ReadRotationOrder(tok, bone, seen.dof, seen.rotorder, ":bonedata", "dof")) return false;
    } else if (KaTokenIs(buf, "dof")) {
        if (seen.limits) {
            KaAddLineError(tok, "Limits defined before dof in :bonedata section.");
            return false;
        }
        if (!seen.name) {
            KaAddLineError(tok, "Dof defined before name in :bonedata section.");
            return false;
        }
        if (seen.dof) {
            KaAddLineError(tok, "Duplicate dof specification in :bonedata section.");
            return false;
        }
        seen.dof = true;
        KaASFDofList list;
        KaReadDofList(tok, list, buf);
        if (KtIsError()) {
            KaAddLineError(tok, "Unable to read dof in :bonedata section.");
            return false;
        }
        if (ConflictsWithRotationOrder(bone, list)) {
            KaAddLineError(tok, "The \"dof\" order conflicts with \"rotorder\" in :bonedata section.");
            return false;
        }
        bone.dofs = list;
        reuse = true;
    } else if (KaTokenIs(buf, "limits")) {
        if (!seen.dof) {
            KaAddLineError(tok, "Limits defined without the definition of dof in :bonedata section.");
            return false;
        }
        if (!seen.name) {
            KaAddLineError(tok, "Limits defined before name in :bonedata section.");
            return false;
        }
        if (seen.limits) {
            KaAddLineError(tok, "Duplicate limits specification in :bonedata section.");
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
        KaAddLineError(tok, "Unexpected '%s' encountered in :bonedata section.", buf);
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
        if (KaIsEndOfInput(tok, buf)) {
            KaAddLineError(tok, "Unexpected end of input.");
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
                KaAddLineError(tok, "The id must come before all other data except name in :root section.");
                return false;
            }
            if (seen.id) {
                KaAddLineError(tok, "Duplicate id specification in :root section.");
                return false;
            }
            seen.id = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            int id = KaParseInt(value);
            if (KtIsError() || id < 1) {
                KaAddLineError(tok, "Invalid value for \"id\" in :root section.");
                return false;
            }
            root.id = id;
        } else if (version >= KaASFFormat21 && KaTokenIs(buf, "name")) {
            if (seen.dataSeen()) {
                KaAddLineError(tok, "Name must come before all other attributes except id in :root section.");
                return false;
            }
            if (seen.name) {
                KaAddLineError(tok, "Duplicate name specification in :root section.");
                return false;
            }
            seen.name = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            root.name.set(KtStr(value));
        } else if (KaTokenIs(buf, "axis")) {
            if (seen.axis) {
                KaAddLineError(tok, "Duplicate axis keyword in :root section.");
                return false;
            }
            seen.axis = true;
            if (!ReadAxisOrder(tok, "axis", root.axisOrder)) return false;
        } else if (KaTokenIs(buf, "bodymass") || KaTokenIs(buf, "cofmass")) {
            bool body = KaTokenIs(buf, "bodymass");
            if (!ReadMass(tok, root, body, seen.name, body ? seen.bodyMass : seen.cofMass, ":root"))
                return false;
        } else if (version >= KaASFFormat21 && KaTokenIs(buf, "rotorder")) {
            if (!ReadRotationOrder(tok, root, seen.order, seen.rotorder, ":root", "order")) return false;
        } else if (KaTokenIs(buf, "order")) {
            if (seen.order) {
                KaAddLineError(tok, "Duplicate order keyword in :root section.");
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
                KaAddLineError(tok, "The \"order\" conflicts with \"rotorder\" in :root section.");
                return false;
            }
            root.dofs = list;
            reuse = true;
        } else if (KaTokenIs(buf, "position")) {
            if (seen.position) {
                KaAddLineError(tok, "Duplicate position keyword in :root section.");
                return false;
            }
            seen.position = true;
            float v[3];
            if (!ReadThree(tok, v)) {
                KaAddLineError(tok, "Invalid value for position in :root section.");
                return false;
            }
            for (int i = 0; i < 3; ++i) root.position[i] = header.length.toInches(v[i]);
        } else if (KaTokenIs(buf, "orientation")) {
            if (seen.orientation) {
                KaAddLineError(tok, "Duplicate orientation keyword in :root section.");
                return false;
            }
            seen.orientation = true;
            float v[3];
            if (!ReadThree(tok, v)) {
                KaAddLineError(tok, "Invalid value for orientation in :root section.");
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
                KaAddLineError(tok, "Duplicate scale keyword in :root section.");
                return false;
            }
            seen.scale = true;
            float v[3];
            if (!ReadThree(tok, v)) {
                KaAddLineError(tok, "Invalid value for scale in :root section.");
                return false;
            }
            root.scale.setSize(3);
            for (int i = 0; i < 3; ++i) root.scale[i] = v[i];
        } else {
            KaAddLineError(tok, "Unexpected '%s' encountered in :root section.", buf);
            return false;
        }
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
                KaAddLineError(tok, "Unexpected 'end' encountered in :bonedata section.");
            else
                KaAddLineError(tok, "Data specified outside of begin/end pair in :bonedata section.");
            return;
        }
        if (KaIsEndOfSection(buf) || KaTokenIs(buf, "begin")) {
            KaAddLineError(tok, "Expected 'end' keyword in :bonedata section.");
            break;
        }
        if (KaTokenIs(buf, "end")) {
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
        if (!ParseBoneKeyword(tok, buf, reuse, *bone, seen, index, header)) break;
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
            KaAddLineError(tok, "Dof '%s' specified more than once.", KaASFDofName(code).c_str());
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
        KaAddLineError(tok, "Expected double quoted string value for constant \"%s\".", name.c_str());
        return false;
    }
    float number = 0.0f;
    if (!KtStr(text).toFloat(number, false)) {
        KaAddLineError(tok, "Invalid floating point value given for constant \"%s\".", name.c_str());
        return false;
    }
    KaASFConst* existing = node.findConstant(name.c_str());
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
            KaAddLineError(tok, "Duplicate attribute name \"%s\".", buf);
            return;
        }
        node.addAttribute(KaASFAttr(KtStr(buf)));
    }
}
