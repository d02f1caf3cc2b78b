// model/KaMDSliderGroup.h
//
// A slider group of a model: its name and its slider names, with the
// positions of those names in ascending byte order (sortedIndex), so that a
// slider is found by binary search while the names keep the order they were
// given in. The sectioned model file stores one group per SLIDER_GROUP
// section; the graphic model keeps copies. setSliders keeps the two arrays
// together and copies keep them together, so sortedIndex is always a
// permutation of 0 .. count - 1 that orders sliderNames. Nothing here
// fails or reports.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaMDSliderGroup {
public:
    KaMDSliderGroup() = default;
    KaMDSliderGroup(const KaMDSliderGroup& other) = default;
    KaMDSliderGroup& operator=(const KaMDSliderGroup& other) = default;

    // sliderNames becomes a copy of `names` in their order, sortedIndex the
    // positions in ascending order; equal names keep the order the sort
    // leaves them in.
    void setSliders(const KtArray<KtStr>& names);
    // The position in sliderNames of a slider called `name`, -1 when there
    // is none.
    int findSlider(const KtStr& name) const;

    KtStr name;
    KtDArray<KtStr> sliderNames;
    KtDArray<int> sortedIndex;
};
