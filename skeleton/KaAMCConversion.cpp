/*
 * Supplies the steps that turn the values of a node line into system variables and back.
 * KaAMCFrameState carries the units, the value array and the fraction flags from sample to sample:
 * toSysVar() converts one value, and makeFrame() inserts a frame with the current array and sets
 * its timecodes. The order functions tell which dof or attribute a value of the line belongs to.
 * The fraction flags are complete once the last frame is made, so KaAssignMissingFractions has to
 * come after that.
 */
#include "skeleton/KaAMCConversion.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "motion/KaTagValueList.h"
#include "skeleton/KaReadBack.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

// The pieces both conversions share: node lookups, value orders, unit
// conversion of one value, frame tags and the per-conversion state.

namespace {

const char kDofGroup[] = "The %s '%s' uses the named dof group '%s', which AMC conversion does not support.";

bool SameNoCase(const KtStr& a, const char* b) { return !a.isNull() && a.compareNoCase(b) == 0; }

}  // namespace

KaAMCFrameState::KaAMCFrameState(const KaAMCMotion& amc, const KaMapping& mapping)
    : units(amc.header.effectiveUnits ? *amc.header.effectiveUnits : KaAMCEffectiveUnits()), m_amc(&amc) {
    // The array starts at 0, so a variable that no sample has given yet reads 0.
    values.setSize(mapping.numSysVars, KaVar(0.0f));
    // One flag per timecode specification, at the same index as in the header, which is how
    // KaAssignMissingFractions reads them.
    fractionGiven.setSize(int(amc.header.timecodeSpecs.size()), false);
}

float KaAMCFrameState::toSysVar(const KaAMCChannelValue& value, KaAMCChannelKind kind) {
    const float product = KaAMCChannelToSysVar(value, units, kind);
    // Unknown values, ints, booleans and plain channels leave with the direct product; floats and
    // doubles of the other channel kinds go on to the read-back.
    if (kind == KaAMCPlainChannel || value.unknown ||
        (value.type != KaAMCChannelValue::Float && value.type != KaAMCChannelValue::Double))
        return product;
    const float read = float(value.value);
    // The factors to and from radians are rounded, so a product converted back can miss the number
    // read by a last digit. The lambdas give KaReadBack the way back, the number to hit and the
    // condition for a correction.
    return KaReadBack(
        product, [&](float c) { return KaAMCSysVarToChannel(c, units, kind); },
        [read](float w) { return w == read; },
        [&] {
            // Worked out once and kept in m_writerTake, as the test may walk many samples.
            if (m_writerTake < 0) m_writerTake = KaIsAMCWriterTake(*m_amc) ? 1 : 0;
            return m_writerTake == 1 &&
                   (value.type != KaAMCChannelValue::Float || KaIsNineDigitValue(value.value, read));
        });
}

bool KaIsAMCWriterTake(const KaAMCMotion& amc) {
    for (int s = 0; s < amc.samples.count(); ++s) {
        const KtDArray<KaAMCDOFGroup>& groups = amc.samples[s].groups;
        for (int g = 0; g < groups.count(); ++g) {
            const KtDArray<KaAMCChannelValue>& values = groups[g].values;
            for (int v = 0; v < values.count(); ++v) {
                const KaAMCChannelValue& value = values[v];
                // Ints, booleans, doubles and unknown values say nothing about how floats were
                // written.
                if (value.type != KaAMCChannelValue::Float || value.unknown) continue;
                bool full = false;
                if (!KaIsNineDigitValue(value.value, float(value.value), &full)) return false;
                if (full) return true;
            }
        }
    }
    return false;
}

KaFrame* KaAMCFrameState::makeFrame(KaMotion& motion, const KaAMCMotion& amc, const KaAMCSample& sample) {
    // The frame is inserted first because the timecodes are set on the motion's own frame, not on
    // the temporary.
    KaFrame* frame = motion.insertFrame(KaFrame(sample.number, values));
    KaSetFrameTimecodesFromAMCSample(*frame, fractionGiven, amc.header.timecodeSpecs, sample);
    return frame;
}

KtStr KaDofChannelName(int dofCode) {
    static const char* const names[] = {"X Translation", "Y Translation", "Z Translation", "X Rotation",
                                        "Y Rotation",    "Z Rotation",    nullptr,         "X Scale",
                                        "Y Scale",       "Z Scale"};
    // Code 7 has no name in the table, so it gives a null text just as codes outside 1 to 10 do;
    // code 8 reads names[7], "X Scale".
    if (dofCode < 1 || dofCode > 10 || !names[dofCode - 1]) return KtStr();
    return KtStr(names[dofCode - 1]);
}

KtStr KaASFAttrTypeName(const KaASFNode& node, const KaASFAttr* attribute) {
    if (!attribute) return KtStr("float");
    // An attribute's type is held by a node constant named after it: "grip.type" for an attribute
    // "grip".
    KtStr constName = attribute->name + ".type";
    const KaASFConst* c = node.findConstant(constName.c_str());
    if (!c) return KtStr("float");
    // A type constant that holds no text names no type the conversions
    // know: the value travels as text, as for an unknown type word.
    const KaASFStrConst* text = dynamic_cast<const KaASFStrConst*>(c);
    if (!text || text->value.isNull()) return KtStr("");
    // A spelling such as "Float" comes back as "float", so callers may compare exactly; other type
    // words keep their case.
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
                // Halves go up: 2.5 gives floor(3.0) = 3 and -2.5 gives floor(-2.0) = -2.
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
            // With factor 1 in degrees, 90 becomes 90 * 0.017453292, about 1.5708 radians. The
            // unit's own factor applies before the step to radians.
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

float KaAMCSysVarToChannel(float v, const KaAMCEffectiveUnits& units, KaAMCChannelKind kind) {
    switch (kind) {
        case KaAMCRotationChannel: {
            const KaASFUnit& a = units.angle;
            // Divides where KaAMCChannelToSysVar multiplies, so the two must change together;
            // toSysVar() relies on this function as the way back.
            v = a.multiply ? v / a.factor : v * a.factor;
            if (a.unit == KaASFDegree) v *= 57.295776f;
            return v;
        }
        case KaAMCTranslationChannel:
            return units.length.unit == 0 ? v : units.length.fromInches(v);
        case KaAMCScaleChannel:
            return 1.0f + v;
        case KaAMCPlainChannel:
            return v;
    }
    return v;
}

const KaASFNode* KaFindAMCNode(const KaASFSkeleton& skeleton, const char* name) {
    if (const KaASFNode* bone = skeleton.findBone(name)) return bone;
    if (const KaASFNode* root = skeleton.findRoot(name)) return root;
    if (const KaASFNode* bone = skeleton.findBoneNoCase(name)) return bone;
    return skeleton.findRootNoCase(name);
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
    // Codes 4, 5, 6 against a reference of 6, 5, 4 give 6, 5, 4 and true; 4, 5 against a reference
    // with 4 alone gives 4 and true, as an entry dropped out.
    for (int i = 0; i < ref.count(); ++i) {
        int at = node.dofs.indexOf(ref[i]->code);
        if (at >= 0) out.push_back(own[at]);
    }
    // Unequal sizes already mean a difference, and the test keeps the loop below from reading past
    // the end of out.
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
    // Compares the pointers in order, so a dropped attribute counts as a difference just as a
    // moved one does: a, b against b, c gives b alone and true.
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
    // The tracks' tags are gathered first, so that a frame without tags takes
    // them in one pass instead of a search of its tags for each. A track
    // named twice keeps its first place and its last value, as setting them
    // one after the other gives.
    std::vector<KaTagValue> tags;
    std::unordered_map<std::string, size_t> tagAt;
    int i = 0;
    // Timecodes pair with specifications by position, so the walk ends with the shorter of the two
    // lists.
    for (KtListIterator<KaAMCTimecodeValue> it(sample.timecodes); !it.atEnd() && size_t(i) < specs.size();
         it.next(), ++i) {
        const KaAMCTimecodeValue& tc = *it.data();
        // The skipped value still counts as a position, because ++i stands in the loop header.
        if (tc.unknown) continue;
        // A fraction of 0 counts as none: the flag stays as it was, and KaAssignMissingFractions
        // can fill the track later.
        bool fraction = tc.fraction > 0.0f;
        if (fraction && i < fractionGiven.count()) fractionGiven[i] = true;
        // The master track goes into the frame's own fields and not into a tag.
        if (specs[size_t(i)].name == KaMasterTrack) {
            frame.masterTimecode = tc.timecode;
            frame.noMasterTimecode = false;
            if (fraction) frame.masterFraction = tc.fraction;
            continue;
        }
        KaTagValue pair;
        pair.tag = KtStr(KaTimecodeTagPrefix) + specs[size_t(i)].name;
        pair.value = KtFormatTimecode(tc.timecode, false, false, fraction ? tc.fraction : 0.0f);
        // emplace records the index the pair is about to take. For tracks A, B, A the third finds
        // index 0 and changes the value there, leaving two tags.
        auto placed = tagAt.emplace(std::string(pair.tag.c_str()), tags.size());
        if (placed.second)
            tags.push_back(pair);
        else
            tags[placed.first->second].value = pair.value;
    }
    if (tags.empty()) return;
    if (frame.tags) {
        // A frame that has tags may already hold these, so setTag is used in place of append.
        for (const KaTagValue& pair : tags) frame.tags->setTag(pair.tag, pair.value);
        return;
    }
    frame.tags = new KaTagValueList;
    for (const KaTagValue& pair : tags) frame.tags->append(pair);
}

void KaCopyAMCSampleTags(KaFrame& frame, const KaAMCSample& sample) {
    if (!sample.meta) return;
    for (KtListIterator<KaTagValue> it(*sample.meta); !it.atEnd(); it.next()) {
        const KaTagValue& pair = *it.data();
        // Tags starting with "$$" are left out, so that a sample's own tags cannot overwrite the
        // ones named by KaAttributeTagName.
        if (pair.tag.comparePrefix("$$") == 0) continue;
        KaSetFrameTag(frame, pair.tag, pair.value);
    }
}

void KaAssignMissingFractions(KaMotion& motion, const KaAMCMotion& amc, const KtArray<bool>& fractionGiven) {
    // When no track had a fraction, every track the conversion gave its
    // frames needs them (the master only where a specification names it),
    // and one walk over the frames spreads them all; a pass per track would
    // search each frame's tags once for every track.
    bool anyGiven = false;
    for (int i = 0; i < fractionGiven.count() && i < int(amc.header.timecodeSpecs.size()); ++i)
        anyGiven = anyGiven || fractionGiven[i];
    if (!anyGiven) {
        KaAssignAllSubframeFractions(motion);
        return;
    }
    // An index past the end of fractionGiven counts as not given. With two tracks and a fraction
    // on the first alone, the second is the one that gets a pass.
    for (size_t i = 0; i < amc.header.timecodeSpecs.size(); ++i)
        if (int(i) >= fractionGiven.count() || !fractionGiven[int(i)])
            KaAssignSubframeFractions(motion, amc.header.timecodeSpecs[i].name);
}
