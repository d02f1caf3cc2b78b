#include "skeleton/KaAMCToSysVar.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "motion/KaFrame.h"
#include "skeleton/KaAMCChannelLayout.h"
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

// What a channel name means for one node line: found once per layout of
// the node's lines (KaAMCChannelLayout), then used for every value that
// stands at its place.
struct ChannelSlot {
    // DofChannelId's answer and what the variable holds.
    int dofId = -1;
    KaAMCChannelKind kind = KaAMCRotationChannel;
    // Whether the node has an ASF attribute of exactly this name.
    bool nodeHasAttribute = false;
    // The body-map attribute of the name ignoring case, and its index.
    const KaBodyMapAttribute* attribute = nullptr;
    int attributeIndex = -1;
    // For an attribute without variable: whether the node declares it a
    // string, and the frame tag it is carried in.
    bool expectString = false;
    KtStr tagName;
    // Whether the name (or the line's node name) is in that report already:
    // a repeat would only find it there.
    bool inUnexpected = false;
    bool inBadFloat = false;
    bool inExtra = false;
};

// An attribute value that has no variable, carried as a tag.
struct AttrValueRef {
    const KaAMCChannelValue* value;
    const KaASFNode* node;
    // Of its channel slot.
    bool expectString;
    KtStr tagName;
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

ChannelSlot ResolveChannel(const KtStr& ch, const KaASFNode& node, const KaUnlockedBodyMap& map) {
    ChannelSlot slot;
    slot.dofId = DofChannelId(ch, map, slot.kind);
    slot.nodeHasAttribute = !ch.isNull() && node.findAttribute(ch.c_str());
    if (!slot.nodeHasAttribute) return slot;
    slot.attribute = map.findAttribute(ch, &slot.attributeIndex);
    if (slot.attribute && slot.attribute->sysVarId < 1) {
        KtStr typeText = KtStr(ch) + ".type";
        const KaASFStrConst* declared =
            dynamic_cast<const KaASFStrConst*>(node.findConstant(typeText.c_str()));
        slot.expectString = declared && SameNoCase(declared->value, "string");
        slot.tagName = KaAttributeTagName(ch);
    }
    return slot;
}

// What the conversion keeps of one entry of the node table.
struct NodeLineState {
    const KaASFNode* node = nullptr;
    const KaUnlockedBodyMap* map = nullptr;
    KaAMCChannelLayout layout;
    std::vector<ChannelSlot> slots;
    bool inExtra = false;
};

// The by-channel form: every value names its channel.
void ConvertByChannel(KaMotion& motion, const KaASFSkeleton& skeleton, KaAMCMotion& amc,
                      const KaMapping& mapping) {
    KaAMCFrameState state(amc, mapping);
    KtDArray<KaVar>& values = state.values;
    KaReportedNames missing, unexpected, badFloat, badString, extra;
    std::vector<NodeLineState> lines(amc.nodes.names.size());
    std::vector<AttrValueRef> attrRefs;
    std::vector<MissingAttrRef> missingRefs;
    std::vector<char> given;

    for (int s = 0; s < amc.samples.count(); ++s) {
        if (s > 0 && s % 20 == 0 && KtCheckCanceled()) return;
        const KaAMCSample& sample = amc.samples[s];
        attrRefs.clear();
        missingRefs.clear();
        for (int g = 0; g < sample.groups.count(); ++g) {
            const KaAMCDOFGroup& group = sample.groups[g];
            const char* groupName = group.nodeName ? group.nodeName->c_str() : "";
            NodeLineState scratch;
            NodeLineState& line = size_t(g) < lines.size() ? lines[size_t(g)] : scratch;
            if (!line.node) {
                line.node = KaFindAMCNode(skeleton, groupName);
                if (!line.node) {
                    KtAddError(kNoNode, groupName);
                    return;
                }
                line.map = KaNodeBodyMap(mapping, *line.node);
            }
            const KaASFNode* node = line.node;
            const KaUnlockedBodyMap* map = line.map;
            if (!map) {
                // A node without dofs or attributes has no variables to
                // take a value into.
                if (group.values.count() > 0 && !line.inExtra) {
                    extra.insert(KtStr(groupName));
                    line.inExtra = true;
                }
                continue;
            }
            if (!line.layout.matches(group)) {
                line.slots.clear();
                for (int k = 0; k < group.values.count(); ++k)
                    line.slots.push_back(ResolveChannel(group.values[k].channel, *node, *map));
                line.layout.remember(group);
            }
            given.assign(size_t(map->attributes.count()), 0);
            for (int k = 0; k < group.values.count(); ++k) {
                const KaAMCChannelValue& v = group.values[k];
                ChannelSlot& slot = line.slots[size_t(k)];
                bool number = v.type == KaAMCChannelValue::Float || v.type == KaAMCChannelValue::Double;
                if (number) {
                    int id = slot.dofId;
                    if (id >= 1 && id <= values.count()) {
                        values[id - 1].value = state.toSysVar(v, slot.kind);
                        continue;
                    }
                    if (id != -1) {
                        // A dof the node does not have: nowhere to keep it.
                        if (!slot.inExtra) extra.insert(KtStr(groupName));
                        slot.inExtra = true;
                        continue;
                    }
                }
                if (!slot.nodeHasAttribute) {
                    if (!slot.inUnexpected) unexpected.insert(v.channel.isNull() ? KtStr("") : v.channel);
                    slot.inUnexpected = true;
                    continue;
                }
                const KaBodyMapAttribute* attr = slot.attribute;
                if (!attr) continue;
                given[size_t(slot.attributeIndex)] = 1;
                if (attr->sysVarId < 1) {
                    attrRefs.push_back({&v, node, slot.expectString, slot.tagName});
                } else if (attr->sysVarId <= values.count()) {
                    if (number) {
                        values[attr->sysVarId - 1].value = v.unknown ? 0.0f : float(v.value);
                    } else {
                        values[attr->sysVarId - 1].value = 0.0f;
                        if (!slot.inBadFloat) badFloat.insert(v.channel);
                        slot.inBadFloat = true;
                    }
                }
            }
            for (int i = 0; i < map->attributes.count(); ++i)
                if (!given[size_t(i)]) missingRefs.push_back({map->bodyId, &map->attributes[i], node});
        }

        KaFrame* frame = state.makeFrame(motion, amc, sample);
        for (const AttrValueRef& r : attrRefs) {
            const KaAMCChannelValue& v = *r.value;
            bool expectString = r.expectString;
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
            KaSetFrameTag(*frame, r.tagName, text);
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
