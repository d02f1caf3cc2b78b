/*
 * Keeps body maps in an owning list with an index by body id beside it, and edits, merges, queries
 * and compares them. Whatever adds, renames or deletes a body map must update both: the list gives
 * the order and the ownership, the index only a quick lookup. The list may hold maps the index
 * lacks, those with an id out of range or a repeated one. numSysVars is a stored count that
 * changes to a body map do not refresh by themselves; updateNumSysVars recomputes it from the ids
 * found in body maps and sliders.
 */
#include "bodymap/KaMapping.h"

#include <algorithm>
#include <climits>
#include <set>

#include "toolkit/core/KtStatus.h"

namespace {

const char kOverlappingIds[] = "The resulting mapping would have overlapping system variable ids.";
const char kInvalidBodyId[] = "The resulting body id %d would be invalid.";
const char kInvalidSysVarId[] = "The resulting system variable id %lld would be invalid.";
const char kTwoMappings[] = "The resulting mapping would contain two mappings for body id %d.";
const char kMismatchByName[] = "The transformations do not match for body \"%s\".";
const char kMismatchById[] = "The transformations do not match for body with id of %d.";
const char kExtraByName[] = "The source model has extra transformations for body \"%s\".";
const char kExtraById[] = "The source model has extra transformations for body with id of %d.";

// A node's item is a cell that holds the body map pointer, hence the second dereference.
KaUnlockedBodyMap* Item(const KtDLListNode* node) {
    return *static_cast<KaUnlockedBodyMap* const*>(node->item);
}

// Calls fn (body map) for every body map of the list, in list order.
template <class Fn>
void ForEachBodyMap(const KtList<KaUnlockedBodyMap*>& list, Fn fn) {
    // The list holds pointers, so fn gets a modifiable body map even from a const list.
    for (KtListIterator<KaUnlockedBodyMap*> it(list); !it.atEnd(); it.next()) fn(**it.data());
}

// Removes from the list and deletes every body map for which `doomed` is
// true; gone (body map) is called before each is deleted.
template <class Pred, class Gone>
void DeleteBodyMapsIf(KtList<KaUnlockedBodyMap*>& list, Pred doomed, Gone gone) {
    KtDLListCursor cursor(list);
    while (!cursor.atEnd() && cursor.current()) {
        KaUnlockedBodyMap** cell = static_cast<KaUnlockedBodyMap**>(cursor.data());
        KaUnlockedBodyMap* bodyMap = *cell;
        if (doomed(*bodyMap)) {
            cursor.remove();
            // Called while the body map still exists, because unstore reads its bodyId.
            gone(bodyMap);
            // Two blocks are freed: the cell that held the pointer in the list, then the body map
            // itself.
            delete cell;
            delete bodyMap;
        }
        cursor.next();
    }
}

// Calls fn (int& id) for every system-variable id a body map holds: its
// simple and combination transform ids, attribute ids and scale ids, 0
// (none) included. Everything that moves ids goes through here, so that no
// kind of reference is left behind.
template <class Fn>
void ForEachSysVarIdOf(KaUnlockedBodyMap& bodyMap, Fn fn) {
    for (int i = 0; i < bodyMap.count(); ++i) {
        KaUnlockedTransform* t = bodyMap[i];
        // The kind decides which cast is valid. A transform that is neither a translation, a
        // rotation nor a combination passes no id to fn.
        if (t->kind == KaUnlockedTransform::Translation) {
            fn(static_cast<KaTranslation*>(t)->sysVarId);
        } else if (t->kind == KaUnlockedTransform::Rotation) {
            fn(static_cast<KaRotation*>(t)->sysVarId);
        } else if (KaSysVarComb* comb = KaSysVarCombOf(t)) {
            for (int j = 0; j < comb->sysVarIds.count(); ++j) fn(comb->sysVarIds[j]);
        }
    }
    for (int i = 0; i < bodyMap.attributes.count(); ++i) fn(bodyMap.attributes[i].sysVarId);
    for (int& id : bodyMap.scaleSysVarIds) fn(id);
}

// Every id of the mapping, body maps and sliders, passes through fn.
template <class Fn>
void ForEachSysVarIdOf(KaMapping& mapping, Fn fn) {
    ForEachBodyMap(mapping.bodyMaps, [&fn](KaUnlockedBodyMap& bodyMap) { ForEachSysVarIdOf(bodyMap, fn); });
    for (KaMapping::SliderGroup& group : mapping.sliderGroups)
        for (KaMapping::Slider& slider : group.sliders) fn(slider.sysVarId);
}

int MaxSliderId(const KaMapping& mapping) {
    // Starting from 0 gives 0 for a mapping without sliders and ignores negative ids.
    int most = 0;
    for (const KaMapping::SliderGroup& group : mapping.sliderGroups)
        for (const KaMapping::Slider& slider : group.sliders) most = std::max(most, slider.sysVarId);
    return most;
}

}  // namespace

// --------------------------------------------------- construction, copying

KaMapping::KaMapping() : objectTag(ObjectTag), numSysVars(0) {}

// Copies the body maps, so the caller keeps its own. The count set here is the number of distinct
// ids, not the largest: ids 2, 5 and 5 give 2, where updateNumSysVars would give 5.
KaMapping::KaMapping(const KtList<KaUnlockedBodyMap*>& list) : KaMapping() {
    std::vector<int> seen;
    ForEachBodyMap(list, [&seen](const KaUnlockedBodyMap& bodyMap) {
        KtDArray<int> ids;
        bodyMap.appendSysVarIds(ids);
        for (int i = 0; i < ids.count(); ++i)
            if (std::find(seen.begin(), seen.end(), ids[i]) == seen.end()) seen.push_back(ids[i]);
    });
    numSysVars = static_cast<int>(seen.size());
    ForEachBodyMap(list, [this](const KaUnlockedBodyMap& bodyMap) { addBodyMap(bodyMap); });
}

// The default constructor runs first, so that the clear() inside assign meets an initialised,
// empty mapping.
KaMapping::KaMapping(const KaMapping& other) : KaMapping() { assign(other); }

KaMapping& KaMapping::operator=(const KaMapping& other) {
    assign(other);
    return *this;
}

KaMapping::~KaMapping() {
    clear();
    objectTag = 0;
}

void KaMapping::assign(const KaMapping& other) {
    // Without this return, clear() would destroy the source before it is copied.
    if (this == &other) return;
    clear();
    // Set after clear(), which zeroes it, and copied rather than computed, since addBodyMap does
    // not touch the count.
    numSysVars = other.numSysVars;
    ForEachBodyMap(other.bodyMaps, [this](const KaUnlockedBodyMap& bodyMap) { addBodyMap(bodyMap); });
    sliderGroups = other.sliderGroups;
    materialTextureIndexMaps.append(other.materialTextureIndexMaps);
    // Each record is duplicated because every mapping deletes its own includes; shared pointers
    // would be deleted twice.
    for (KtListIterator<Include*> it(other.includes); !it.atEnd(); it.next())
        includes.append(new Include(**it.data()));
}

void KaMapping::clear() {
    while (KtDLListNode* last = bodyMaps.lastNode()) {
        KaUnlockedBodyMap* bodyMap = Item(last);
        // The index entry goes before the body map is deleted, since unstore reads its bodyId and
        // storedAt would otherwise return a dangling pointer.
        unstore(bodyMap);
        bodyMaps.removeLast();
        delete bodyMap;
    }
    numSysVars = 0;
    sliderGroups.clear();
    materialTextureIndexMaps.removeAll();
    clearIncludes();
}

void KaMapping::clearIncludes() { includes.deleteAll(); }

// ---------------------------------------------------------------- body maps

KaUnlockedBodyMap* KaMapping::storedAt(int bodyId) const {
    // Any int may be asked for: an id outside the index gives null, as does a gap inside it.
    if (bodyId < 0 || bodyId >= bodyMapsById.count()) return nullptr;
    return bodyMapsById[bodyId];
}

void KaMapping::store(KaUnlockedBodyMap* bodyMap) {
    const int id = bodyMap->bodyId;
    // A body map with such an id stays in the list, where the walks still reach it, but storedAt
    // does not find it.
    if (id < 0 || id > KaMaxBodyId) return;
    // New slots are filled with null: storing id 7 in an index of 3 entries makes it 8 long, with
    // entries 3 to 6 null.
    if (id >= bodyMapsById.count()) bodyMapsById.setSize(id + 1, nullptr);
    // When two body maps have the same id, the one stored last holds the entry.
    bodyMapsById[id] = bodyMap;
}

void KaMapping::unstore(const KaUnlockedBodyMap* bodyMap) {
    const int id = bodyMap->bodyId;
    // Compares the pointer, not just the id, so removing a repeated body map leaves the entry of
    // the one that holds it.
    if (storedAt(id) == bodyMap) bodyMapsById[id] = nullptr;
}

// Takes ownership: the mapping deletes the body map later. A null pointer is ignored.
void KaMapping::add(KaUnlockedBodyMap* bodyMap) {
    if (!bodyMap) return;
    bodyMaps.append(bodyMap);
    store(bodyMap);
}

// Leaves numSysVars alone, so a caller that adds many maps can set the count once at the end.
void KaMapping::addBodyMap(const KaUnlockedBodyMap& bodyMap) { add(new KaUnlockedBodyMap(bodyMap)); }

void KaMapping::addBodyMapAndUpdate(const KaUnlockedBodyMap& bodyMap) {
    addBodyMap(bodyMap);
    updateNumSysVars();
}

void KaMapping::changeBodyId(int oldId, int newId) {
    KaUnlockedBodyMap* bodyMap = storedAt(oldId);
    if (oldId == newId || !bodyMap) return;
    // Cleared while the old id is still known; store then files the map under its new bodyId. It
    // replaces whatever entry newId had, so the caller should pick a free id.
    bodyMapsById[oldId] = nullptr;
    bodyMap->bodyId = newId;
    store(bodyMap);
}

void KaMapping::deleteBodyMap(int bodyId) {
    // Matches on the list rather than the index, so a body map whose id the index cannot hold is
    // found too. numSysVars stays as it was.
    DeleteBodyMapsIf(
        bodyMaps, [bodyId](const KaUnlockedBodyMap& b) { return b.bodyId == bodyId; },
        [this](const KaUnlockedBodyMap* b) { unstore(b); });
}

void KaMapping::deleteUnmappedBodyMaps() {
    // Only the presence of a translation or rotation is asked about; attributes and scale ids are
    // not consulted.
    DeleteBodyMapsIf(
        bodyMaps, [](const KaUnlockedBodyMap& b) { return !b.hasTranslation() && !b.hasRotation(); },
        [this](const KaUnlockedBodyMap* b) { unstore(b); });
}

void KaMapping::addInclude(const KtStr& fileName, int bodyIdOffset, int sysVarIdOffset) {
    Include* record = new Include;
    record->fileName = fileName;
    record->bodyIdOffset = bodyIdOffset;
    record->sysVarIdOffset = sysVarIdOffset;
    includes.append(record);
}

// ---------------------------------------------------------------- variables

int KaMapping::maxSysVarId() const {
    // Covers body maps only, and is 0 when they use no variable; updateNumSysVars adds the
    // sliders.
    int most = 0;
    ForEachBodyMap(bodyMaps, [&most](KaUnlockedBodyMap& bodyMap) {
        ForEachSysVarIdOf(bodyMap, [&most](int& id) { most = std::max(most, id); });
    });
    return most;
}

// Takes the largest id, not the number of ids in use: ids 1, 2 and 7 give 7, so that no id lies
// beyond the count.
void KaMapping::updateNumSysVars() { numSysVars = std::max(maxSysVarId(), MaxSliderId(*this)); }

void KaMapping::renumberSysVarIds(const KtDArray<int>& newIds) {
    // The table is indexed by old id minus 1: with {3, 1, 2}, id 1 becomes 3 and id 2 becomes 1.
    // Each reference is visited once, so swaps do not chain. Ids of 0 and ids beyond the table
    // stay, and numSysVars is not refreshed.
    ForEachSysVarIdOf(*this, [&newIds](int& id) {
        if (id >= 1 && id <= newIds.count()) id = newIds[id - 1];
    });
}

KtDArray<int> KaMapping::compactSysVarIds() {
    // The ids in use decide the renumbering by their rank, so nothing is
    // sized from the count the mapping claims or from how large an id is.
    std::vector<int> used;
    ForEachSysVarIdOf(*this, [&used](int& id) {
        if (id >= 1) used.push_back(id);
    });
    // Sorting and dropping repeats makes an id's position its rank: uses of 7, 3, 7 and 12 leave
    // {3, 7, 12}, so below 3 becomes 1, 7 becomes 2 and 12 becomes 3.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    ForEachSysVarIdOf(*this, [&used](int& id) {
        if (id >= 1) id = static_cast<int>(std::lower_bound(used.begin(), used.end(), id) - used.begin()) + 1;
    });
    updateNumSysVars();
    // Entry n of the result is the former id of the variable now numbered n + 1.
    KtDArray<int> oldIds;
    for (int id : used) oldIds.append(id);
    return oldIds;
}

bool KaMapping::setMerged(const KaMapping& base, const KaMapping& sub, int bodyIdOffset, int sysVarIdOffset) {
    // The sub-mapping must be a different object from this one, because assign overwrites this
    // mapping before sub is read.
    assign(base);
    clearIncludes();
    return KaMergeSubMapping(*this, sub, bodyIdOffset, sysVarIdOffset);
}

bool KaMergeSubMapping(KaMapping& mapping, const KaMapping& sub, int bodyIdOffset, int sysVarIdOffset) {
    // A negative offset asks for the sub-mapping's variables to follow directly after the
    // mapping's own.
    const long long offset = sysVarIdOffset < 0 ? mapping.numSysVars : sysVarIdOffset;
    // Ids the sub-mapping uses beyond the count it claims move with it too,
    // so that none of them lands on one of the mapping's own variables.
    const int subCount = std::max(sub.numSysVars, sub.maxSysVarId());
    // Variable 1 lands on 1 + offset, which must lie past the mapping's count: with 10 variables,
    // offset 9 would hit variable 10 and is refused, while offset 10 starts at 11. A sub-mapping
    // without variables passes with any offset.
    if (subCount > 0 && 1 + offset <= mapping.numSysVars) {
        KtAddError(kOverlappingIds);
        return false;
    }
    // Summed in 64 bits so that the test itself cannot overflow; passing it means every shifted id
    // fits an int.
    if (subCount + offset > INT_MAX) {
        KtAddError(kInvalidSysVarId, subCount + offset);
        return false;
    }
    bool ok = true;
    // Stops at the first error. Body maps added before it stay and numSysVars is not updated, so
    // after false the mapping is partly merged.
    for (KtListIterator<KaUnlockedBodyMap*> it(sub.bodyMaps); ok && !it.atEnd(); it.next()) {
        const KaUnlockedBodyMap& source = **it.data();
        const long long newId = static_cast<long long>(source.bodyId) + bodyIdOffset;
        if (newId < 1 || newId > KaMaxBodyId) {
            // The id is clamped to the int range only for the message, whose format takes an int.
            KtAddError(kInvalidBodyId,
                       static_cast<int>(std::max<long long>(std::min<long long>(newId, INT_MAX), INT_MIN)));
            ok = false;
        } else if (newId < mapping.bodyMapsById.count() && mapping.bodyMapsById[static_cast<int>(newId)]) {
            // An id already in the index is refused here, because addBodyMap would accept it and
            // take over the entry.
            KtAddError(kTwoMappings, static_cast<int>(newId));
            ok = false;
        } else {
            // Both ids are changed in a copy, which leaves the sub-mapping as it was.
            KaExtBodyMap copy(source);
            copy.bodyId = static_cast<int>(newId);
            KaOffsetSysVarIds(copy, subCount, offset);
            mapping.addBodyMap(copy);
        }
    }
    if (ok) mapping.updateNumSysVars();
    return ok;
}

void KaOffsetSysVarIds(KaUnlockedBodyMap& bodyMap, int upTo, long long offset) {
    // The lower bound keeps 0 meaning no variable. With upTo 4 and offset 10, id 3 becomes 13 and
    // id 5 stays. The caller ensures that upTo + offset fits an int, as the merge does beforehand.
    ForEachSysVarIdOf(bodyMap, [upTo, offset](int& id) {
        if (id >= 1 && id <= upTo) id = static_cast<int>(id + offset);
    });
}

// ------------------------------------------------------------ slider groups

KaMapping::SliderGroup* KaMapping::findSliderGroup(const KtStr& name) {
    // The first group of that name wins. The pointer leads into the vector, so adding or removing
    // groups can make it stale.
    for (SliderGroup& group : sliderGroups)
        if (group.name == name) return &group;
    return nullptr;
}

const KaMapping::SliderGroup* KaMapping::findSliderGroup(const KtStr& name) const {
    // The search it borrows only reads, and the result is const again.
    return const_cast<KaMapping*>(this)->findSliderGroup(name);
}

int KaMapping::sliderSysVarId(const KtStr& slider, const char* group) const {
    // Looks on in later groups of the same name when one lacks the slider, so it can find more
    // than a search in findSliderGroup's result. 0 means not found.
    for (const SliderGroup& g : sliderGroups) {
        if (!(g.name == group)) continue;
        for (const Slider& s : g.sliders)
            if (s.name == slider) return s.sysVarId;
    }
    return 0;
}

void KaMapping::removeSliderGroups(const KtStr& name) {
    // Removes every group of that name and keeps the order of the others. numSysVars stays, even
    // if a removed slider had the largest id.
    sliderGroups.erase(std::remove_if(sliderGroups.begin(), sliderGroups.end(),
                                      [&name](const SliderGroup& g) { return g.name == name; }),
                       sliderGroups.end());
}

// ------------------------------------------------------- bodies, variables

void KaMapping::bodyIds(KtDArray<int>& out) const {
    out.setSize(0);
    // Ids come in list order, repeats included.
    ForEachBodyMap(bodyMaps, [&out](const KaUnlockedBodyMap& b) { out.append(b.bodyId); });
}

void KaMapping::bodyIdsUsingSysVar(KtDArray<int>& out, int id) const {
    out.setSize(0);
    // 0 stands for no variable, so no body counts as using it.
    if (id == 0) return;
    ForEachBodyMap(bodyMaps, [&out, id](const KaUnlockedBodyMap& b) {
        if (b.usesSysVar(id)) out.append(b.bodyId);
    });
}

void KaMapping::transformsUsingSysVar(KtList<const KaUnlockedTransform*>& out, int id) const {
    // Appends to what out already holds, unlike bodyIdsUsingSysVar, which empties it first.
    ForEachBodyMap(bodyMaps, [&out, id](const KaUnlockedBodyMap& b) { b.transformsUsingSysVar(id, out); });
}

void KaMapping::usedSysVarIds(KtDArray<int>& out) const {
    // Only body maps are read, so an id that just a slider uses is not in the result, which comes
    // out ascending and without repeats.
    KtDArray<int> all;
    ForEachBodyMap(bodyMaps, [&all](const KaUnlockedBodyMap& b) { b.appendSysVarIds(all); });
    all.sort(KaCompareInts, 0, 0, all.count() - 1);
    all.unique();
    out = all;
}

namespace {

// Calls fn (body map) for every transform other than `transform` that uses
// one of its ids, once per id it shares.
template <class Fn>
void ForEachSharer(const KtList<KaUnlockedBodyMap*>& list, const KaUnlockedTransform& transform, Fn fn) {
    const KtDArray<int> ids = transform.sysVarIds();
    for (int i = 0; i < ids.count(); ++i) {
        ForEachBodyMap(list, [&](const KaUnlockedBodyMap& b) {
            // The transform is excluded by address, so it must be the mapping's own object; a copy
            // would be found to share with its original.
            for (int j = 0; j < b.count(); ++j)
                if (b[j] != &transform && b[j]->usesSysVar(ids[i])) fn(b);
        });
    }
}

}  // namespace

bool KaMapping::sharesSysVar(const KaUnlockedTransform& transform) const {
    bool shared = false;
    ForEachSharer(bodyMaps, transform, [&shared](const KaUnlockedBodyMap&) { shared = true; });
    return shared;
}

void KaMapping::bodyIdsSharingSysVars(KtDArray<int>& out, const KaUnlockedTransform& transform) const {
    out.setSize(0);
    ForEachSharer(bodyMaps, transform, [&out](const KaUnlockedBodyMap& b) { out.append(b.bodyId); });
    // A body comes up once per sharing transform and shared id, so repeats are removed. The
    // transform's own body is listed too if another of its transforms shares an id.
    out.sort(KaCompareInts, 0, 0, out.count() - 1);
    out.unique();
}

// Compares instead of subtracting, since a difference such as INT_MIN - 1 would overflow.
int KaCompareInts(const int* a, const int* b) { return *a > *b ? 1 : *a == *b ? 0 : -1; }

// ------------------------------------------------------------- comparisons

namespace {

// Every body map of `a` has a body map of its id in `b`, and all of those
// equal it.
bool BodyMapsMatch(const KtList<KaUnlockedBodyMap*>& a, const KtList<KaUnlockedBodyMap*>& b) {
    bool match = true;
    ForEachBodyMap(a, [&](const KaUnlockedBodyMap& x) {
        bool found = false;
        ForEachBodyMap(b, [&](const KaUnlockedBodyMap& y) {
            if (y.bodyId != x.bodyId) return;
            found = true;
            if (!(y == x)) match = false;
        });
        // A body map without a counterpart is a mismatch here, whereas sameTransformations lets it
        // pass.
        if (!found) match = false;
    });
    return match;
}

bool SameSliderGroups(const std::vector<KaMapping::SliderGroup>& a,
                      const std::vector<KaMapping::SliderGroup>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].sliders.size() != b[i].sliders.size()) return false;
        for (size_t j = 0; j < a[i].sliders.size(); ++j) {
            const KaMapping::Slider& x = a[i].sliders[j];
            const KaMapping::Slider& y = b[i].sliders[j];
            if (x.name != y.name || x.sysVarId != y.sysVarId) return false;
        }
    }
    return true;
}

// Equal counts and `same` for each pair of items in order.
template <class T, class Same>
bool SameLists(const KtList<T>& a, const KtList<T>& b, Same same) {
    // With equal counts both iterators end together, so no leftover items go unnoticed.
    if (a.count() != b.count()) return false;
    KtListIterator<T> x(a), y(b);
    for (; !x.atEnd() && !y.atEnd(); x.next(), y.next())
        if (!same(*x.data(), *y.data())) return false;
    return true;
}

}  // namespace

bool KaMapping::operator==(const KaMapping& other) const {
    // Body maps may stand in any order, while sliders, texture maps and includes must agree in
    // order. numSysVars is not compared.
    if (bodyMaps.count() != other.bodyMaps.count()) return false;
    // Equal counts and one direction are not enough: with body ids {1, 1} here and {1, 2} there,
    // each of ours finds a partner, and only the reverse pass notices body 2.
    if (!BodyMapsMatch(bodyMaps, other.bodyMaps) || !BodyMapsMatch(other.bodyMaps, bodyMaps)) return false;
    if (!SameSliderGroups(sliderGroups, other.sliderGroups)) return false;
    if (!SameLists(materialTextureIndexMaps, other.materialTextureIndexMaps,
                   [](const MaterialTextureIndexMap& x, const MaterialTextureIndexMap& y) {
                       return x.materialId == y.materialId && x.sysVarId == y.sysVarId;
                   }))
        return false;
    // The records are compared by content, as each mapping has its own copies.
    return SameLists(includes, other.includes, [](const Include* x, const Include* y) {
        return x->fileName == y->fileName && x->bodyIdOffset == y->bodyIdOffset &&
               x->sysVarIdOffset == y->sysVarIdOffset;
    });
}

namespace {

// The error for `bodyId`, by the model's name for the body when there is
// one, else by id.
void AddBodyError(const KaBodyNames* model, int bodyId, const char* byName, const char* byId) {
    // Without a model the name is null, which selects the message by id.
    const KtStr name = model ? model->bodyName(bodyId) : KtStr();
    if (name.isNull())
        KtAddError(byId, bodyId);
    else
        KtAddError(byName, name.c_str());
}

}  // namespace

// The test is one-sided: with bodies 1 and 2 here and 1 and 3 in the source, body 2 passes
// unmentioned while body 3 is an error. At most one error is reported.
bool KaMapping::sameTransformations(const KaMapping& source, const KaBodyNames* model) const {
    std::set<const KaUnlockedBodyMap*> matched;
    bool ok = true;
    for (KtListIterator<KaUnlockedBodyMap*> a(bodyMaps); ok && !a.atEnd(); a.next()) {
        const KaUnlockedBodyMap& mine = **a.data();
        for (KtListIterator<KaUnlockedBodyMap*> b(source.bodyMaps); ok && !b.atEnd(); b.next()) {
            const KaUnlockedBodyMap& theirs = **b.data();
            if (theirs.bodyId != mine.bodyId) continue;
            if (!(theirs == mine)) {
                AddBodyError(model, mine.bodyId, kMismatchByName, kMismatchById);
                ok = false;
            } else {
                // Remembered by address, so source body maps that repeat an id are tracked one by
                // one.
                matched.insert(&theirs);
            }
        }
    }
    if (!ok) return false;
    // Reached only when all pairs with the same id were equal, so whatever is unmatched has a body
    // id that this mapping lacks.
    for (KtListIterator<KaUnlockedBodyMap*> b(source.bodyMaps); !b.atEnd(); b.next()) {
        if (matched.count(*b.data())) continue;
        AddBodyError(model, (*b.data())->bodyId, kExtraByName, kExtraById);
        return false;
    }
    return true;
}
