/*
 * Turns the positional value lines of an AMC motion into frames in two stages. KaConvertAMCDofs
 * first matches the AMC node names to skeleton nodes and has BuildSlots work out, once per node,
 * which system variable each position on the line feeds. It then runs through the samples, pairs
 * each group with its slots by node index, writes the converted values into the array held by the
 * frame state and makes a frame from it. Values of attributes without a variable are set aside and
 * may become frame tags. Names with missing or extra values are gathered and reported after the
 * last sample.
 */
#include "skeleton/KaAMCPositional.h"

#include <vector>

#include "skeleton/KaAMCChannels.h"
#include "skeleton/KaAMCConversion.h"
#include "skeleton/KaReportedNames.h"
#include "skeleton/KaSkeletonVersion.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

const char kAddingZeros[] =
    "Adding zero values for dofs of bone \"%s\". The AMC does not contain motion for this bone.";
// Serves two cases: an error from BuildSlots when a single dof has no variable, and a warning when
// the whole node has no body map and is skipped.
const char kNoBodyMap[] =
    "The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone '%s'.";
const char kDofOrder[] = "The ASF dof order for \"%s\" does not match the Reference ASF.";
const char kAttrOrder[] =
    "The attribute order for \"%s\" in the Reference ASF does not match the original ASF.";
const char kAttrCount[] =
    "The number of attributes (%d) for \"%s\" in the Reference ASF does not match the original ASF (%d).";
const char kNoDof[] = "No %s.";
const char kInvalidType[] = "Invalid transform type.";
const char kUnsupportedType[] = "Unsupported transform type.";
const char kRootByReference[] =
    "An AMC 2.x motion was loaded onto an ASF 1.x.  The AMC node named \"%s\" was chosen to match to the "
    "root node "
    "of the skeleton based on the AMC's Reference ASF.";
// Used as a prefix, not a format: the joined node names and a full stop are appended to it.
const char kIgnoredNodes[] =
    "The following skeleton nodes are specified in the amc but not in the asf.  The motion for these "
    "skeleton "
    "nodes will be ignored: ";
const char kRootRenamed[] =
    "An AMC 1.x motion was loaded onto an ASF 2.x which does not contain a root named \"root\".  The AMC "
    "root's "
    "data will instead be placed on the ASF root named \"%s\".";
// Takes the value, the node name, the article and the type word, in that order.
const char kBadValue[] = "Invalid value \"%s\" for %s. Expecting a floating point value, not %s %s value.";
const char kIncompatible[] = "The AMC is incompatible with the ASF.";
const char kMissingValues[] = "Generated missing AMC values for:";
const char kExtraValues[] = "Ignoring extra AMC values specified for:";

const char* NameOf(const KaASFNode& node) { return node.name.unset ? "" : node.name.value.c_str(); }

// Scans from the last root to the first, so of several roots with the same name the last one is
// returned. Roots without a name are passed over.
const KaASFRoot* FindRootNoCase(const KaASFSkeleton& skeleton, const char* name) {
    for (int i = skeleton.roots.count() - 1; i >= 0; --i) {
        const KaASFRoot* r = skeleton.roots[i];
        if (!r->name.unset && KtStr(r->name.value.c_str()).compareNoCase(name) == 0) return r;
    }
    return nullptr;
}

// Lays out the slots of one matched node; false after an error.
bool BuildSlots(std::vector<ChannelSlot>& slots, const KaASFNode& node, const KaASFNode* refNode,
                const KaUnlockedBodyMap& map) {
    // The AMC line follows the reference's layout when there is one, so the slot count comes from
    // there. A reference node with 3 dofs and 2 attributes gives 5 slots even if the skeleton's
    // node has only 1 attribute.
    const KaASFNode& shape = refNode ? *refNode : node;
    // Every position of the line belongs to the node, also one of the
    // reference's that the node has no dof or attribute for: a value there
    // that no variable takes is reported on the node.
    ChannelSlot unbound;
    unbound.node = &node;
    slots.assign(size_t(shape.dofs.count() + shape.attributes.count()), unbound);
    std::vector<const KaASFDofEntry*> dofs;
    // A differing dof order is only worth a warning, because the slots are filled in the order
    // returned in dofs and so still fit the line.
    if (KaAMCNodeDofOrder(node, refNode, dofs)) KtAddWarning(kDofOrder, NameOf(node));
    // Runs on through both loops below, which puts attribute slots behind the dof slots: after 3
    // dofs the first attribute slot is index 3.
    size_t k = 0;
    for (const KaASFDofEntry* dof : dofs) {
        ChannelSlot& slot = slots[k++];
        int id = 0;
        switch (dof->code) {
            case 1:
                id = map.txSysVarId();
                slot.isTranslation = true;
                break;
            case 2:
                id = map.tySysVarId();
                slot.isTranslation = true;
                break;
            case 3:
                id = map.tzSysVarId();
                slot.isTranslation = true;
                break;
            case 4:
                id = map.rxSysVarId();
                slot.isRotation = true;
                break;
            case 5:
                id = map.rySysVarId();
                slot.isRotation = true;
                break;
            case 6:
                id = map.rzSysVarId();
                slot.isRotation = true;
                break;
            case 8:
            case 9:
            case 10:
                // Codes 8, 9 and 10 index the scale variables 0, 1 and 2.
                id = map.scaleSysVarIds[dof->code - 8];
                slot.isScale = true;
                break;
            case -1:
                KtAddError(kInvalidType);
                return false;
            case -2:
                KtAddError(kUnsupportedType);
                return false;
            default:
                break;
        }
        // Variable ids start at 1. A code that the switch doesn't handle, such as 7, leaves id at
        // 0 and so ends in the same error as a dof whose variable is absent from the body map.
        if (id < 1) {
            KtStr channel = KaDofChannelName(dof->code);
            if (channel.isNull()) channel = KaASFDofName(dof->code);
            KtAddError(kNoDof, channel.isNull() ? "" : channel.c_str());
            KtAddError(kNoBodyMap, NameOf(node));
            return false;
        }
        slot.sysVarId = id;
    }
    std::vector<const KaASFAttr*> attrs;
    bool reordered = KaAMCNodeAttributeOrder(node, refNode, attrs);
    if (refNode) {
        // The two warnings exclude each other: order is only compared when the counts agree, and a
        // differing count is reported by itself. Neither stops the conversion.
        if (int(attrs.size()) == node.attributes.count()) {
            if (reordered) KtAddWarning(kAttrOrder, NameOf(node));
        } else {
            KtAddWarning(kAttrCount, int(attrs.size()), NameOf(node), node.attributes.count());
        }
    }
    // An attribute known to the body map may still have an id of 0 or less. The slot keeps that id
    // together with the name, which is how the sample loop recognises a value to be stored as a
    // tag.
    for (const KaASFAttr* a : attrs) {
        const KaBodyMapAttribute* ba = map.findAttribute(a->name);
        if (!ba || k >= slots.size()) continue;
        ChannelSlot& slot = slots[k++];
        slot.sysVarId = ba->sysVarId;
        slot.attributeName = a->name;
    }
    return true;
}

const char* TypeWord(uint32_t type) {
    // Indexed by the type enum of KaAMCChannelValue, so the order must stay the same as there. A
    // type of 6 or more reads as "user-defined".
    static const char* const words[] = {"float", "double", "integer", "boolean", "string", "user-defined"};
    return type < 6 ? words[type] : "user-defined";
}

// Gives the text stored in a frame tag. An unknown value and a null text both become an empty
// string. Floats are narrowed first so that they print with float precision, while integers and
// booleans take the default branch and print as doubles.
KtStr TagText(const KaAMCChannelValue& v) {
    if (v.unknown) return KtStr("");
    KtOSStream out;
    switch (v.type) {
        case KaAMCChannelValue::Float:
            KtWriteFloat(out, float(v.value));
            return KtStr(out.str());
        case KaAMCChannelValue::String:
        case KaAMCChannelValue::UserDefined:
            return v.text.isNull() ? KtStr("") : v.text;
        default:
            KtWriteDouble(out, v.value);
            return KtStr(out.str());
    }
}

// Points into the sample being converted, so an entry is only kept for that one pass of the sample
// loop.
struct Remembered {
    const KaAMCChannelValue* value;
    KtStr name;
    const KaASFNode* node;
};

}  // namespace

void KaConvertAMCDofs(KaMotion& motion, const KaASFSkeleton& skeleton, const KaASFSkeleton* reference,
                      const KaAMCMotion& amc, const KaMapping& mapping) {
    // Must come before the access to samples[0]. A motion without samples makes no frames and
    // gives no messages.
    if (amc.samples.count() == 0) return;
    const KaAMCSample& first = amc.samples[0];
    for (int b = 0; b < skeleton.bones.count(); ++b) {
        const KaASFBone* bone = skeleton.bones[b];
        // Only the first sample is searched, and only bones with dofs of their own are considered;
        // a root without a line gets no warning here.
        if (bone->dofs.numOwnDofs() > 0 && !first.findGroup(NameOf(*bone)))
            KtAddWarning(kAddingZeros, NameOf(*bone));
    }

    // Requiring at least one root here is what allows roots[0] to be used below without another
    // check.
    bool amc1OnAsf2 = amc.header.version < 2.1f && skeleton.header.version != KaASFNoVersion &&
                      KaIsASFVersionCompatible(skeleton, KaASFVersion21) && skeleton.roots.count() > 0;
    KtStr rootByReference, rootRenamed, ignored;
    // Has an entry for each AMC node name, at the same index. An entry stays empty when its node
    // is skipped, and the sample loop then passes over that node's values.
    std::vector<std::vector<ChannelSlot>> slots(amc.nodes.names.size());
    KtStatusMark mark;
    for (size_t j = 0; j < amc.nodes.names.size(); ++j) {
        const KtStr& amcName = amc.nodes.names[j];
        const char* name = amcName.isNull() ? "" : amcName.c_str();
        const KaASFNode* node = KaFindAMCNode(skeleton, name);
        // The special cases are tried only after the plain name lookup has failed, so a skeleton
        // node that does carry the name is preferred.
        if (!node && amcName.compareNoCase("root") == 0 && amc1OnAsf2) {
            node = skeleton.roots[0];
            rootRenamed = KtStr(NameOf(*node));
        } else if (!node && skeleton.header.version == KaASFVersion11 && reference) {
            // If the reference has a root "Hips" and the skeleton's first root is called "root",
            // the AMC's "Hips" line is placed on "root". A name that isn't a root of the reference
            // is dropped here without being added to the ignored list.
            if (FindRootNoCase(*reference, name) && skeleton.roots.count() > 0) {
                node = skeleton.roots[0];
                if (rootByReference.isNull()) rootByReference = KtStr(name);
            } else {
                continue;
            }
        } else if (!node) {
            // A null string means that no name has been ignored yet. Setting it to "" before the
            // first name avoids a leading comma, giving "a, b" for two names.
            if (!ignored.isNull())
                ignored += ", ";
            else
                ignored = "";
            ignored += name;
            continue;
        }
        const KaUnlockedBodyMap* map = KaNodeBodyMap(mapping, *node);
        if (!map) {
            KtAddWarning(kNoBodyMap, name);
            continue;
        }
        const KaASFNode* refNode = reference ? KaFindAMCNode(*reference, name) : nullptr;
        // When a root was matched under another name, the reference may know it only by the
        // skeleton's name, so that is tried second. If both lookups fail, the node's own layout is
        // used.
        if (reference && !refNode) refNode = KaFindAMCNode(*reference, NameOf(*node));
        if (!BuildSlots(slots[j], *node, refNode, *map)) return;
    }
    if (mark.errorSince()) return;
    if (!rootByReference.isNull()) KtAddWarning(kRootByReference, rootByReference.c_str());
    if (!ignored.isNull()) KtAddWarning(KtStr(kIgnoredNodes) + ignored + ".");
    if (!rootRenamed.isNull()) KtAddWarning(kRootRenamed, rootRenamed.c_str());

    // Lives across all samples because the fractionGiven it holds is needed after the loop.
    KaAMCFrameState state(amc, mapping);
    KtDArray<KaVar>& values = state.values;
    KaReportedNames missing, extra;
    KtList<KaASFNode*> nodes;
    skeleton.getNodes(nodes);
    for (int s = 0; s < amc.samples.count(); ++s) {
        // Cancelling is checked at samples 20, 40 and so on. Frames made until then stay in the
        // motion, and the closing steps after the loop are skipped.
        if (s > 0 && s % 20 == 0 && KtCheckCanceled()) return;
        const KaAMCSample& sample = amc.samples[s];
        std::vector<Remembered> remembered;
        for (int j = 0; j < sample.groups.count() && size_t(j) < slots.size(); ++j) {
            const std::vector<ChannelSlot>& slot = slots[size_t(j)];
            if (slot.empty()) continue;
            const KaAMCDOFGroup& group = sample.groups[j];
            int n = group.values.count();
            int m = int(slot.size());
            // With 6 slots and 4 values the node counts as missing values and only the first 4
            // slots are filled; with 4 slots and 6 values the last 2 values are ignored.
            if (m < n) extra.insert(amc.nodes.names[size_t(j)]);
            if (m > n) missing.insert(amc.nodes.names[size_t(j)]);
            for (int k = 0; k < n && k < m; ++k) {
                const ChannelSlot& c = slot[size_t(k)];
                const KaAMCChannelValue& v = group.values[k];
                // The attribute has no variable, so its value waits until the frame exists and can
                // take a tag.
                if (c.sysVarId <= 0) {
                    remembered.push_back({&v, c.attributeName, c.node});
                    continue;
                }
                // A number is what a dof takes, whatever the typing pass
                // made of it: a line it did not find (a root a reference
                // skeleton names otherwise) keeps its numbers as doubles.
                bool dof = c.isRotation || c.isTranslation || c.isScale;
                if ((v.type == KaAMCChannelValue::Double && !dof) || v.type == KaAMCChannelValue::String ||
                    v.type == KaAMCChannelValue::UserDefined) {
                    KtStr text;
                    if (v.type == KaAMCChannelValue::Double)
                        text.sprintf("%lf", v.value);
                    else
                        text = v.text.isNull() ? KtStr("") : v.text;
                    const char* word = TypeWord(v.type);
                    KtAddError(kBadValue, text.c_str(), NameOf(*c.node),
                               v.type == KaAMCChannelValue::Int ? "an" : "a", word);
                    KtAddError(kIncompatible);
                    return;
                }
                // INT_MAX marks a position that nothing takes. Ids are one-based, so id 1 is
                // stored in values[0] and an id equal to the count is still in range.
                if (c.sysVarId == INT_MAX || c.sysVarId > values.count()) continue;
                KaAMCChannelKind kind = c.isTranslation ? KaAMCTranslationChannel
                                        : c.isScale     ? KaAMCScaleChannel
                                        : c.isRotation  ? KaAMCRotationChannel
                                                        : KaAMCPlainChannel;
                values[c.sysVarId - 1].value = state.toSysVar(v, kind);
            }
        }
        // Has to follow the loop over the groups, since the frame is made from the values they
        // wrote into state.
        KaFrame* frame = state.makeFrame(motion, amc, sample);
        // A take's values mostly have variables: then there is no tag to set.
        for (KtListIterator<KaASFNode*> it(nodes); !remembered.empty() && !it.atEnd(); it.next()) {
            const KaASFNode* node = *it.data();
            for (KtListIterator<KaASFAttr*> a(node->attributes); !a.atEnd(); a.next()) {
                const KaASFAttr* attr = *a.data();
                // Numeric attributes get no tag, even when their value was remembered.
                if (KaIsNumericAttrTypeName(KaASFAttrTypeName(*node, attr))) continue;
                // The node is compared as well as the name, because several nodes can have an
                // attribute of the same name.
                for (const Remembered& r : remembered)
                    if (r.node == node && r.name.compareNoCase(attr->name.c_str()) == 0)
                        KaSetFrameTag(*frame, KaAttributeTagName(r.name), TagText(*r.value));
            }
        }
        KaCopyAMCSampleTags(*frame, sample);
    }
    // Runs once all frames exist, using what the samples showed about given fractions.
    KaAssignMissingFractions(motion, amc, state.fractionGiven);
    if (!missing.empty()) KtAddWarning(KtStr(kMissingValues) + " " + missing.joined());
    if (!extra.empty()) KtAddWarning(KtStr(kExtraValues) + " " + extra.joined());
}
