// modelfile/KaScalingSet.h
//
// The body scalings of one graphic model, at most one per body id, with the
// INCLUDE records of the scaling file they came from. `scalings` is indexed
// by body id (a null slot: no scaling; files never use index 0) and owns
// what it points to, as `includes` owns its records; `numScalings` counts
// the records a file held, which the set operations below keep or set as
// each one says. Sets are compared by content, `bodyIdOffset` apart.
//
// The index operations trust their caller: ids are not negative, the slots
// they name exist, a move has a scaling to move and an empty slot to take
// it. Only `add` and `combine` report, `add` to the status it is given and
// `combine` to KtGlobalStatus.
//
// The members that read and write the set as a graphic scaling file
// (`read`, `load`, `resolveIncludes`, `write`, `save`) are declared here and
// defined with that file form in KaScalingFile.cpp; KaScalingFile.h states
// the form, its limits and its messages.
#pragma once

#include <iosfwd>

#include "modelfile/KaBodyScaling.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

// One INCLUDE record: a scaling file whose body ids are shifted by the
// offset when it is merged (a negative offset: after the highest body id
// gathered before it).
struct KaScalingInclude {
    KtStr fileName;
    int bodyIdOffset;
};

class KaScalingSet {
public:
    KaScalingSet();
    ~KaScalingSet();
    KaScalingSet(const KaScalingSet&) = delete;
    KaScalingSet& operator=(const KaScalingSet&) = delete;

    // A scaling at an id below the array's size.
    bool hasScaling(int bodyId) const;
    // The slot, unchecked: 0 <= bodyId < scalings.count().
    KaBodyScaling* scaling(int bodyId) const { return scalings[bodyId]; }
    // The highest id from 1 up that holds a scaling; 0 when none does.
    int lastBodyId() const;

    // Stores a copy at its body id, growing the array with empty slots as
    // needed. A slot already taken keeps its scaling and gives "There is
    // already a body scaling for body %d." in `status` (null:
    // KtGlobalStatus). `numScalings` is left as it is.
    [[nodiscard]] bool add(const KaBodyScaling& scaling, KtStatus* status = nullptr);
    // Stores a copy, deleting the scaling of that body first.
    void replace(const KaBodyScaling& scaling);
    // Deletes the scaling in an existing slot, if any.
    void remove(int bodyId);
    // Moves the scaling in slot `from` to the empty slot `to` (grown as
    // needed) and gives it that body id.
    void moveScaling(int from, int to);
    // Deletes every scaling and include record; `numScalings` stays.
    void clear();
    void clearIncludes();
    void addInclude(const KtStr& fileName, int bodyIdOffset);

    // A deep copy of `other`, `numScalings` included, `bodyIdOffset` not.
    void assign(const KaScalingSet& other);
    // This set becomes `a` plus the scalings of `b` with their body ids
    // shifted by `offset` (a negative one: by a.lastBodyId()); weighted
    // and child ids are not shifted. `numScalings` becomes a's plus the
    // number added. False, with the scalings combined so far and a's
    // `numScalings`, after "Combining would result in two scalings for
    // body %d" or, for an id above KaMaxBodyId, "Combining would result in
    // an invalid body id %d" in KtGlobalStatus. Either set may be this one.
    [[nodiscard]] bool combine(const KaScalingSet& a, const KaScalingSet& b, int offset);

    bool operator==(const KaScalingSet& other) const;
    bool operator!=(const KaScalingSet& other) const { return !(*this == other); }

    // ---- the graphic scaling file (KaScalingFile.cpp) ----
    // Reads a whole file from the stream, replacing the contents; with
    // `resolveIncludes` the included files are merged in.
    [[nodiscard]] bool read(std::istream& in, bool resolveIncludes);
    // Checks, opens and reads the file at `path`, resolving its includes.
    [[nodiscard]] bool load(const char* path, bool resolveIncludes);
    // Loads every included file and merges it in, all or nothing.
    [[nodiscard]] bool resolveIncludes();
    // Writes the set as a scaling file; the stream's state tells failure.
    void write(std::ostream& out) const;
    // Writes the file at `path` so that it appears whole or not at all.
    [[nodiscard]] bool save(const char* path) const;

    KtDArray<KaBodyScaling*> scalings;
    int numScalings;
    KtList<KaScalingInclude*> includes;
    int bodyIdOffset;
};
