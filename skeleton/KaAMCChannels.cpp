// Channel lists of ASF nodes, and the by-channel check of an AMC motion
// against them.
#include "skeleton/KaAMCChannels.h"

#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char* const kMissingValues =
    "The following roots/bones do not specify expected %s values for one or more attributes: ";
const char* const kNoChannels =
    "The amc specifies a root/node named \"%s\" that doesn't have channels in the REFERENCE-ASF.";
const char* const kMoreChannels =
    "The ASF-REFERENCE specifies more channels for \"%s\" than exist in the amc for sample %d.";
const char* const kFewerChannels =
    "The ASF-REFERENCE specifies fewer channels for \"%s\" than exist in the amc for sample %d.";
const char* const kOrderDiffers =
    "The ASF-REFERENCE channel order for \"%s\" does not match sample %d of the amc.";
const char* const kWarnNoChannels =
    "The following bones are specified in the amc but don't have channels in the reference ASF: ";
const char* const kWarnMore =
    "The reference ASF specifies more channels for the following bones than exist in the AMC: ";
const char* const kWarnFewer =
    "The reference ASF specifies fewer channels for the following bones than exist in the AMC: ";
const char* const kWarnOrder =
    "The reference ASF channel order for the following bones do not match the AMC: ";

void WarnList(const char* heading, const std::set<KtStr>& names) {
    if (names.empty()) return;
    KtAddWarning(KtStr(heading) + KaJoinNames(names));
}

}  // namespace

void KaAddASFNodeChannels(std::map<KtStr, KtDArray<KtStr>>& table, const KaASFNode& node) {
    KtStr key = node.name.unset ? KtStr("root") : KtStr(node.name.value.c_str());
    if (table.count(key)) return;
    KtDArray<KtStr>& channels = table[key];
    for (int i = 0; i < node.dofs.count(); ++i) {
        int code = node.dofs.entries[i]->code;
        if (code >= 1 && code <= 10) channels.append(KaASFDofName(code));
    }
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next())
        if (*it.data()) channels.append((*it.data())->name);
}

void KaWarnMissingAttributeValues(const std::set<KtStr>& nodes, const char* typeName) {
    KtStr text;
    text.sprintf(kMissingValues, typeName);
    KtAddWarning(text + KaJoinNames(nodes));
}

KtStr KaJoinNames(const std::set<KtStr>& names) {
    KtStr out("");
    for (const KtStr& name : names) {
        if (out.length() > 0) out += " ";
        out += name;
    }
    return out;
}

void KaAMCMotion::checkASFReferenceChannels(const KaASFSkeleton& skeleton, bool warnOnly) {
    std::map<KtStr, KtDArray<KtStr>> table;
    for (int i = 0; i < skeleton.roots.count(); ++i) KaAddASFNodeChannels(table, *skeleton.roots[i]);
    for (int i = 0; i < skeleton.bones.count(); ++i) KaAddASFNodeChannels(table, *skeleton.bones[i]);
    std::set<KtStr> unknown, more, fewer, order;
    for (int s = 0; s < samples.count(); ++s) {
        const KaAMCSample& sample = samples[s];
        for (int g = 0; g < sample.groups.count(); ++g) {
            const KaAMCDOFGroup& group = sample.groups[g];
            KtStr name = group.nodeName ? *group.nodeName : KtStr("");
            auto it = table.find(name);
            if (it == table.end()) {
                if (!warnOnly) {
                    KtAddError(kNoChannels, name.c_str());
                    return;
                }
                unknown.insert(name);
                continue;
            }
            const KtDArray<KtStr>& channels = it->second;
            int n = group.values.count();
            if (n != channels.count()) {
                bool isMore = n < channels.count();
                if (!warnOnly) {
                    KtAddError(isMore ? kMoreChannels : kFewerChannels, name.c_str(), sample.number);
                    return;
                }
                (isMore ? more : fewer).insert(name);
            }
            int common = n < channels.count() ? n : channels.count();
            for (int v = 0; v < common; ++v) {
                if (group.values[v].channel == channels[v]) continue;
                if (!warnOnly) {
                    KtAddError(kOrderDiffers, name.c_str(), sample.number);
                    return;
                }
                order.insert(name);
                break;
            }
        }
    }
    if (!warnOnly) return;
    WarnList(kWarnNoChannels, unknown);
    WarnList(kWarnMore, more);
    WarnList(kWarnFewer, fewer);
    WarnList(kWarnOrder, order);
}
