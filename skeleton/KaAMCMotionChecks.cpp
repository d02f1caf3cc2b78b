// The checks of an AMC motion against its skeleton (declared in
// skeleton/KaAMCMotion.h): units, :asf-scale entries, attribute types.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "skeleton/KaAMCChannels.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaSkeletonVersion.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kScaleRoot[] = "AMC :asf-scale refers to root \"%s\" which is not in the ASF.";
const char kScaleNode[] = "AMC :asf-scale refers to root/bone \"%s\" which is not in the ASF.";
const char kScaleHierarchy[] =
    "AMC :asf-scale refers to root/bone \"%s\" which is not in the hierarchy of root \"%s\".";
const char kBadDof[] = "Invalid value of %s for %s dof.";
const char kConverted[] = "Converted amc attr values to expected types.";

// Expected types, numbered as body-map attribute types.
enum { Other = 0, Float = 1, Double = 2, Int = 3, Boolean = 4, String = 5 };

// The tests run in a fixed order and the first that accepts the name decides. A name none of them
// accepts yields Other, which the conversion treats as user-defined text.
int ExpectedType(const KaASFNode& node, const KtStr& attr) {
    const char* n = attr.c_str();
    if (node.isFloatAttribute(n)) return Float;
    if (node.isDoubleAttribute(n)) return Double;
    if (node.isIntAttribute(n)) return Int;
    if (node.isBooleanAttribute(n)) return Boolean;
    if (node.isStringAttribute(n)) return String;
    return Other;
}

KtStr NodeName(const KaASFNode& node) { return node.name.unset ? KtStr("") : KtStr(node.name.value.c_str()); }

// The value's text as the AMC writer prints it.
KtStr PrintedValue(const KaAMCChannelValue& v) {
    // The write reports into a local status that is dropped, so formatting a value for a message
    // adds nothing to the global status.
    std::ostringstream out;
    KtStatus quiet;
    v.write(out, &quiet);
    return KtStr(out.str().c_str());
}

// Gives a known value the expected type; true when it had to be reported.
bool Convert(KaAMCChannelValue& v, int expected) {
    using V = KaAMCChannelValue;
    // An unknown value takes the new type but is never reported, and its number and text stay as
    // they are.
    bool report = false;
    switch (expected) {
        case Float:
            // Both numeric types pass silently here, while the Double and Int cases accept only
            // Double without a report. These three cases change the type alone: 2.5 expected as
            // Int keeps 2.5 in its value field.
            report = !v.unknown && v.type != V::Float && v.type != V::Double;
            v.type = V::Float;
            break;
        case Double:
            report = !v.unknown && v.type != V::Double;
            v.type = V::Double;
            break;
        case Int:
            report = !v.unknown && v.type != V::Double;
            v.type = V::Int;
            break;
        case Boolean:
            // A known value ends as exactly 1.0 or 0.0 with its text cleared. User-defined text is
            // parsed, and text that does not parse is reported and becomes false. A Double is true
            // when nonzero, so 0.5 becomes 1.0. Other types are reported and become false.
            if (!v.unknown) {
                bool b = false;
                if (v.type == V::UserDefined) {
                    report = !(v.text.isNull() ? KtStr("") : v.text).toBool(b);
                    if (report) b = false;
                } else if (v.type == V::Double) {
                    b = v.value != 0.0;
                } else {
                    report = true;
                }
                v.value = b ? 1.0 : 0.0;
                v.text = KtStr();
            }
            v.type = V::Boolean;
            break;
        case String:
        default:
            if (!v.unknown) {
                // String accepts String and UserDefined silently; Other accepts only UserDefined.
                report = expected == String ? (v.type != V::String && v.type != V::UserDefined)
                                            : v.type != V::UserDefined;
                // Text that exists is kept. A value without text, such as the Double 3.0, becomes
                // the empty string with its number reset to 0, so the number is not carried over
                // into text.
                if (v.text.isNull()) {
                    v.text = "";
                    v.value = 0.0;
                }
            }
            v.type = expected == String ? V::String : V::UserDefined;
            break;
    }
    return report;
}

// The position a by-channel value takes in the node's channel list (dofs,
// then attributes), or -1 for a name the node does not have. Dof names
// match in either case, but only a lower-case "s" makes a scale.
int ChannelPosition(const KaASFNode& node, const KtStr& channel) {
    // With three dofs, the attribute at list index 1 has position 4, the same numbering that
    // expected types are looked up by.
    if (channel.isNull()) return -1;
    if (channel.length() == 2) {
        int code = KaASFDofCode(channel.c_str(), 2.2f);
        // An upper-case scale name loses its dof code here and can then match only an attribute of
        // that name.
        if (code >= KaASFDofSx && code <= KaASFDofSz && channel[0] != 's') code = -1;
        // A recognised dof name is settled by the dof list alone; the attributes are not searched
        // for it.
        if (code > 0) return node.dofs.indexOf(code);
    }
    int i = 0;
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next(), ++i)
        if ((*it.data())->name == channel) return node.dofs.count() + i;
    return -1;
}

}  // namespace

void KaAMCMotion::validateAgainstASF(const KaASFSkeleton& skeleton) {
    // The new units are built while the header still holds its old ones, which are deleted only
    // afterwards. The header owns the result.
    KaAMCEffectiveUnits* units = new KaAMCEffectiveUnits;
    KaMakeAMCEffectiveUnits(*units, skeleton, header);
    delete header.effectiveUnits;
    header.effectiveUnits = units;

    // The first bad entry ends the validation, so no attribute value is converted after a scale
    // error. A bad root returns directly; a bad bone leaves the inner loop and the error test
    // below it returns.
    for (KtListIterator<KaAMCASFScale> it(header.asfScales); !it.atEnd(); it.next()) {
        const KaAMCASFScale& entry = *it.data();
        if (!entry.root.isNull() && !skeleton.findRoot(entry.root.c_str())) {
            KtAddError(kScaleRoot, entry.root.c_str());
            return;
        }
        for (const KaAMCASFScale::BoneEntry& block : entry.bones) {
            const char* name = block.name.isNull() ? "" : block.name.c_str();
            if (!skeleton.findNode(name)) {
                KtAddError(kScaleNode, name);
                break;
            }
            // The root itself may be listed among its own bones. An entry that names no root skips
            // the hierarchy test, though its bones must still exist in the skeleton.
            if (!entry.root.isNull() && !(block.name == entry.root) &&
                !skeleton.isBoneBelow(block.name, entry.root)) {
                KtAddError(kScaleHierarchy, name, entry.root.c_str());
                break;
            }
        }
        if (KtIsError()) return;
    }
    convertAttributeValues(header.referenceASF ? *header.referenceASF : skeleton);
}

// Works in three passes: it maps each skeleton node to the name the motion uses for it, resolves
// that name and the expected types once per node, then walks the samples and converts values in
// place. Warnings are gathered by target type and issued at the end.
void KaAMCMotion::convertAttributeValues(const KaASFSkeleton& skeleton) {
    KtList<KaASFNode*> skeletonNodes;
    skeleton.getNodes(skeletonNodes);
    bool rootsRenamed = false;
    // Before version 2.1 a root may go by "root" in the motion whatever the skeleton calls it.
    // Deciding this needs the skeleton's version, so a skeleton without one aborts the program.
    if (header.version < 2.1f) {
        if (skeleton.header.version == KaASFNoVersion) {
            std::fputs("Invalid case.\n", stderr);
            std::abort();
        }
        rootsRenamed = KaIsASFVersionCompatible(skeleton, KaASFVersion21);
    }
    bool byChannel = header.dataFormat == KaAMCHeader::FullySpecifiedByChannel;
    std::map<const KaASFNode*, KtStr> amcNames;
    std::map<KtStr, KtStr> firstNameOf;
    bool rootTaken = false;
    for (KtListIterator<KaASFNode*> it(skeletonNodes); !it.atEnd(); it.next()) {
        const KaASFNode* node = *it.data();
        KtStr own = NodeName(*node);
        KtStr amcName = own;
        // With roots "hips" and then "prop", "hips" is looked up as "root" and "prop" keeps its
        // own name.
        if (rootsRenamed && node->isRoot() && !rootTaken) {
            amcName = "root";
            if (!(own == "root")) rootTaken = true;
        }
        // Nodes that share a skeleton name also share the motion name given to the first of them,
        // so a renamed root carries its namesakes along.
        auto known = firstNameOf.find(own);
        if (known != firstNameOf.end())
            amcName = known->second;
        else
            firstNameOf[own] = amcName;
        amcNames[node] = amcName;
    }

    // In the order the warnings name them.
    const char* const targets[] = {"double", "float", "bool", "int", "string", "user-defined"};
    std::set<KtStr> reported[6];
    // Translates the expected type into an index of targets: Boolean is 4 and maps to slot 2,
    // "bool". The enum, targets and this table must change together.
    const int targetOf[] = {5, 1, 0, 3, 2, 4};  // by expected type 0 .. 5
    // What each node with channels needs, found once.
    struct NodeWork {
        const KaASFNode* node;
        int index;  // of its name in the node table
        int dofs;
        int attributes;
        std::vector<int> expected;
        KtStr amcName;
    };
    std::vector<NodeWork> work;
    for (KtListIterator<KaASFNode*> it(skeletonNodes); !it.atEnd(); it.next()) {
        const KaASFNode* node = *it.data();
        NodeWork w{node, -1, node->dofs.count(), node->attributes.count(), {}, amcNames[node]};
        // Nodes without channels, and nodes whose name the motion's table lacks, are left out
        // without a message.
        if (w.dofs + w.attributes == 0) continue;
        // Every sample's group i belongs to name i of the table: one lookup
        // serves them all.
        w.index = nodes.indexOf(w.amcName.c_str());
        if (w.index < 0) continue;
        for (KtListIterator<KaASFAttr*> at(node->attributes); !at.atEnd(); at.next())
            w.expected.push_back(ExpectedType(*node, (*at.data())->name));
        work.push_back(w);
    }
    // Sample by sample: a take is large, and each sample's lines lie
    // together in memory.
    for (int s = 0; s < samples.count(); ++s) {
        for (const NodeWork& w : work) {
            // A sample may hold fewer groups than the table has names.
            if (w.index >= samples[s].groups.count()) continue;
            KaAMCDOFGroup* group = &samples[s].groups[w.index];
            int n = group->values.count();
            for (int k = 0; k < n; ++k) {
                // By channel a value stands where its name puts it, not
                // where the line lists it.
                int p = byChannel ? ChannelPosition(*w.node, group->values[k].channel) : k;
                // Surplus values, and by-channel names the node does not have, are passed over
                // unconverted.
                if (p < 0 || p >= w.dofs + w.attributes) continue;
                KaAMCChannelValue& v = group->values[k];
                // Dofs must be numeric and all end as Float. Any other type stops the whole
                // conversion: values handled so far stay converted, and the warnings gathered for
                // them are not issued.
                if (p < w.dofs) {
                    if (v.type == KaAMCChannelValue::Float || v.type == KaAMCChannelValue::Double) {
                        v.type = KaAMCChannelValue::Float;
                        continue;
                    }
                    KtAddError(kBadDof, PrintedValue(v).c_str(),
                               group->nodeName ? group->nodeName->c_str() : "");
                    return;
                }
                // With three dofs, position 4 takes expected[1], the second attribute's type.
                int want = w.expected[size_t(p - w.dofs)];
                if (Convert(v, want))
                    reported[targetOf[want]].insert(group->nodeName ? *group->nodeName : w.amcName);
            }
        }
    }
    // Each set holds a node name once however many samples reported it, so there is at most one
    // warning per target type, followed by one general warning if there were any.
    bool any = false;
    for (int t = 0; t < 6; ++t) {
        if (reported[t].empty()) continue;
        KaWarnMissingAttributeValues(reported[t], targets[t]);
        any = true;
    }
    if (any) KtAddWarning(kConverted);
}
