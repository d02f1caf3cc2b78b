// motion/KaAnalyzedFrame.h
//
// The result of analysing one frame elsewhere: a frame number and one
// {id, value} record per system variable, in id order. A motion can be
// built from it or take it in (KaMotion::mergeAnalyzedFrame); a frame can
// copy its values (KaFrame::setValues). A plain record: nothing fails.
#pragma once

#include "motion/KaVar.h"
#include "toolkit/core/KtArray.h"

struct KaAnalyzedFrame {
    int number = 0;
    KtDArray<KaSysVarValue> values;
};
