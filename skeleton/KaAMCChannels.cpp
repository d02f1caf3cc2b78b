/*
 * Builds the channel name lists of skeleton nodes and the warning text that lists nodes. The lists
 * collect in a table owned by the caller, where the first node entered under a key wins.
 */
#include "skeleton/KaAMCChannels.h"

#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtStatus.h"

// Channel lists of ASF nodes and the warnings that name nodes.

namespace {

const char* const kMissingValues =
    "The following roots/bones do not specify expected %s values for one or more attributes: ";

}  // namespace

void KaAddASFNodeChannels(std::map<KtStr, KtDArray<KtStr>>& table, const KaASFNode& node) {
    KtStr key = node.name.unset ? KtStr("root") : KtStr(node.name.value.c_str());
    // Tested before table[key], which would create the entry: a second node of the same name adds
    // nothing to the first one's list.
    if (table.count(key)) return;
    KtDArray<KtStr>& channels = table[key];
    for (int i = 0; i < node.dofs.count(); ++i) {
        int code = node.dofs.entries[i]->code;
        if (code >= 1 && code <= 10) channels.append(KaASFDofName(code));
    }
    for (KtListIterator<KaASFAttr*> it(node.attributes); !it.atEnd(); it.next())
        if (*it.data()) channels.append((*it.data())->name);
}

void KaWarnMissingAttributeValues(const std::set<KtStr>& nodes, const char* typeName, KtStatus* status) {
    KtStr text;
    text.sprintf(kMissingValues, typeName);
    // An empty set still gives a warning, with no names after the colon.
    KtAddWarning(status, text + KaJoinNames(nodes));
}

KtStr KaJoinNames(const std::set<KtStr>& names) {
    KtStr out("");
    for (const KtStr& name : names) {
        if (out.length() > 0) out += " ";
        out += name;
    }
    return out;
}
