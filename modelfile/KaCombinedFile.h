// modelfile/KaCombinedFile.h
//
// One file holding a model with everything that drives it: the model in
// the sectioned text form, its graphic mapping, a system-variable motion
// (in its own text or binary form) and, when the scaling set is not empty,
// the scaling file, the parts separated by "END:" lines and no separator
// after the last. The model and mapping readers stop at their END, so the
// parts read back one after the other from one stream.
//
// Failure: the messages go to KtGlobalStatus. An unwritable path gives
// only the writability check's messages; a file that cannot be created
// "Unable to create \"<path>\"."; a part that fails "Unable to write
// model.", "Unable to write mapping.", "Unable to write motion." or
// "Unable to write scaling." after its cause, and no later part is
// written. The file is written beside the path and put in place only once
// whole and closed without error, so a failure leaves no partial file and
// an earlier file unchanged.
#pragma once

#include "bodymap/KaMapping.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaScalingSet.h"
#include "motion/KaMotion.h"
#include "toolkit/core/KtStr.h"

void KaWriteCombinedFile(const KtStr& path, const KaModelData& model, const KaMapping& mapping,
                         const KaMotion& motion, const KaScalingSet& scaling);
