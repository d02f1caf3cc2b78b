// toolkit/core/KtList.h
//
// KtList<T>: a typed list whose items are heap copies of T kept in a
// KtDoubleLinkedList (for a list of pointers, heap cells holding the
// pointers). The list owns its copies and destroys them when items are
// removed and in its destructor; a KtList<T*> destroys the objects pointed
// to only through deleteAll. KtListIterator<T> walks a list read-only.
// Items may also be reached through the cursors of the underlying list
// (their data() is a T*).
//
// Failure: as the underlying list; nothing is reported.
#pragma once

#include <type_traits>

#include "toolkit/core/KtDoubleLinkedList.h"

template <class T>
class KtList : public KtDoubleLinkedList {
public:
    KtList() = default;
    ~KtList();
    KtList(const KtList&) = delete;
    KtList& operator=(const KtList&) = delete;

    // Appends a new copy of `value`.
    void append(const T& value);
    // Appends a copy of every live item of `other`, head to tail; `other`
    // may be this list.
    void append(const KtList& other);
    // For a list of pointers: appends, for every pointer of `other`, a new
    // copy of the object it points to (its copy constructor); a null
    // pointer stays null.
    void appendClones(const KtList& other);
    // Removes and destroys the last live item; nothing when empty.
    void removeLast();
    // Removes and destroys every item (for a list of pointers, the cells
    // only; the objects are left alone).
    void removeAll();
    // For a list of pointers: removes every item and deletes both the cell
    // and the object it points to.
    void deleteAll();

    // Same count and pairwise equal items in order.
    bool operator==(const KtList& other) const;
    bool operator!=(const KtList& other) const { return !(*this == other); }

private:
    template <class Fn>
    void forEachLive(const KtList& other, Fn fn);
};

// Walks a list read-only from its first live item.
template <class T>
class KtListIterator {
public:
    explicit KtListIterator(const KtList<T>& list);
    KtListIterator(const KtListIterator&) = delete;
    KtListIterator& operator=(const KtListIterator&) = delete;

    bool atEnd() const { return current_.atEnd(); }
    // The current item, null at the end.
    const T* data() const { return static_cast<const T*>(current_.data()); }
    // Moves to the next live item.
    void next() { current_.next(); }

private:
    const KtList<T>* list_;
    KtDLListReadCursor end_;
    KtDLListReadCursor current_;
};

// ---------------------------------------------------------------------------

template <class T>
KtList<T>::~KtList() {
    removeAll();
}

template <class T>
void KtList<T>::append(const T& value) {
    KtDoubleLinkedList::append(new T(value));
}

template <class T>
template <class Fn>
void KtList<T>::forEachLive(const KtList& other, Fn fn) {
    forEachLiveItem(other, [&fn](void* item) { fn(*static_cast<const T*>(item)); });
}

template <class T>
void KtList<T>::append(const KtList& other) {
    forEachLive(other, [this](const T& v) { append(v); });
}

template <class T>
void KtList<T>::appendClones(const KtList& other) {
    static_assert(std::is_pointer<T>::value, "appendClones needs a list of pointers");
    using Object = std::remove_pointer_t<T>;
    forEachLive(other, [this](const T& p) {
        T copy = p ? new Object(*p) : nullptr;
        append(copy);
    });
}

template <class T>
void KtList<T>::removeLast() {
    KtDLListNode* n = lastNode();
    if (!n) return;
    delete static_cast<T*>(remove(n));
}

template <class T>
void KtList<T>::removeAll() {
    while (count() > 0) removeLast();
}

template <class T>
void KtList<T>::deleteAll() {
    static_assert(std::is_pointer<T>::value, "deleteAll needs a list of pointers");
    while (count() > 0) {
        T* cell = static_cast<T*>(remove(lastNode()));
        T object = *cell;
        delete cell;
        delete object;
    }
}

template <class T>
bool KtList<T>::operator==(const KtList& other) const {
    if (count() != other.count()) return false;
    KtDLListNode* a = head();
    KtDLListNode* b = other.head();
    for (;;) {
        while (a && a->deleted) a = a->next;
        while (b && b->deleted) b = b->next;
        if (!a || !b) return !a && !b;
        if (!(*static_cast<const T*>(a->item) == *static_cast<const T*>(b->item))) return false;
        a = a->next;
        b = b->next;
    }
}

template <class T>
KtListIterator<T>::KtListIterator(const KtList<T>& list) : list_(&list), end_(list), current_(list) {
    end_.seek(list.count());
}
