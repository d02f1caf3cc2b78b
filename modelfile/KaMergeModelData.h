// modelfile/KaMergeModelData.h
//
// Merging one model data into another under a body-id offset and a
// body-name suffix, as the includes of a sectioned model file are merged.
// The source's materials come first: one equal to a target material of the
// same name (textures compared) is reused, any other is added, renamed when
// the target has its name (the suffix appended, then "_2", "_3", ... as
// needed), and the source's material groups follow their own material's new
// name. Then every body name gets the suffix, with every reference to it
// (parents, geometry, flex effects, the vertex sets named after their
// body), every set body id the offset, and the bodies, geometry, vertex
// sets and slider groups are appended. Includes, units and flags of the
// source are not merged; the source itself is never changed.
//
// Failure: reported to KtGlobalStatus, before any body is appended, against
// the target as it was: "Invalid body id <id>." for an id plus the offset
// outside 1 to KaMaxBodyId, "Duplicate body id <id>." and, only when the
// ids pass, "Duplicate body name <name>.". The materials added before stay.
// Callers tell failure by a KtStatusMark.
//
// KaModelDataMerger merges many sources into one target in a row, as the
// includes of one file are: it keeps the target's body ids, body names and
// materials in indexes, so each merge takes time linear in its source
// rather than in the target that grows with every merge. The target must
// change only through it while it lives.
#pragma once

#include <memory>

class KaMDMaterial;
class KaModelData;
class KtStr;

void KaMergeModelData(KaModelData& target, const KaModelData& source, int bodyIdOffset,
                      const char* bodyNameSuffix);

class KaModelDataMerger {
public:
    explicit KaModelDataMerger(KaModelData& target);
    KaModelDataMerger(const KaModelDataMerger&) = delete;
    KaModelDataMerger& operator=(const KaModelDataMerger&) = delete;
    ~KaModelDataMerger();

    // KaMergeModelData into the target.
    void merge(const KaModelData& source, int bodyIdOffset, const char* bodyNameSuffix);
    // The same with a source that is used up: its records are renamed and
    // moved into the target rather than copied first, so a merge costs what
    // the source holds and no copy of it. What stays in the source
    // afterwards is only fit for clearing.
    void mergeOwned(KaModelData& source, int bodyIdOffset, const char* bodyNameSuffix);

private:
    class Index;

    void mergeMaterials(KaModelData& copy, const char* suffix);
    bool checkBodies(KaModelData& copy, int offset);
    // The name of the target's first material equal to `material` as runtime
    // materials, textures compared; null when there is none.
    KtStr matchingMaterialName(const KaMDMaterial& material) const;

    KaModelData& m_target;
    std::unique_ptr<Index> m_index;
};
