// model/KaElementIndexer.h
//
// Element indexers: where a polygon, or a textured polygon, stands in its
// graphic model's model-wide list, for the operations that remove elements
// from a body and must also close the gap in that list. The search indexer
// scans the live list at every question and needs no upkeep; the map
// indexer keeps a table from element to position, filled once from the
// list, and is told of every removal (remove) and every move (setIndex),
// so a run of many removals stays fast. Instantiated for KaPolygon and
// KaTexturedPolygon. Nothing here fails or reports: an element the indexer
// does not know has position -1.
#pragma once

#include <map>
#include <vector>

class KaPolygon;
class KaTexturedPolygon;

template <class T>
class KaElementIndexer {
public:
    KaElementIndexer() = default;
    KaElementIndexer(const KaElementIndexer&) = delete;
    KaElementIndexer& operator=(const KaElementIndexer&) = delete;
    virtual ~KaElementIndexer();

    // The element's position in the model-wide list, -1 when unknown.
    virtual int indexOf(const T* element) const = 0;
    // The element has left the list.
    virtual void remove(const T* element) = 0;
    // The element now stands at `position`.
    virtual void setIndex(const T* element, int position) = 0;
};

// Scans the list from its front at every question; remove and setIndex do
// nothing, as the list itself always tells the truth. The list is not
// owned and must outlive the indexer.
template <class T>
class KaElementSearchIndexer : public KaElementIndexer<T> {
public:
    explicit KaElementSearchIndexer(const std::vector<T*>* list) : elements(list) {}

    // The first position holding the element.
    int indexOf(const T* element) const override;
    void remove(const T*) override {}
    void setIndex(const T*, int) override {}

    const std::vector<T*>* elements;
};

// A table from element to position, ordered by pointer value, so that a
// question and its upkeep take logarithmic time.
template <class T>
class KaElementMapIndexer : public KaElementIndexer<T> {
public:
    KaElementMapIndexer() = default;
    // Every element of the list with its position, in list order: an
    // element listed twice keeps its last position.
    explicit KaElementMapIndexer(const std::vector<T*>& list);

    int indexOf(const T* element) const override;
    // Forgets the element; an unknown one changes nothing.
    void remove(const T* element) override;
    // Records the position, whether or not the element was known.
    void setIndex(const T* element, int position) override;

private:
    std::map<const T*, int> m_positions;
};

extern template class KaElementIndexer<KaPolygon>;
extern template class KaElementIndexer<KaTexturedPolygon>;
extern template class KaElementSearchIndexer<KaPolygon>;
extern template class KaElementSearchIndexer<KaTexturedPolygon>;
extern template class KaElementMapIndexer<KaPolygon>;
extern template class KaElementMapIndexer<KaTexturedPolygon>;
