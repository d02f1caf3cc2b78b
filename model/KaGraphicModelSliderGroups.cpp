/*
 * Replaces, extends, searches and trims the model's own list of slider groups, which is filled
 * with copies rather than the caller's objects; lookup and removal go by name and act on the first
 * match.
 */
#include "model/KaGraphicModel.h"

#include "model/KaMDSliderGroup.h"

void KaGraphicModel::setSliderGroups(const KtDArray<KaMDSliderGroup*>& groups) {
    sliderGroups.deleteAll();
    // Model data may hold null slots; they stay null here as in the list
    // form, and the lookups skip them.
    for (int i = 0; i < groups.count(); ++i)
        sliderGroups.append(groups[i] ? new KaMDSliderGroup(*groups[i]) : nullptr);
}

void KaGraphicModel::setSliderGroups(const KtList<KaMDSliderGroup*>& groups) {
    // Given the model's own list, deleteAll would empty the source before it could be cloned.
    if (&groups == &sliderGroups) return;
    sliderGroups.deleteAll();
    sliderGroups.appendClones(groups);
}

void KaGraphicModel::appendSliderGroups(const KtList<KaMDSliderGroup*>& groups) {
    sliderGroups.appendClones(groups);
}

KaMDSliderGroup* KaGraphicModel::findSliderGroup(const KtStr& name) const {
    for (KtListIterator<KaMDSliderGroup*> it(sliderGroups); !it.atEnd(); it.next()) {
        KaMDSliderGroup* group = *it.data();
        if (group && group->name == name) return group;
    }
    return nullptr;
}

void KaGraphicModel::removeSliderGroup(const KtStr& name) {
    int position = 0;
    for (KtListIterator<KaMDSliderGroup*> it(sliderGroups); !it.atEnd(); it.next(), ++position) {
        const KaMDSliderGroup* group = *it.data();
        if (group && group->name == name) break;
    }
    // With no match, position equals the list's count here. A hit returns the heap cell holding
    // the pointer, so group and cell are deleted separately.
    KaMDSliderGroup** cell = static_cast<KaMDSliderGroup**>(sliderGroups.removeAt(position));
    if (!cell) return;
    delete *cell;
    delete cell;
}
