/*
 * Checks a single body: its text record, its place in the tree, copying, and printing. Most record
 * tests build a body, write it to a string, cut off the "X" line and read the rest into a fresh
 * body, because read expects that line to be consumed already. A record holds the name, the id,
 * the parent's name and id, and four rows of three numbers; reading stores the parent's id but
 * makes no link. Failures are checked three ways: the returned result, the exact status messages,
 * and what was stored or written up to that point.
 */
#include "model/KaBodyObj.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::Messages;

class KaBodyObjTest : public kttest::StatusTest {};

// The record form of an identity matrix: the first three columns of each row with six decimals,
// the translation last. It serves both as expected output and as the valid ending of input texts.
const char* const kIdentityRows =
    "  1.000000  0.000000  0.000000\n"
    "  0.000000  1.000000  0.000000\n"
    "  0.000000  0.000000  1.000000\n"
    "  0.000000  0.000000  0.000000\n";

// A failed write is reported as a test failure here, but the text written so far is still
// returned, so the caller's comparison shows where it stopped.
std::string Written(const KaBodyObj& body) {
    std::ostringstream out;
    EXPECT_TRUE(body.write(out));
    return out.str();
}

// What the file reader hands on: everything after the "X" line.
std::string AfterLetterLine(const std::string& record) { return record.substr(record.find('\n') + 1); }

// A full link has three parts: the stored parent id, the parent pointer and the entry in the
// parent's child list. None is derived from another here, so tests that need only one part set it
// directly. The parent's id is copied now, so it should be set beforehand.
void Link(KaBodyObj& child, KaBodyObj& parent) {
    child.setParentId(parent.id());
    child.setParent(&parent);
    parent.addChild(&child);
}

// The parent's name in the record comes from the linked parent.
TEST_F(KaBodyObjTest, ARecordUnderTheRootNamesItsParent) {
    KaBodyObj root;
    root.setId(0);
    root.setName("ReferenceSystemZero");
    KaBodyObj arm;
    arm.setId(1);
    arm.setName("arm");
    Link(arm, root);
    // Element 13 is translation y, the second number of the record's fourth row.
    arm.matrix()[13] = 2.5f;
    const std::string record = Written(arm);
    EXPECT_EQ(record, std::string("   X\n arm\n 1\n ReferenceSystemZero\n 0\n") +
                          "  1.000000  0.000000  0.000000\n"
                          "  0.000000  1.000000  0.000000\n"
                          "  0.000000  0.000000  1.000000\n"
                          "  0.000000  2.500000  0.000000\n");
    arm.matrix()[13] = 0.0f;
    EXPECT_EQ(Written(arm), std::string("   X\n arm\n 1\n ReferenceSystemZero\n 0\n") + kIdentityRows);

    std::istringstream in(AfterLetterLine(record));
    KaBodyObj read;
    ASSERT_TRUE(read.read(in));
    EXPECT_EQ(read.name(), "arm");
    EXPECT_EQ(read.id(), 1);
    EXPECT_EQ(read.parentId(), 0);
    // The record names the parent by id only; finding that body and linking to it is left to the
    // caller.
    EXPECT_EQ(read.parent(), nullptr);
    EXPECT_EQ(read.matrix()[13], 2.5f);
    EXPECT_EQ(read.matrix()[0], 1.0f);
}

TEST_F(KaBodyObjTest, AnUnlinkedBodyWritesItsStoredParentIdAndReadsBack) {
    KaBodyObj body;
    body.setId(12);
    body.setParentId(4);
    body.setName("left hand");
    // The fourth column holds 9, 9, 9 and 2, values an ordinary transform would not have, so that
    // writing them, or failing to restore 0, 0, 0 and 1 on reading, would be noticed.
    const float m[16] = {0.1234567f, -2.5f, 3, 9, 4, 5, 6, 9, -7, 8.0000004f, 9, 9, 10.5f, 11, -12.25f, 2};
    body.setMatrix(m);
    const std::string record = Written(body);
    EXPECT_EQ(record,
              "   X\n left hand\n 12\n <NOT_YET_ASSIGNED>\n 4\n"
              "  0.123457  -2.500000  3.000000\n"
              "  4.000000  5.000000  6.000000\n"
              "  -7.000000  8.000000  9.000000\n"
              "  10.500000  11.000000  -12.250000\n");

    std::istringstream in(AfterLetterLine(record));
    KaBodyObj read;
    ASSERT_TRUE(read.read(in));
    EXPECT_EQ(read.id(), 12);
    EXPECT_EQ(read.parentId(), 4);
    EXPECT_EQ(read.name(), "left hand");
    // Columns 1 to 3 as written (6 decimals); the fourth is not stored.
    const float expected[16] = {0.123457f, -2.5f, 3, 0, 4, 5, 6, 0, -7, 8, 9, 0, 10.5f, 11, -12.25f, 1};
    // The tolerance covers the decimal text: 0.1234567 is written as 0.123457 and comes back as
    // that.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(read.matrix()[i], expected[i], 1e-6) << "element " << i;
    // Rounding happens once: a matrix that has been through the file is written again as the same
    // text, so repeated saving does not drift.
    EXPECT_EQ(Written(read), record) << "write, read, write";
}

// The name is trimmed, while the parent's name is skipped as a whole line whatever its length. The
// cases made of digits are the sharp ones: if part of such a line were left over, it would be
// taken for the parent id that follows.
TEST_F(KaBodyObjTest, ReadTrimsTheNameAndSkipsParentNamesOfAnyLength) {
    struct Case {
        const char* name;
        std::string text;
        const char* bodyName;
        int id;
        int parentId;
    };
    const std::string rows = kIdentityRows;
    const Case cases[] = {
        {"blanks around the name", "  arm  \n 1\n ReferenceSystemZero\n 0\n" + rows, "arm", 1, 0},
        {"tabs and a carriage return", "\tarm\t\r\n 1\n x\n 0\n" + rows, "arm", 1, 0},
        {"empty name", "\n 2\n x\n 0\n" + rows, "", 2, 0},
        {"200-character parent name", " leg\n 3\n " + std::string(200, 'p') + "\n 1\n" + rows, "leg", 3, 1},
        {"79-character parent name", " leg\n 3\n " + std::string(79, '7') + "\n 1\n" + rows, "leg", 3, 1},
        {"digits after the id", " leg\n 3 " + std::string(100, '9') + "\n name\n 1\n" + rows, "leg", 3, 1},
        {"empty parent-name line", " leg\n 3\n\n 1\n" + rows, "leg", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KaBodyObj body;
        ASSERT_TRUE(body.read(in));
        // Skipping overlong text is not an error and must leave no message.
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(body.name(), c.bodyName);
        EXPECT_EQ(body.id(), c.id);
        EXPECT_EQ(body.parentId(), c.parentId);
    }
}

// The writer puts no limit on the parent's name, so the reader must cope with what it produces. A
// parent id of 5 shows that the line of 120 characters was skipped completely.
TEST_F(KaBodyObjTest, ALongParentNameIsWrittenIntoARecordThatReadsBack) {
    KaBodyObj parent;
    parent.setId(5);
    parent.setName(KtStr(std::string(120, 'n').c_str()));
    KaBodyObj body;
    body.setId(6);
    body.setName("finger");
    Link(body, parent);
    std::istringstream in(AfterLetterLine(Written(body)));
    KaBodyObj read;
    ASSERT_TRUE(read.read(in));
    EXPECT_EQ(read.parentId(), 5);
    EXPECT_EQ(read.id(), 6);
}

// Reading stores each part as it goes and stops at the first that fails, so a failed body holds
// everything before that point and its defaults after it: -1 for the ids, identity for the matrix.
TEST_F(KaBodyObjTest, BadRecordsGiveOneMessageAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int id;
        int parentId;
        float m10;  // row 3, column 2 (1 in the identity)
    };
    // In the case where the parent's name is left out, "0" is taken as that name, and the text
    // then ends before a parent id. The reader cannot tell a number from a name there.
    const Case cases[] = {
        {"nothing", "", "Unable to read name.", -1, -1, 1},
        {"no id", " arm\n", "Unable to read id.", -1, -1, 1},
        {"id not a number", " arm\n x\n", "Unable to read id.", -1, -1, 1},
        {"no parent id", " arm\n 1\n parent\n", "Unable to read parent id.", 1, -1, 1},
        {"parent name where the id stands", " arm\n 1\n 0\n", "Unable to read parent id.", 1, -1, 1},
        {"no matrix", " arm\n 1\n p\n 0\n", "Unable to read matrix.", 1, 0, 1},
        {"short third row", " arm\n 1\n p\n 0\n 1 2 3\n 4 5 6\n 7 8\n", "Unable to read matrix.", 1, 0, 1},
        {"letter in the last row", " arm\n 1\n p\n 0\n 1 2 3\n 4 5 6\n 7 8 9\n 1 x 3\n",
         "Unable to read matrix.", 1, 0, 9},
        // Numbers beyond the float range would be kept as infinities the
        // file never said; they fail as the words and the numbers beyond
        // the double range do, and their row keeps nothing.
        {"digits beyond the float range",
         " arm\n 1\n p\n 0\n 1 2 3\n 4 5 6\n 7 " + std::string(40, '1') + ".000000 9\n",
         "Unable to read matrix.", 1, 0, 1},
        {"an exponent beyond the float range", " arm\n 1\n p\n 0\n 1 2 3\n 4 5 6\n 7 8 -1e39\n",
         "Unable to read matrix.", 1, 0, 1},
        {"an exponent beyond the double range", " arm\n 1\n p\n 0\n 1 2 3\n 4 5 6\n 1e999 8 9\n",
         "Unable to read matrix.", 1, 0, 1},
        {"inf", " arm\n 1\n p\n 0\n 1 2 3\n 4 5 6\n inf 8 9\n", "Unable to read matrix.", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KaBodyObj body;
        EXPECT_FALSE(body.read(in));
        // One failure gives exactly one message; the parts after it are not tried and add none.
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(body.id(), c.id);
        EXPECT_EQ(body.parentId(), c.parentId);
        // Element 10 tells whether the third row was stored, since a row is stored only when all
        // its numbers are good. With "7 8" it stays 1; with "7 8 9" followed by a bad fourth row
        // it becomes 9.
        EXPECT_EQ(body.matrix()[10], c.m10);
    }
}

// The range check must refuse only what a float cannot hold, so the values at both ends of the
// range have to pass.
TEST_F(KaBodyObjTest, TheLargestFloatsReadBackAsTheyAre) {
    // The greatest float as the writer prints it, and the shortest text of
    // it, which as a double lies just above it but still rounds to it.
    const float greatest = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"as written", "340282346638528859811704183484516925440.000000", greatest},
        {"negative, as written", "-340282346638528859811704183484516925440.000000", -greatest},
        {"shortest form", "3.4028235e38", greatest},
        {"smallest denormal", "1e-45", std::numeric_limits<float>::denorm_min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // The value stands second in the fourth row, which makes it element 13.
        std::istringstream in(std::string(" arm\n 1\n p\n 0\n 1 0 0\n 0 1 0\n 0 0 1\n 0 ") + c.text + " 0\n");
        KaBodyObj body;
        ASSERT_TRUE(body.read(in));
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(body.matrix()[13], c.value);
    }
    KaBodyObj body;
    body.setId(1);
    body.setName("arm");
    // The same limit through the writer: all 39 digits before the point must be written and
    // accepted again, with no loss.
    body.matrix()[13] = greatest;
    std::istringstream in(AfterLetterLine(Written(body)));
    KaBodyObj read;
    ASSERT_TRUE(read.read(in));
    EXPECT_EQ(read.matrix()[13], greatest);
}

TEST_F(KaBodyObjTest, ANameThatWouldNotReadBackIsRefusedBeforeAnythingIsWritten) {
    // The name and the parent's name stand on lines of their own, and the
    // reader cuts a name at a zero byte.
    struct Case {
        const char* name;
        KtStr bodyName;
        KtStr parentName;
        const char* message;
    };
    // The name with a zero byte is given with its length, as the literal alone would end at that
    // byte. The message shows it only up to there, as "arm".
    const Case cases[] = {
        {"line break inside", KtStr("left\narm"), KtStr("root"),
         "Body \"left\narm\" (id 1) cannot be written: its name would not read back as it is."},
        {"line break at the end", KtStr("arm\n"), KtStr("root"),
         "Body \"arm\n\" (id 1) cannot be written: its name would not read back as it is."},
        {"zero byte", KtStr("arm\0x", 5), KtStr("root"),
         "Body \"arm\" (id 1) cannot be written: its name would not read back as it is."},
        {"line break in the parent's name", KtStr("arm"), KtStr("ro\not"),
         "Body \"arm\" (id 1) cannot be written: its parent's name would not read back as it is."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaBodyObj parent;
        parent.setId(0);
        parent.setName(c.parentName);
        KaBodyObj body;
        body.setId(1);
        body.setName(c.bodyName);
        // The parent's name goes into the record only through this link; without it the last case
        // would have nothing to refuse.
        Link(body, parent);
        std::ostringstream out;
        EXPECT_FALSE(body.write(out));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        // Both names are judged before the "X" line goes out, so a refused body leaves no half
        // record in the stream.
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(KaBodyObjTest, NamesTheReaderEvensOutAreWrittenAsTheyStand) {
    // What reads back, if only trimmed, is no reason to refuse a body: a
    // carriage return or a tab inside the line is kept by the reader, and a
    // zero byte in the parent's name, which is skipped, does no harm.
    const std::string long254(254, 'n');
    // The writer puts the name down untouched and leaves the trimming to the reader, so each case
    // states both the written line and the name that comes back, which may differ.
    struct Case {
        const char* name;
        KtStr bodyName;
        KtStr parentName;
        std::string line;  // the name's line as written
        std::string read;  // the name read back
    };
    const Case cases[] = {
        {"blanks inside and around", KtStr("  left arm "), KtStr("root"), "   left arm \n", "left arm"},
        {"tab and carriage return inside", KtStr("a\tb\rc"), KtStr("root"), " a\tb\rc\n", "a\tb\rc"},
        {"carriage return at the end", KtStr("arm\r"), KtStr("root"), " arm\r\n", "arm"},
        {"empty", KtStr(""), KtStr("root"), " \n", ""},
        {"null", KtStr(), KtStr("root"), " \n", ""},
        // The reader takes a long line in pieces; a carriage return where
        // one ends is no line end.
        {"carriage return after 254 characters", KtStr((long254 + "\rb").c_str()), KtStr("root"),
         " " + long254 + "\rb\n", long254 + "\rb"},
        {"zero byte in the parent's name", KtStr("arm"), KtStr("ro\0ot", 5), " arm\n", "arm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaBodyObj parent;
        parent.setId(0);
        parent.setName(c.parentName);
        KaBodyObj body;
        body.setId(1);
        body.setName(c.bodyName);
        Link(body, parent);
        const std::string record = Written(body);
        // The "X" line takes characters 0 to 4, so the name's line starts at 5. With its line end
        // at position p it is p - 4 long, line end included: for " arm\r" p is 10 and the length
        // 6.
        EXPECT_EQ(record.substr(5, record.find('\n', 5) - 4), c.line);
        std::istringstream in(AfterLetterLine(record));
        KaBodyObj read;
        ASSERT_TRUE(read.read(in));
        // A null name is written as a blank line and so comes back as empty text.
        EXPECT_EQ(kttest::Show(read.name()), c.read);
        EXPECT_EQ(read.id(), 1);
        EXPECT_EQ(read.parentId(), 0);
        EXPECT_TRUE(Messages().empty());
    }
}

// The sink takes a set number of characters and then fails, which places the failure in a chosen
// line. The message must name the line that was cut.
TEST_F(KaBodyObjTest, WriteStopsAtTheFirstFailedLine) {
    KaBodyObj parent;
    parent.setId(0);
    parent.setName("root");
    KaBodyObj body;
    body.setId(1);
    body.setName("arm");
    Link(body, parent);
    const std::string full = Written(body);
    // Line ends: "   X" 5, " arm" 10, " 1" 13, " root" 19, " 0" 22, then
    // the rows at 53, 84, 115 and 146.
    struct Case {
        size_t limit;
        const char* message;
    };
    // A limit equal to a line's end lets that line through and fails the next: 12 cuts the id's
    // line, while 13 completes it and fails at the parent's name. Likewise 60 lies past row 1,
    // which ends at 53, and so cuts row 2.
    const Case cases[] = {
        {0, "Unable to write name and id."},
        {12, "Unable to write name and id."},
        {13, "Unable to write parent name."},
        {19, "Unable to write parent id."},
        {22, "Unable to write transformation row 1."},
        {60, "Unable to write transformation row 2."},
        {114, "Unable to write transformation row 3."},
        {145, "Unable to write transformation row 4."},
    };
    // The limits above are counted from this exact layout, four rows of 31 characters after the
    // first 22. If the format changes, this stops the test before the cases mislead.
    ASSERT_EQ(full.size(), 146u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        KtGlobalStatus.clear();
        kttest::LimitedBuf sink(c.limit);
        std::ostream out(&sink);
        // A precision unlike the writer's six decimals, so that its return after a failed write
        // can be seen.
        out.precision(3);
        EXPECT_FALSE(body.write(out));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        // Nothing may follow the cut, and what came before it must match the full record.
        EXPECT_EQ(sink.text(), full.substr(0, c.limit));
        EXPECT_EQ(out.precision(), 3);
    }
}

TEST_F(KaBodyObjTest, AMatrixThatIsNotFiniteIsRefusedBeforeAnythingIsWritten) {
    // The record reads its rows as plain numbers, which "inf" and "nan" are
    // not; the fourth column is not written and not judged.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int element;
        float value;
        const char* message;  // null: written
    };
    // The row in the message is the element's index divided by four, plus one: 6 lies in row 2 and
    // 14 in row 4. Element 15 is in the unwritten fourth column, and 3.4e38 is large but still
    // below the greatest float, so both are written.
    const Case cases[] = {
        {0, inf,
         "Body \"arm\" (id 1) cannot be written: row 1 of its matrix holds a value that is not a finite "
         "number."},
        {6, -inf,
         "Body \"arm\" (id 1) cannot be written: row 2 of its matrix holds a value that is not a "
         "finite number."},
        {14, std::numeric_limits<float>::quiet_NaN(),
         "Body \"arm\" (id 1) cannot be written: row 4 of its matrix holds a value that is not a finite "
         "number."},
        {15, inf, nullptr},
        {13, 3.4e38f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        KtGlobalStatus.clear();
        KaBodyObj body;
        body.setId(1);
        body.setName("arm");
        float m[16];
        // Starting from the body's own identity matrix leaves the case's element as the only
        // unusual value.
        body.getMatrix(m);
        m[c.element] = c.value;
        body.setMatrix(m);
        std::ostringstream out;
        EXPECT_EQ(body.write(out), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
            // Even a bad value in row 4 stops the record before its first line, so the whole
            // matrix is examined before writing begins.
            EXPECT_EQ(out.str(), "");
        } else {
            EXPECT_EQ(Messages(), std::vector<std::string>{});
        }
    }
}

// The stream's two settings are treated differently: the caller gets its precision back, but fixed
// notation stays on. Code that goes on using the stream will see its numbers in that form.
TEST_F(KaBodyObjTest, WriteLeavesFixedNotationAndRestoresThePrecision) {
    KaBodyObj body;
    body.setName("b");
    std::ostringstream out;
    out.precision(3);
    ASSERT_TRUE(body.write(out));
    EXPECT_EQ(out.precision(), 3);
    EXPECT_TRUE(out.flags() & std::ios::fixed);
}

TEST_F(KaBodyObjTest, IsDescendantOfWalksUpAndStopsAtUnlinkedBodiesAndCycles) {
    KaBodyObj root, a, b, c, loose, x, y;
    root.setId(0);
    a.setId(1);
    b.setId(2);
    c.setId(3);
    loose.setId(4);
    x.setId(5);
    y.setId(6);
    Link(a, root);
    Link(b, a);
    Link(c, b);
    // A two-body cycle and a self loop, as a record-form read can leave.
    x.setParent(&y);
    // Only the parent pointers are set, since the walk up goes by them and needs no child lists.
    y.setParent(&x);
    KaBodyObj self;
    self.setId(7);
    self.setParent(&self);
    // A body below a cycle that does not include it.
    KaBodyObj tail;
    // From here the walk enters the ring of x and y and never returns to its start, so a check for
    // coming back to the first body alone would not end it.
    tail.setId(8);
    tail.setParent(&x);

    struct Case {
        const char* name;
        const KaBodyObj* body;
        const KaGenericBody* ancestor;
        bool expected;
    };
    // A body is not its own descendant, and a null ancestor has none. An unlinked body still
    // counts as below the root, though no pointer says so, but below no other body. In the ring, y
    // is met one step above x, so the answer is true before the walk comes round.
    const Case cases[] = {
        {"root against itself", &root, &root, false},
        {"root against a child", &root, &a, false},
        {"a body against itself", &b, &b, false},
        {"child against the root", &a, &root, true},
        {"grandchild against the root", &c, &root, true},
        {"grandchild against its grandparent", &c, &a, true},
        {"grandchild against its parent", &c, &b, true},
        {"parent against its child", &a, &c, false},
        {"unlinked against the root", &loose, &root, true},
        {"unlinked against another body", &loose, &a, false},
        {"null ancestor", &c, nullptr, false},
        {"two-body cycle, one against the other", &x, &y, true},
        {"two-body cycle against a body outside", &x, &a, false},
        {"self loop", &self, &a, false},
        {"below a cycle", &tail, &b, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // The ring cases also check that the call returns at all; without a stop at a repeated
        // body they would hang.
        EXPECT_EQ(t.body->isDescendantOf(t.ancestor), t.expected);
    }
}

// Children refer to their parent by id as well as by pointer, so a new id has to reach each child
// or a written record would name the old one.
TEST_F(KaBodyObjTest, SetIdRetargetsTheChildrensParentIdOnly) {
    KaBodyObj parent, first, second;
    parent.setId(3);
    first.setId(4);
    second.setId(5);
    Link(first, parent);
    Link(second, parent);
    parent.setId(9);
    EXPECT_EQ(parent.id(), 9);
    EXPECT_EQ(first.parentId(), 9);
    EXPECT_EQ(second.parentId(), 9);
    // Renumbering goes one way: the children's own ids are left alone.
    EXPECT_EQ(first.id(), 4);
    EXPECT_EQ(second.id(), 5);
}

// Copies take over a body's values but not its place in the tree, so a copy has to be linked again
// by whoever makes it.
TEST_F(KaBodyObjTest, CopyAssignAndReset) {
    KaBodyObj parent;
    KaBodyObj body;
    body.setId(2);
    body.setParentId(1);
    body.setName("torso");
    body.matrix()[13] = 7.5f;
    // This replaces the parent id 1 set above with the parent's own id, which is -1 because none
    // was given. The checks below therefore compare with the parent's id and not with 1.
    Link(body, parent);
    KaBodyObj child;
    // Gives the source a child, so that the copy's count of 0 shows the list was left out on
    // purpose.
    body.addChild(&child);

    KaBodyObj copy(body);
    EXPECT_EQ(copy.objectTag(), KaBodyObj::kObjectTag);
    EXPECT_EQ(copy.id(), 2);
    EXPECT_EQ(copy.parentId(), parent.id());
    EXPECT_EQ(copy.name(), "torso");
    EXPECT_EQ(copy.matrix()[13], 7.5f);
    EXPECT_EQ(copy.scale(), 1.0f);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.numChildren(), 0);

    KaBodyObj assigned;
    KaBodyObj assignedChild;
    // The target has a child of its own before the assignment, to show what becomes of it.
    assigned.addChild(&assignedChild);
    assigned.assign(body);
    EXPECT_EQ(assigned.id(), 2);
    EXPECT_EQ(assigned.parentId(), body.parentId());
    // The target keeps its child, and taking over id 2 passes that id on to the child, as setId
    // does.
    EXPECT_EQ(assignedChild.parentId(), 2);
    EXPECT_EQ(assigned.name(), "torso");
    EXPECT_NE(assigned.name().c_str(), body.name().c_str()) << "the text is copied";
    EXPECT_EQ(assigned.matrix()[13], 7.5f);
    EXPECT_EQ(assigned.parent(), nullptr);
    EXPECT_EQ(assigned.numChildren(), 1);

    // Reset returns the ids, the parent link and the matrix to their defaults but leaves the name
    // as it is; a caller reusing the body must set a new one.
    body.reset();
    EXPECT_EQ(body.id(), -1);
    EXPECT_EQ(body.parentId(), -1);
    EXPECT_EQ(body.parent(), nullptr);
    EXPECT_EQ(body.matrix()[13], 0.0f);
    EXPECT_EQ(body.name(), "torso");
}

// The list accepts the same child twice, so one removal may leave another entry behind.
TEST_F(KaBodyObjTest, RemoveChildTakesTheFirstOccurrence) {
    KaBodyObj parent, a, b, c, stranger;
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    parent.addChild(&b);
    // Removing a body that is not in the list changes nothing.
    parent.removeChild(&stranger);
    EXPECT_EQ(parent.numChildren(), 4);
    // The list a, b, c, b becomes a, c, b: the first b goes, the rest close up and keep their
    // order.
    parent.removeChild(&b);
    ASSERT_EQ(parent.numChildren(), 3);
    EXPECT_EQ(parent.child(0), &a);
    EXPECT_EQ(parent.child(1), &c);
    EXPECT_EQ(parent.child(2), &b);
    parent.clearChildren();
    EXPECT_EQ(parent.numChildren(), 0);
}

TEST_F(KaBodyObjTest, PrintListsTheBody) {
    KaBodyObj parent;
    parent.setName("hips");
    KaBodyObj body;
    body.setId(2);
    body.setName("spine");
    // The parent has a name but no id, so the listing shows -1 beside "hips": the id comes from
    // the stored number, the name from the link.
    Link(body, parent);
    KaBodyObj left, unnamed;
    left.setName("left");
    body.addChild(&left);
    // A child without a name still takes its place in the list, printed as NULL.
    body.addChild(&unnamed);
    std::ostringstream out;
    body.print(out);
    // Thirteen blanks and one digit make each matrix number fourteen characters wide.
    const std::string row = std::string(13, ' ');
    EXPECT_EQ(out.str(),
              "---\nName:\tspine\nId:\t2\nParent Id:\t-1\nParent Name:\thips\nNum Children:\t2\nleft,NULL\n"
              "[\n[" +
                  row + "1" + "  " + row + "0  " + row + "0  " + row + "0  ]\n [" + row + "0  " + row +
                  "1  " + row + "0  " + row + "0  ]\n [" + row + "0  " + row + "0  " + row + "1  " + row +
                  "0  ]\n [" + row + "0  " + row + "0  " + row + "0  " + row + "1  ]\n]\n");

    KaBodyObj alone;
    std::ostringstream bare;
    alone.print(bare);
    // Without children the line for their names stays but is empty, which is why two line ends
    // come before the matrix.
    const std::string head =
        "---\nName:\tNULL\nId:\t-1\nParent Id:\t-1\nParent Name:\t[parent unassigned]\nNum Children:\t0\n\n[";
    // Only the beginning is compared, since the matrix layout is already checked in full above.
    EXPECT_EQ(bare.str().substr(0, head.size()), head);
}

}  // namespace
