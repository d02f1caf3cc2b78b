/*
 * Fits the values of AMC samples to the skeleton they animate, and holds the smaller steps around
 * writing such a motion. The typing object resolves nodes, names and expected types once in its
 * constructor; typeSample then walks that prepared work for each sample, retags values in place
 * and gathers the names of nodes whose values did not fit. finish turns those names into warnings,
 * so it belongs after the last sample, and a refused dof value silences both. The timecode part
 * works likewise: a mask is computed once from the header and applied to each sample. The scale
 * check and the opening and closing of the file stand alone.
 */
#include "skeleton/KaAMCSamplePass.h"

#include <cerrno>
#include <map>
#include <sstream>

#include "skeleton/KaAMCChannels.h"
#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCSample.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaSkeletonVersion.h"
#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompOFStream.h"

namespace {

const char kScaleRoot[] = "AMC :asf-scale refers to root \"%s\" which is not in the ASF.";
const char kScaleNode[] = "AMC :asf-scale refers to root/bone \"%s\" which is not in the ASF.";
const char kScaleHierarchy[] =
    "AMC :asf-scale refers to root/bone \"%s\" which is not in the hierarchy of root \"%s\".";
const char kBadDof[] = "Invalid value of %s for %s dof.";
const char kConverted[] = "Converted amc attr values to expected types.";
const char kCannotCreate[] = "Unable to create \"%s\".";
const char kCannotWrite[] = "Unable to write \"%s\".";

// Expected types, numbered as body-map attribute types.
enum { Other = 0, Float = 1, Double = 2, Int = 3, Boolean = 4, String = 5 };

// In the order the warnings name them.
const char* const kTargets[] = {"double", "float", "bool", "int", "string", "user-defined"};
// The warning of each expected type 0 .. 5.
const int kTargetOf[] = {5, 1, 0, 3, 2, 4};

// The tests run in a fixed order and the first match wins; an attribute that none of them claims
// counts as Other, which Convert treats as user-defined.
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
    std::ostringstream out;
    // The writer's messages go to a local status, so that the caller's status receives only the
    // dof error this text is printed for.
    KtStatus quiet;
    v.write(out, &quiet);
    return KtStr(out.str().c_str());
}

// Gives a known value the expected type; true when it had to be reported.
bool Convert(KaAMCChannelValue& v, int expected) {
    using V = KaAMCChannelValue;
    bool report = false;
    // Each case judges the old type before overwriting it. An unknown value takes the new type but
    // is never reported, since it holds nothing that could be lost.
    switch (expected) {
        case Float:
            report = !v.unknown && v.type != V::Float && v.type != V::Double;
            v.type = V::Float;
            break;
        case Double:
            report = !v.unknown && v.type != V::Double;
            v.type = V::Double;
            break;
        case Int:
            // A number passes as an int without a report. Only the type changes here: 2.5 keeps
            // its value.
            report = !v.unknown && v.type != V::Double;
            v.type = V::Int;
            break;
        case Boolean:
            if (!v.unknown) {
                bool b = false;
                // Unquoted text is parsed as a boolean word, and text that does not parse is
                // reported and becomes false. A number is true unless zero, so 0.5 ends as 1.0; a
                // quoted string is reported and becomes false.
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
                // Bare words pass silently for a string attribute, while a quoted string is
                // reported for a user-defined one. A number is reported for both.
                report = expected == String ? (v.type != V::String && v.type != V::UserDefined)
                                            : v.type != V::UserDefined;
                // A value that came as a number has no text: it gets an empty one and its number
                // is reset, so 3 for a string attribute ends as "".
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
    if (channel.isNull()) return -1;
    // Only two-character names are tried as dofs. One that is a dof code is answered from the dof
    // list alone and never reaches the attributes; an upper-case scale name loses its code and is
    // looked up as an attribute.
    if (channel.length() == 2) {
        int code = KaASFDofCode(channel.c_str(), 2.2f);
        if (code >= KaASFDofSx && code <= KaASFDofSz && channel[0] != 's') code = -1;
        if (code > 0) return node.dofs.indexOf(code);
    }
    int i = 0;
    // Attributes are numbered after the dofs: with 3 dofs, the second attribute has position 3 + 1
    // = 4.
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next(), ++i)
        if ((*it.data())->name == channel) return node.dofs.count() + i;
    return -1;
}

}  // namespace

bool KaCheckAMCScaleEntries(const KaAMCHeader& header, const KaASFSkeleton& skeleton, KtStatus* status) {
    // The mark separates errors added by this check from those the status already held.
    KtStatusMark mark(status);
    for (KtListIterator<KaAMCASFScale> it(header.asfScales); !it.atEnd(); it.next()) {
        const KaAMCASFScale& entry = *it.data();
        // An entry without a root skips this test and the hierarchy test below; its bones then
        // need only exist in the skeleton.
        if (!entry.root.isNull() && !skeleton.findRoot(entry.root.c_str())) {
            KtAddError(status, kScaleRoot, entry.root.c_str());
            return false;
        }
        for (const KaAMCASFScale::BoneEntry& block : entry.bones) {
            const char* name = block.name.isNull() ? "" : block.name.c_str();
            if (!skeleton.findNode(name)) {
                KtAddError(status, kScaleNode, name);
                break;
            }
            // The root itself may be listed among its own bones, so it is exempt from having to
            // lie below itself.
            if (!entry.root.isNull() && !(block.name == entry.root) &&
                !skeleton.isBoneBelow(block.name, entry.root)) {
                KtAddError(status, kScaleHierarchy, name, entry.root.c_str());
                break;
            }
        }
        // The breaks above leave only the loop over the bones; this test turns the error they
        // added into the failing result.
        if (mark.errorSince()) return false;
    }
    return true;
}

KaAMCAttributeTyping::KaAMCAttributeTyping(const KaAMCHeader& header, const KaAMCNodeNames& nodes,
                                           const KaASFSkeleton& skeleton) {
    KtList<KaASFNode*> skeletonNodes;
    skeleton.getNodes(skeletonNodes);
    bool rootsRenamed = false;
    if (header.version < 2.1f) {
        if (skeleton.header.version == KaASFNoVersion) KtProgrammingError("Invalid case.");
        rootsRenamed = KaIsASFVersionCompatible(skeleton, KaASFVersion21);
    }
    m_byChannel = header.dataFormat == KaAMCHeader::FullySpecifiedByChannel;
    std::map<const KaASFNode*, KtStr> amcNames;
    std::map<KtStr, KtStr> firstNameOf;
    bool rootTaken = false;
    for (KtListIterator<KaASFNode*> it(skeletonNodes); !it.atEnd(); it.next()) {
        const KaASFNode* node = *it.data();
        KtStr own = NodeName(*node);
        KtStr amcName = own;
        // For the older headers, the first root not already called "root" is looked up under that
        // name; roots after it keep their own.
        if (rootsRenamed && node->isRoot() && !rootTaken) {
            amcName = "root";
            if (!(own == "root")) rootTaken = true;
        }
        // Nodes of one name share the AMC name chosen for the first of them. If a root "hip"
        // became "root", a second node "hip" is looked up as "root" too.
        auto known = firstNameOf.find(own);
        if (known != firstNameOf.end())
            amcName = known->second;
        else
            firstNameOf[own] = amcName;
        amcNames[node] = amcName;
    }
    for (KtListIterator<KaASFNode*> it(skeletonNodes); !it.atEnd(); it.next()) {
        const KaASFNode* node = *it.data();
        NodeWork w{node, -1, node->dofs.count(), node->attributes.count(), {}, amcNames[node], {}, {}};
        if (w.dofs + w.attributes == 0) continue;
        // Every sample's group i belongs to name i of the table: one lookup
        // serves them all.
        w.index = nodes.indexOf(w.amcName.c_str());
        // A node the motion does not list is no error; it just gets no work.
        if (w.index < 0) continue;
        // Filled in the order of the node's attribute list, so that a channel position minus the
        // dof count indexes it directly.
        for (KtListIterator<KaASFAttr*> at(node->attributes); !at.atEnd(); at.next())
            w.expected.push_back(ExpectedType(*node, (*at.data())->name));
        m_work.push_back(w);
    }
}

bool KaAMCAttributeTyping::typeSample(KaAMCSample& sample, KtStatus* status) {
    if (m_failed) return false;
    for (NodeWork& w : m_work) {
        // A sample may hold fewer groups than the name table has entries, so the index is checked
        // for each sample.
        if (w.index >= sample.groups.count()) continue;
        KaAMCDOFGroup* group = &sample.groups[w.index];
        int n = group->values.count();
        // By channel a value stands where its name puts it, not where the
        // line lists it; the names are looked up only when the line lists
        // them otherwise than the last one of this node.
        if (m_byChannel && !w.layout.matches(*group)) {
            // Sized to this line's value count, because the loop below reads one position for each
            // value.
            w.positions.resize(size_t(n));
            for (int k = 0; k < n; ++k)
                w.positions[size_t(k)] = ChannelPosition(*w.node, group->values[k].channel);
            w.layout.remember(*group);
        }
        for (int k = 0; k < n; ++k) {
            int p = m_byChannel ? w.positions[size_t(k)] : k;
            // Surplus positional values and channel names the node lacks are passed over, with
            // their type unchanged and no message.
            if (p < 0 || p >= w.dofs + w.attributes) continue;
            KaAMCChannelValue& v = group->values[k];
            if (p < w.dofs) {
                // A positional "unknown" is read as a Double with its unknown flag set, so it
                // passes as a number here.
                if (v.type == KaAMCChannelValue::Float || v.type == KaAMCChannelValue::Double) {
                    v.type = KaAMCChannelValue::Float;
                    continue;
                }
                KtAddError(status, kBadDof, PrintedValue(v).c_str(),
                           group->nodeName ? group->nodeName->c_str() : "");
                // Values handled before this one stay converted; the flag makes later calls return
                // at once and keeps finish from warning.
                m_failed = true;
                return false;
            }
            // With 3 dofs, position 4 takes expected[1]. A node's name enters the target's set
            // once, however many samples needed the conversion.
            int want = w.expected[size_t(p - w.dofs)];
            if (Convert(v, want))
                m_reported[kTargetOf[want]].insert(group->nodeName ? *group->nodeName : w.amcName);
        }
    }
    return true;
}

void KaAMCAttributeTyping::finish(KtStatus* status) {
    if (m_failed) return;
    bool any = false;
    // Goes through the targets in the order of kTargets, so warnings for "double" come first,
    // whatever order the samples raised them in.
    for (int t = 0; t < 6; ++t) {
        if (m_reported[t].empty()) continue;
        KaWarnMissingAttributeValues(m_reported[t], kTargets[t], status);
        any = true;
    }
    if (any) KtAddWarning(status, kConverted);
}

std::vector<bool> KaAMCFractionsToClear(const KaAMCHeader& header, const KtArray<KtStr>& kept) {
    std::set<KtStr> keptNames;
    for (int i = 0; i < kept.count(); ++i) keptNames.insert(kept[i]);
    std::map<KtStr, int> firstOfName;
    for (size_t i = 0; i < header.timecodeSpecs.size(); ++i)
        firstOfName.emplace(header.timecodeSpecs[i].name, int(i));
    std::vector<bool> clear(header.timecodeSpecs.size(), false);
    bool any = false;
    for (const KaAMCTimecodeSpec& spec : header.timecodeSpecs) {
        if (keptNames.count(spec.name)) continue;
        // For specifications A, A, B with only B kept, both A entries mark index 0 and the result
        // is true, false, false.
        clear[size_t(firstOfName[spec.name])] = true;
        any = true;
    }
    // An empty mask makes the clearing loop stop before its first timecode.
    if (!any) clear.clear();
    return clear;
}

void KaClearAMCTimecodeFractions(KaAMCSample& sample, const std::vector<bool>& clear) {
    size_t i = 0;
    for (KtDLListNode* n = sample.timecodes.head(); n && i < clear.size(); n = n->next) {
        // Deleted nodes are still linked in the list but have no place in the mask, so the index
        // advances only on live ones.
        if (n->deleted) continue;
        // -1 is what the timecode parser stores for a value without a fraction. The cast relies on
        // the list holding only KaAMCTimecodeValue items.
        if (clear[i++]) static_cast<KaAMCTimecodeValue*>(n->item)->fraction = -1.0f;
    }
}

bool KaOpenAMCFile(KtCompOFStream& out, const char* path, KtStatus* status) {
    out.open(path, status);
    if (out.is_open() && out.good()) return true;
    KtAddError(status, kCannotCreate, path);
    return false;
}

bool KaCloseAMCFile(KtCompOFStream& out, const char* path, bool ok, KtStatus* status) {
    if (ok) out.flush();
    // Buffered output may fail only when it is flushed, so the stream is tested after the flush
    // and not just on the caller's word.
    if (ok && out.fail()) {
        if (errno != 0) KtAddSystemError(status, errno);
        ok = false;
    }
    // Set after the flush, so that only an error added by the close itself counts below; errno is
    // zeroed so that an older value is not taken for the close's reason.
    KtStatusMark closing(status);
    errno = 0;
    // close comes first in the condition so that it runs even after a failed write. Its failure is
    // then not reported separately, and a system reason is added only when close gave no error
    // itself.
    if (!out.close() && ok) {
        if (!closing.errorSince() && errno != 0) KtAddSystemError(status, errno);
        ok = false;
    }
    if (!ok) KtAddError(status, kCannotWrite, path);
    return ok;
}
