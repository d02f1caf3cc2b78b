// modelops/KaSysVarMasses.h
//
// How much of a model each system variable of a mapping moves: every body
// below the root weighs the volume of the axis-aligned box of its vertices
// (or of its bones' tubes when it has bones and no other geometry, or 1.0
// when it has neither), a body carries its own weight and that of all its
// descendants, and each variable collects the carried weight of every body
// whose transforms use it, a combination's variables in proportion to the
// size of their coefficients. Masses are in cubic model length units.
//
// A body whose geometry holds no visited vertex (only flexible polygons or
// lines) weighs 1.0, like a body without geometry. A variable id outside 1
// to the mapping's count adds nothing. A model without a root adds nothing.
// Nothing fails or reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"
#include "toolkit/core/KtArray.h"

struct KaBodyMass {
    int bodyId;
    float mass;
};

// `masses` is brought to the mapping's number of variables (entries it had
// keep their values, new ones start at 0) and each variable's mass is
// added to it.
void KaComputeSysVarMasses(KtArray<float>& masses, KaGraphicModel& model, const KaMapping& mapping);

// For `body` and its descendants through the child links: the first entry
// of each body's id (the root's excepted) is raised by the masses of the
// body's descendants. Returns the body's own entry after that, or for a
// body without entry the sum of its children's results.
float KaAccumulateSubtreeMasses(KtDArray<KaBodyMass>& bodyMasses, const KaGenericBody* body);

// Brings `masses` to the mapping's count as KaComputeSysVarMasses does and
// adds, for each body map in list order, the mass of the first entry of
// its body id (0 for none) to each variable its transforms use.
void KaAddMassesToSysVars(KtArray<float>& masses, const KtDArray<KaBodyMass>& bodyMasses,
                          const KaMapping& mapping);
