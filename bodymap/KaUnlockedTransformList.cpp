/*
 * Fills, completes, searches and renumbers an ordered array of pointers to transforms. New
 * elements, made from a dof code or cloned, go in through insertTransform, while setTransform and
 * placeUnmappedTransforms rewrite slots and delete what they displace. The queries walk from the
 * front and dereference what they meet, so null entries must stay out, and list order decides
 * which of several transforms on one dof is found. Placement and the has... queries share one test
 * of what counts as mapped, IsMapped. Placement adds no missing dofs itself, which is why
 * addUnmappedTransforms appends them before calling it.
 */
#include "bodymap/KaUnlockedTransformList.h"

#include <vector>

namespace {

// Names the base so that its insert and append can be called qualified; the overloads of this
// class hide them.
typedef KtDArray<KaUnlockedTransform*> PointerArray;

// Axis slots of the dofs, and the chain along which unmapped dofs are
// placed: each follows the one before it.
enum { RxSlot = 0, RySlot = 1, RzSlot = 2, TxSlot = 3, TySlot = 4, TzSlot = 5 };

// A combination counts as mapped whatever ids it holds; a simple transform needs a non-zero id.
bool IsMapped(const KaUnlockedTransform& t) { return t.isCombination() || KaSimpleSysVarId(t) != 0; }

}  // namespace

// The base starts empty instead of being copied, so the elements arrive only as clones and no
// pointer is shared with `other`.
KaUnlockedTransformList::KaUnlockedTransformList(const KaUnlockedTransformList& other) : PointerArray() {
    appendClones(other);
}

KaUnlockedTransformList& KaUnlockedTransformList::operator=(const KaUnlockedTransformList& other) {
    // Without this test, self-assignment would empty the source before it could be cloned.
    if (this == &other) return *this;
    setSize(0);
    appendClones(other);
    return *this;
}

KaUnlockedTransformList::~KaUnlockedTransformList() {}

// The one way in for new elements. Dropping null here lets the callers pass on a factory's result
// unchecked. The append forms pass -1, which lies outside the list and so means the end; an index
// equal to count () ends there too.
void KaUnlockedTransformList::insertTransform(int index, KaUnlockedTransform* transform) {
    if (!transform) return;
    if (index >= 0 && index < count())
        PointerArray::insert(index, 1, transform);
    else
        PointerArray::append(transform);
}

void KaUnlockedTransformList::append(int code, int sysVarId) {
    insertTransform(-1, KaMakeTransform(code, sysVarId));
}

void KaUnlockedTransformList::append(int code, const KtDArray<int>& sysVarIds,
                                     const KtDArray<float>& coefficients, float constant) {
    insertTransform(-1, KaMakeCombTransform(code, sysVarIds, coefficients, constant));
}

void KaUnlockedTransformList::insert(int index, int code, int sysVarId) {
    insertTransform(index, KaMakeTransform(code, sysVarId));
}

void KaUnlockedTransformList::insert(int index, int code, const KtDArray<int>& sysVarIds,
                                     const KtDArray<float>& coefficients, float constant) {
    insertTransform(index, KaMakeCombTransform(code, sysVarIds, coefficients, constant));
}

void KaUnlockedTransformList::appendCopy(const KaUnlockedTransform& transform) {
    insertTransform(-1, KaCloneTransform(transform));
}

void KaUnlockedTransformList::appendClones(const KaUnlockedTransformList& other) {
    // Counted first: the other list may be this one.
    const int n = other.count();
    for (int i = 0; i < n; ++i)
        if (other[i]) appendCopy(*other[i]);
}

void KaUnlockedTransformList::setTransform(int index, const KaUnlockedTransform& transform) {
    if (index < 0 || index >= count()) return;
    KaUnlockedTransform* old = (*this)[index];
    (*this)[index] = KaCloneTransform(transform);
    // Deleted only after cloning, since `transform` may be the very element being replaced.
    // Pointers to the old element are invalid from here on.
    delete old;
}

void KaUnlockedTransformList::addUnmappedTransforms() {
    // Indexed directly by dof codes 1 to 6; entry 0 only fills the gap. A dof counts as present
    // whether its transform is mapped or not: with codes 1 and 6 in the list, 2, 3, 4 and 5 are
    // appended, each with id 0.
    bool present[7] = {false, false, false, false, false, false, false};
    for (int i = 0; i < count(); ++i) present[(*this)[i]->dofCode()] = true;
    for (int code = 1; code <= 6; ++code)
        if (!present[code]) append(code, 0);
    placeUnmappedTransforms();
}

// Builds the new order in `placed` and leaves the list untouched until the end, so the lookups
// below still see the original elements. For a list with mapped rz, tx and the other dofs
// unmapped, `placed` starts as rz, tx; ty and tz then go after tx, ry after rz and rx after ry,
// giving rz, ry, rx, tx, ty, tz.
void KaUnlockedTransformList::placeUnmappedTransforms() {
    std::vector<KaUnlockedTransform*> placed;
    for (int i = 0; i < count(); ++i)
        if (IsMapped(*(*this)[i])) placed.push_back((*this)[i]);

    // Each dof of the chain with its predecessor; the first goes in front.
    struct Step {
        int slot;
        bool mapped;
    };
    const Step chain[] = {{TxSlot, hasXTranslation()}, {TySlot, hasYTranslation()},
                          {TzSlot, hasZTranslation()}, {RzSlot, hasZRotation()},
                          {RySlot, hasYRotation()},    {RxSlot, hasXRotation()}};
    for (int s = 0; s < 6; ++s) {
        if (chain[s].mapped) continue;
        // As this dof has no mapped transform, the first one found is unmapped and not yet in
        // `placed`. A dof missing from the list is passed over.
        KaUnlockedTransform* t = findByAxisSlot(chain[s].slot);
        if (!t) continue;
        // After the nearest predecessor in the chain that stands in the
        // collection; in front when there is none.
        size_t at = 0;
        // A match sets `at` to at least 1, so 0 doubles as "none found yet" and ends the search at
        // the nearest predecessor. If that predecessor occurs twice, the place is after its first
        // occurrence.
        for (int p = s - 1; p >= 0 && at == 0; --p) {
            for (size_t j = 0; j < placed.size(); ++j) {
                if (placed[j]->axisSlot() == chain[p].slot) {
                    at = j + 1;
                    break;
                }
            }
        }
        placed.insert(placed.begin() + static_cast<long>(at), t);
    }

    // What was not taken is a second unmapped transform of a dof: nothing
    // refers to it any more.
    for (int i = 0; i < count(); ++i) {
        // An unmapped transform beside a mapped one of the same dof is not taken either, and is
        // deleted here as well. This has to run before the slots are overwritten, because they
        // hold the last pointers to these elements.
        bool kept = false;
        for (size_t j = 0; j < placed.size() && !kept; ++j) kept = placed[j] == (*this)[i];
        if (!kept) delete (*this)[i];
    }
    setSize(static_cast<int>(placed.size()));
    for (size_t j = 0; j < placed.size(); ++j) (*this)[static_cast<int>(j)] = placed[j];
}

// ---------------------------------------------------------------- queries

KaUnlockedTransform* KaUnlockedTransformList::findTransform(int kind, int axis) const {
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->kind == kind && (*this)[i]->axis == axis) return (*this)[i];
    return nullptr;
}

// These six ask for the exact simple kind, whereas findTransform (code) accepts combinations too.
KaUnlockedTransform* KaUnlockedTransformList::txTransform() const {
    return findTransform(KaUnlockedTransform::Translation, 0);
}
KaUnlockedTransform* KaUnlockedTransformList::tyTransform() const {
    return findTransform(KaUnlockedTransform::Translation, 1);
}
KaUnlockedTransform* KaUnlockedTransformList::tzTransform() const {
    return findTransform(KaUnlockedTransform::Translation, 2);
}
KaUnlockedTransform* KaUnlockedTransformList::rxTransform() const {
    return findTransform(KaUnlockedTransform::Rotation, 0);
}
KaUnlockedTransform* KaUnlockedTransformList::ryTransform() const {
    return findTransform(KaUnlockedTransform::Rotation, 1);
}
KaUnlockedTransform* KaUnlockedTransformList::rzTransform() const {
    return findTransform(KaUnlockedTransform::Rotation, 2);
}

namespace {

// 0 stands both for an absent transform and for an unmapped one; callers that must tell them apart
// need the pointer.
int IdOf(const KaUnlockedTransform* t) { return t ? KaSimpleSysVarId(*t) : 0; }

}  // namespace

int KaUnlockedTransformList::txSysVarId() const { return IdOf(txTransform()); }
int KaUnlockedTransformList::tySysVarId() const { return IdOf(tyTransform()); }
int KaUnlockedTransformList::tzSysVarId() const { return IdOf(tzTransform()); }
int KaUnlockedTransformList::rxSysVarId() const { return IdOf(rxTransform()); }
int KaUnlockedTransformList::rySysVarId() const { return IdOf(ryTransform()); }
int KaUnlockedTransformList::rzSysVarId() const { return IdOf(rzTransform()); }

KaUnlockedTransform* KaUnlockedTransformList::findTransform(int code) const {
    int axis = 0;
    int kindClass = 0;
    KaSplitDofCode(code, axis, kindClass);
    // Class 0 marks a code that names no dof; past this test, class 1 is a translation and
    // anything else a rotation.
    if (kindClass == 0) return nullptr;
    for (int i = 0; i < count(); ++i) {
        const KaUnlockedTransform* t = (*this)[i];
        if (t->axis == axis && (kindClass == 1 ? t->isTranslation() : t->isRotation())) return (*this)[i];
    }
    return nullptr;
}

KaUnlockedTransform* KaUnlockedTransformList::findByAxisSlot(int slot) const {
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->axisSlot() == slot) return (*this)[i];
    return nullptr;
}

// A translation on axis 1 gives 2, a rotation on axis 2 gives 6.
int KaUnlockedTransformList::dofCodeAt(int index) const {
    if (index < 0 || index >= count()) return -1;
    const KaUnlockedTransform* t = (*this)[index];
    if (t->isTranslation()) return t->axis + 1;
    if (t->isRotation()) return t->axis + 4;
    return t->axis;
}

// Gives six entries whatever the length of the list: with four transforms, the last two are -1.
void KaUnlockedTransformList::transformationOrder(KtList<int>& codes) const {
    codes.removeAll();
    for (int i = 0; i < 6; ++i) codes.append(dofCodeAt(i));
}

// The caller provides room for one entry per rotation in the list, which can be more than three
// when an axis repeats. Entries past the last rotation keep their old values.
void KaUnlockedTransformList::rotationOrder(int* axes) const {
    int n = 0;
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->isRotation()) axes[n++] = (*this)[i]->axis + 1;
}

void KaUnlockedTransformList::rotationOrder(KtArray<int>& axes) const {
    int n = 0;
    // Stops once `axes` is full, so surplus rotations are left out; with fewer rotations the
    // remaining entries stay as they were.
    for (int i = 0; i < count() && n < axes.count(); ++i)
        if ((*this)[i]->isRotation()) axes[n++] = (*this)[i]->axis + 1;
}

void KaUnlockedTransformList::rotationOrderOfFirstSix(KtArray<int>& axes) const {
    int n = 0;
    for (int i = 0; i < 6 && n < axes.count(); ++i) {
        const int code = dofCodeAt(i);
        // Also filters out the -1 that dofCodeAt gives when the list is shorter than six; codes 4,
        // 5, 6 become 1, 2, 3.
        if (code >= 4 && code <= 6) axes[n++] = code - 3;
    }
}

void KaUnlockedTransformList::mappedRotationOrder(KtDArray<int>& axes) const {
    axes.setSize(0);
    // The flags belong to axes, not to single transforms: an unmapped x rotation is still listed
    // when another x rotation is mapped, so an axis can appear twice.
    const bool mapped[3] = {hasXRotation(), hasYRotation(), hasZRotation()};
    for (int i = 0; i < count(); ++i) {
        const KaUnlockedTransform* t = (*this)[i];
        if (t->isRotation() && t->axis >= 0 && t->axis <= 2 && mapped[t->axis]) axes.append(t->axis + 1);
    }
}

namespace {

// A mapped transform of the class (translation or rotation) on the axis;
// any axis when `axis` is -1.
bool HasMapped(const KaUnlockedTransformList& list, bool rotation, int axis) {
    for (int i = 0; i < list.count(); ++i) {
        const KaUnlockedTransform* t = list[i];
        if ((rotation ? t->isRotation() : t->isTranslation()) && (axis < 0 || t->axis == axis) &&
            IsMapped(*t))
            return true;
    }
    return false;
}

}  // namespace

bool KaUnlockedTransformList::hasXRotation() const { return HasMapped(*this, true, 0); }
bool KaUnlockedTransformList::hasYRotation() const { return HasMapped(*this, true, 1); }
bool KaUnlockedTransformList::hasZRotation() const { return HasMapped(*this, true, 2); }
bool KaUnlockedTransformList::hasRotation() const { return HasMapped(*this, true, -1); }
bool KaUnlockedTransformList::hasXTranslation() const { return HasMapped(*this, false, 0); }
bool KaUnlockedTransformList::hasYTranslation() const { return HasMapped(*this, false, 1); }
bool KaUnlockedTransformList::hasZTranslation() const { return HasMapped(*this, false, 2); }
bool KaUnlockedTransformList::hasTranslation() const { return HasMapped(*this, false, -1); }

namespace {

// Which transforms an id collection takes.
enum Selection { AllKinds, Translations, Rotations };

// Appends to whatever `ids` already holds, so one array can gather the ids of several lists.
void AppendIds(const KaUnlockedTransformList& list, Selection which, KtDArray<int>& ids) {
    for (int i = 0; i < list.count(); ++i) {
        const KaUnlockedTransform* t = list[i];
        if (which == Translations && !t->isTranslation()) continue;
        if (which == Rotations && !t->isRotation()) continue;
        const KtDArray<int> own = t->sysVarIds();
        for (int j = 0; j < own.count(); ++j) ids.append(own[j]);
    }
}

}  // namespace

void KaUnlockedTransformList::appendSysVarIds(KtDArray<int>& ids) const { AppendIds(*this, AllKinds, ids); }

void KaUnlockedTransformList::appendTranslationSysVarIds(KtDArray<int>& ids) const {
    AppendIds(*this, Translations, ids);
}

void KaUnlockedTransformList::appendRotationSysVarIds(KtDArray<int>& ids) const {
    AppendIds(*this, Rotations, ids);
}

// `out` is added to, not cleared, and receives the list's own pointers, which are valid only as
// long as those elements live.
void KaUnlockedTransformList::transformsUsingSysVar(int id, KtList<const KaUnlockedTransform*>& out) const {
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->usesSysVar(id)) out.append((*this)[i]);
}

bool KaUnlockedTransformList::usesSysVar(int id) const {
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->usesSysVar(id)) return true;
    return false;
}

// Each stored id is looked up once by its old value, so permutations work in a single pass: with
// newIds = {2, 1}, ids 1 and 2 swap. Id 0 is below the range, so unmapped transforms stay
// unmapped.
void KaUnlockedTransformList::renumberSysVarIds(const KtDArray<int>& newIds) {
    const int n = newIds.count();
    for (int i = 0; i < count(); ++i) {
        KaUnlockedTransform* t = (*this)[i];
        // A combination is edited in place, id by id; its coefficients and constant are not
        // touched.
        if (KaSysVarComb* comb = KaSysVarCombOf(t)) {
            for (int j = 0; j < comb->sysVarIds.count(); ++j) {
                const int k = comb->sysVarIds[j];
                if (k >= 1 && k <= n) comb->sysVarIds[j] = newIds[k - 1];
            }
        } else if (t->isSimple()) {
            const int k = KaSimpleSysVarId(*t);
            if (k >= 1 && k <= n) t->setSysVarId(newIds[k - 1]);
        }
    }
}
