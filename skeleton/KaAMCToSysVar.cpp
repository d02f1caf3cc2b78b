#include "skeleton/KaAMCToSysVar.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <set>

#include "skeleton/KaAMCChannels.h"
#include "skeleton/KaAMCPositional.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "skeleton/KaSysVarToAMC.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kNoASF[] = "Animation contains an amc but no asf.";
const char kNoNode[] = "Could not find a bone or root named \"%s\" in the asf.";
const char kDofGroup[] = "The %s '%s' uses the named dof group '%s', which AMC conversion does not support.";
const char kMissingAttrs[] = "Generated missing AMC attribute values for:";
const char kUnexpectedAttrs[] = "Ignoring unexpected AMC attribute names:";
const char kBadFloatAttrs[] = "AMC float attributes with incorect type set to 0:";
const char kBadStringAttrs[] = "AMC string attributes with incorect value type:";
const char kExtraValues[] = "Ignoring extra AMC values specified for:";

void WarnNames(const char* heading, const std::set<KtStr>& names) {
    if (!names.empty()) KtAddWarning(KtStr(heading) + " " + KaJoinNames(names));
}

KtStr DoubleText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lf", v);
    return KtStr(buf);
}

KtStr TextOf(const KaAMCChannelValue& v) { return v.text.isNull() ? KtStr("") : v.text; }

bool SameNoCase(const KtStr& a, const char* b) { return !a.isNull() && a.compareNoCase(b) == 0; }

// An attribute value that has no variable, carried as a tag.
struct AttrValueRef {
    const KaAMCChannelValue* value;
    const KaASFNode* node;
};
// An attribute that a node line did not give.
struct MissingAttrRef {
    int bodyId;
    const KaBodyMapAttribute* attribute;
    const KaASFNode* node;
};

// The by-channel form: every value names its channel.
void ConvertByChannel(KaMotion& motion, const KaASFSkeleton& skeleton, KaAMCMotion& amc,
                      const KaMapping& mapping) {
    KaAMCFrameState state(amc, mapping);
    const KaAMCEffectiveUnits& units = state.units;
    KtDArray<KaVar>& values = state.values;
    std::set<KtStr> missing, unexpected, badFloat, badString, extra;
    std::vector<const KaASFNode*> nodeOfName(amc.nodes.names.size(), nullptr);

    for (int s = 0; s < amc.samples.count(); ++s) {
        if (s > 0 && s % 20 == 0 && KtCheckCanceled()) return;
        const KaAMCSample& sample = amc.samples[s];
        std::vector<AttrValueRef> attrRefs;
        std::vector<MissingAttrRef> missingRefs;
        for (int g = 0; g < sample.groups.count(); ++g) {
            const KaAMCDOFGroup& group = sample.groups[g];
            const char* groupName = group.nodeName ? group.nodeName->c_str() : "";
            const KaASFNode* node = size_t(g) < nodeOfName.size() ? nodeOfName[g] : nullptr;
            if (!node) node = KaFindAMCNode(skeleton, groupName);
            if (!node) {
                KtAddError(kNoNode, groupName);
                return;
            }
            if (size_t(g) < nodeOfName.size()) nodeOfName[g] = node;
            const KaUnlockedBodyMap* map = KaNodeBodyMap(mapping, *node);
            if (!map) {
                // A node without dofs or attributes has no variables to
                // take a value into.
                if (group.values.count() > 0) extra.insert(KtStr(groupName));
                continue;
            }
            std::vector<bool> given(size_t(map->attributes.count()), false);
            for (int k = 0; k < group.values.count(); ++k) {
                const KaAMCChannelValue& v = group.values[k];
                const KtStr& ch = v.channel;
                bool number = v.type == KaAMCChannelValue::Float || v.type == KaAMCChannelValue::Double;
                if (number && !ch.isNull() && ch.length() == 2) {
                    char axis = char(ch[1] | 0x20);
                    int a = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
                    char c = ch[0];
                    int id = -1;
                    KaAMCChannelKind kind = KaAMCRotationChannel;
                    if (a >= 0 && (c == 'r' || c == 'R')) {
                        id = a == 0 ? map->rxSysVarId() : a == 1 ? map->rySysVarId() : map->rzSysVarId();
                    } else if (a >= 0 && (c == 't' || c == 'T')) {
                        id = a == 0 ? map->txSysVarId() : a == 1 ? map->tySysVarId() : map->tzSysVarId();
                        kind = KaAMCTranslationChannel;
                    } else if (a >= 0 && c == 's') {
                        id = map->scaleSysVarIds[a];
                        kind = KaAMCScaleChannel;
                    }
                    if (id >= 1 && id <= values.count()) {
                        values[id - 1].value = KaAMCChannelToSysVar(v, units, kind);
                        continue;
                    }
                    if (id != -1) {
                        // A dof the node does not have: nowhere to keep it.
                        extra.insert(KtStr(groupName));
                        continue;
                    }
                }
                if (ch.isNull() || !node->findAttribute(ch.c_str())) {
                    unexpected.insert(ch.isNull() ? KtStr("") : ch);
                    continue;
                }
                int index = -1;
                const KaBodyMapAttribute* attr = map->findAttribute(ch, &index);
                if (!attr) continue;
                given[size_t(index)] = true;
                if (attr->sysVarId < 1) {
                    attrRefs.push_back({&v, node});
                } else if (attr->sysVarId <= values.count()) {
                    if (number) {
                        values[attr->sysVarId - 1].value = v.unknown ? 0.0f : float(v.value);
                    } else {
                        values[attr->sysVarId - 1].value = 0.0f;
                        badFloat.insert(ch);
                    }
                }
            }
            for (int i = 0; i < map->attributes.count(); ++i)
                if (!given[size_t(i)]) missingRefs.push_back({map->bodyId, &map->attributes[i], node});
        }

        KaFrame* frame = state.makeFrame(motion, amc, sample);
        for (const AttrValueRef& r : attrRefs) {
            const KaAMCChannelValue& v = *r.value;
            KtStr typeText = KtStr(v.channel) + ".type";
            const KaASFStrConst* declared =
                dynamic_cast<const KaASFStrConst*>(r.node->findConstant(typeText.c_str()));
            bool expectString = declared && SameNoCase(declared->value, "string");
            KtStr text("");
            if (v.unknown) {
                text = "";
            } else if (v.type == KaAMCChannelValue::String) {
                text = TextOf(v);
                if (!expectString) badString.insert(v.channel);
            } else if (v.type == KaAMCChannelValue::UserDefined) {
                text = TextOf(v);
                if (expectString) badString.insert(v.channel);
            } else {
                text = DoubleText(v.value);
                if (expectString) badString.insert(v.channel);
            }
            KaSetFrameTag(*frame, KaAttributeTagName(v.channel), text);
        }
        for (const MissingAttrRef& m : missingRefs) {
            if (m.attribute->sysVarId == 0)
                KaSetFrameTag(*frame, KaAttributeTagName(KaBodyVariableName(m.attribute->name, m.bodyId)),
                              KtStr("unknown"));
            missing.insert(m.node->name.toKtStr().isNull() ? KtStr("") : m.node->name.toKtStr());
        }
        KaCopyAMCSampleTags(*frame, sample);
    }
    KaAssignMissingFractions(motion, amc, state.fractionGiven);
    WarnNames(kMissingAttrs, missing);
    WarnNames(kUnexpectedAttrs, unexpected);
    WarnNames(kBadFloatAttrs, badFloat);
    WarnNames(kBadStringAttrs, badString);
    WarnNames(kExtraValues, extra);
}

}  // namespace

KaAMCFrameState::KaAMCFrameState(const KaAMCMotion& amc, const KaMapping& mapping)
    : units(amc.header.effectiveUnits ? *amc.header.effectiveUnits : KaAMCEffectiveUnits()) {
    values.setSize(mapping.numSysVars, KaVar(0.0f));
    fractionGiven.setSize(int(amc.header.timecodeSpecs.size()), false);
}

KaFrame* KaAMCFrameState::makeFrame(KaMotion& motion, const KaAMCMotion& amc, const KaAMCSample& sample) {
    KaFrame* frame = motion.insertFrame(KaFrame(sample.number, values));
    KaSetFrameTimecodesFromAMCSample(*frame, fractionGiven, amc.header.timecodeSpecs, sample);
    return frame;
}

KtStr KaDofChannelName(int dofCode) {
    static const char* const names[] = {"X Translation", "Y Translation", "Z Translation", "X Rotation",
                                        "Y Rotation",    "Z Rotation",    nullptr,         "X Scale",
                                        "Y Scale",       "Z Scale"};
    if (dofCode < 1 || dofCode > 10 || !names[dofCode - 1]) return KtStr();
    return KtStr(names[dofCode - 1]);
}

KtStr KaASFAttrTypeName(const KaASFNode& node, const KaASFAttr* attribute) {
    if (!attribute) return KtStr("float");
    KtStr constName = attribute->name + ".type";
    const KaASFConst* c = node.findConstant(constName.c_str());
    if (!c) return KtStr("float");
    // A type constant that holds no text names no type the conversions
    // know: the value travels as text, as for an unknown type word.
    const KaASFStrConst* text = dynamic_cast<const KaASFStrConst*>(c);
    if (!text || text->value.isNull()) return KtStr("");
    if (text->value.compareNoCase("float") == 0) return KtStr("float");
    return text->value;
}

bool KaIsNumericAttrTypeName(const KtStr& typeName) {
    return SameNoCase(typeName, "float") || SameNoCase(typeName, "boolean") || SameNoCase(typeName, "int");
}

void KaCountNodeChannels(const KaASFNode& node, int& dofs, int& attributes, int& numericAttributes) {
    dofs = node.dofs.count() - node.dofs.numScaleDofs();
    attributes = node.attributes.count();
    numericAttributes = 0;
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next())
        if (KaIsNumericAttrTypeName(KaASFAttrTypeName(node, *it.data()))) ++numericAttributes;
}

float KaAMCChannelToSysVar(const KaAMCChannelValue& value, const KaAMCEffectiveUnits& units,
                           KaAMCChannelKind kind) {
    float v = 0.0f;
    if (!value.unknown) {
        switch (value.type) {
            case KaAMCChannelValue::Float:
            case KaAMCChannelValue::Double:
                v = float(value.value);
                break;
            case KaAMCChannelValue::Int:
                v = float(std::floor(value.value + 0.5));
                break;
            case KaAMCChannelValue::Boolean:
                v = value.value != 0.0 ? 1.0f : 0.0f;
                break;
            default:
                break;
        }
    }
    switch (kind) {
        case KaAMCRotationChannel: {
            const KaASFUnit& a = units.angle;
            v = a.multiply ? v * a.factor : v / a.factor;
            if (a.unit == KaASFDegree) v *= 0.017453292f;
            return v;
        }
        case KaAMCTranslationChannel:
            return units.length.unit == 0 ? v : units.length.toInches(v);
        case KaAMCScaleChannel:
            return v - 1.0f;
        case KaAMCPlainChannel:
            return v;
    }
    return v;
}

const KaASFNode* KaFindAMCNode(const KaASFSkeleton& skeleton, const char* name) {
    if (const KaASFNode* bone = skeleton.findBone(name)) return bone;
    if (const KaASFNode* root = skeleton.findRoot(name)) return root;
    const KaASFNode* found = nullptr;
    for (int i = 0; i < skeleton.bones.count() && !found; ++i) {
        const KaASFNode* b = skeleton.bones[skeleton.bones.count() - 1 - i];
        if (!b->name.unset && KtStr(b->name.value.c_str()).compareNoCase(name) == 0) found = b;
    }
    for (int i = 0; i < skeleton.roots.count() && !found; ++i) {
        const KaASFNode* r = skeleton.roots[skeleton.roots.count() - 1 - i];
        if (!r->name.unset && KtStr(r->name.value.c_str()).compareNoCase(name) == 0) found = r;
    }
    return found;
}

const KaUnlockedBodyMap* KaNodeBodyMap(const KaMapping& mapping, const KaASFNode& node) {
    if (node.id < 0 || node.id >= mapping.bodyMapsById.count()) return nullptr;
    return mapping.bodyMapsById[node.id];
}

bool KaAMCNodeDofOrder(const KaASFNode& node, const KaASFNode* referenceNode,
                       std::vector<const KaASFDofEntry*>& out) {
    out.clear();
    const KtDArray<KaASFDofEntry*>& own = node.dofs.entries;
    if (!referenceNode) {
        for (int i = 0; i < own.count(); ++i) out.push_back(own[i]);
        return false;
    }
    const KtDArray<KaASFDofEntry*>& ref = referenceNode->dofs.entries;
    for (int i = 0; i < ref.count(); ++i) {
        int at = node.dofs.indexOf(ref[i]->code);
        if (at >= 0) out.push_back(own[at]);
    }
    if (int(out.size()) != own.count()) return true;
    for (int i = 0; i < own.count(); ++i)
        if (out[size_t(i)] != own[i]) return true;
    return false;
}

bool KaAMCNodeAttributeOrder(const KaASFNode& node, const KaASFNode* referenceNode,
                             std::vector<const KaASFAttr*>& out) {
    out.clear();
    std::vector<const KaASFAttr*> own;
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next()) own.push_back(*it.data());
    if (!referenceNode) {
        out = own;
        return false;
    }
    for (KtListIterator<KaASFAttr*> it(referenceNode->attributes); !it.atEnd(); it.next()) {
        for (const KaASFAttr* a : own)
            if (a->name == (*it.data())->name) {
                out.push_back(a);
                break;
            }
    }
    return out != own;
}

bool KaCheckNoDofGroups(const KaASFSkeleton& skeleton, KtStatus* status) {
    KtList<KaASFNode*> nodes;
    skeleton.getNodes(nodes);
    for (KtListIterator<KaASFNode*> it(nodes); !it.atEnd(); it.next()) {
        const KaASFNode* node = *it.data();
        for (int i = 0; i < node->dofs.entries.count(); ++i) {
            const KaASFDofList* group = node->dofs.entries[i]->group;
            if (!group) continue;
            KtStr name = node->name.toKtStr();
            KtAddError(status, kDofGroup, node->isRoot() ? "root" : "bone", name.isNull() ? "" : name.c_str(),
                       group->name.isNull() ? "" : group->name.c_str());
            return false;
        }
    }
    return true;
}

void KaSetFrameTag(KaFrame& frame, const KtStr& tag, const KtStr& value) {
    if (!frame.tags) frame.tags = new KaTagValueList;
    frame.tags->setTag(tag, value);
}

KtStr KaAttributeTagName(const KtStr& name) { return KtStr("$$a_") + name; }

void KaSetFrameTimecodesFromAMCSample(KaFrame& frame, KtArray<bool>& fractionGiven,
                                      const std::vector<KaAMCTimecodeSpec>& specs,
                                      const KaAMCSample& sample) {
    int i = 0;
    for (KtListIterator<KaAMCTimecodeValue> it(sample.timecodes); !it.atEnd() && size_t(i) < specs.size();
         it.next(), ++i) {
        const KaAMCTimecodeValue& tc = *it.data();
        if (tc.unknown) continue;
        bool fraction = tc.fraction > 0.0f;
        if (fraction && i < fractionGiven.count()) fractionGiven[i] = true;
        if (specs[size_t(i)].name == KaMasterTrack) {
            frame.masterTimecode = tc.timecode;
            frame.noMasterTimecode = false;
            if (fraction) frame.masterFraction = tc.fraction;
        } else {
            frame.setTimecode(specs[size_t(i)].name, tc.timecode, fraction ? tc.fraction : 0.0f);
        }
    }
}

void KaCopyAMCSampleTags(KaFrame& frame, const KaAMCSample& sample) {
    if (!sample.meta) return;
    for (KtListIterator<KaTagValue> it(*sample.meta); !it.atEnd(); it.next()) {
        const KaTagValue& pair = *it.data();
        if (pair.tag.comparePrefix("$$") == 0) continue;
        KaSetFrameTag(frame, pair.tag, pair.value);
    }
}

void KaAssignMissingFractions(KaMotion& motion, const KaAMCMotion& amc, const KtArray<bool>& fractionGiven) {
    for (size_t i = 0; i < amc.header.timecodeSpecs.size(); ++i)
        if (int(i) >= fractionGiven.count() || !fractionGiven[int(i)])
            KaAssignSubframeFractions(motion, amc.header.timecodeSpecs[i].name);
}

void KaAMCToSysVarMotion(KaMotion& motion, const KaASFSkeleton* skeleton, KaAMCMotion& amc,
                         bool withAttributes) {
    if (!skeleton) skeleton = amc.header.asf;
    if (!skeleton) skeleton = amc.header.referenceASF;
    if (!skeleton) {
        KtAddError(kNoASF);
        return;
    }
    amc.validateAgainstASF(*skeleton);
    if (KtIsError()) return;
    KaBuildSysVarMotionFromAMC(motion, *skeleton, amc.header.referenceASF, amc, withAttributes);
}

void KaBuildSysVarMotionFromAMC(KaMotion& motion, const KaASFSkeleton& skeleton,
                                const KaASFSkeleton* reference, KaAMCMotion& amc, bool withAttributes) {
    if (!KaCheckNoDofGroups(skeleton, nullptr)) return;
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, withAttributes);
    if (KtIsError() || amc.samples.count() == 0) return;
    if (amc.header.dataFormat == KaAMCHeader::FullySpecified)
        KaConvertAMCDofs(motion, skeleton, reference, amc, mapping);
    else if (amc.header.dataFormat == KaAMCHeader::FullySpecifiedByChannel)
        ConvertByChannel(motion, skeleton, amc, mapping);
    if (amc.header.samplesPerSecond > 0.0f) motion.setFrameRate(amc.header.samplesPerSecond);
}

void KaLoadAMCAsSysVarMotion(KaMotion& motion, const char* path, const KaASFSkeleton* skeleton,
                             KaAMCHeader* headerOut, KtDArray<KtTimecodeStream>* tracksOut, float thinning) {
    KaAMCMotion amc;
    amc.readFile(path, thinning);
    if (KtIsError()) return;
    KaAMCToSysVarMotion(motion, skeleton, amc, true);
    if (KtIsError()) return;
    if (headerOut) *headerOut = amc.header;
    if (tracksOut) KaCollectAMCTimecodeTracks(*tracksOut, amc);
}
