// bodymap/KaUnlockedBodyMap.h
//
// The body map of one body: its transforms in application order (applied
// to the identity they give the body's local matrix for a frame), its body
// id, the ids of up to three scale variables and its typed attributes. The
// body map owns its transforms: copies clone them and the destructor
// deletes them. KaExtBodyMap is the same class under the name the skeleton
// code and the sub-mapping merge build.
//
// Reading a body record (the mapping file's form of a body map) reports
// each failure to KtGlobalStatus and leaves no transform of the failed
// record behind; nothing else here reports.
#pragma once

#include <iosfwd>

#include "bodymap/KaBodyMapAttribute.h"
#include "bodymap/KaUnlockedTransformList.h"
#include "motion/KaFrame.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

// The largest body id a body record may give: ids index the mapping's
// table of body maps, so a file cannot make it arbitrarily large.
const int KaMaxBodyId = 1000000;

class KaUnlockedBodyMap : public KaUnlockedTransformList {
public:
    // Body id -1, no transforms, no scale variables, no attributes.
    KaUnlockedBodyMap();
    // `order` gives six dof codes, `ids` one id per dof in the order tx, ty,
    // tz, rx, ry, rz.
    KaUnlockedBodyMap(int bodyId, const KtList<int>& order, const KtList<int>& ids);
    KaUnlockedBodyMap(const KaUnlockedBodyMap& other);
    // Clones other's transforms (deleting those held before) and copies the
    // body id and the attributes; the scale ids keep their values.
    KaUnlockedBodyMap& operator=(const KaUnlockedBodyMap& other);
    ~KaUnlockedBodyMap() override;

    // deleteTransforms (), then one simple transform per entry of `order`.
    void setTransforms(const KtList<int>& order, const KtList<int>& ids);
    // Deletes the transforms, last first, and clears the scale ids; the
    // body id and the attributes stay.
    void deleteTransforms();

    // Equal body ids and sameTransformsAndAttributes.
    bool operator==(const KaUnlockedBodyMap& other) const;
    bool operator!=(const KaUnlockedBodyMap& other) const { return !(*this == other); }
    // Transforms equal position by position, attributes equal in name
    // (case-sensitive), id and type; the body id is not compared.
    bool sameTransformsAndAttributes(const KaUnlockedBodyMap& other) const;

    // The first attribute whose name matches ignoring case, or null;
    // `index` (when given) receives its position, or -1.
    KaBodyMapAttribute* findAttribute(const KtStr& name, int* index = nullptr);
    const KaBodyMapAttribute* findAttribute(const KtStr& name, int* index = nullptr) const;
    bool hasNumericAttributes() const;

    // The body's local rotation for the frame as a quaternion {w, x, y, z}.
    void localQuaternion(float quaternion[4], const KaFrame& frame) const;

    // Reads one body record into this body map; false (with the reason in
    // KtGlobalStatus) when the record is incomplete or invalid.
    bool readBodyRecord(std::istream& in);

    int bodyId;
    // x, y and z scale variables; 0 = none.
    int scaleSysVarIds[3];
    KtDArray<KaBodyMapAttribute> attributes;
};

class KaExtBodyMap : public KaUnlockedBodyMap {
public:
    KaExtBodyMap() = default;
    explicit KaExtBodyMap(const KaUnlockedBodyMap& other) : KaUnlockedBodyMap(other) {}
    ~KaExtBodyMap() override;
};

// The body id, two blanks, then each transform's print, a line end between
// transforms and none after the last.
std::ostream& operator<<(std::ostream& out, const KaUnlockedBodyMap& bodyMap);

// A new body map read from one body record, owned by the caller; null when
// the record could not be read (the reasons stay in KtGlobalStatus).
KaUnlockedBodyMap* KaNewBodyMapFromStream(std::istream& in);
