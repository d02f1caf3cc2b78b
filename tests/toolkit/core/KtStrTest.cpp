/*
 * Checks KtStr, a string handle that consists of a counted buffer and an offset into it. Copies
 * and suffixes share the buffer, and an edit that would change shared characters first gives the
 * handle its own, so the tests look at buffer, offset and reference count as well as at the text.
 * Null, which has no buffer, is kept apart from empty. Most tests run a table of small edits or
 * queries on fresh strings. The locale tests at the end run in child processes, because they
 * change the environment.
 */
#include "toolkit/core/KtStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace {

// The bytes a string stores from its offset up to and including the
// terminator, so hidden zero bytes show.
std::string StoredBytes(const KtStr& s) { return std::string(s.c_str(), size_t(s.length()) + 1); }

}  // namespace

// ---------------------------------------------------------------------------
// Null and empty

TEST(KtStrNull, NullDiffersFromEmpty) {
    KtStr byDefault;
    KtStr fromNullPointer(static_cast<const char*>(nullptr));
    KtStr empty("");
    KtStr released("abc");
    // Giving up the buffer leads to the same state as a default string: no representation and
    // offset 0.
    released.release();

    EXPECT_TRUE(byDefault.isNull());
    EXPECT_TRUE(fromNullPointer.isNull());
    EXPECT_TRUE(released.isNull());
    EXPECT_EQ(released.rep(), nullptr);
    EXPECT_EQ(released.offset(), 0u);
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.length(), 0);
    // An empty string still has a buffer. Its size counts the terminator, so it is 1 where the
    // length is 0.
    EXPECT_EQ(empty.rep()->size(), 1u);
    EXPECT_EQ(byDefault.c_str(), nullptr);

    // Two null strings are equal, but null and "" differ, whichever side of the operator they are
    // on. Code that treats both as "no text" has to ask for both.
    EXPECT_TRUE(byDefault == fromNullPointer);
    EXPECT_FALSE(byDefault == empty);
    EXPECT_TRUE(byDefault != empty);
    EXPECT_TRUE(byDefault == static_cast<const char*>(nullptr));
    EXPECT_FALSE(empty == static_cast<const char*>(nullptr));
    EXPECT_TRUE(empty != static_cast<const char*>(nullptr));
    EXPECT_FALSE(byDefault == "");
    EXPECT_FALSE("" == byDefault);
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE("" == empty);
}

TEST(KtStrNull, AssignmentFromNullPointerMakesNull) {
    KtStr s("abc");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.isNull());
    KtStr t("abc");
    // A null pointer gives a null string even with a count of 3, so no characters are read through
    // it.
    t.assign(nullptr, 3);
    EXPECT_TRUE(t.isNull());
    KtStr u("abc");
    u.assign(KtStr());
    EXPECT_TRUE(u.isNull());
}

TEST(KtStrNull, AppendingToNullStartsFromEmpty) {
    KtStr s;
    s += "ab";
    EXPECT_EQ(s, "ab");
    KtStr t;
    t.appendFormat("%d", 7);
    EXPECT_EQ(t, "7");
    // The left operand is null, yet the sum is a normal string, because null counts as empty when
    // text is added to it.
    KtStr u = KtStr() + "x";
    EXPECT_EQ(u, "x");
}

// ---------------------------------------------------------------------------
// Construction and assignment

TEST(KtStrAssign, CountFixesStoredSizeAndZeroEndsVisibleText) {
    const char source[] = {'a', 'b', '\0', 'c', 'd'};
    KtStr s(source, 5);
    // The length is the count passed in, 5, although the visible text ends at the zero after 'b'.
    // The characters behind that zero are not kept: the 6 stored bytes are 'a', 'b' and four
    // zeros.
    EXPECT_EQ(s.length(), 5);
    EXPECT_EQ(s.rep()->size(), 6u);
    EXPECT_STREQ(s.c_str(), "ab");
    EXPECT_EQ(StoredBytes(s), std::string("ab\0\0\0\0", 6));
}

TEST(KtStrAssign, CopySharesRepresentationAndOffset) {
    KtStr a("hello world");
    KtStr suffix = a.right(5);
    KtStr b(suffix);
    // Copying a suffix copies its offset too. "world" starts at index 6 of the one buffer, and a,
    // suffix and b together hold 3 references to it.
    EXPECT_EQ(b.rep(), a.rep());
    EXPECT_EQ(b.offset(), 6u);
    EXPECT_EQ(a.rep()->refCount(), 3u);
    EXPECT_EQ(b, "world");
}

TEST(KtStrAssign, AssignFromItselfKeepsText) {
    KtStr s("self");
    // Releasing the old buffer before taking the new one would destroy the text being assigned.
    // The count must also come back to 1, or the buffer would never be freed.
    s.assign(s);
    EXPECT_EQ(s, "self");
    EXPECT_EQ(s.rep()->refCount(), 1u);

    KtStr t("again");
    KtStr& alias = t;
    t = alias;
    EXPECT_EQ(t, "again");
    EXPECT_EQ(t.rep()->refCount(), 1u);
}

TEST(KtStrAssign, AssignFromOwnBufferKeepsText) {
    struct Case {
        const char* name;
        int start;
        int count;
        const char* expected;
        bool sameRep;
    };
    // A piece that runs to the end of the text can use the existing terminator, so moving the
    // offset is enough: start 2 plus count 4 is 6, the length. A piece that stops earlier needs a
    // terminator of its own and is copied.
    const Case cases[] = {
        {"suffix moves only the offset", 2, 4, "cdef", true},
        {"inner piece is copied", 1, 3, "bcd", false},
        {"whole text", 0, 6, "abcdef", true},
        {"prefix is copied", 0, 2, "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr s("abcdef");
        const KtStrRep* before = s.rep();
        // The source pointer leads into the string's own buffer, so the characters have to be
        // taken before that buffer is given up.
        s.assign(s.c_str() + c.start, c.count);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(s.rep() == before, c.sameRep);
    }
}

TEST(KtStrAssign, AssignFromBufferOfSharedRepresentationLeavesOtherHandle) {
    KtStr a("abcdef");
    KtStr b(a);
    // The piece "bc" ends before the end of the text, so b moves to a buffer of its own. That
    // leaves a as the only holder of the old one.
    b.assign(a.c_str() + 1, 2);
    EXPECT_EQ(b, "bc");
    EXPECT_EQ(a, "abcdef");
    EXPECT_EQ(a.rep()->refCount(), 1u);
}

TEST(KtStrAssign, SuffixAssignOfSharedRepresentationSharesIt) {
    KtStr a("abcdef");
    KtStr b(a);
    // Start 3 plus count 3 reaches the end of the text, so b goes on sharing the buffer and just
    // starts further in.
    b.assign(a.c_str() + 3, 3);
    EXPECT_EQ(b.rep(), a.rep());
    EXPECT_EQ(b, "def");
    EXPECT_EQ(a, "abcdef");
}

// ---------------------------------------------------------------------------
// Copy-on-write

TEST(KtStrCopyOnWrite, EditingACopyNeverChangesItsSource) {
    struct Case {
        const char* name;
        std::function<void(KtStr&)> edit;
        const char* expected;
    };
    // Some rows change the text first, so that the edit under test has something to do. For
    // trimRight, setLength(8) adds two blanks to the six letters, and toLower runs on text that
    // was made upper case.
    const Case cases[] = {
        {"toUpper", [](KtStr& s) { s.toUpper(); }, "ABCDEF"},
        {"toLower", [](KtStr& s) { s.toUpper().toLower(); }, "abcdef"},
        {"setChar", [](KtStr& s) { s.setChar(0, 'X'); }, "Xbcdef"},
        {"index", [](KtStr& s) { s[1] = 'Y'; }, "aYcdef"},
        {"erase inside", [](KtStr& s) { s.erase(1, 2); }, "adef"},
        {"remove", [](KtStr& s) { s.remove("cd"); }, "abef"},
        {"replace", [](KtStr& s) { s.replace(1, 1, "XYZ"); }, "aXYZcdef"},
        {"replaceFirst same length", [](KtStr& s) { s.replaceFirst("b", "B"); }, "aBcdef"},
        {"replaceFirst", [](KtStr& s) { s.replaceFirst("b", "BB"); }, "aBBcdef"},
        {"replaceAll", [](KtStr& s) { s.replaceAll("c", "C"); }, "abCdef"},
        {"insert", [](KtStr& s) { s.insert(3, "--"); }, "abc--def"},
        {"append", [](KtStr& s) { s += "gh"; }, "abcdefgh"},
        {"appendFormat", [](KtStr& s) { s.appendFormat("%d", 12); }, "abcdef12"},
        {"padLeft", [](KtStr& s) { s.padLeft(2, '*'); }, "**abcdef"},
        {"padRight", [](KtStr& s) { s.padRight(1, '*'); }, "abcdef*"},
        {"setLength truncating", [](KtStr& s) { s.setLength(2); }, "ab"},
        {"setLength padding", [](KtStr& s) { s.setLength(7); }, "abcdef "},
        {"trimRight", [](KtStr& s) { s.setLength(8).trimRight(); }, "abcdef"},
        {"removeWhitespace", [](KtStr& s) { s.insert(2, " ").removeWhitespace(); }, "abcdef"},
        {"iterator insert",
         [](KtStr& s) {
             // An iterator is a pointer to the string with an index. The new character goes in
             // before that index, so '+' at 1 lands between 'a' and 'b'.
             s.insert(KtStr::iterator{&s, 1}, '+');
         },
         "a+bcdef"},
        {"sprintf", [](KtStr& s) { s.sprintf("%s", "new"); }, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr source("abcdef");
        KtStr copy(source);
        // The count of 2 shows that the edit starts on a shared buffer. After it the source must
        // be back at 1, which shows that the copy has let go.
        EXPECT_EQ(source.rep()->refCount(), 2u);
        c.edit(copy);
        EXPECT_EQ(copy, c.expected);
        EXPECT_EQ(source, "abcdef");
        EXPECT_EQ(source.rep()->refCount(), 1u);
    }
}

TEST(KtStrCopyOnWrite, EditingASharedSuffixKeepsTheWholeText) {
    KtStr whole("abcdef");
    KtStr tail = whole.right(3);
    // The suffix began at offset 3 of the shared buffer. Its own buffer starts with its own text,
    // so the offset is 0 after the edit.
    tail.toUpper();
    EXPECT_EQ(tail, "DEF");
    EXPECT_EQ(tail.offset(), 0u);
    EXPECT_EQ(whole, "abcdef");
}

TEST(KtStrCopyOnWrite, ReadingDoesNotDetach) {
    KtStr source("abc");
    // The copy is const, so the index operator only reads. The non-const form, used in the table
    // above, hands out a character that can be written and therefore has to detach first.
    const KtStr copy(source);
    EXPECT_EQ(copy[1], 'b');
    EXPECT_EQ(copy.rep(), source.rep());
}

// ---------------------------------------------------------------------------
// Erase

TEST(KtStrErase, FrontEraseMovesTheOffsetUntilHalfTheBufferIsDead) {
    KtStr s("abcdefgh");
    const KtStrRep* rep = s.rep();
    // Two dead characters are still less than half of the buffer of 9 bytes, so no text is moved
    // and the size stays as it was.
    s.erase(0, 2);
    EXPECT_EQ(s, "cdefgh");
    EXPECT_EQ(s.offset(), 2u);
    EXPECT_EQ(s.rep()->size(), 9u);
    EXPECT_EQ(s.rep(), rep);

    // Half the buffer dead: the rest moves to its front, the dead prefix
    // with the erased characters goes, and the offset starts over.
    s.erase(0, 2);
    EXPECT_EQ(s, "efgh");
    EXPECT_EQ(s.offset(), 0u);
    EXPECT_EQ(s.rep()->size(), 5u);
    EXPECT_EQ(std::string(s.rep()->data(), 5), std::string("efgh\0", 5));

    // ... so the next erasure from the front is again only an offset.
    s.erase(0, 1);
    EXPECT_EQ(s, "fgh");
    // One dead byte out of 5 is again below half, so the buffer keeps its size.
    EXPECT_EQ(s.offset(), 1u);
    EXPECT_EQ(s.rep()->size(), 5u);
}

TEST(KtStrErase, FrontEraseOfSharedRepresentationOnlyMovesOffset) {
    KtStr a("abcdefgh");
    KtStr b(a);
    // Six of the eight characters are dead for b, which would compact a buffer held by one string.
    // Here a still reads them, so nothing is moved and just the offset of b changes.
    b.erase(0, 6);
    EXPECT_EQ(b, "gh");
    EXPECT_EQ(b.rep(), a.rep());
    EXPECT_EQ(b.offset(), 6u);
    EXPECT_EQ(a, "abcdefgh");
}

TEST(KtStrErase, PositionsAndCounts) {
    struct Case {
        int pos;
        int n;
        const char* expected;
    };
    // A position equal to the length is allowed with a count of 0. Erasing all 8 characters leaves
    // an empty string and not a null one.
    const Case cases[] = {
        {2, 3, "abfgh"}, {7, 1, "abcdefg"}, {0, 8, ""}, {3, 0, "abcdefgh"}, {8, 0, "abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.n));
        KtStr s("abcdefgh");
        s.erase(c.pos, c.n);
        EXPECT_EQ(s, c.expected);
        EXPECT_FALSE(s.isNull());
    }
}

TEST(KtStrErase, IteratorForms) {
    KtStr s("abcdef");
    // The returned iterator keeps the index, which now stands for the character that moved up:
    // with 'b' gone, index 1 is 'c'.
    KtStr::iterator at = s.erase(KtStr::iterator{&s, 1});
    EXPECT_EQ(s, "acdef");
    EXPECT_EQ(at.index, 1);
    EXPECT_EQ(at.str, &s);
    // The range leaves out its end: from 1 to 3 it takes 'c' and 'd' out of "acdef" and keeps 'e'.
    at = s.erase(KtStr::iterator{&s, 1}, KtStr::iterator{&s, 3});
    EXPECT_EQ(s, "aef");
    EXPECT_EQ(at.index, 1);
    // Index 3 is the length here, so this insertion appends. The returned iterator stands on the
    // new character, not behind it.
    at = s.insert(KtStr::iterator{&s, 3}, 'g');
    EXPECT_EQ(s, "aefg");
    EXPECT_EQ(at.index, 3);
}

// ---------------------------------------------------------------------------
// Copies

TEST(KtStrCopies, PiecesOfText) {
    struct Case {
        const char* name;
        const char* source;
        std::function<KtStr(const KtStr&)> take;
        const char* expected;
    };
    // Going past the end has two outcomes: left and substr fill up with blanks to the count asked
    // for, while right and mid stop at the end. A count of 0 is special for substr, which then
    // copies the whole text even with a start of 1, whereas right(0) gives "".
    const Case cases[] = {
        {"left shorter", "abcdef", [](const KtStr& s) { return s.left(2); }, "ab"},
        {"left pads", "ab", [](const KtStr& s) { return s.left(5); }, "ab   "},
        {"right", "abcdef", [](const KtStr& s) { return s.right(3); }, "def"},
        {"right longer than text", "abc", [](const KtStr& s) { return s.right(9); }, "abc"},
        {"right 0", "abc", [](const KtStr& s) { return s.right(0); }, ""},
        {"right negative", "abc", [](const KtStr& s) { return s.right(-2); }, ""},
        {"fromIndex", "abcdef", [](const KtStr& s) { return s.fromIndex(4); }, "ef"},
        {"fromIndex end", "abcdef", [](const KtStr& s) { return s.fromIndex(6); }, ""},
        {"dropRight", "abcdef", [](const KtStr& s) { return s.dropRight(2); }, "abcd"},
        {"substr", "abcdef", [](const KtStr& s) { return s.substr(1, 3); }, "bcd"},
        {"substr 0 copies all", "abc", [](const KtStr& s) { return s.substr(1, 0); }, "abc"},
        {"substr pads", "abc", [](const KtStr& s) { return s.substr(2, 3); }, "c  "},
        {"mid", "abcdef", [](const KtStr& s) { return s.mid(2, 2); }, "cd"},
        {"mid clipped", "abcdef", [](const KtStr& s) { return s.mid(4, 10); }, "ef"},
        {"mid at end", "abcdef", [](const KtStr& s) { return s.mid(6, 3); }, ""},
        {"without", "abcdef", [](const KtStr& s) { return s.without(1, 4); }, "af"},
        {"plus C string", "ab", [](const KtStr& s) { return s + "cd"; }, "abcd"},
        {"plus KtStr", "ab", [](const KtStr& s) { return s + KtStr("ef"); }, "abef"},
        {"C string plus", "ab", [](const KtStr& s) { return "xy" + s; }, "xyab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr source(c.source);
        KtStr piece = c.take(source);
        EXPECT_EQ(piece, c.expected);
        EXPECT_FALSE(piece.isNull());
        EXPECT_EQ(source, c.source);
    }
}

TEST(KtStrCopies, RightSharesTheRepresentation) {
    KtStr s("abcdef");
    // A suffix ends at the same terminator as the whole text, so a reference and an offset are
    // enough for it. A shortened left part can't share in this way, and the allocation table
    // further down counts a new buffer for it.
    KtStr tail = s.right(3);
    EXPECT_EQ(tail.rep(), s.rep());
    EXPECT_EQ(tail.offset(), 3u);
    KtStr from = s.fromIndex(1);
    EXPECT_EQ(from.rep(), s.rep());
}

// ---------------------------------------------------------------------------
// Insert and replace

TEST(KtStrInsert, OwnTextGivesSameResultAsIndependentCopy) {
    struct Case {
        const char* name;
        int pos;
        int from;
        int n;
    };
    const Case cases[] = {
        {"whole text in the middle", 1, 0, 3},
        {"tail at the front", 0, 1, 2},
        {"head at the end", 3, 0, 2},
        {"terminator-adjacent piece", 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr own("abc");
        // The inserted characters lie in the buffer that is being changed. Making room may shift
        // them or replace the buffer, so they must not be read too late. Putting the whole "abc"
        // in at 1 has to give "aabcbc".
        own.insert(c.pos, own.c_str() + c.from, c.n);
        std::string copy = std::string("abc").substr(size_t(c.from), size_t(c.n));
        KtStr independent("abc");
        independent.insert(c.pos, copy.c_str(), c.n);
        EXPECT_EQ(own, independent.c_str());
    }
}

TEST(KtStrInsert, AppendingItself) {
    KtStr s("ab");
    s += s;
    EXPECT_EQ(s, "abab");
    KtStr t("xy");
    // The pointer leads to the 'y' inside t itself, so it may dangle once the buffer has grown.
    t += t.c_str() + 1;
    EXPECT_EQ(t, "xyy");
}

TEST(KtStrInsert, GrowsThroughManyAppends) {
    KtStr s("");
    std::string expected;
    // The pieces add up to 8890 characters, so the buffer has to grow repeatedly without losing
    // what is already there.
    for (int i = 0; i < 2000; ++i) {
        s.appendFormat("%d,", i);
        expected += std::to_string(i) + ",";
    }
    EXPECT_EQ(std::string(s.c_str()), expected);
    EXPECT_EQ(s.length(), int(expected.size()));
    // Cutting the long text to 3 characters must leave "0,1" with a terminator right behind it.
    s.setLength(3);
    EXPECT_EQ(s, "0,1");
}

TEST(KtStrReplace, Cases) {
    struct Case {
        const char* name;
        const char* source;
        std::function<void(KtStr&)> edit;
        const char* expected;
    };
    // A search goes on behind the text just put in, so "a" to "aa" turns "aba" into "aabaa" and
    // does not match its own output again. Matches are taken from the left without overlap: "aa"
    // to "b" turns "aaa" into "ba". The rows that pass s.c_str() take the replacement from the
    // buffer being edited, so "ab" must still be whole when it replaces the "b" and gives "aab".
    const Case cases[] = {
        {"replaceAll growing, no rematch", "aba", [](KtStr& s) { s.replaceAll("a", "aa"); }, "aabaa"},
        {"replaceAll same length", "abab", [](KtStr& s) { s.replaceAll("ab", "xy"); }, "xyxy"},
        {"replaceAll shrinking", "a--b--c", [](KtStr& s) { s.replaceAll("--", "-"); }, "a-b-c"},
        {"replaceAll to empty", "a--b", [](KtStr& s) { s.replaceAll("-", ""); }, "ab"},
        {"replaceAll absent", "abc", [](KtStr& s) { s.replaceAll("x", "y"); }, "abc"},
        {"replaceAll empty search", "abc", [](KtStr& s) { s.replaceAll("", "y"); }, "abc"},
        {"replaceAll overlapping", "aaa", [](KtStr& s) { s.replaceAll("aa", "b"); }, "ba"},
        {"replaceFirst", "abab", [](KtStr& s) { s.replaceFirst("ab", "c"); }, "cab"},
        {"replaceFirst same length", "abab", [](KtStr& s) { s.replaceFirst("ba", "XY"); }, "aXYb"},
        {"replaceFirst absent", "abab", [](KtStr& s) { s.replaceFirst("q", "c"); }, "abab"},
        {"remove", "abcabc", [](KtStr& s) { s.remove("bc"); }, "aabc"},
        {"remove absent", "abc", [](KtStr& s) { s.remove("x"); }, "abc"},
        {"replace grows", "abcd", [](KtStr& s) { s.replace(1, 2, "WXYZ"); }, "aWXYZd"},
        {"replace shrinks", "abcd", [](KtStr& s) { s.replace(0, 3, "Z"); }, "Zd"},
        {"replace at end", "abcd", [](KtStr& s) { s.replace(4, 0, "e"); }, "abcde"},
        {"replace with own text", "abcd", [](KtStr& s) { s.replace(0, 1, s.c_str()); }, "abcdbcd"},
        {"replaceAll with own text", "ab", [](KtStr& s) { s.replaceAll("b", s.c_str()); }, "aab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr s(c.source);
        c.edit(s);
        EXPECT_EQ(s, c.expected);
    }
}

// ---------------------------------------------------------------------------
// Allocations: every string is used everywhere, so a new or changed text
// costs one representation and one buffer, never a throw-away copy first.

TEST(KtStrAllocations, NewTextsAndEditedCopiesAllocateOneBuffer) {
    struct Case {
        const char* name;
        std::function<KtStr(const KtStr&)> make;
        const char* expected;
        long allocations;
    };
    // An edited copy has to be built at its final length in one go. Copying the shared text first
    // and making room afterwards would add another buffer to the count. Plain copies and suffixes
    // share the source's buffer, hence the rows with 0.
    const Case cases[] = {
        {"from a C string", [](const KtStr&) { return KtStr("klmnopqrstuvwxyz"); }, "klmnopqrstuvwxyz", 2},
        {"from a pointer and count", [](const KtStr&) { return KtStr("klmnopqrst", 8); }, "klmnopqr", 2},
        {"sprintf",
         [](const KtStr&) {
             KtStr s;
             s.sprintf("%s-%d", "frame", 100000);
             return s;
         },
         "frame-100000", 2},
        {"copy", [](const KtStr& s) { return s; }, "abcdefghij", 0},
        {"right", [](const KtStr& s) { return s.right(4); }, "ghij", 0},
        {"KtStr + C string", [](const KtStr& s) { return s + "xyz"; }, "abcdefghijxyz", 2},
        {"C string + KtStr", [](const KtStr& s) { return "xyz" + s; }, "xyzabcdefghij", 2},
        {"KtStr + KtStr", [](const KtStr& s) { return s + s; }, "abcdefghijabcdefghij", 2},
        {"append to a copy",
         [](const KtStr& s) {
             KtStr c(s);
             c += "xyz";
             return c;
         },
         "abcdefghijxyz", 2},
        {"insert into a copy",
         [](const KtStr& s) {
             KtStr c(s);
             c.insert(2, "--");
             return c;
         },
         "ab--cdefghij", 2},
        {"padLeft a copy",
         [](const KtStr& s) {
             KtStr c(s);
             c.padLeft(3, '0');
             return c;
         },
         "000abcdefghij", 2},
        {"left padding", [](const KtStr& s) { return s.left(12); }, "abcdefghij  ", 2},
        {"left truncating", [](const KtStr& s) { return s.left(3); }, "abc", 2},
        {"substr", [](const KtStr& s) { return s.substr(2, 3); }, "cde", 2},
        {"replace growing in a copy",
         [](const KtStr& s) {
             KtStr c(s);
             c.replace(1, 1, "BBB");
             return c;
         },
         "aBBBcdefghij", 2},
        {"replaceAll growing in a copy",
         [](const KtStr& s) {
             KtStr c(s);
             c.replaceAll("c", "CC");
             return c;
         },
         "abCCdefghij", 2},
        {"appendField to a copy",
         [](const KtStr& s) {
             KtStr c(s);
             c.appendField("xy", 4);
             return c;
         },
         "abcdefghijxy  ", 2},
    };
    const KtStr source("abcdefghij");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter starts right before the call and is read before the comparisons, so what the
        // checks themselves allocate stays out of the number.
        kt_test::AllocationCounter counter;
        KtStr made = c.make(source);
        long allocations = counter.count();
        EXPECT_EQ(made, c.expected);
        EXPECT_EQ(allocations, c.allocations);
        EXPECT_EQ(source, "abcdefghij");
    }
}

// ---------------------------------------------------------------------------
// Formatting, padding, case and whitespace

TEST(KtStrFormat, SprintfAndAppendFormatKeepAtMost1023Characters) {
    std::string longText(1500, 'x');
    KtStr s;
    s.sprintf("%s", longText.c_str());
    EXPECT_EQ(s.length(), 1023);
    EXPECT_EQ(std::string(s.c_str()), longText.substr(0, 1023));

    KtStr t("ab");
    t.appendFormat("%s", longText.c_str());
    // The limit of 1023 applies to the formatted piece and not to the whole string, so "ab" grows
    // to 1025 characters.
    EXPECT_EQ(t.length(), 2 + 1023);

    KtStr u("old");
    u.sprintf("%03d-%s", 7, "x");
    EXPECT_EQ(u, "007-x");
}

TEST(KtStrFormat, FieldsAndPadding) {
    struct Case {
        const char* name;
        std::function<void(KtStr&)> edit;
        const char* expected;
    };
    // The numbers mean different things. appendField adds a field of exactly the given width, so
    // "ab" in 4 gets two blanks and "abcdef" in 3 is cut. padLeft and padRight take the number of
    // characters to add, so padLeft(3, '0') turns the two characters into five.
    const Case cases[] = {
        {"appendField pads", [](KtStr& s) { s.appendField("ab", 4); }, "x:ab  "},
        {"appendField cuts", [](KtStr& s) { s.appendField("abcdef", 3); }, "x:abc"},
        {"padLeft", [](KtStr& s) { s.padLeft(3, '0'); }, "000x:"},
        {"padRight", [](KtStr& s) { s.padRight(2, '.'); }, "x:.."},
        {"padLeft 0 does nothing", [](KtStr& s) { s.padLeft(0, '0'); }, "x:"},
        {"padRight negative does nothing", [](KtStr& s) { s.padRight(-1, '0'); }, "x:"},
        {"setLength equal", [](KtStr& s) { s.setLength(2); }, "x:"},
        {"truncate", [](KtStr& s) { s.truncate(1); }, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr s("x:");
        c.edit(s);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(KtStrCase, UpperLowerAndCharacters) {
    KtStr s("MiXed 12_z");
    s.toUpper();
    EXPECT_EQ(s, "MIXED 12_Z");
    s.toLower();
    EXPECT_EQ(s, "mixed 12_z");
    EXPECT_EQ(s.lastChar(), 'z');
    s.setChar(0, 'M');
    EXPECT_EQ(s, "Mixed 12_z");
    EXPECT_TRUE(s.isValidIndex(0));
    EXPECT_TRUE(s.isValidIndex(9));
    // The text has 10 characters, so 9 is the last valid index. The place of the terminator does
    // not count as one.
    EXPECT_FALSE(s.isValidIndex(10));
    EXPECT_FALSE(s.isValidIndex(-1));
    // The storage size is the 10 characters plus the terminator.
    EXPECT_EQ(s.storageSize(), 11);
    // The caller owns the array that dup returns and has to free it with delete[].
    char* copy = s.dup();
    EXPECT_STREQ(copy, "Mixed 12_z");
    delete[] copy;
}

TEST(KtStrWhitespace, Trimming) {
    struct Case {
        const char* name;
        const char* source;
        std::function<void(KtStr&)> edit;
        const char* expected;
    };
    // With true, trimLeft stops at a carriage return as well as at a line feed, so a line end at
    // the front is kept whole: " \t\r\nab" becomes "\r\nab".
    const Case cases[] = {
        {"trimLeft", " \t\n\v\f\rab ", [](KtStr& s) { s.trimLeft(); }, "ab "},
        {"trimLeft keeps line feed", "  \nab", [](KtStr& s) { s.trimLeft(true); }, "\nab"},
        {"trimLeft keeps carriage return", " \t\r\nab", [](KtStr& s) { s.trimLeft(true); }, "\r\nab"},
        {"trimLeft all", "   ", [](KtStr& s) { s.trimLeft(); }, ""},
        {"trimRight", " ab \t\r\n", [](KtStr& s) { s.trimRight(); }, " ab"},
        {"trimRight all", " \n ", [](KtStr& s) { s.trimRight(); }, ""},
        {"removeWhitespace", " a b\tc\nd ", [](KtStr& s) { s.removeWhitespace(); }, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStr s(c.source);
        c.edit(s);
        EXPECT_EQ(s, c.expected);
        // Text made of whitespace alone is trimmed to an empty string, never to null.
        EXPECT_FALSE(s.isNull());
    }
}

// ---------------------------------------------------------------------------
// Comparison and search

TEST(KtStrCompare, SignsOfComparisons) {
    struct Case {
        const char* name;
        int result;
        int sign;
    };
    KtStr s("abc");
    // Reduces a result to -1, 0 or 1, so the table fixes the sign of a comparison but not its
    // size.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    // comparePrefix looks at as many characters as its argument has. "abc" therefore equals the
    // prefix "ab" but is less than "abcd", because the text ends first. A count below 1 compares
    // nothing and gives 0, even for "zzz".
    const Case cases[] = {
        {"compare equal", s.compare("abc"), 0},
        {"compare less", s.compare("abd"), -1},
        {"compare greater", s.compare("ab"), 1},
        {"compare n equal", s.compare("abx", 2), 0},
        {"compare n differ", s.compare("abx", 3), -1},
        {"comparePrefix", s.comparePrefix("ab"), 0},
        {"comparePrefix longer", s.comparePrefix("abcd"), -1},
        {"comparePrefix empty", s.comparePrefix(""), 0},
        {"compareNoCase equal", s.compareNoCase("ABC"), 0},
        {"compareNoCase greater", s.compareNoCase("ABB"), 1},
        {"compareNoCase less", s.compareNoCase("ABD"), -1},
        {"compareNoCase string ends first", s.compareNoCase("ABCD"), -1},
        {"compareNoCase other ends first", s.compareNoCase("AB"), 1},
        {"compareNoCase n equal prefix", s.compareNoCase("ABX", 2), 0},
        {"compareNoCase n below 1", s.compareNoCase("zzz", 0), 0},
        // Compared upper-cased: '_' sorts after 'B' although before 'b'.
        {"compareNoCase underscore after letters", KtStr("a_").compareNoCase("ab"), 1},
        {"comparePrefixNoCase", s.comparePrefixNoCase("AB"), 0},
        {"comparePrefixNoCase differ", s.comparePrefixNoCase("AC"), -1},
        {"collate", s.collate("abd"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sign(c.result), c.sign);
    }
}

TEST(KtStrCompare, OrderingOperators) {
    KtStr a("apple"), b("banana");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a < "b");
    EXPECT_TRUE("a" < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b > "a");
    EXPECT_TRUE("c" > b);
    EXPECT_TRUE(a <= KtStr("apple"));
    EXPECT_TRUE(a <= "apple");
    EXPECT_TRUE("apple" <= a);
    EXPECT_TRUE(a >= KtStr("apple"));
    EXPECT_TRUE(a >= "apple");
    EXPECT_TRUE("apple" >= a);
    // A string must not be less than itself. The std::map below needs such a strict order to find
    // and place its keys.
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a != "b");
    EXPECT_TRUE("b" != a);

    // The keys go in as b, a, c and come out sorted, so the map orders them by their text and not
    // by buffer address.
    std::map<KtStr, int> sorted{{KtStr("b"), 2}, {KtStr("a"), 1}, {KtStr("c"), 3}};
    std::string order;
    for (const auto& entry : sorted) order += entry.first.c_str();
    EXPECT_EQ(order, "abc");
}

TEST(KtStrCompare, EndsWith) {
    struct Case {
        const char* text;
        const char* tail;
        bool expected;
    };
    // The tail must match in case, and a tail longer than the text fails even if the text is its
    // end, as with "amc" and "x.amc". An empty tail fits each text, the empty one included.
    const Case cases[] = {
        {"file.amc", ".amc", true},
        {"file.amc", ".AMC", false},
        {"amc", "x.amc", false},
        {"abc", "", true},
        {"", "", true},
        {"abc", "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.tail);
        EXPECT_EQ(KtStr(c.text).endsWith(KtStr(c.tail)), c.expected);
    }
}

TEST(KtStrSearch, FindAndCount) {
    // The commas stand at 1, 3 and 4, which gives the positions checked below.
    KtStr s("a,b,,c");
    int pos = -1;
    EXPECT_TRUE(s.find(",,", &pos));
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(s.find("x", &pos));
    EXPECT_TRUE(s.find('b', &pos));
    EXPECT_EQ(pos, 2);
    // The position argument can be left out when only the answer matters.
    EXPECT_TRUE(s.find('a'));
    // Occurrences are counted from 1, so the third comma is at 4. Both 0 and a number beyond the
    // last occurrence fail.
    EXPECT_TRUE(s.findNth(',', 3, &pos));
    EXPECT_EQ(pos, 4);
    EXPECT_FALSE(s.findNth(',', 4, &pos));
    EXPECT_FALSE(s.findNth(',', 0, &pos));
    EXPECT_TRUE(s.findLast(',', &pos));
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(s.lastIndexOf(','), 4);
    // A character that is not there gives the largest 32-bit int and not -1, so a test for a
    // negative result would miss it.
    EXPECT_EQ(s.lastIndexOf('z'), 2147483647);
    EXPECT_EQ(s.count(','), 3);
    EXPECT_EQ(s.count('z'), 0);
}

// ---------------------------------------------------------------------------
// Lines and tokens

TEST(KtStrLines, ExtractLine) {
    struct Case {
        const char* source;
        const char* line;
        const char* rest;  // null: the string becomes null
    };
    // Null marks that no line is left. "y" without a line feed is used up and leaves null, but
    // "x\n" leaves "", which gives one more, empty line before the string becomes null.
    const Case cases[] = {
        {"x\ny", "x", "y"}, {"\ny", "", "y"}, {"y", "y", nullptr}, {"x\n", "x", ""}, {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        KtStr s(c.source);
        KtStr line = s.extractLine();
        EXPECT_EQ(line, c.line);
        EXPECT_FALSE(line.isNull());
        if (c.rest)
            EXPECT_EQ(s, c.rest);
        else
            EXPECT_TRUE(s.isNull());
    }
    KtStr none;
    // A null string gives a null line, which tells the end apart from an empty line.
    EXPECT_TRUE(none.extractLine().isNull());
}

TEST(KtStrLines, RemainderKeepsSharingTheRepresentation) {
    KtStr text("one\ntwo\nthree");
    KtStr other(text);
    const KtStrRep* rep = text.rep();
    EXPECT_EQ(text.extractLine(), "one");
    EXPECT_EQ(text.extractLine(), "two");
    // After two lines the offset is past the middle of the buffer. The buffer is still shared with
    // other, so it is not compacted and the representation stays the same.
    EXPECT_EQ(text.rep(), rep);
    EXPECT_EQ(text, "three");
    EXPECT_EQ(other, "one\ntwo\nthree");
}

TEST(KtStrTokens, ExtractTokenSequence) {
    KtStr s("  ab, cd");
    // Separators in front are skipped, and the one that ends the token is taken away with it. The
    // comma is therefore gone, while the blank after it is left for the next call.
    KtStr token = s.extractToken(" ,");
    EXPECT_EQ(token, "ab");
    EXPECT_EQ(s, " cd");
    token = s.extractToken(" ,");
    EXPECT_EQ(token, "cd");
    // The last token ends at the end of the text and not at a separator, so the string becomes
    // null. Further calls then give null tokens.
    EXPECT_TRUE(s.isNull());
    token = s.extractToken(" ,");
    EXPECT_TRUE(token.isNull());

    KtStr blanks("  ,  ");
    // Text made of separators alone has no token. The result is null rather than "", and the
    // string is used up as well.
    EXPECT_TRUE(blanks.extractToken(" ,").isNull());
    EXPECT_TRUE(blanks.isNull());
}

TEST(KtStrTokens, NextTokenAndBounds) {
    KtStr s(" \tword rest");
    // Unlike extractToken, nextToken leaves the string as it is, so calling it again would give
    // the same word.
    EXPECT_EQ(s.nextToken(" \t"), "word");
    EXPECT_EQ(s, " \tword rest");
    const char* start = nullptr;
    const char* end = nullptr;
    s.tokenBounds(" \t", start, end);
    // The blank and the tab take indexes 0 and 1, so "word" covers 2 to 5. The end pointer stands
    // one behind its last character.
    EXPECT_EQ(start, s.c_str() + 2);
    EXPECT_EQ(end, s.c_str() + 6);

    KtStr last("  tail");
    last.tokenBounds(" ", start, end);
    // A token that ends the text has its end at the terminator, here at index 6.
    EXPECT_EQ(end, last.c_str() + 6);

    KtStr empty("   ");
    empty.tokenBounds(" ", start, end);
    // A null start pointer is the sign that there is no token, so it has to be checked before the
    // end is used.
    EXPECT_EQ(start, nullptr);
    EXPECT_TRUE(empty.nextToken(" ").isNull());
    EXPECT_TRUE(KtStr().nextToken(" ").isNull());
}

// ---------------------------------------------------------------------------
// Conversions

TEST(KtStrConvert, BooleanWords) {
    struct Case {
        const char* text;
        bool recognised;
        bool value;
    };
    // Letter case does not matter, but the whole text has to be one of the words. A blank behind
    // it, a shortened "t" or a number such as "1.0" is not recognised.
    const Case cases[] = {
        {"on", true, true},     {"Yes", true, true},     {"TRUE", true, true}, {"1", true, true},
        {"FALSE", true, false}, {"off", true, false},    {"No", true, false},  {"0", true, false},
        {"y", false, false},    {"true ", false, false}, {"", false, false},   {"1.0", false, false},
        {"yess", false, false}, {"t", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Both starting values are tried, so an unrecognised word must leave the variable alone
        // whichever value it held.
        for (bool start : {false, true}) {
            bool value = start;
            EXPECT_EQ(KtStr(c.text).toBool(value), c.recognised);
            EXPECT_EQ(value, c.recognised ? c.value : start);
        }
    }
}

TEST(KtStrConvert, Integers) {
    struct Case {
        const char* text;
        bool ok;
        long value;
    };
    // Blanks in front are accepted, but a character left over behind the number makes the call
    // fail. What was read up to there is stored all the same: "4x" fails with 4, and "" fails with
    // 0. The last two rows are the limits of a 32-bit int.
    const Case cases[] = {
        {" 42", true, 42},
        {"-17", true, -17},
        {"42 ", false, 42},
        {"", false, 0},
        {"4x", false, 4},
        {"2147483647", true, 2147483647L},
        {"-2147483648", true, -2147483647L - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Starting from -1 shows that a failing call really stores its value, since "" has to turn
        // it into 0.
        long l = -1;
        EXPECT_EQ(KtStr(c.text).toLong(l), c.ok);
        EXPECT_EQ(l, c.value);
        int i = -1;
        EXPECT_EQ(KtStr(c.text).toInt(i), c.ok);
        EXPECT_EQ(i, int(c.value));
    }
}

TEST(KtStrConvert, IntegersOutOfRangeFailInsteadOfWrapping) {
    struct Case {
        const char* text;
        bool longOk;
    };
    // The first three rows lie outside a 32-bit int but fit a 64-bit long, so toInt fails where
    // toLong succeeds. The last two are too large for either.
    const Case cases[] = {
        {"2147483648", true},
        {"-2147483649", true},
        {"4294967297", true},
        {"99999999999999999999", false},
        {"-99999999999999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int i = 0;
        EXPECT_FALSE(KtStr(c.text).toInt(i));
        long l = 0;
        EXPECT_EQ(KtStr(c.text).toLong(l), c.longOk);
    }
    int wrapped = 0;
    // This number is 2 to the power of 32 plus 1, so keeping only its low 32 bits would give 1,
    // which looks like a valid result.
    KtStr("4294967297").toInt(wrapped);
    EXPECT_NE(wrapped, 1);
}

TEST(KtStrConvert, Hex) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // The 0x in front is optional. Eight digits fill the 32 bits, so "FFFFFFFF" is the largest
    // value accepted and a ninth significant digit fails.
    const Case cases[] = {
        {"ff", true, 0xFF},      {"0x1F", true, 0x1F}, {"FFFFFFFF", true, 0xFFFFFFFFu},
        {"1FFFFFFFF", false, 0}, {"g", false, 0},      {"12 ", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t v = 0;
        EXPECT_EQ(KtStr(c.text).toHex(v), c.ok);
        // The value is compared on success only; the test leaves open what a failed call stores.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(KtStrConvert, FloatingPoint) {
    struct Case {
        const char* text;
        bool allowNonFinite;
        bool doubleOk;
        bool floatOk;
    };
    const Case cases[] = {
        {"1.5", false, true, true},
        {" -2e3", false, true, true},
        {"1.5 ", false, false, false},
        {"", false, false, false},
        {"abc", false, false, false},
        {"inf", false, false, false},
        {"inf", true, true, true},
        {"nan", false, false, false},
        {"nan", true, true, true},
        {"1e999", false, false, false},
        // Finite as a double, infinite as a float.
        {"1e39", false, true, false},
        {"-1e39", false, true, false},
        {"1e39", true, true, true},
        {"3.4028234e38", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' allow=" + (c.allowNonFinite ? "1" : "0"));
        double d = 0;
        EXPECT_EQ(KtStr(c.text).toDouble(d, c.allowNonFinite), c.doubleOk);
        float f = 0;
        EXPECT_EQ(KtStr(c.text).toFloat(f, c.allowNonFinite), c.floatOk);
    }
    double d = 0;
    KtStr("2.5x").toDouble(d, false);
    EXPECT_DOUBLE_EQ(d, 2.5);  // the value is stored also on failure
    float f = 0;
    KtStr("0.1").toFloat(f, false);
    // The result has to be the same float that the compiler makes of the literal 0.1f, hence the
    // exact comparison.
    EXPECT_EQ(f, 0.1f);
    KtStr("1e39").toFloat(f, true);
    EXPECT_TRUE(std::isinf(f));
}

TEST(KtStrOption, OptionWords) {
    struct Case {
        const char* text;
        bool option;
    };
    // A dash starts an option unless a number follows it, so "-5" and "-.5" are values. "-inf"
    // still counts as an option, and so does a dash on its own.
    const Case cases[] = {
        {"-12", false}, {"-5", false}, {"-1e3", false}, {"-x", true},   {"-", true},
        {"x", false},   {"", false},   {"-v", true},    {"-inf", true}, {"-.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KtIsOptionArg(KtStr(c.text)), c.option);
    }
    EXPECT_FALSE(KtIsOptionArg(KtStr()));
}

// ---------------------------------------------------------------------------
// Streams

TEST(KtStrStream, ReadLineAcrossLineEnds) {
    std::istringstream in("ab\r\ncd");
    KtStr line;
    line.readLine(in);
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(in.good());
    line.readLine(in);
    EXPECT_EQ(line, "cd");
    // The stream is still good after a last line without a line feed. The end shows only in the
    // next call, which gives a null string, so a reading loop has to test for that.
    EXPECT_TRUE(in.good());
    line.readLine(in);
    EXPECT_TRUE(line.isNull());
}

TEST(KtStrStream, ReadLineKeepsCarriageReturnsInsideLongLines) {
    // The line is read in pieces of 255 characters; a carriage return where
    // a piece ends or the next begins is no line end, and only the one
    // right before the line feed or the end of the input belongs to the
    // line end.
    const std::string a254(254, 'a');
    // Behind 254 characters a carriage return is the last of the first piece of 255; behind 255 it
    // is the first of the second piece.
    const std::string a255(255, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"last of a piece", a254 + "\rb\nnext\n", {a254 + "\rb", "next"}},
        {"first after a piece", a255 + "\rb\nnext\n", {a255 + "\rb", "next"}},
        {"CR LF after a piece", a255 + "\r\nnext\n", {a255, "next"}},
        {"CR LF ending a piece", a254 + "\r\nnext\n", {a254, "next"}},
        {"inside a short line", "a\rb\r\n", {"a\rb"}},
        {"two before the line feed", "ab\r\r\n", {"ab\r"}},
        {"at the end of the input", "ab\r", {"ab"}},
        {"alone on its line", "\r\nx\n", {"", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        std::vector<std::string> lines;
        KtStr line;
        // The loop ends on a null string and not on an empty one, so the empty first line of the
        // last row does not stop it early.
        while (!line.readLine(in).fail() && !line.isNull())
            lines.push_back(std::string(line.c_str(), line.length()));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(KtStrStream, ReadLineEmptyAndLongLines) {
    // 600 characters need three pieces, of 255, 255 and 90, which have to be joined without a gap.
    std::string longLine(600, 'q');
    std::istringstream in("\n" + longLine + "\nlast\n");
    KtStr line;
    line.readLine(in);
    EXPECT_EQ(line, "");
    // A blank line gives "", which keeps it apart from the null string at the end of the input.
    EXPECT_FALSE(line.isNull());
    line.readLine(in);
    EXPECT_EQ(std::string(line.c_str()), longLine);
    line.readLine(in);
    EXPECT_EQ(line, "last");
    line.readLine(in);
    EXPECT_TRUE(line.isNull());
}

TEST(KtStrStream, ReadWords) {
    // The word of 300 letters must come back whole, as one word and not as several.
    std::string longWord(300, 'w');
    std::istringstream in("  alpha\tbeta\n" + longWord + "  ");
    KtStr word("untouched");
    std::string seen;
    while (in >> word) seen += std::string(word.c_str()) + "|";
    EXPECT_EQ(seen, "alpha|beta|" + longWord + "|");
    EXPECT_TRUE(in.eof());
    // The read that meets the end of input after whitespace leaves "".
    EXPECT_EQ(word, "");

    std::istringstream last("end");
    KtStr w;
    w.readWord(last);
    EXPECT_EQ(w, "end");
    // A word that is ended by the end of the input counts as read, and the stream stays good. Only
    // a further read can meet the end.
    EXPECT_TRUE(last.good());
}

TEST(KtStrStream, GetReadsAtMostMaxLengthMinusOne) {
    std::istringstream in("abcdef;rest");
    KtStr s;
    // One place of the maximum goes to the terminator, so a limit of 4 reads 3 characters. The
    // second call has room for 9 but stops at the semicolon after "def".
    s.get(in, 4, ';');
    EXPECT_EQ(s, "abc");
    s.get(in, 10, ';');
    EXPECT_EQ(s, "def");
}

TEST(KtStrStream, PrintWritesTextAndNullSetsBadBit) {
    std::ostringstream out;
    out << KtStr("abc") << ":";
    EXPECT_EQ(out.str(), "abc:");
    EXPECT_TRUE(out.good());
    std::ostringstream bad;
    // A null string has no text to write, so print sets the bad bit and leaves the output empty.
    // An empty string must not be mixed up with it here.
    KtStr().print(bad);
    EXPECT_TRUE(bad.bad());
    EXPECT_EQ(bad.str(), "");
}

// ---------------------------------------------------------------------------
// Representation

TEST(KtStrRepTest, SizesAndResizing) {
    // The size counts the terminator and the length does not, so six letters give 7 and 6.
    KtStrRep rep("abcdef");
    EXPECT_EQ(rep.size(), 7u);
    EXPECT_EQ(rep.length(), 6u);
    EXPECT_EQ(rep.refCount(), 1u);
    rep.setLength(3);
    EXPECT_STREQ(rep.data(), "abc");
    EXPECT_EQ(rep.size(), 4u);
    // The argument is a change and not a new length: -1 takes "abc" down to "ab".
    rep.adjustLength(-1);
    EXPECT_STREQ(rep.data(), "ab");
    // resize sets the size in bytes, terminator included, and keeps the old text at the front.
    rep.resize(200);
    EXPECT_EQ(rep.size(), 200u);
    EXPECT_EQ(std::memcmp(rep.data(), "ab", 2), 0);
    // Shortening from 200 bytes sets the terminator behind the second character, so the text can
    // be read as a C string again.
    rep.setLength(2);
    EXPECT_STREQ(rep.data(), "ab");
    // The size was 3, two characters and the terminator, and grow adds 2 to it.
    rep.grow(2);
    EXPECT_EQ(rep.size(), 5u);

    KtStrRep copy(rep);
    EXPECT_EQ(copy.size(), rep.size());
    EXPECT_EQ(std::memcmp(copy.data(), rep.data(), 2), 0);
    // A copied representation starts with a count of 1, since no other handle refers to it yet.
    EXPECT_EQ(copy.refCount(), 1u);

    KtStrRep counted("x", 1);
    EXPECT_STREQ(counted.data(), "x");
    counted = "longer text";
    EXPECT_STREQ(counted.data(), "longer text");
    counted.set("q", 1);
    EXPECT_STREQ(counted.data(), "q");
    counted.addRef();
    EXPECT_EQ(counted.refCount(), 2u);
    // removeRef returns the number of references that are left, so a caller can tell from 0 that
    // it held the last one.
    EXPECT_EQ(counted.removeRef(), 1u);
    // Clearing drops the buffer, so the size is 0 and the data null. That differs from an empty
    // text, whose size is 1.
    counted.clear();
    EXPECT_EQ(counted.size(), 0u);
    EXPECT_EQ(counted.data(), nullptr);
}

// ---------------------------------------------------------------------------
// Locale set-up

TEST(KtInitLocaleTest, MissingLangIsReportedOnceOnStandardError) {
    // In this style the child runs the test program afresh, so the changes to LANG and to the
    // locale stay out of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The set-up runs twice, but the pattern allows a single line from its start to its end, so a
    // second message would fail the test.
    EXPECT_EXIT(
        {
            unsetenv("LANG");
            KtInitLocale();
            KtInitLocale();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^LANG environment variable is not defined!\n$");
}

TEST(KtInitLocaleTest, LangIsReplacedByTheLocaleNameSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* lang;
        const char* expected;
    };
    // A name with a language in front ends up as "C" here, while ".UTF-8" and an empty value are
    // left as they are.
    const Case cases[] = {
        {"en_US.UTF-8", "C"},
        {".UTF-8", ".UTF-8"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // The parent sees only the exit code and the standard error output of the child. The child
        // therefore reads LANG back after the set-up and prints it there for the pattern to match.
        EXPECT_EXIT(
            {
                setenv("LANG", c.lang, 1);
                KtInitLocale();
                const char* now = std::getenv("LANG");
                std::fputs(now ? now : "(unset)", stderr);
                std::exit(0);
            },
            testing::ExitedWithCode(0), std::string("^") + c.expected + "$");
    }
}
