/*
 * Finds an element's list position by pointer identity, either by scanning the live list or by
 * looking in a table copied from it. The table does not follow later edits of the list by itself.
 */
#include "model/KaElementIndexer.h"

#include <cstddef>

#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"

template <class T>
KaElementIndexer<T>::~KaElementIndexer() {}

template <class T>
int KaElementSearchIndexer<T>::indexOf(const T* element) const {
    const std::vector<T*>& list = *elements;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == element) return static_cast<int>(i);
    }
    return -1;
}

template <class T>
KaElementMapIndexer<T>::KaElementMapIndexer(const std::vector<T*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) m_positions[list[i]] = static_cast<int>(i);
}

template <class T>
int KaElementMapIndexer<T>::indexOf(const T* element) const {
    const auto found = m_positions.find(element);
    return found == m_positions.end() ? -1 : found->second;
}

template <class T>
void KaElementMapIndexer<T>::remove(const T* element) {
    // Positions of the other elements are not shifted; those that move in the list keep their old
    // numbers here until setIndex is called for them.
    m_positions.erase(element);
}

template <class T>
void KaElementMapIndexer<T>::setIndex(const T* element, int position) {
    m_positions[element] = position;
}

// These match the extern declarations in the header; another element type needs a line in both
// places.
template class KaElementIndexer<KaPolygon>;
template class KaElementIndexer<KaTexturedPolygon>;
template class KaElementSearchIndexer<KaPolygon>;
template class KaElementSearchIndexer<KaTexturedPolygon>;
template class KaElementMapIndexer<KaPolygon>;
template class KaElementMapIndexer<KaTexturedPolygon>;
