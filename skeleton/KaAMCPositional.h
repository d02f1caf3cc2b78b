// skeleton/KaAMCPositional.h
//
// The positional ("fully-specified") AMC form turned into frames: every
// node name of the AMC is matched to a skeleton node (ignoring case, as
// the reader and the checks do; with the special cases of AMC 1.x data on
// ASF 2.x skeletons and of ASF 1.x skeletons with a reference ASF), each
// value position of its node line gets a slot (in the reference ASF's
// order when the AMC embeds one), and one frame is made per sample.
//
// Messages go to KtGlobalStatus. A dof without a variable or a value of a
// type no variable takes stops the conversion with an error; frames made
// before stay in the motion. Unknown node names, missing and extra values
// are warnings and the conversion completes.
#pragma once

#include <climits>

#include "bodymap/KaMapping.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFNode.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtStr.h"

// What one value position of one node line means.
struct ChannelSlot {
    // INT_MAX: the value goes nowhere.
    int sysVarId = INT_MAX;
    bool isRotation = false;
    bool isTranslation = false;
    bool isScale = false;
    const KaASFNode* node = nullptr;
    // Empty for a dof.
    KtStr attributeName = KtStr("");
};

void KaConvertAMCDofs(KaMotion& motion, const KaASFSkeleton& skeleton, const KaASFSkeleton* reference,
                      const KaAMCMotion& amc, const KaMapping& mapping);
