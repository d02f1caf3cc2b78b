/*
 * Stores, copies and searches a node's dof entries, and translates between dof names and codes.
 * New entries come in through appendEntry, which fills the list's own slots first and then the
 * heap; cleanup later tells the two apart by address alone. Lookups scan in list order and the
 * first match wins. Limit lookups pass back and forth between list and entry: limitsOf finds an
 * entry, and an entry with a group asks that group's limitsOf in turn, until an entry without a
 * group supplies its own two floats.
 */
#include "skeleton/KaASFDofList.h"

#include <cfloat>
#include <cstddef>
#include <functional>
#include <iostream>
#include <new>
#include <type_traits>

namespace {

// Indexed by dof code. Codes start at 1, so place 0 is a filler that KaASFDofName never reads.
const char* const kDofNames[] = {nullptr, "tx", "ty", "tz", "rx", "ry", "rz", "l", "sx", "sy", "sz"};
const float kScaleVersion = 2.2f;

// limits() hands out the two bounds as one array.
static_assert(offsetof(KaASFDofEntry, upper) == offsetof(KaASFDofEntry, lower) + sizeof(float),
              "the limits of a dof entry must lie side by side");
// Entries in a list's own slots are never destroyed one by one.
static_assert(std::is_trivially_destructible<KaASFDofEntry>::value, "a dof entry must need no destructor");

}  // namespace

KaASFDofEntry::KaASFDofEntry() : lower(-FLT_MAX), upper(FLT_MAX) {}

KaASFDofEntry::KaASFDofEntry(KaASFDofList* g, int c, float lo, float hi)
    : group(g), code(c), lower(lo), upper(hi) {}

// The pointer leads into the entry that really holds the bounds, so writing through it on a group
// entry changes the limits for every user of that group. Groups must not refer to each other in a
// circle for the same code, or the lookup would never end.
float* KaASFDofEntry::limits() {
    if (!group) return &lower;
    return group->limitsOf(code);
}

const float* KaASFDofEntry::limits() const {
    if (!group) return &lower;
    // The group pointer is not const even in a const entry, so the cast is what selects the const
    // overload.
    return static_cast<const KaASFDofList*>(group)->limitsOf(code);
}

void KaASFDofEntry::printName(std::ostream& out) const {
    if (group)
        out << group->name;
    else
        out << KaASFDofName(code);
}

KaASFDofList::KaASFDofList() { entries.borrowStorage(m_addressSlots, kOwnSlots); }

// Delegating first gives the copy its own address slots; a memberwise copy would point into the
// other list's slots.
KaASFDofList::KaASFDofList(const KaASFDofList& other) : KaASFDofList() { *this = other; }

KaASFDofList& KaASFDofList::operator=(const KaASFDofList& other) {
    // Without this test, self-assignment would drop the entries before they could be copied.
    if (this == &other) return *this;
    dropEntries();
    name = other.name;
    for (int i = 0; i < other.entries.count(); ++i) {
        const KaASFDofEntry* e = other.entries[i];
        // Each entry is made anew, but its group pointer is shared, so the groups must outlive the
        // copy too. Six entries land as four in the slots and two on the heap, even if the source
        // held them all on the heap.
        appendEntry(e->group, e->code, e->lower, e->upper);
    }
    return *this;
}

KaASFDofList::~KaASFDofList() {
    for (int i = 0; i < entries.count(); ++i)
        if (!inOwnSlots(entries[i])) delete entries[i];
}

bool KaASFDofList::inOwnSlots(const KaASFDofEntry* entry) const {
    const KaASFDofEntry* first = reinterpret_cast<const KaASFDofEntry*>(m_entrySlots);
    // std::less orders unrelated pointers consistently, which a plain < does not promise for heap
    // addresses.
    std::less<const KaASFDofEntry*> before;
    return !before(entry, first) && before(entry, first + kOwnSlots);
}

void KaASFDofList::dropEntries() {
    for (int i = 0; i < entries.count(); ++i)
        if (!inOwnSlots(entries[i])) delete entries[i];
    entries.borrowStorage(m_addressSlots, kOwnSlots);
    // Without this reset, entries added after a clear would go to the heap although the slots are
    // free again.
    m_entrySlotsUsed = 0;
}

void KaASFDofList::clear() {
    dropEntries();
    name.release();
}

KaASFDofEntry* KaASFDofList::appendEntry(KaASFDofList* group, int code, float lower, float upper) {
    KaASFDofEntry* entry;
    // The slots have their own counter because append() adds entries without using one: after one
    // append() and four appendEntry() calls the count is 5 and the slots are just full.
    if (m_entrySlotsUsed < kOwnSlots)
        entry = ::new (static_cast<void*>(m_entrySlots + m_entrySlotsUsed++ * sizeof(KaASFDofEntry)))
            KaASFDofEntry(group, code, lower, upper);
    else
        entry = new KaASFDofEntry(group, code, lower, upper);
    entries.append(entry);
    return entry;
}

bool KaASFDofList::hasDof(int code) const { return indexOf(code) >= 0; }

int KaASFDofList::indexOf(int code) const {
    for (int i = 0; i < entries.count(); ++i)
        if (entries[i]->code == code) return i;
    return -1;
}

bool KaASFDofList::hasTranslation() const {
    for (int i = 0; i < entries.count(); ++i)
        if (entries[i]->code >= KaASFDofTx && entries[i]->code <= KaASFDofTz) return true;
    return false;
}

bool KaASFDofList::hasRotation() const {
    for (int i = 0; i < entries.count(); ++i)
        if (KaASFIsRotationDof(entries[i]->code)) return true;
    return false;
}

int KaASFDofList::numOwnDofs() const {
    int n = 0;
    for (int i = 0; i < entries.count(); ++i)
        if (!entries[i]->group) ++n;
    return n;
}

int KaASFDofList::numScaleDofs() const {
    int n = 0;
    for (int i = 0; i < entries.count(); ++i)
        if (entries[i]->code >= KaASFDofSx && entries[i]->code <= KaASFDofSz) ++n;
    return n;
}

bool KaASFDofList::hasOwnDofs() const { return numOwnDofs() > 0; }

// Fewer own entries than entries means at least one has a group; an empty list compares 0 with 0
// and gives false.
bool KaASFDofList::hasGroupDofs() const { return numOwnDofs() < entries.count(); }

bool KaASFDofList::usesGroup(const char* groupName) const {
    for (int i = 0; i < entries.count(); ++i) {
        const KaASFDofList* g = entries[i]->group;
        if (g && groupName && g->name == groupName) return true;
    }
    return false;
}

bool KaASFDofList::hasGroupDof(const char* groupName, int code) const {
    for (int i = 0; i < entries.count(); ++i) {
        const KaASFDofList* g = entries[i]->group;
        if (entries[i]->code == code && g && groupName && g->name == groupName) return true;
    }
    return false;
}

float* KaASFDofList::limitsOf(int code) {
    int i = indexOf(code);
    return i < 0 ? nullptr : entries[i]->limits();
}

const float* KaASFDofList::limitsOf(int code) const {
    int i = indexOf(code);
    return i < 0 ? nullptr : static_cast<const KaASFDofEntry*>(entries[i])->limits();
}

KtDArray<int> KaASFDofList::rotationAxes() const {
    KtDArray<int> axes;
    // Repeated rotations are kept, so entries rz, tx, rx give 3, 1.
    for (int i = 0; i < entries.count(); ++i)
        if (KaASFIsRotationDof(entries[i]->code)) axes.append(entries[i]->code - KaASFDofRx + 1);
    return axes;
}

int KaASFDofCode(const char* dofName, float version) {
    // Every dof name is one or two letters, told apart by the first and the
    // axis letter, ignoring case.
    if (!dofName || !dofName[0] || (dofName[1] && dofName[2])) return -1;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char kind = lower(dofName[0]);
    // For a one-letter name this reads the terminator, which is how "l" is told from "lx".
    const char axis = lower(dofName[1]);
    if (kind == 'l') return axis == '\0' ? KaASFDofLength : -1;
    const int offset = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
    if (offset < 0) return -1;
    if (kind == 't') return KaASFDofTx + offset;
    if (kind == 'r') return KaASFDofRx + offset;
    // "SY" gives 8 + 1 = 9 at version 2.2 and -1 at 2.1.
    if (kind == 's' && !(version < kScaleVersion)) return KaASFDofSx + offset;
    return -1;
}

KtStr KaASFDofName(int code) {
    if (code < 1 || code > 10) return KtStr();
    return KtStr(kDofNames[code]);
}

bool KaASFIsRotationDof(int code) { return code >= KaASFDofRx && code <= KaASFDofRz; }
