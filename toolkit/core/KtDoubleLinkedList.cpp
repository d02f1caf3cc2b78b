/*
 * Keeps item pointers in a doubly linked chain whose nodes can outlive their removal. A cursor
 * pins the node it stands on through cursorCount; removing a pinned node only sets its deleted
 * flag, and the last unpin passes it to releaseNode, which each cursor class supplies. Walks
 * therefore have to skip deleted nodes, and count_ covers live ones only, so head_ and tail_ may
 * be set while count_ is 0.
 */
#include "toolkit/core/KtDoubleLinkedList.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

const char kNotFoundFormat[] = "KtDoubleLinkedList::operator [] (int) : element %d not found!\n";
const char kDeletedNodeText[] = "Kt_DLListCursor::data(): retrieving data from deleted node.";

KtDLListNode* firstLiveFrom(KtDLListNode* n) {
    while (n && n->deleted) n = n->next;
    return n;
}

KtDLListNode* lastLiveFrom(KtDLListNode* n) {
    while (n && n->deleted) n = n->prev;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// KtDoubleLinkedList

KtDoubleLinkedList::~KtDoubleLinkedList() {
    KtDLListNode* n = head_;
    while (n) {
        KtDLListNode* next = n->next;
        delete n;
        n = next;
    }
    head_ = tail_ = nullptr;
}

KtDLListNode* KtDoubleLinkedList::newNode(void* item) {
    KtDLListNode* n = new KtDLListNode;
    n->item = item;
    return n;
}

// Deleted nodes that cursors still pin stay in the chain even when no live
// item is left, so that they are freed with it.
void KtDoubleLinkedList::append(void* item) {
    KtDLListNode* n = newNode(item);
    n->prev = tail_;
    if (tail_)
        tail_->next = n;
    else
        head_ = n;
    tail_ = n;
    ++count_;
}

void KtDoubleLinkedList::prepend(void* item) {
    KtDLListNode* n = newNode(item);
    n->next = head_;
    if (head_)
        head_->prev = n;
    else
        tail_ = n;
    head_ = n;
    ++count_;
}

void KtDoubleLinkedList::unlinkAndFree(KtDLListNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    delete node;
}

void* KtDoubleLinkedList::remove(KtDLListNode* node) {
    void* item = node->item;
    // Removing twice must not take the count down twice.
    if (node->deleted) return item;
    --count_;
    if (node->cursorCount > 0)
        node->deleted = 1;
    else
        unlinkAndFree(node);
    return item;
}

// The cursor pins the node, so remove only marks it; the cursor's destructor lets go of it on
// return, after the item has been read.
void* KtDoubleLinkedList::removeAt(int i) {
    KtDLListCursor cursor(*this);
    cursor.seek(i);
    return cursor.remove();
}

KtDLListNode* KtDoubleLinkedList::lastNode() const { return lastLiveFrom(tail_); }

// Deleted nodes take no index: in a chain A, B (deleted), C, i = 1 steps from A over B to C.
KtDLListNode* KtDoubleLinkedList::nodeAt(int i) const {
    if (i < 0) return nullptr;
    KtDLListNode* n = firstLiveFrom(head_);
    while (n && i > 0) {
        n = firstLiveFrom(n->next);
        --i;
    }
    return n;
}

void* KtDoubleLinkedList::operator[](int i) const {
    KtDLListNode* n = nodeAt(i);
    if (!n) {
        std::printf(kNotFoundFormat, i);
        std::fflush(stdout);
        return nullptr;
    }
    return n->item;
}

// The walk stops after as many items as other held at the start, so appending a list of two to
// itself gives four items rather than an endless walk.
void KtDoubleLinkedList::appendAll(const KtDoubleLinkedList& other) {
    forEachLiveItem(other, [this](void* item) { append(item); });
}

std::ostream& operator<<(std::ostream& out, const KtDoubleLinkedList& list) {
    out << "[";
    if (list.count() == 0) {
        out << "\nEmpty";
    } else {
        for (KtDLListNode* n = list.head(); n; n = n->next)
            if (!n->deleted) out << "\n   " << n->item;
    }
    out << "\n]";
    return out;
}

// ---------------------------------------------------------------------------
// Kt_DLListCursor

Kt_DLListCursor::~Kt_DLListCursor() = default;

void Kt_DLListCursor::pinNode(KtDLListNode* node) { ++node->cursorCount; }

// The pins of a live node may drop to 0 without effect; a deleted one is released then, so node
// must not be used after this call.
void Kt_DLListCursor::unpinNode(KtDLListNode* node) {
    if (--node->cursorCount == 0 && node->deleted) releaseNode(node);
}

void Kt_DLListCursor::leave() {
    KtDLListNode* n = current_;
    // current_ is cleared before the unpin, which may free the node.
    current_ = nullptr;
    if (n) unpinNode(n);
}

KtDLListNode* Kt_DLListCursor::standOn(KtDLListNode* node) {
    current_ = node;
    if (node) {
        pinNode(node);
        atEnd_ = 0;
    } else {
        atEnd_ = 1;
    }
    return node;
}

KtDLListNode* Kt_DLListCursor::next() {
    KtDLListNode* n;
    if (current_) {
        // The successor must be read before leave, which may free the current node.
        n = current_->next;
        leave();
    } else {
        n = list()->head();
    }
    while (n) {
        // Pinning and unpinning a deleted node hands it to releaseNode if no other cursor holds
        // it, so a write cursor frees leftover nodes as it passes. That is also why the successor
        // is read before the unpin.
        pinNode(n);
        if (!n->deleted) {
            current_ = n;
            return n;
        }
        KtDLListNode* after = n->next;
        unpinNode(n);
        n = after;
    }
    atEnd_ = 1;
    return nullptr;
}

KtDLListNode* Kt_DLListCursor::prev() {
    // leave frees at most the node being left, so the neighbour n stays valid without a pin.
    KtDLListNode* n = current_ ? current_->prev : list()->tail();
    leave();
    return standOn(lastLiveFrom(n));
}

KtDLListNode* Kt_DLListCursor::first() {
    leave();
    return standOn(firstLiveFrom(list()->head()));
}

KtDLListNode* Kt_DLListCursor::last() {
    leave();
    return standOn(lastLiveFrom(list()->tail()));
}

void Kt_DLListCursor::seek(int i) {
    leave();
    standOn(list()->nodeAt(i));
}

// With the cursor on the deleted B of A, B, C the result is 1, which is also C's index.
int Kt_DLListCursor::index() const {
    if (!current_) return list()->count();
    int before = 0;
    for (KtDLListNode* n = list()->head(); n && n != current_; n = n->next)
        if (!n->deleted) ++before;
    return before;
}

void Kt_DLListCursor::checkLive() const {
    if (current_ && current_->deleted) {
        std::fputs(kDeletedNodeText, stdout);
        std::fflush(stdout);
        std::abort();
    }
}

void* Kt_DLListCursor::data() const {
    checkLive();
    return current_ ? current_->item : nullptr;
}

void Kt_DLListCursor::swapItems(Kt_DLListCursor& a, Kt_DLListCursor& b) {
    if (a.list() == b.list() && a.index() == b.index()) return;
    a.checkLive();
    b.checkLive();
    if (!a.current_ || !b.current_) return;
    void* item = a.current_->item;
    a.current_->item = b.current_->item;
    b.current_->item = item;
}

// ---------------------------------------------------------------------------
// KtDLListReadCursor

KtDLListReadCursor::KtDLListReadCursor(const KtDoubleLinkedList& list) : list_(&list) {
    standOn(firstLiveFrom(list.head()));
}

// Leaving happens here and not in the base destructor, because by then the releaseNode override
// could no longer be reached.
KtDLListReadCursor::~KtDLListReadCursor() { leave(); }

void KtDLListReadCursor::releaseNode(KtDLListNode* node) {
    // The list is const here, so head_ and tail_ cannot be moved off a node at either end. Any
    // other node has both neighbours, so the links below need no null checks.
    if (node == list_->head() || node == list_->tail()) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    delete node;
}

// ---------------------------------------------------------------------------
// KtDLListCursor

KtDLListCursor::KtDLListCursor(KtDoubleLinkedList& list) : list_(&list) {
    standOn(firstLiveFrom(list.head()));
}

KtDLListCursor::~KtDLListCursor() { leave(); }

void KtDLListCursor::releaseNode(KtDLListNode* node) { list_->unlinkAndFree(node); }

void KtDLListCursor::insertBefore(void* item) {
    if (!current_) {
        list_->append(item);
    } else if (current_ == list_->head_) {
        list_->prepend(item);
    } else {
        KtDLListNode* n = list_->newNode(item);
        n->prev = current_->prev;
        n->next = current_;
        // current_->prev still names the old neighbour here and is overwritten last; it is not
        // null because the head was handled above.
        current_->prev->next = n;
        current_->prev = n;
        ++list_->count_;
    }
}

void KtDLListCursor::insertAfter(void* item) {
    if (!current_) {
        list_->prepend(item);
    } else if (current_ == list_->tail_) {
        list_->append(item);
    } else {
        KtDLListNode* n = list_->newNode(item);
        n->next = current_->next;
        n->prev = current_;
        current_->next->prev = n;
        current_->next = n;
        ++list_->count_;
    }
}

void* KtDLListCursor::remove() {
    checkLive();
    if (!current_) return nullptr;
    // The cursor's own pin keeps the node alive, so marking it is enough and its item can still be
    // returned; it is released once the last cursor leaves it.
    current_->deleted = 1;
    --list_->count_;
    return current_->item;
}

void KtDLListCursor::setData(void* item) {
    if (current_) current_->item = item;
}
