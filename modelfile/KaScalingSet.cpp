/*
 * Keeps owned scaling objects in an array whose index is the body id, so lookup is a bounds check
 * and a null test, and a gap in the ids is just an empty slot. Growth goes through one helper,
 * which add and moveScaling share. Copying is deep: assign rebuilds this set from another, and
 * combine starts from such a copy and adds shifted copies of the second set's scalings. The record
 * count is a separate number that only assign and combine change after construction, so the other
 * operations leave it out of step with the occupied slots.
 */
#include "modelfile/KaScalingSet.h"

#include <algorithm>
#include <climits>

#include "bodymap/KaUnlockedBodyMap.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kAlreadyThere[] = "There is already a body scaling for body %d.";
const char kTwoScalings[] = "Combining would result in two scalings for body %d";
const char kInvalidCombinedId[] = "Combining would result in an invalid body id %d";

// Grows the array with empty slots so that `index` exists.
void MakeSlot(KtDArray<KaBodyScaling*>& scalings, int index) {
    // The test matters: setting the size for a lower index would shrink the array and drop the
    // pointers above it.
    if (index >= scalings.count()) scalings.setSize(index + 1, nullptr);
}

}  // namespace

KaScalingSet::KaScalingSet() : numScalings(0), bodyIdOffset(0) {}

KaScalingSet::~KaScalingSet() { clear(); }

bool KaScalingSet::hasScaling(int bodyId) const { return bodyId < scalings.count() && scalings[bodyId]; }

int KaScalingSet::lastBodyId() const {
    // Stops above slot 0, so a scaling stored there is not reported.
    for (int i = scalings.count() - 1; i >= 1; --i)
        if (scalings[i]) return i;
    return 0;
}

bool KaScalingSet::add(const KaBodyScaling& scaling, KtStatus* status) {
    const int id = scaling.bodyId;
    // A slot beyond the end cannot be taken, so only an existing one is tested for a duplicate.
    if (id >= scalings.count()) {
        MakeSlot(scalings, id);
    } else if (scalings[id]) {
        KtAddError(status, kAlreadyThere, id);
        return false;
    }
    scalings[id] = new KaBodyScaling(scaling);
    return true;
}

void KaScalingSet::replace(const KaBodyScaling& scaling) {
    if (scaling.bodyId < scalings.count()) remove(scaling.bodyId);
    // The slot is free now, so the add cannot fail.
    (void)add(scaling, &KtGlobalStatus);
}

void KaScalingSet::remove(int bodyId) {
    KaBodyScaling* old = scalings[bodyId];
    scalings[bodyId] = nullptr;
    delete old;
}

void KaScalingSet::moveScaling(int from, int to) {
    // Without this return the last line would null the only pointer to the scaling.
    if (from == to) return;
    MakeSlot(scalings, to);
    scalings[to] = scalings[from];
    scalings[to]->bodyId = to;
    scalings[from] = nullptr;
}

void KaScalingSet::clear() {
    for (int i = 0; i < scalings.count(); ++i) delete scalings[i];
    scalings.setSize(0);
    clearIncludes();
}

void KaScalingSet::clearIncludes() { includes.deleteAll(); }

void KaScalingSet::addInclude(const KtStr& fileName, int offset) {
    includes.append(new KaScalingInclude{fileName, offset});
}

void KaScalingSet::assign(const KaScalingSet& other) {
    // Clearing first would destroy the source when a set is assigned to itself.
    if (this == &other) return;
    clear();
    numScalings = other.numScalings;
    scalings.setSize(other.scalings.count(), nullptr);
    for (int i = 0; i < other.scalings.count(); ++i)
        if (other.scalings[i]) scalings[i] = new KaBodyScaling(*other.scalings[i]);
    includes.appendClones(other.includes);
}

bool KaScalingSet::combine(const KaScalingSet& a, const KaScalingSet& b, int offset) {
    if (&b == this) {
        // b would be gone once this set has become a.
        KaScalingSet copy;
        copy.assign(b);
        return combine(a, copy, offset);
    }
    assign(a);
    // With scalings at 1 and 3 in a, a negative offset becomes 3, so body 2 of b lands at 5.
    if (offset < 0) offset = a.lastBodyId();
    int n = numScalings;
    for (int i = 0; i < b.scalings.count(); ++i) {
        if (!b.scalings[i]) continue;
        // In a wider type: an id and an offset near the int limit must not
        // wrap round to a valid-looking id.
        const long long shifted = static_cast<long long>(b.scalings[i]->bodyId) + offset;
        if (shifted > KaMaxBodyId || shifted < 0) {
            // The clamp serves the message alone, which prints an int.
            KtAddError(kInvalidCombinedId, static_cast<int>(std::min<long long>(shifted, INT_MAX)));
            return false;
        }
        const int id = static_cast<int>(shifted);
        if (id < scalings.count() && scalings[id]) {
            KtAddError(kTwoScalings, id);
            return false;
        }
        // The id is changed on a local copy, so b stays untouched; add then makes the owned copy.
        KaBodyScaling moved(*b.scalings[i]);
        moved.bodyId = id;
        if (!add(moved, &KtGlobalStatus)) return false;
        ++n;
    }
    // Set only once every scaling is in, so an early return keeps a's count.
    numScalings = n;
    return true;
}

bool KaScalingSet::operator==(const KaScalingSet& other) const {
    // Array sizes count too: an extra empty slot at the end makes two sets differ.
    if (numScalings != other.numScalings || scalings.count() != other.scalings.count()) return false;
    if (!KtPointeesEqual(scalings, other.scalings)) return false;
    if (includes.count() != other.includes.count()) return false;
    KtListIterator<KaScalingInclude*> a(includes);
    KtListIterator<KaScalingInclude*> b(other.includes);
    for (; !a.atEnd() && !b.atEnd(); a.next(), b.next()) {
        const KaScalingInclude* x = *a.data();
        const KaScalingInclude* y = *b.data();
        // Two null records match; one null against a real record does not.
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (x->fileName != y->fileName || x->bodyIdOffset != y->bodyIdOffset) return false;
    }
    return true;
}
