// model/KaBody.h
//
// The runtime body: a plain body (KaBodyObj) that also lists the geometry
// elements attached to it: polygons, flexible polygons, textured polygons,
// triangle meshes, textured triangle meshes, lines and bones. The graphic
// model owns the bodies and, in its model-wide lists, the elements; a body's
// lists only point at them, so deleting a body deletes no element. Every
// element in a body's list carries that body's id.
//
// Each list is a pointer array whose length is its reserved storage and a
// count of the entries in use; a single append grows the storage by a fixed
// step per kind, so the model trims the lists after each change
// (trimLists; its adds use addAndTrim, which grows a list by one slot).
// Bodies are allocated from the C library (malloc and free), and a new body
// whose storage cannot be had is null, not an exception. Nothing else here
// fails or reports; an index outside the entries in use changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/KaBodyObj.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"

class KaBone;
class KaFlexiblePolygon;
class KaLine;
class KaPolygon;
class KaTexturedPolygon;
class KaTexturedTriangleMesh;
class KaTriangleMesh;
class KaVertex;

// One element list of a body: reserved slots (length) and entries in use
// (count); slots beyond the count are null. Not owning.
template <class T>
class KaBodyElementList {
public:
    KaBodyElementList() = default;
    KaBodyElementList(const KaBodyElementList&) = delete;
    KaBodyElementList& operator=(const KaBodyElementList&) = delete;

    int count() const { return static_cast<int>(m_count); }
    // The count as the list keeps it.
    std::uint64_t inUse() const { return m_count; }
    int length() const { return m_slots.count(); }
    // Entry i, 0 <= i < length(); not checked.
    T* operator[](int i) const { return m_slots[i]; }

    // Stores at the count; a full list first grows by `step` slots.
    void add(T* element, int step);
    // add, then trim: a full list grows by the one slot it needs rather
    // than by a step it would give back at once.
    void addTrimmed(T* element);
    // Stores all in order at the count; a list too short first grows by the
    // smallest multiple of `step` (one step at least) that holds them.
    void append(const std::vector<T*>& elements, int step);
    // The list becomes a copy of `elements`, length and count its size.
    void set(const std::vector<T*>& elements);
    // No entries, no storage.
    void clear() {
        m_slots.setSize(0);
        m_count = 0;
    }
    // Entry i moves out: the last entry in use takes its slot (order is not
    // kept), and length and count drop by one.
    void removeAt(int i);
    // removeAt the first entry in use equal to `element`; absent: nothing.
    void remove(const T* element);
    // Length becomes the count.
    void trim() { m_slots.setSize(count()); }

private:
    KtArray<T*> m_slots;
    std::uint64_t m_count = 0;
};

class KaBody : public KaBodyObj {
public:
    KaBody() = default;
    // The KaBodyObj copy (id, parent id, name, matrix, scale; unlinked),
    // all lists empty.
    explicit KaBody(const KaBodyObj& body) : KaBodyObj(body) {}
    KaBody(const KaBody& body) : KaBodyObj(body) {}
    KaBody& operator=(const KaBody&) = delete;
    // Releases the lists and the children storage; deletes no element.
    ~KaBody() override;

    // Raw storage from the C library; null (no exception) when none is left.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* storage) noexcept;

    // The parent pointer as a body: a runtime body's parent is a runtime
    // body, as the model links them.
    KaBody* parent() const override;

    // KaBodyObj::setId, then the body id of every element in use. Meshes
    // also move their flex2 effects from the old id to the new one;
    // polygons and lines do not.
    void setId(int id);
    // Whether any list but the bones holds an entry.
    bool hasGeometry() const;

    void addBone(KaBone* bone);
    void addPolygon(KaPolygon* polygon);
    void addFlexiblePolygon(KaFlexiblePolygon* polygon);
    void addTexturedPolygon(KaTexturedPolygon* polygon);
    void addTriangleMesh(KaTriangleMesh* mesh);
    void addTexturedTriangleMesh(KaTexturedTriangleMesh* mesh);
    void addLine(KaLine* line);

    // The add of the kind, then trimLists: what the model does for each
    // element it takes, without growing a list by a step first.
    void addAndTrim(KaPolygon* polygon);
    void addAndTrim(KaTexturedPolygon* polygon);
    void addAndTrim(KaTriangleMesh* mesh);
    void addAndTrim(KaTexturedTriangleMesh* mesh);
    void addAndTrim(KaLine* line);

    void appendPolygons(const std::vector<KaPolygon*>& polygons);
    void appendTexturedPolygons(const std::vector<KaTexturedPolygon*>& polygons);
    void appendTriangleMeshes(const std::vector<KaTriangleMesh*>& meshes);
    void appendTexturedTriangleMeshes(const std::vector<KaTexturedTriangleMesh*>& meshes);

    void setPolygons(const std::vector<KaPolygon*>& polygons) { m_polygons.set(polygons); }
    void setTexturedPolygons(const std::vector<KaTexturedPolygon*>& polygons) {
        m_texturedPolygons.set(polygons);
    }
    void setFlexiblePolygons(const std::vector<KaFlexiblePolygon*>& polygons) {
        m_flexiblePolygons.set(polygons);
    }
    void setTriangleMeshes(const std::vector<KaTriangleMesh*>& meshes) { m_triangleMeshes.set(meshes); }
    void setTexturedTriangleMeshes(const std::vector<KaTexturedTriangleMesh*>& meshes) {
        m_texturedTriangleMeshes.set(meshes);
    }

    void clearBones() { m_bones.clear(); }
    void clearPolygons() { m_polygons.clear(); }
    void clearTexturedPolygons() { m_texturedPolygons.clear(); }
    void clearFlexiblePolygons() { m_flexiblePolygons.clear(); }
    void clearTriangleMeshes() { m_triangleMeshes.clear(); }
    void clearTexturedTriangleMeshes() { m_texturedTriangleMeshes.clear(); }

    // By index in use: the last entry moves into the slot.
    void removePolygon(int index) { m_polygons.removeAt(index); }
    void removeTexturedPolygon(int index) { m_texturedPolygons.removeAt(index); }
    // By pointer among the entries in use; absent: no change.
    void removePolygon(const KaPolygon* polygon) { m_polygons.remove(polygon); }
    void removeTexturedPolygon(const KaTexturedPolygon* polygon) { m_texturedPolygons.remove(polygon); }

    // Every list's length becomes its count.
    void trimLists();
    // Frees the children storage and empties all seven lists.
    void resetLists();

    // Appends a pointer to every vertex of the polygons, textured polygons,
    // triangle meshes and textured triangle meshes, in list and vertex
    // order; flexible polygons and lines are not visited.
    void collectVertices(std::vector<KaVertex*>& vertices);
    // Over the same vertices: appends each body id a flex2 effect names
    // that the list does not hold yet.
    void collectEffectBodyIds(KtList<int>& ids) const;
    // Over the same elements: flex2 effects on body `from` move to `to`;
    // the elements' own body ids stay.
    void replaceEffectBodyId(int from, int to);
    // Called by the record-form reader once the body record is accepted.
    void finishRead() {}

    // The entries in use of each list, under the names callers read them by.
    std::uint64_t numPolygons() const { return m_polygons.inUse(); }
    std::uint64_t numFlexiblePolygons() const { return m_flexiblePolygons.inUse(); }
    std::uint64_t numTexturedPolygons() const { return m_texturedPolygons.inUse(); }
    std::uint64_t numTriangleMeshes() const { return m_triangleMeshes.inUse(); }
    std::uint64_t numTexturedTriangleMeshes() const { return m_texturedTriangleMeshes.inUse(); }
    std::uint64_t numLines() const { return m_lines.inUse(); }
    std::uint64_t numBones() const { return m_bones.inUse(); }

    const KaBodyElementList<KaBone>& bones() const { return m_bones; }
    const KaBodyElementList<KaPolygon>& polygons() const { return m_polygons; }
    const KaBodyElementList<KaFlexiblePolygon>& flexiblePolygons() const { return m_flexiblePolygons; }
    const KaBodyElementList<KaTexturedPolygon>& texturedPolygons() const { return m_texturedPolygons; }
    const KaBodyElementList<KaTriangleMesh>& triangleMeshes() const { return m_triangleMeshes; }
    const KaBodyElementList<KaTexturedTriangleMesh>& texturedTriangleMeshes() const {
        return m_texturedTriangleMeshes;
    }
    const KaBodyElementList<KaLine>& lines() const { return m_lines; }

private:
    KaBodyElementList<KaPolygon> m_polygons;
    KaBodyElementList<KaFlexiblePolygon> m_flexiblePolygons;
    KaBodyElementList<KaTexturedPolygon> m_texturedPolygons;
    KaBodyElementList<KaTriangleMesh> m_triangleMeshes;
    KaBodyElementList<KaTexturedTriangleMesh> m_texturedTriangleMeshes;
    KaBodyElementList<KaLine> m_lines;
    KaBodyElementList<KaBone> m_bones;
};

// ---------------------------------------------------------------------------

template <class T>
void KaBodyElementList<T>::add(T* element, int step) {
    if (count() == length()) m_slots.setSize(length() + step, nullptr);
    m_slots[count()] = element;
    ++m_count;
}

template <class T>
void KaBodyElementList<T>::addTrimmed(T* element) {
    // Slots up to the count are in use, so only a full list grows.
    if (count() == length()) m_slots.setSize(length() + 1);
    m_slots[count()] = element;
    ++m_count;
    trim();
}

template <class T>
void KaBodyElementList<T>::append(const std::vector<T*>& elements, int step) {
    const int needed = count() + static_cast<int>(elements.size());
    if (needed > length()) {
        const int missing = needed - length();
        m_slots.setSize(length() + (missing + step - 1) / step * step, nullptr);
    }
    for (T* element : elements) m_slots[static_cast<int>(m_count++)] = element;
}

template <class T>
void KaBodyElementList<T>::set(const std::vector<T*>& elements) {
    m_slots.setSize(static_cast<int>(elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) m_slots[static_cast<int>(i)] = elements[i];
    m_count = elements.size();
}

template <class T>
void KaBodyElementList<T>::removeAt(int i) {
    const int last = count() - 1;
    if (i < 0 || i > last) return;
    m_slots[i] = m_slots[last];
    m_slots[last] = nullptr;
    m_slots.setSize(length() - 1);
    --m_count;
}

template <class T>
void KaBodyElementList<T>::remove(const T* element) {
    for (int i = 0; i < count(); ++i) {
        if (m_slots[i] == element) {
            removeAt(i);
            return;
        }
    }
}
