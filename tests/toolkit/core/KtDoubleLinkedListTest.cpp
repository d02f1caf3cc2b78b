/*
 * Tests a doubly linked list of borrowed pointers together with the cursors that walk it. A node
 * counts the cursors standing on it; removing such a node only marks it deleted, and it stays
 * linked until a cursor leaving it can free it. Write cursors (KtDLListCursor) and read cursors
 * (KtDLListReadCursor) differ in what they do with a deleted node at the end of the chain. The
 * helpers live and chain turn a list into text, so that one string comparison shows both the order
 * and the deleted nodes still linked.
 */
#include "toolkit/core/KtDoubleLinkedList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Items are the addresses of these letters; the list never owns them.
char letters[] = "ABCDEFGH";

// Takes 'A' to 'H' only, as the address is computed without a check. A given letter yields the
// same pointer each time, so tests can compare items by address.
void* item(char c) { return &letters[c - 'A']; }

std::string itemText(void* p) { return p ? std::string(1, *static_cast<char*>(p)) : std::string("-"); }

void fill(KtDoubleLinkedList& list, const char* items) {
    for (const char* p = items; *p; ++p) list.append(item(*p));
}

// The live items head to tail, as letters.
std::string live(const KtDoubleLinkedList& list) {
    std::string s;
    // Follows the raw links instead of using a cursor, so looking at the list doesn't pin or free
    // a node.
    for (KtDLListNode* n = list.head(); n; n = n->next)
        if (!n->deleted) s += itemText(n->item);
    return s;
}

// Every node still linked, deleted ones in lower case, checking that the
// back links mirror the forward ones.
std::string chain(const KtDoubleLinkedList& list) {
    std::string s;
    KtDLListNode* prev = nullptr;
    for (KtDLListNode* n = list.head(); n; prev = n, n = n->next) {
        // Checked before prev moves on, so the head must have a null back link and each later node
        // must point to the one just visited.
        EXPECT_EQ(n->prev, prev) << "back link of node " << s.size();
        char c = *static_cast<char*>(n->item);
        s += n->deleted ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // After the loop prev is the last node reached, or null for an empty list, and the tail must
    // agree in both cases. Deleted nodes count here, so a deleted node can be the tail.
    EXPECT_EQ(list.tail(), prev) << "tail";
    return s;
}

// ---------------------------------------------------------------------------
// The list alone

TEST(DoubleLinkedList, AppendPrependAndCount) {
    KtDoubleLinkedList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
    list.append(item('B'));
    list.prepend(item('A'));
    list.append(item('C'));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(chain(list), "ABC");
}

TEST(DoubleLinkedList, RemoveOfAnUnpinnedNodeFreesItAtOnce) {
    struct Case {
        int index;
        const char* left;
    };
    // Head, middle and tail each need different links mended. A node merely marked as deleted
    // would show in lower case, as in aBC.
    const Case cases[] = {{0, "BC"}, {1, "AC"}, {2, "AB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        KtDoubleLinkedList list;
        fill(list, "ABC");
        EXPECT_EQ(list.remove(list.nodeAt(c.index)), item(static_cast<char>('A' + c.index)));
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(chain(list), c.left);
    }
}

TEST(DoubleLinkedList, RemoveAtReturnsTheItemOrNull) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    EXPECT_EQ(list.removeAt(1), item('B'));
    EXPECT_EQ(chain(list), "AC");
    // With two items left, 2 is just past the end. Neither this index nor -1 may change the list.
    EXPECT_EQ(list.removeAt(2), nullptr);
    EXPECT_EQ(list.removeAt(-1), nullptr);
    EXPECT_EQ(chain(list), "AC");
    EXPECT_EQ(list.count(), 2);
}

TEST(DoubleLinkedList, IndexingAMissingElementPrintsAndYieldsNull) {
    struct Case {
        const char* items;
        int index;
        const char* printed;
    };
    const Case cases[] = {
        {"", 0, "KtDoubleLinkedList::operator [] (int) : element 0 not found!\n"},
        {"AB", 2, "KtDoubleLinkedList::operator [] (int) : element 2 not found!\n"},
        {"AB", -1, "KtDoubleLinkedList::operator [] (int) : element -1 not found!\n"},
        {"AB", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.items) + " at " + std::to_string(c.index));
        KtDoubleLinkedList list;
        fill(list, c.items);
        ::testing::internal::CaptureStdout();
        void* got = list[c.index];
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
        // An expected message means a missing element and so null. The one case without a message
        // asks for index 1 of AB, which is B.
        EXPECT_EQ(got, *c.printed ? nullptr : item('B'));
    }
}

TEST(DoubleLinkedList, StreamInsertion) {
    KtDoubleLinkedList empty;
    std::ostringstream e;
    e << empty;
    EXPECT_EQ(e.str(), "[\nEmpty\n]");

    KtDoubleLinkedList list;
    fill(list, "ABC");
    // A new cursor starts on the head, so a single next() brings it to B.
    KtDLListCursor cursor(list);
    cursor.next();
    cursor.remove();  // B: deleted but still linked, not printed
    std::ostringstream expected;
    // The list prints items as addresses, which can change from run to run, so the expected text
    // is built from the same pointers.
    expected << "[\n   " << item('A') << "\n   " << item('C') << "\n]";
    std::ostringstream got;
    got << list;
    EXPECT_EQ(got.str(), expected.str());
}

TEST(DoubleLinkedList, AppendAllCopiesThePointersAndMaySelfAppend) {
    KtDoubleLinkedList a;
    KtDoubleLinkedList b;
    fill(a, "AB");
    fill(b, "CDE");
    {
        // A deleted node of the source is skipped.
        KtDLListCursor cursor(b);
        cursor.next();
        cursor.remove();
        // The cursor still stands on D, so the node is deleted but linked while the source is
        // copied. Only C and E arrive.
        a.appendAll(b);
    }
    EXPECT_EQ(chain(a), "ABCE");
    EXPECT_EQ(a.nodeAt(2)->item, item('C'));
    // Appending a list to itself has to stop at the old tail; following the links as they grow
    // would not end. Four items become eight.
    a.appendAll(a);
    EXPECT_EQ(chain(a), "ABCEABCE");
    EXPECT_EQ(a.count(), 8);
    // Any cursor used during the copying must have let go of its node, or that node could not be
    // freed on removal.
    for (KtDLListNode* n = a.head(); n; n = n->next) EXPECT_EQ(n->cursorCount, 0u);
}

TEST(DoubleLinkedList, LastNodeAndNodeAtSkipDeletedNodes) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListCursor onA(list);
    KtDLListCursor onC(list);
    onC.last();
    // Both ends are pinned by cursors, so they stay in the chain as deleted nodes around B.
    // Position 0 is then B, and there is no position 1.
    list.remove(onA.current());
    list.remove(onC.current());
    EXPECT_EQ(chain(list), "aBc");
    EXPECT_EQ(list.lastNode()->item, item('B'));
    EXPECT_EQ(list.nodeAt(0)->item, item('B'));
    EXPECT_EQ(list.nodeAt(1), nullptr);
}

// ---------------------------------------------------------------------------
// Removing under cursors

TEST(DoubleLinkedListCursor, NodeRemovedUnderACursorIsFreedWhenItMovesOn) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListCursor cursor(list);
    cursor.next();
    ASSERT_EQ(cursor.data(), item('B'));
    EXPECT_EQ(list.remove(cursor.current()), item('B'));
    EXPECT_EQ(list.count(), 2);
    // The count drops at once, while the node itself waits for the cursor.
    EXPECT_EQ(chain(list), "AbC");
    // The move does two things: it finds the next live node and, having released the last pin on
    // b, unlinks and frees it.
    EXPECT_EQ(cursor.next()->item, item('C'));
    EXPECT_EQ(chain(list), "AC");
    EXPECT_EQ(live(list), "AC");
}

TEST(DoubleLinkedListCursor, LastOfTwoCursorsFreesTheNode) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListCursor first(list);
    KtDLListReadCursor second(list);
    first.next();
    second.next();
    // Both kinds of cursor add to the same count on the node, so the first to leave lowers it to 1
    // and the node remains; the second takes it to 0 and frees it.
    EXPECT_EQ(first.current()->cursorCount, 2u);
    list.remove(first.current());
    first.next();
    EXPECT_EQ(chain(list), "AbC");
    second.next();
    EXPECT_EQ(chain(list), "AC");
    EXPECT_EQ(second.data(), item('C'));
}

TEST(DoubleLinkedListCursor, ReadCursorLeavesADeletedTailLinked) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    {
        KtDLListReadCursor reader(list);
        reader.last();
        // C is now a deleted tail. The read cursor leaves it without unlinking it, and it is still
        // there after the cursor's destruction.
        list.remove(reader.current());
        EXPECT_EQ(reader.next(), nullptr);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(chain(list), "ABc");
        EXPECT_EQ(list.lastNode()->item, item('B'));
    }
    EXPECT_EQ(chain(list), "ABc");
    // A write cursor passing over it frees it.
    KtDLListCursor writer(list);
    // The first step reaches B. The second meets the deleted C, which no cursor holds any more,
    // frees it and ends up without a node.
    writer.next();
    writer.next();
    EXPECT_EQ(chain(list), "AB");
    EXPECT_TRUE(writer.atEnd());
}

TEST(DoubleLinkedListCursor, ReadCursorFreesADeletedMiddleNode) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListReadCursor reader(list);
    reader.next();
    list.remove(reader.current());
    // Here the deleted node has neighbours on both sides, and then a read cursor does free it on
    // leaving, unlike the tail above.
    reader.next();
    EXPECT_EQ(chain(list), "AC");
}

TEST(DoubleLinkedListCursor, ListEmptiedUnderACursorAndRefilledKeepsEveryNode) {
    // The pinned, deleted nodes stay in the chain after the refill, so the
    // cursor that leaves them and the list's destructor free them all.
    KtDoubleLinkedList list;
    fill(list, "AB");
    KtDLListCursor onA(list);
    KtDLListReadCursor onB(list);
    onB.next();
    list.remove(onA.current());
    list.remove(onB.current());
    // The count covers live nodes only, so it reads zero while both nodes are still in the chain.
    EXPECT_EQ(list.count(), 0);
    list.append(item('C'));
    list.prepend(item('D'));
    // New items go to the outer ends, around the deleted pair, so the links of the pinned nodes
    // stay valid.
    EXPECT_EQ(chain(list), "DabC");
    EXPECT_EQ(live(list), "DC");
    // Leaving a frees it. The walk passes over b, which is deleted but still held by onB, and
    // stops at C.
    EXPECT_EQ(onA.next()->item, item('C'));
    EXPECT_EQ(chain(list), "DbC");
    EXPECT_EQ(onB.next()->item, item('C'));
    EXPECT_EQ(chain(list), "DC");
}

TEST(DoubleLinkedListCursor, DeletedNodesLeftByReadCursorsAreFreedWithTheList) {
    // Deleted head and tail nodes that read cursors could not unlink; the
    // leak checker shows whether the destructor frees them.
    KtDoubleLinkedList list;
    fill(list, "AB");
    {
        KtDLListReadCursor onA(list);
        KtDLListReadCursor onB(list);
        onB.next();
        list.remove(onA.current());
        list.remove(onB.current());
    }
    EXPECT_EQ(chain(list), "ab");
    list.append(item('C'));
    // The deleted nodes are no longer pinned, but appending doesn't clear them away; C simply goes
    // behind them.
    EXPECT_EQ(chain(list), "abC");
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.nodeAt(0)->item, item('C'));
}

TEST(DoubleLinkedListCursor, RemovingThroughAWriteCursorWhileWalking) {
    KtDoubleLinkedList list;
    fill(list, "ABCDE");
    std::string removed;
    for (KtDLListCursor cursor(list); !cursor.atEnd(); cursor.next()) {
        // After a removal, the next live item has index 0 again because no live node precedes it.
        // The index is thus even on each pass, and all five items go, not just A, C and E.
        if (cursor.index() % 2 == 0) removed += itemText(cursor.remove());
    }
    // Indices count live nodes only, so each removal shifts the rest.
    EXPECT_EQ(removed, "ABCDE");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(chain(list), "");
}

TEST(DoubleLinkedListCursor, WriteCursorRemoveKeepsItOnTheNode) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListCursor cursor(list);
    cursor.next();
    EXPECT_EQ(cursor.remove(), item('B'));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(chain(list), "AbC");
    // One live node, A, precedes the deleted B, so the cursor's index stays 1.
    EXPECT_EQ(cursor.index(), 1);
    // Moving backwards also releases the pin, so b is freed just as it is with next().
    cursor.prev();
    EXPECT_EQ(cursor.data(), item('A'));
    EXPECT_EQ(chain(list), "AC");
}

// ---------------------------------------------------------------------------
// Moving cursors

TEST(DoubleLinkedListCursor, WalkForwardAndBack) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListReadCursor c(list);
    std::string forward;
    for (; !c.atEnd(); c.next()) forward += itemText(c.data());
    EXPECT_EQ(forward, "ABC");
    EXPECT_EQ(c.current(), nullptr);
    EXPECT_EQ(c.data(), nullptr);
    std::string back;
    // Without a current node, prev() starts from the tail, so the walk back covers the whole list.
    // It finishes beyond the head, which also counts as at the end.
    for (KtDLListNode* n = c.prev(); n; n = c.prev()) back += itemText(c.data());
    EXPECT_EQ(back, "CBA");
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.prev()->item, item('C'));
    EXPECT_FALSE(c.atEnd());
    // Only the node under the cursor may be pinned now; a pin left behind on the way would keep a
    // removed node in the chain.
    for (KtDLListNode* n = list.head(); n; n = n->next) {
        EXPECT_EQ(n->cursorCount, n == c.current() ? 1u : 0u);
    }
}

TEST(DoubleLinkedListCursor, NextAfterTheEndStartsAgainButKeepsTheFlag) {
    KtDoubleLinkedList list;
    fill(list, "AB");
    KtDLListReadCursor c(list);
    c.seek(2);
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.current(), nullptr);
    // With no current node, next() starts again at the head but leaves atEnd() true, so the flag
    // can't be used alone to tell whether there is an item. Only first() clears it here, whereas
    // prev() from the end clears it by itself.
    EXPECT_EQ(c.next()->item, item('A'));
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.first()->item, item('A'));
    EXPECT_FALSE(c.atEnd());
}

TEST(DoubleLinkedListCursor, SeekFirstLastAndIndex) {
    struct Case {
        const char* name;
        int seek;
        const char* item;  // null: no node
        bool atEnd;
        int index;
    };
    // Any position outside 0 to 2 leaves the cursor with no node and the end flag set, and index()
    // then returns the count, 3, even for a seek to -1.
    const Case cases[] = {
        {"first", 0, "A", false, 0},    {"middle", 1, "B", false, 1},    {"last", 2, "C", false, 2},
        {"count", 3, nullptr, true, 3}, {"beyond", 7, nullptr, true, 3}, {"negative", -1, nullptr, true, 3},
    };
    KtDoubleLinkedList list;
    fill(list, "ABC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDLListCursor cursor(list);
        cursor.seek(c.seek);
        EXPECT_EQ(cursor.atEnd(), c.atEnd);
        EXPECT_EQ(itemText(cursor.data()), c.item ? c.item : "-");
        EXPECT_EQ(cursor.index(), c.index);
    }
    KtDLListCursor cursor(list);
    EXPECT_EQ(cursor.last()->item, item('C'));
    EXPECT_EQ(cursor.first()->item, item('A'));
    // The cursors of the loop above are gone and last() was followed by first(), so one pin on the
    // head is all that may remain.
    for (KtDLListNode* n = list.head(); n; n = n->next) EXPECT_EQ(n->cursorCount, n == list.head() ? 1u : 0u);
}

TEST(DoubleLinkedListCursor, EmptyListLeavesCursorsAtTheEnd) {
    KtDoubleLinkedList list;
    KtDLListCursor cursor(list);
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_EQ(cursor.current(), nullptr);
    EXPECT_EQ(cursor.first(), nullptr);
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_EQ(cursor.last(), nullptr);
    EXPECT_EQ(cursor.next(), nullptr);
    EXPECT_EQ(cursor.prev(), nullptr);
    // Removing without a current node yields null and leaves the count at zero.
    EXPECT_EQ(cursor.remove(), nullptr);
    EXPECT_EQ(cursor.index(), 0);
    EXPECT_EQ(list.count(), 0);
}

// ---------------------------------------------------------------------------
// Inserting and changing items

TEST(DoubleLinkedListCursor, InsertBeforeAndAfter) {
    struct Case {
        const char* name;
        int seek;  // 3: no current node
        bool before;
        const char* result;
    };
    // With no current node the two calls reach opposite ends: inserting before appends, inserting
    // after prepends. With a node, the new item lands directly beside it.
    const Case cases[] = {
        {"before with no node appends", 3, true, "ABCX"},
        {"after with no node prepends", 3, false, "XABC"},
        {"before the head", 0, true, "XABC"},
        {"after the tail", 2, false, "ABCX"},
        {"before a middle node", 1, true, "AXBC"},
        {"after a middle node", 1, false, "ABXC"},
        {"after the head", 0, false, "AXBC"},
        {"before the tail", 2, true, "ABXC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list stores only the address and doesn't own the item, so a variable outside the
        // letters array serves as well.
        static char x = 'X';
        KtDoubleLinkedList list;
        fill(list, "ABC");
        KtDLListCursor cursor(list);
        cursor.seek(c.seek);
        if (c.before) {
            cursor.insertBefore(&x);
        } else {
            cursor.insertAfter(&x);
        }
        EXPECT_EQ(list.count(), 4);
        EXPECT_EQ(chain(list), c.result);
        if (c.seek < 3) {
            // The cursor stays on its old node. An item put in front moves that node up by one,
            // for example from 1 to 2, while one put behind leaves its index alone.
            EXPECT_EQ(cursor.index(), c.before ? c.seek + 1 : c.seek);
        }
    }
}

TEST(DoubleLinkedListCursor, SetDataAndSwapItems) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListCursor a(list);
    KtDLListCursor b(list);
    b.last();
    // The items change places and the nodes stay, so each cursor keeps its position and now sees
    // the other's item.
    Kt_DLListCursor::swapItems(a, b);
    EXPECT_EQ(live(list), "CBA");
    b.first();
    // Both cursors stand on the head here, so the swap must leave its item as it was.
    Kt_DLListCursor::swapItems(a, b);
    EXPECT_EQ(live(list), "CBA");
    b.setData(item('D'));
    EXPECT_EQ(live(list), "DBA");

    KtDoubleLinkedList other;
    fill(other, "EF");
    KtDLListCursor onE(other);
    // The cursors may belong to different lists: a stands on the head, which holds D, and that D
    // changes places with E.
    Kt_DLListCursor::swapItems(a, onE);
    EXPECT_EQ(live(list), "EBA");
    EXPECT_EQ(live(other), "DF");
}

// ---------------------------------------------------------------------------
// Reading deleted nodes

TEST(DoubleLinkedListCursorDeathTest, ReadingADeletedNodeAborts) {
    KtDoubleLinkedList list;
    fill(list, "ABC");
    KtDLListCursor cursor(list);
    // The cursor stays on the deleted head, which remains in memory because it is pinned.
    cursor.remove();
    // The message goes to standard output; the death test reads the error
    // stream, so the child joins the two.
    const char pattern[] = "^Kt_DLListCursor::data\\(\\): retrieving data from deleted node\\.$";
    EXPECT_DEATH(
        {
            dup2(2, 1);
            cursor.data();
        },
        pattern);
    EXPECT_DEATH(
        {
            dup2(2, 1);
            cursor.remove();
        },
        pattern);
    // This second cursor stands on the live C, so the abort in the swap comes from the deleted
    // node under the first one alone.
    KtDLListCursor other(list);
    other.last();
    EXPECT_DEATH(
        {
            dup2(2, 1);
            Kt_DLListCursor::swapItems(cursor, other);
        },
        pattern);
}

}  // namespace
