/*
 * Holds the in-memory side of AMC samples: copying and destroying them, sharing one block of value
 * storage between their groups, finding groups by node name and checking for non-finite numbers. A
 * sample finds a group through the node table it was bound to: the name is upper-cased, looked up
 * in the table's index, and the result indexes groups directly. Group order must therefore follow
 * name order, and rebuildIndex has to run after names change. The groups' values may lie in the
 * sample's own block, so they have to be dropped before that block is freed.
 */
#include "skeleton/KaAMCSample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCText.h"
#include "toolkit/core/KtStatus.h"

// The sample model: values, node lines, the node table and samples, with
// the checks for values no writer may write. Reading and writing are in
// KaAMCSampleReader.cpp and KaAMCSampleWriter.cpp.

namespace {

const char* const kBadChannel = "Channel \"%s\" of \"%s\" has an invalid floating point value.";
const char* const kBadBone = "Bone \"%s\" has an invalid floating point value.";
const char* const kBadSample = "Invalid floating point value in sample %d.";

// A group that isn't bound to a table yet is reported with an empty name.
const char* NameOf(const KaAMCDOFGroup& group) {
    return group.nodeName && !group.nodeName->isNull() ? group.nodeName->c_str() : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Values

KaAMCChannelValue::~KaAMCChannelValue() = default;

// A Float is tested after narrowing, as it may be finite as a double and still too large: 1e39
// passes as Double but is infinite as Float. Other types are not tested.
bool KaAMCChannelValue::isInvalidNumber() const {
    if (type == Float) return !std::isfinite(float(value));
    if (type == Double) return !std::isfinite(value);
    return false;
}

// ---------------------------------------------------------------------------
// Node lines

bool KaAMCDOFGroup::checkValues(const KaAMCHeader& header, KtStatus* status) const {
    bool reported = false;
    for (int i = 0; i < values.count(); ++i) {
        if (!values[i].isInvalidNumber()) continue;
        // By-channel messages name the channel, so each bad value gets its own. The positional
        // message names only the bone, and repeating it would add nothing, so the first bad value
        // ends the check.
        if (header.dataFormat == KaAMCHeader::FullySpecifiedByChannel) {
            KtAddError(status, kBadChannel, values[i].channel.isNull() ? "" : values[i].channel.c_str(),
                       NameOf(*this));
            reported = true;
        } else {
            KtAddError(status, kBadBone, NameOf(*this));
            return true;
        }
    }
    return reported;
}

// ---------------------------------------------------------------------------
// Node table

void KaAMCNodeNames::clear() {
    names.clear();
    indexByUpperName.clear();
    channelNames.clear();
}

void KaAMCNodeNames::rebuildIndex() {
    // Needed because emplace leaves existing keys alone, so old indices would otherwise survive.
    // The same behaviour makes the first of two equal names win: "Hips" at 0 and "HIPS" at 3 give
    // index 0.
    indexByUpperName.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        KtStr key(names[i]);
        key.toUpper();
        indexByUpperName.emplace(key, int(i));
    }
}

int KaAMCNodeNames::indexOf(const char* name) const {
    if (!name) return -1;
    // Must be upper-cased in the same way as the keys in rebuildIndex, or names would no longer
    // match.
    KtStr key(name);
    key.toUpper();
    auto it = indexByUpperName.find(key);
    return it == indexByUpperName.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------
// Samples

KaAMCSample::KaAMCSample(const KaAMCSample& other) { *this = other; }

KaAMCSample& KaAMCSample::operator=(const KaAMCSample& other) {
    // Without this, assigning a sample to itself would delete its tags before copying them.
    if (this == &other) return *this;
    destroyMeta();
    // The tag list is owned and therefore copied, while the node table below is only referred to
    // and stays shared by both samples.
    if (other.meta) meta = new KaTagValueList(*other.meta);
    nodes = other.nodes;
    number = other.number;
    timecodes.removeAll();
    timecodes.append(other.timecodes);
    groups = other.groups;
    return *this;
}

KaAMCSample::~KaAMCSample() {
    // Comes before the block is released, since the values may lie in it and hold strings that
    // need destroying.
    groups.freeElements();
    releaseValueBlock();
    timecodes.removeAll();
    destroyMeta();
}

void KaAMCSample::releaseValueBlock() {
    // Frees raw memory without running destructors. Resetting the pointer makes a second call
    // harmless.
    std::free(static_cast<void*>(m_valueBlock));
    m_valueBlock = nullptr;
}

void KaAMCSample::setValueCounts(const std::vector<int>& counts) {
    // Drops the old values while the block they borrow still exists.
    for (int i = 0; i < groups.count(); ++i) groups[i].values.setSize(0);
    releaseValueBlock();
    const size_t n = std::min(counts.size(), size_t(groups.count()));
    // Summed in 64 bits so that many large counts can't overflow an int. Negative counts are taken
    // as 0.
    long long total = 0;
    for (size_t i = 0; i < n; ++i) total += counts[i] > 0 ? counts[i] : 0;
    if (total == 0) return;
    void* block = total > 0x7fffffffLL ? nullptr : std::malloc(size_t(total) * sizeof(KaAMCChannelValue));
    if (!block) Kt_ArrayAllocationFailed(total, static_cast<long long>(sizeof(KaAMCChannelValue)));
    m_valueBlock = static_cast<KaAMCChannelValue*>(block);
    // Moves through the block as groups take their share. Counts of 3, 0 and 2 make a block of 5:
    // group 0 gets values 0 to 2, group 1 stays empty and group 2 gets values 3 and 4.
    KaAMCChannelValue* next = m_valueBlock;
    for (size_t i = 0; i < n; ++i) {
        if (counts[i] <= 0) continue;
        KtDArray<KaAMCChannelValue>& values = groups[int(i)].values;
        values.borrowStorage(next, counts[i]);
        values.setSize(counts[i]);
        next += counts[i];
    }
}

void KaAMCSample::destroyMeta() {
    if (!meta) return;
    // Pairs go from the last backwards, as they were built up.
    while (meta->count() > 0) meta->removeLast();
    delete meta;
    meta = nullptr;
}

void KaAMCSample::bindNames(const KaAMCNodeNames* table) {
    if (table) {
        int n = int(table->names.size());
        // A sample with fewer groups than names keeps the rest unbound
        // rather than being written past its end.
        if (n > groups.count()) n = groups.count();
        for (int i = 0; i < n; ++i) groups[i].nodeName = &table->names[size_t(i)];
    }
    // A null table is recorded too, after which findGroup returns null for any name.
    nodes = table;
}

void KaAMCSample::setGroups(const KtDArray<KaAMCDOFGroup>& from) {
    groups = from;
    // The copied groups bring the name pointers of their source, so they are bound again to this
    // sample's table.
    if (nodes) bindNames(nodes);
}

void KaAMCSample::setGroups(const KtList<KaAMCDOFGroup>& from) {
    groups.setSize(0);
    groups.setSize(from.count());
    int i = 0;
    for (KtListIterator<KaAMCDOFGroup> it(from); !it.atEnd(); it.next()) groups[i++] = *it.data();
    if (nodes) bindNames(nodes);
}

void KaAMCSample::setGroupCount(int n) { groups.setSize(n); }

bool KaAMCSample::checkValues(const KaAMCHeader& header, KtStatus* status) const {
    for (int i = 0; i < groups.count(); ++i) {
        // The first group that reports ends the check; later groups are not looked at.
        if (groups[i].checkValues(header, status)) {
            KtAddError(kBadSample, number);
            return true;
        }
    }
    return false;
}

KaAMCDOFGroup* KaAMCSample::findGroup(const char* name) {
    if (!nodes) return nullptr;
    int i = nodes->indexOf(name);
    // The table can have more names than this sample has groups, so a known name may still have no
    // group here.
    return i >= 0 && i < groups.count() ? &groups[i] : nullptr;
}

const KaAMCDOFGroup* KaAMCSample::findGroup(const char* name) const {
    // The cast is only there to share the lookup, which changes nothing in the sample.
    return const_cast<KaAMCSample*>(this)->findGroup(name);
}

// A fraction of exactly 0 doesn't count, and neither does the -1 that stands for none.
bool KaAMCSample::hasFractionalTimecode() const {
    for (KtListIterator<KaAMCTimecodeValue> it(timecodes); !it.atEnd(); it.next())
        if (it.data()->fraction > 0.0f) return true;
    return false;
}

int KaCompareAMCSampleNumbers(const KaAMCSample* a, const KaAMCSample* b) {
    // Compares instead of subtracting, since the difference of two distant numbers could overflow.
    return a->number < b->number ? -1 : a->number > b->number ? 1 : 0;
}

bool KaIsIntegerText(const KtStr& text, int* value) {
    return KaParseIntegerText(text.isNull() ? "" : text.c_str(), text.length(), value);
}
