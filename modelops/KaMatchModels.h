// modelops/KaMatchModels.h
//
// Which body of one model is which body of another: two models match when
// their body trees have the same structure, rest placement and equivalent
// body maps, and the correspondence then maps each matched body name of the
// first model to a name of the second. Bodies are paired by structure,
// mapping, orientation and position; names only break ties between equal
// candidates. The walk stops descending at branches where no body below is
// moved by its mapping, so such children are neither compared nor listed.
// Also the small mapped-body queries the matching uses.
//
// A mismatch is the answer 0, and a model without a root body matches
// nothing; neither reports. Child links that come round on themselves (a
// body among its own descendants) end every walk here: the queries do not
// search such a body a second time, and a match that meets one below a
// pair it compares is 0 with the error "Body %s is its own ancestor." on
// KtGlobalStatus, naming the body met again.
#pragma once

#include <map>

#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaMapping.h"
#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

// 1 when the trees of a and b match from their roots, else 0. On 1 `names`,
// when given, is replaced by the correspondence (the roots included); on 0
// it is left as it was. With `ignoreMappedPositions` a body whose body map
// in mapA maps a translation may stand elsewhere than its counterpart.
int KaMatchModels(const KaGraphicModel& a, const KaLockedMapping& mapA, const KaGraphicModel& b,
                  const KaLockedMapping& mapB, std::map<KtStr, KtStr>* names, bool ignoreMappedPositions);

// 1 when the children of a and b (and theirs, as far as some body below is
// moved by its mapping) pair off one to one, else 0. The pairs found below a
// and b are recorded in `names`, an earlier entry for a name overwritten; on
// 0 some of them may have been recorded.
int KaMatchBodyTrees(const KaGenericBody& a, const KaGenericBody& b, const KaLockedMapping& mapA,
                     const KaLockedMapping& mapB, std::map<KtStr, KtStr>& names, bool ignoreMappedPositions);

// Every element of the upper 3x3 (the translation elements 12 to 14) of the
// two rest matrices differs by at most 0.001.
bool KaSameOrientation(const KaGenericBody& a, const KaGenericBody& b);
bool KaSamePosition(const KaGenericBody& a, const KaGenericBody& b);

// Some descendant of the body (not the body itself) has a body map with a
// mapped translation or rotation.
bool KaHasMappedDescendant(const KaGenericBody& body, const KaMapping& mapping);

// Appends, branch by branch in child order, the nearest descendants of the
// body (of the model's root) whose body map moves them; nothing below such
// a body is visited. A model without a root body appends nothing.
void KaCollectTopMappedBodies(KtList<KaGenericBody*>& out, const KaGenericBody& body,
                              const KaMapping& mapping);
void KaCollectTopMappedBodies(KtList<KaGenericBody*>& out, const KaGraphicModel& model,
                              const KaMapping& mapping);
