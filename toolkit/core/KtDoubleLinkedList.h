// toolkit/core/KtDoubleLinkedList.h
//
// An untyped doubly linked list of item pointers, and the cursors that walk
// it. Any number of cursors may stand on the list while items are removed:
// a node that a cursor stands on is only marked deleted (and no longer
// counted) and is freed when the last cursor leaves it. The list never owns
// its items; KtList<T> (toolkit/core/KtList.h) is the typed list built on it.
//
// Failure: reading or removing the item of a deleted node prints a message
// to standard output and aborts; indexing a missing element prints a
// message and yields null. Nothing else reports errors. Cursors must be gone
// before their list is destroyed.
#pragma once

#include <cstdint>
#include <iosfwd>

struct KtDLListNode {
    void* item = nullptr;
    std::uint8_t deleted = 0;
    std::uint32_t cursorCount = 0;
    KtDLListNode* next = nullptr;
    KtDLListNode* prev = nullptr;
};

class KtDoubleLinkedList {
public:
    KtDoubleLinkedList() = default;
    // Frees every node, live or deleted (never the items).
    ~KtDoubleLinkedList();
    KtDoubleLinkedList(const KtDoubleLinkedList&) = delete;
    KtDoubleLinkedList& operator=(const KtDoubleLinkedList&) = delete;

    // Number of live items.
    int count() const { return static_cast<int>(count_); }
    // First and last node, live or deleted; null when there are no nodes.
    KtDLListNode* head() const { return head_; }
    KtDLListNode* tail() const { return tail_; }

    void append(void* item);
    void prepend(void* item);
    // Returns the node's item and takes it out of the count; a node that a
    // cursor stands on is only marked deleted, any other one is freed.
    void* remove(KtDLListNode* node);
    // Removes the i-th live item and returns it; null when there is none.
    void* removeAt(int i);
    // The last live node, or null.
    KtDLListNode* lastNode() const;
    // The i-th live node counting from 0, or null.
    KtDLListNode* nodeAt(int i) const;
    // The item of the i-th live node; when there is none prints
    // "KtDoubleLinkedList::operator [] (int) : element <i> not found!" to
    // standard output and returns null.
    void* operator[](int i) const;
    // Appends the item pointers of every live node of `other`, head to tail;
    // `other` may be this list.
    void appendAll(const KtDoubleLinkedList& other);

protected:
    // Calls fn(item) for every live item of `other`, head to tail. The
    // successor stays pinned while an item is handled, so the walk survives
    // changes to either list; the count taken first keeps a walk that
    // appends to the list it walks from chasing its own new tail.
    template <class Fn>
    static void forEachLiveItem(const KtDoubleLinkedList& other, Fn fn);

private:
    friend class KtDLListCursor;
    friend class KtDLListReadCursor;

    KtDLListNode* newNode(void* item);
    // Unlinks `node` (moving head and tail past it) and frees it.
    void unlinkAndFree(KtDLListNode* node);

    KtDLListNode* head_ = nullptr;
    KtDLListNode* tail_ = nullptr;
    std::uint32_t count_ = 0;
};

template <class Fn>
void KtDoubleLinkedList::forEachLiveItem(const KtDoubleLinkedList& other, Fn fn) {
    std::uint32_t remaining = other.count_;
    KtDLListNode* n = other.head_;
    while (n && n->deleted) n = n->next;
    if (n) ++n->cursorCount;
    while (n && remaining > 0) {
        KtDLListNode* next = n->next;
        while (next && next->deleted) next = next->next;
        if (next) ++next->cursorCount;
        --n->cursorCount;
        if (!n->deleted) {
            fn(n->item);
            --remaining;
        }
        n = next;
    }
    if (n) --n->cursorCount;
}

// "[", then per live item a line end, three spaces and the item pointer,
// then a line end and "]"; an empty list prints "[", "Empty" and "]" on
// three lines.
std::ostream& operator<<(std::ostream& out, const KtDoubleLinkedList& list);

// What both cursors share: the node stood on (pinned) and the end flag.
class Kt_DLListCursor {
public:
    virtual ~Kt_DLListCursor();
    Kt_DLListCursor(const Kt_DLListCursor&) = delete;
    Kt_DLListCursor& operator=(const Kt_DLListCursor&) = delete;

    // Moves to the next live node and returns it; past the tail stands on
    // nothing, sets the end flag and returns null. With no node it starts at
    // the head (the end flag stays as it was).
    KtDLListNode* next();
    // Moves to the previous live node (from the tail at the end); when there
    // is none stands on nothing with the end flag set. Returns the node.
    KtDLListNode* prev();
    // First or last live node (end flag cleared), or null with the flag set.
    KtDLListNode* first();
    KtDLListNode* last();
    // Stands on the i-th live node; any i outside 0 .. count - 1 stands on
    // nothing with the end flag set.
    void seek(int i);
    // Live nodes before the current one (a deleted one counts as the place
    // of the next live node); the list's count when on nothing.
    int index() const;
    // The current item, null when on nothing. A deleted current node prints
    // "Kt_DLListCursor::data(): retrieving data from deleted node." to
    // standard output and aborts.
    void* data() const;
    KtDLListNode* current() const { return current_; }
    bool atEnd() const { return atEnd_ != 0; }

    // Exchanges the items of the two cursors' nodes; nothing when both
    // stand at the same place of the same list. Deleted nodes abort as in
    // data().
    static void swapItems(Kt_DLListCursor& a, Kt_DLListCursor& b);

    virtual const KtDoubleLinkedList* list() const = 0;

protected:
    Kt_DLListCursor() = default;

    // Frees a deleted node that no cursor stands on any more.
    virtual void releaseNode(KtDLListNode* node) = 0;
    void pinNode(KtDLListNode* node);
    void unpinNode(KtDLListNode* node);
    // Unpins and forgets the current node.
    void leave();
    // Stands on `node` (pinned), or on nothing with the end flag set.
    KtDLListNode* standOn(KtDLListNode* node);
    // Aborts with the deleted-node message when the current node is deleted.
    void checkLive() const;

    KtDLListNode* current_ = nullptr;
    std::uint8_t atEnd_ = 0;
};

// A cursor that reads a list. It cannot move the list's head or tail, so a
// deleted head or tail node it leaves stays linked until a write cursor
// passes over it or the list is destroyed.
class KtDLListReadCursor : public Kt_DLListCursor {
public:
    // Stands on the first live node of `list` (or at the end).
    explicit KtDLListReadCursor(const KtDoubleLinkedList& list);
    ~KtDLListReadCursor() override;

    const KtDoubleLinkedList* list() const override { return list_; }

protected:
    void releaseNode(KtDLListNode* node) override;

private:
    const KtDoubleLinkedList* list_;
};

// A cursor that reads, inserts and removes.
class KtDLListCursor : public Kt_DLListCursor {
public:
    // Stands on the first live node of `list` (or at the end).
    explicit KtDLListCursor(KtDoubleLinkedList& list);
    ~KtDLListCursor() override;

    KtDoubleLinkedList* list() const override { return list_; }

    // Before the current node; on nothing: at the tail.
    void insertBefore(void* item);
    // After the current node; on nothing: at the head.
    void insertAfter(void* item);
    // Returns the current item and marks its node deleted; the cursor stays
    // on it and frees it when it moves on. Null when on nothing; a deleted
    // current node aborts as in data().
    void* remove();
    // Replaces the current item (nothing when on nothing).
    void setData(void* item);

protected:
    void releaseNode(KtDLListNode* node) override;

private:
    KtDoubleLinkedList* list_;
};
