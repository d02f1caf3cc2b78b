// retarget/KaBodyLinks.h
//
// Links between system variables and the degrees of freedom of bodies, and
// the one-to-one correspondence of the variables of two mappings that they
// allow. A link ties one variable to one dof (by axis slot: rx 0, ry 1,
// rz 2, tx 3, ty 4, tz 5) of one body with the weight the variable has
// there (1.0 for a simple transform, its coefficient in a combination).
// Links are filed by variable id in a table whose lists keep the order the
// body maps give. Locked variables give no link: a locked simple transform
// none, a combination only its unlocked variables.
//
// Used when a body's motion is carried between two mappings
// (KaChangeBodyMotion.h). Nothing here fails or reports.
#pragma once

#include <map>

#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaMapping.h"
#include "model/KaGenericBody.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"

struct BodyLink {
    // The 1-based system-variable id the link is filed under.
    int key;
    // KaUnlockedTransform::axisSlot() of the transform; not the dof-slot
    // numbering of the dof selections.
    int slot;
    float weight;
    int bodyId;
};

// Appends the links of the body's mapped transforms whose dof slot is
// listed in `dofSlots` (0 tx .. 5 rz, KaDofSlotListed), in list order, and
// with `descendants` those of every body below it, child by child after
// the body's own (also below a body without a body map).
void KaCollectBodyLinks(std::map<int, KtList<BodyLink>>& links, const KaGenericBody& body,
                        const KaLockedMapping& mapping, bool descendants, const KtDArray<int>& dofSlots);

// Pairs the source variables with the destination variables that play the
// same part: the same dof of the paired body (trees paired by position,
// KaMatchBodyIds) at exactly the same weight. For each source variable in
// ascending order, a link with one free candidate decides it; a link with
// several candidates must share exactly one with those decided for that
// variable. A destination variable decided once is not offered again. For
// each source variable that found any, its id goes to `sourceIds` and its
// destination ids, ascending, to `targetIds` at the same position. The
// source mapping's locks are ignored, the destination's apply. A source
// body without a partner looks for destination links of body 0.
//
// False, with both tables emptied, when the trees differ in their child
// counts somewhere or a source variable remains undecided; the tables are
// emptied before they are filled.
bool KaCorrespondBodyVariables(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds,
                               const KaGenericBody& destination, const KaLockedMapping& destinationMapping,
                               const KaGenericBody& source, const KaMapping& sourceMapping, bool descendants,
                               const KtDArray<int>& dofSlots);
