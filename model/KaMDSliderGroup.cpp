/*
 * Sorts a scratch copy of the names with their positions carried along, then finds names by
 * bisecting those positions.
 */
#include "model/KaMDSliderGroup.h"

namespace {

// A null name orders as the empty text, as KtStr comparison does.
int CompareNames(const KtStr* a, const KtStr* b) {
    if (*a < *b) return -1;
    return *b < *a ? 1 : 0;
}

}  // namespace

void KaMDSliderGroup::setSliders(const KtArray<KtStr>& names) {
    const int n = names.count();
    KtDArray<KtStr> working;
    KtDArray<int> index;
    working.setSize(n);
    index.setSize(n);
    for (int i = 0; i < n; ++i) {
        working[i] = names[i];
        index[i] = i;
    }
    // The names c, a, b give the index 1, 2, 0, while sliderNames keeps c, a, b.
    working.sort(CompareNames, 0, 0, n - 1, &index);
    sliderNames.setSize(n);
    for (int i = 0; i < n; ++i) sliderNames[i] = names[i];
    sortedIndex = index;
}

// Looking up b there starts at mid 1, where sortedIndex holds 2, and returns 2.
int KaMDSliderGroup::findSlider(const KtStr& name) const {
    int lo = 0;
    int hi = sliderNames.count() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int p = sortedIndex[mid];
        const KtStr& candidate = sliderNames[p];
        if (name == candidate) return p;
        if (name < candidate)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}
