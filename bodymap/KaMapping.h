// bodymap/KaMapping.h
//
// Everything that binds a model or skeleton to the system variables of a
// motion: the body maps of all bodies (in the order they were added, and by
// body id), the number of system variables, the slider groups of blend
// effects, the material texture index maps and the records of other mapping
// files to include. The mapping owns its body maps and include records; a
// body map added to it is always a KaUnlockedBodyMap copy made by the
// mapping, whatever class the caller passed.
//
// Renumbering, compaction and merging move every id a body map holds
// (transform and combination ids, scale ids, attribute ids) together, so no
// reference is left pointing at another variable. The queries and
// comparisons change nothing. Only KaMergeSubMapping and
// sameTransformations report, to KtGlobalStatus; a merge that stops keeps
// the body maps merged before the failure.
#pragma once

#include <cstdint>
#include <vector>

#include "bodymap/KaBodyNames.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaMapping {
public:
    enum : uint64_t { ObjectTag = 0x971823A };

    struct Slider {
        KtStr name;
        int sysVarId = 0;
    };
    struct SliderGroup {
        KtStr name;
        std::vector<Slider> sliders;
    };
    struct MaterialTextureIndexMap {
        int materialId = 0;
        int sysVarId = 0;
    };
    struct Include {
        KtStr fileName;
        int bodyIdOffset = 0;
        // -1: after the including mapping's own variables.
        int sysVarIdOffset = -1;
    };

    KaMapping();
    // The number of variables is the number of distinct ids the given body
    // maps' transforms use; each body map is copied in.
    explicit KaMapping(const KtList<KaUnlockedBodyMap*>& bodyMaps);
    KaMapping(const KaMapping& other);
    KaMapping& operator=(const KaMapping& other);
    ~KaMapping();

    // A copy of everything other holds; assigning a mapping to itself keeps
    // it as it is.
    void assign(const KaMapping& other);
    // Deletes the body maps (the by-id table keeps its size, all null) and
    // the include records, removes the slider groups and material maps, and
    // sets the number of variables to 0.
    void clear();
    void clearIncludes();

    // Takes ownership and stores the body map at its id; an earlier body map
    // of that id stays in the list but leaves the by-id table. A body id
    // outside 0 .. KaMaxBodyId is kept in the list only.
    void add(KaUnlockedBodyMap* bodyMap);
    // Adds a KaUnlockedBodyMap copy of the body map.
    void addBodyMap(const KaUnlockedBodyMap& bodyMap);
    void addBodyMapAndUpdate(const KaUnlockedBodyMap& bodyMap);
    void changeBodyId(int oldId, int newId);
    void deleteBodyMap(int bodyId);
    // Deletes every body map without a mapped translation or rotation.
    void deleteUnmappedBodyMaps();
    void addInclude(const KtStr& fileName, int bodyIdOffset, int sysVarIdOffset);

    // The largest id of the body maps' transforms, attributes and scales.
    int maxSysVarId() const;
    // The number of variables becomes the larger of maxSysVarId () and the
    // largest slider id.
    void updateNumSysVars();
    // Every id k in 1 .. newIds.count () held by a body map or a slider
    // becomes newIds[k - 1]; other ids stay.
    void renumberSysVarIds(const KtDArray<int>& newIds);
    // Renumbers the variables in use (by the body maps and the sliders) to
    // 1 .. n in the order of their old ids and updates the count; element i
    // of the result is the old id of the variable that is now i + 1.
    KtDArray<int> compactSysVarIds();
    // assign (base), clearIncludes (), then KaMergeSubMapping.
    bool setMerged(const KaMapping& base, const KaMapping& sub, int bodyIdOffset, int sysVarIdOffset);

    // Slider groups, names compared exactly. The first group of that name,
    // or null.
    SliderGroup* findSliderGroup(const KtStr& name);
    const SliderGroup* findSliderGroup(const KtStr& name) const;
    // The id of the first slider of that name in the groups of that name,
    // searched in order; 0 when there is none.
    int sliderSysVarId(const KtStr& slider, const char* group) const;
    void removeSliderGroups(const KtStr& name);

    // Bodies and variables. `out` is replaced unless said otherwise.
    void bodyIds(KtDArray<int>& out) const;
    // The bodies whose transforms use the id, in list order; none for 0.
    void bodyIdsUsingSysVar(KtDArray<int>& out, int id) const;
    // Appends every transform that uses the id, body map by body map.
    void transformsUsingSysVar(KtList<const KaUnlockedTransform*>& out, int id) const;
    // The ids the transforms use, each once, ascending.
    void usedSysVarIds(KtDArray<int>& out) const;
    // Whether another transform of the mapping uses one of its ids.
    bool sharesSysVar(const KaUnlockedTransform& transform) const;
    // The bodies, ascending and each once, of the other transforms that use
    // one of the transform's ids.
    void bodyIdsSharingSysVars(KtDArray<int>& out, const KaUnlockedTransform& transform) const;

    // Body maps matched by body id and equal, slider groups, material maps
    // and include records equal in order; the number of variables is not
    // compared.
    bool operator==(const KaMapping& other) const;
    bool operator!=(const KaMapping& other) const { return !(*this == other); }
    // Whether every body map of `source` equals this mapping's body map of
    // its id. Fails, naming the first body that differs (by the model's
    // name for it when a model is given, else by id), with "The
    // transformations do not match for body ..." or "The source model has
    // extra transformations for body ...". A body map of this mapping
    // without counterpart in the source is not reported.
    bool sameTransformations(const KaMapping& source, const KaBodyNames* model) const;

    uint64_t objectTag;
    KtList<KaUnlockedBodyMap*> bodyMaps;
    // Entry i is the body map whose id is i, or null; never shrinks.
    KtDArray<KaUnlockedBodyMap*> bodyMapsById;
    int numSysVars;
    std::vector<SliderGroup> sliderGroups;
    KtList<MaterialTextureIndexMap> materialTextureIndexMaps;
    KtList<Include*> includes;

protected:
    // The body map stored at `bodyId`, or null.
    KaUnlockedBodyMap* storedAt(int bodyId) const;

private:
    void store(KaUnlockedBodyMap* bodyMap);
    void unstore(const KaUnlockedBodyMap* bodyMap);
};

// Merges copies of sub's body maps into `mapping`, body ids moved by
// `bodyIdOffset` and variable ids by `sysVarIdOffset` (negative: after the
// mapping's own variables). Slider groups, material maps and includes are
// not taken over. False, with one of "The resulting mapping would have
// overlapping system variable ids.", "The resulting body id %d would be
// invalid." or "The resulting mapping would contain two mappings for body
// id %d." in KtGlobalStatus, when a result would clash; an overlap merges
// nothing, a body-id failure keeps what was merged before it.
bool KaMergeSubMapping(KaMapping& mapping, const KaMapping& sub, int bodyIdOffset, int sysVarIdOffset);

// Moves every system-variable id from 1 to `upTo` that the body map holds
// (transform, combination, attribute and scale ids) by `offset`, as a merge
// moves the ids of a sub-mapping; the caller sees that the results fit.
void KaOffsetSysVarIds(KaUnlockedBodyMap& bodyMap, int upTo, long long offset);

// 1 when *a > *b, 0 when equal, -1 when less: the sort order of int arrays.
int KaCompareInts(const int* a, const int* b);
