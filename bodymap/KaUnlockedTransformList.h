// bodymap/KaUnlockedTransformList.h
//
// The transforms of one body in application order: applied in list order
// to the identity they give the body's local matrix for a frame, so with
// row vectors the last one acts first on a point. The list builds, finds,
// completes and renumbers its transforms.
//
// The list holds pointers; copying it (construction or assignment) clones
// every transform, so a copy never shares one with its source. Its own
// destructor frees only the pointer storage: the body map derived from it
// owns and deletes its transforms. Nothing here reports: absent transforms
// give 0, null or false, and indices outside the list change nothing.
#pragma once

#include "bodymap/KaUnlockedTransform.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"

class KaUnlockedTransformList : public KtDArray<KaUnlockedTransform*> {
public:
    KaUnlockedTransformList() = default;
    KaUnlockedTransformList(const KaUnlockedTransformList& other);
    // Takes clones of other's transforms; the pointers held before are
    // dropped, not deleted.
    KaUnlockedTransformList& operator=(const KaUnlockedTransformList& other);
    ~KaUnlockedTransformList() override;

    // Building. A code outside 1 to 6 appends nothing.
    void append(int code, int sysVarId);
    void append(int code, const KtDArray<int>& sysVarIds, const KtDArray<float>& coefficients,
                float constant);
    // Before element `index` when it lies in the list; any other index
    // appends.
    void insert(int index, int code, int sysVarId);
    void insert(int index, int code, const KtDArray<int>& sysVarIds, const KtDArray<float>& coefficients,
                float constant);
    void appendCopy(const KaUnlockedTransform& transform);
    void appendClones(const KaUnlockedTransformList& other);
    // Replaces element `index` by a clone and deletes what it held.
    void setTransform(int index, const KaUnlockedTransform& transform);
    // Adds an unmapped simple transform for every dof the list lacks, then
    // places the unmapped ones.
    void addUnmappedTransforms();
    // Keeps the mapped transforms in their order and puts each unmapped dof
    // right after its predecessor in the chain tx, ty, tz, rz, ry, rx. The
    // list should hold every dof; a second unmapped transform of one dof
    // carries nothing and is deleted.
    void placeUnmappedTransforms();

    // The first simple transform of a dof (its id, or 0 / null); a
    // combination on that dof is not found by these.
    int txSysVarId() const;
    int tySysVarId() const;
    int tzSysVarId() const;
    int rxSysVarId() const;
    int rySysVarId() const;
    int rzSysVarId() const;
    KaUnlockedTransform* txTransform() const;
    KaUnlockedTransform* tyTransform() const;
    KaUnlockedTransform* tzTransform() const;
    KaUnlockedTransform* rxTransform() const;
    KaUnlockedTransform* ryTransform() const;
    KaUnlockedTransform* rzTransform() const;

    // The first transform, simple or combination, of the code's dof.
    KaUnlockedTransform* findTransform(int code) const;
    // The first transform of exactly that kind and axis.
    KaUnlockedTransform* findTransform(int kind, int axis) const;
    KaUnlockedTransform* findByAxisSlot(int slot) const;
    // Kinds 0 and 1 give axis + 1, kinds 2 and 3 axis + 4, another kind the
    // bare axis; -1 outside the list.
    int dofCodeAt(int index) const;
    // dofCodeAt (0) to dofCodeAt (5).
    void transformationOrder(KtList<int>& codes) const;
    // The axis codes (1 x, 2 y, 3 z) of the rotations in list order, from
    // the first entry on. The array form writes within its existing count.
    void rotationOrder(int* axes) const;
    void rotationOrder(KtArray<int>& axes) const;
    void rotationOrderOfFirstSix(KtArray<int>& axes) const;
    // The rotation order reduced to the axes that have a mapped rotation.
    void mappedRotationOrder(KtDArray<int>& axes) const;

    // A combination of that dof, or a simple one with a non-zero id.
    bool hasXRotation() const;
    bool hasYRotation() const;
    bool hasZRotation() const;
    bool hasRotation() const;
    bool hasXTranslation() const;
    bool hasYTranslation() const;
    bool hasZTranslation() const;
    bool hasTranslation() const;

    // sysVarIds () of every transform (of the translations, of the
    // rotations) in list order, repeats kept.
    void appendSysVarIds(KtDArray<int>& ids) const;
    void appendTranslationSysVarIds(KtDArray<int>& ids) const;
    void appendRotationSysVarIds(KtDArray<int>& ids) const;
    void transformsUsingSysVar(int id, KtList<const KaUnlockedTransform*>& out) const;
    bool usesSysVar(int id) const;

    // Every id k in 1 .. newIds.count () becomes newIds[k - 1]; other ids
    // stay.
    void renumberSysVarIds(const KtDArray<int>& newIds);

protected:
    // Stores `transform` (owned by the list's owner) before `index`, or at
    // the end; a null transform is dropped.
    void insertTransform(int index, KaUnlockedTransform* transform);
};
