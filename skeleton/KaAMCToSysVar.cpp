#include "skeleton/KaAMCToSysVar.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "motion/KaFrame.h"
#include "skeleton/KaAMCChannels.h"
#include "skeleton/KaAMCConversion.h"
#include "skeleton/KaAMCPositional.h"
#include "skeleton/KaReportedNames.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "skeleton/KaSysVarToAMC.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

const char kNoASF[] = "Animation contains an amc but no asf.";
const char kNoNode[] = "Could not find a bone or root named \"%s\" in the asf.";
const char kMissingAttrs[] = "Generated missing AMC attribute values for:";
const char kUnexpectedAttrs[] = "Ignoring unexpected AMC attribute names:";
const char kBadFloatAttrs[] = "AMC float attributes with incorect type set to 0:";
const char kBadStringAttrs[] = "AMC string attributes with incorect value type:";
const char kExtraValues[] = "Ignoring extra AMC values specified for:";
const char kInvalidFrameId[] = "Invalid frame id %d.";

void WarnNames(const char* heading, const KaReportedNames& names) {
    if (!names.empty()) KtAddWarning(KtStr(heading) + " " + names.joined());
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

// The variable of a dof channel name ("rx" ... "tz", "sx" ... "sz") in the
// node's body map (0 when the node has no such dof) and what it holds; -1
// when the name is no dof channel's.
int DofChannelId(const KtStr& ch, const KaUnlockedBodyMap& map, KaAMCChannelKind& kind) {
    if (ch.isNull() || ch.length() != 2) return -1;
    char axis = char(ch[1] | 0x20);
    int a = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
    char c = ch[0];
    if (a < 0) return -1;
    if (c == 'r' || c == 'R') {
        kind = KaAMCRotationChannel;
        return a == 0 ? map.rxSysVarId() : a == 1 ? map.rySysVarId() : map.rzSysVarId();
    }
    if (c == 't' || c == 'T') {
        kind = KaAMCTranslationChannel;
        return a == 0 ? map.txSysVarId() : a == 1 ? map.tySysVarId() : map.tzSysVarId();
    }
    if (c == 's') {
        kind = KaAMCScaleChannel;
        return map.scaleSysVarIds[a];
    }
    return -1;
}

// The by-channel form: every value names its channel.
void ConvertByChannel(KaMotion& motion, const KaASFSkeleton& skeleton, KaAMCMotion& amc,
                      const KaMapping& mapping) {
    KaAMCFrameState state(amc, mapping);
    const KaAMCEffectiveUnits& units = state.units;
    KtDArray<KaVar>& values = state.values;
    KaReportedNames missing, unexpected, badFloat, badString, extra;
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
                if (number) {
                    KaAMCChannelKind kind = KaAMCRotationChannel;
                    int id = DofChannelId(ch, *map, kind);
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

// A sample numbered beyond what a system-variable file may hold would make
// a motion of that many frames; it is refused before any frame is made.
bool SampleNumbersFit(const KaAMCMotion& amc) {
    for (int s = 0; s < amc.samples.count(); ++s) {
        if (amc.samples[s].number > KaMaxFrameNumber) {
            KtAddError(kInvalidFrameId, amc.samples[s].number);
            return false;
        }
    }
    return true;
}

}  // namespace

void KaAMCToSysVarMotion(KaMotion& motion, const KaASFSkeleton* skeleton, KaAMCMotion& amc,
                         bool withAttributes) {
    if (!skeleton) skeleton = amc.header.asf;
    if (!skeleton) skeleton = amc.header.referenceASF;
    if (!skeleton) {
        KtAddError(kNoASF);
        return;
    }
    KtStatusMark mark;
    amc.validateAgainstASF(*skeleton);
    if (mark.errorSince()) return;
    KaBuildSysVarMotionFromAMC(motion, *skeleton, amc.header.referenceASF, amc, withAttributes);
}

void KaBuildSysVarMotionFromAMC(KaMotion& motion, const KaASFSkeleton& skeleton,
                                const KaASFSkeleton* reference, KaAMCMotion& amc, bool withAttributes) {
    if (!KaCheckNoDofGroups(skeleton, nullptr)) return;
    if (!SampleNumbersFit(amc)) return;
    KaMapping mapping;
    KtStatusMark mark;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, withAttributes);
    if (mark.errorSince() || amc.samples.count() == 0) return;
    if (amc.header.dataFormat == KaAMCHeader::FullySpecified)
        KaConvertAMCDofs(motion, skeleton, reference, amc, mapping);
    else if (amc.header.dataFormat == KaAMCHeader::FullySpecifiedByChannel)
        ConvertByChannel(motion, skeleton, amc, mapping);
    if (amc.header.samplesPerSecond > 0.0f) motion.setFrameRate(amc.header.samplesPerSecond);
}

void KaLoadAMCAsSysVarMotion(KaMotion& motion, const char* path, const KaASFSkeleton* skeleton,
                             KaAMCHeader* headerOut, KtDArray<KtTimecodeStream>* tracksOut, float thinning) {
    KaAMCMotion amc;
    KtStatusMark mark;
    amc.readFile(path, thinning);
    if (mark.errorSince()) return;
    KaAMCToSysVarMotion(motion, skeleton, amc, true);
    if (mark.errorSince()) return;
    if (headerOut) *headerOut = amc.header;
    if (tracksOut) KaCollectAMCTimecodeTracks(*tracksOut, amc);
}
