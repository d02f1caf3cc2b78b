// skeleton/KaSkeletonBodyMaps.h
//
// Body maps built from an ASF skeleton: one per root and per bone with dofs
// or attributes, added to a mapping. Building them numbers the system
// variables of a skeleton motion: every translation, rotation and scale dof
// and every numeric attribute gets a 1-based id, root by root, each root
// followed by the bones of its tree. Dofs that stand for a named dof group
// share one id per group and dof code across the whole skeleton.
//
// An 'l' dof is reported as an error in KtGlobalStatus and left out; an
// invalid or unsupported dof code (which no file can give) is reported the
// same way. The build always runs to its end; it has failed when it added
// an error.
#pragma once

#include "bodymap/KaMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "skeleton/KaASFDofList.h"
#include "skeleton/KaASFNode.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"

// The dof codes that mark a broken dof entry.
enum { KaASFDofInvalid = -1, KaASFDofUnsupported = -2 };

// The ids handed out to one named dof group during one build.
struct DOFGroupSV {
    const KaASFDofList* group = nullptr;
    // By the position of a dof code in the group's list; -1 = no id yet.
    KtArray<int> ids;

    // Stores the id at the position of the entry's code, growing the array
    // with -1 entries as needed.
    void setSysVarId(const KaASFDofEntry& dof, int id);
};

void KaBuildExtBodyMapsFromASF(KaMapping& mapping, const KaASFSkeleton& skeleton, bool withAttributes);
// Fills an empty body map from one node; nextId is the next free id.
void KaBuildBoneBodyMap(KaUnlockedBodyMap& bodyMap, int bodyId, int& nextId, KtDArray<DOFGroupSV>& groups,
                        const KaASFNode& node, bool allDofsReversed, bool withAttributes);
// The id of one translation or rotation dof: a new one, or the one its
// dof group already has for that code.
void KaAssignDofSysVarId(int& id, int& nextId, const KaASFDofEntry& dof, KtDArray<DOFGroupSV>& groups);
