// The graphic scaling file: the header check, the reader with every message
// chain compared whole and the set it leaves, include resolution with its
// cycle and file-kind refusals, the writer's bytes, and the saver.
#include "modelfile/KaScalingFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::MessagesOldestFirst;
using kttest::ReadFile;
using kttest::WriteFile;
// Message chains are held oldest first and compared as whole vectors, so a missing, extra or
// reordered message fails a test as surely as a wrong text.
typedef std::vector<std::string> Texts;

// In the tests `dir / "x" + y` joins first and appends afterwards, because `/` binds tighter than
// `+`. So `dir / "scalings/arm.scl" + " 2"` is the path followed by " 2", as IncludeTexts prints
// it.
class KaScalingFileTest : public kttest::DirTest {};

// Sets an environment variable for the life of the object.
class EnvValue {
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // no longer hold the old text once the variable is changed.
    EnvValue(const char* name, const std::string& value) : m_name(name) {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist before is removed again instead of being set to an empty text,
    // because the name expansion under test treats set and unset variables differently.
    ~EnvValue() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after a later object has changed
    // it, so copying is ruled out.
    EnvValue(const EnvValue&) = delete;
    EnvValue& operator=(const EnvValue&) = delete;

private:
    // The pointer is borrowed and is used again in the destructor, so the name must outlive the
    // object. The tests pass string literals, which do.
    const char* m_name;
    // Tells a variable that was set to an empty text from one that was not set. m_old is empty in
    // both cases and cannot tell them apart.
    bool m_had = false;
    std::string m_old;
};

// The version here is "v1.0", which the reader accepts, but the writer puts out "v1.00". A text
// built on kHead is therefore not byte for byte what Written returns, and tests that compare bytes
// spell the header out.
const char kHead[] = "Kel Graphic Scaling File\nv1.0\n";

// A record of body `id`: identity rotation, factors 1, no child ids.
std::string Record(int id, int weighted = 0) {
    // The body id is the third integer of the first line. Below it come the weighted body id,
    // three rotation rows, the scaling vector and the child count. Record(4) starts "0 0 4", and
    // its first line is six characters long with the line end, which one reader case relies on.
    return "0 0 " + std::to_string(id) + "\n" + std::to_string(weighted) +
           "\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n0\n";
}
// An entry is the line "0 id" followed by the origin to origin correction vector. The reader wants
// as many entries as there were records, and each must name a body that was read.
std::string Oto(int id) { return "0 " + std::to_string(id) + "\n0 0 0\n"; }
// The layout is exactly the writer's, blanks included, so a text made here can be compared with a
// saved file. The offset is written even when it is 0; cases that leave it out spell their block
// by hand.
std::string Include(const std::string& name, int offset) {
    return "INCLUDE {\n  FILE_NAME: " + name + "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n}\n";
}
// A whole file of these bodies with their entries, then the given rest.
std::string File(std::initializer_list<int> ids, const std::string& rest = "") {
    // All records come before all entries: File({1, 2}) is record 1, record 2, entry 1, entry 2.
    // Mixing them would end the records early and break the count of entries. With no ids the
    // result is a header followed by `rest`, which is also a valid file.
    std::string text = kHead;
    for (int id : ids) text += Record(id);
    for (int id : ids) text += Oto(id);
    return text + rest;
}

// The body id is the index into `scalings`, and unused ids are null slots. The result is thus in
// ascending order whatever the order of reading or merging, and expected lists must be ascending
// too.
std::vector<int> Ids(const KaScalingSet& set) {
    std::vector<int> ids;
    for (int i = 0; i < set.scalings.count(); ++i)
        if (set.scalings[i]) ids.push_back(i);
    return ids;
}

// Each include becomes "name offset" in list order, so one comparison covers the names, the
// offsets and their order.
std::vector<std::string> IncludeTexts(const KaScalingSet& set) {
    std::vector<std::string> texts;
    for (KtListIterator<KaScalingInclude*> it(set.includes); !it.atEnd(); it.next())
        texts.push_back(std::string((*it.data())->fileName.c_str()) + " " +
                        std::to_string((*it.data())->bodyIdOffset));
    return texts;
}

std::string Written(const KaScalingSet& set) {
    std::ostringstream out;
    set.write(out);
    return out.str();
}

// With `resolve` false the INCLUDE blocks stay as records in the set and no included file has to
// exist. With true the files named are read and merged before this returns.
bool ReadText(KaScalingSet& set, const std::string& text, bool resolve = false) {
    std::istringstream in(text);
    return set.read(in, resolve);
}

// --------------------------------------------------------------- header

TEST_F(KaScalingFileTest, Header) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;  // null: accepted
    };
    // The version has to be 1.00 itself: 0.99 and 1.01 are refused just like 2.00. Spelling is
    // looser, as "v1", "v1.0" and "v 1.00 and more" all pass, and so does extra text after the
    // magic words.
    const Case cases[] = {
        {"v1", "Kel Graphic Scaling File\nv1\n", nullptr},
        {"v1.0", "Kel Graphic Scaling File\nv1.0\n", nullptr},
        {"blank before the number", "Kel Graphic Scaling File\nv 1.00 and more\n", nullptr},
        {"more on the magic line", "Kel Graphic Scaling File, arm\nv1.0\n", nullptr},
        {"v1.01", "Kel Graphic Scaling File\nv1.01\n",
         "Unsupported datafile version 1.01. Application uses version 1.00."},
        {"v0.99", "Kel Graphic Scaling File\nv0.99\n",
         "Unsupported datafile version 0.99. Application uses version 1.00."},
        {"v2.00", "Kel Graphic Scaling File\nv2.00\n",
         "Unsupported datafile version 2.00. Application uses version 1.00."},
        {"empty", "", "Unable to read from file."},
        {"a mapping file", "Kel Graphic Mapping File\nv1.0\n", "Invalid datafile header id."},
        {"magic line alone", "Kel Graphic Scaling File\n", "Unable to read version identifier."},
        {"no v", "Kel Graphic Scaling File\n1.0\n", "Version identifier not found."},
        {"no number", "Kel Graphic Scaling File\nvx\n", "Unable to read datafile version number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is global and gathers messages, so without this each case would also see
        // those of the case before it.
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        // A value no case contains. It shows that a refused header leaves the caller's variable
        // untouched, even where a number was read, as with v2.00.
        float version = -1.0f;
        EXPECT_EQ(KaCheckScalingHeader(in, &version), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(MessagesOldestFirst(), Texts({c.message}));
            EXPECT_EQ(version, -1.0f);
        } else {
            EXPECT_FALSE(KtGlobalStatus.isSet());
            EXPECT_EQ(version, 1.0f);
        }
        // The same text now goes through the full reader, which must report the same cause first
        // and then add its own two messages. An accepted header with nothing after it is a
        // complete, empty file.
        KtGlobalStatus.clear();
        KaScalingSet set;
        EXPECT_EQ(ReadText(set, c.text), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(MessagesOldestFirst(),
                      Texts({c.message, "Unable to validate datafile header.", "Invalid datafile."}));
        }
    }
}

TEST_F(KaScalingFileTest, CheckByPath) {
    ASSERT_TRUE(WriteFile(dir / "a.scl", kHead));
    float version = 0;
    EXPECT_TRUE(KaCheckScalingFile((dir / "a.scl").c_str(), &version));
    EXPECT_EQ(version, 1.0f);
    const std::string missing = dir / "missing.scl";
    // The version pointer is left out here, so callers who want just the yes or no may do the
    // same.
    EXPECT_FALSE(KaCheckScalingFile(missing.c_str()));
    // A missing file gives this single message here, while KaScalingSet::load reports two messages
    // with other words for the same condition.
    EXPECT_EQ(MessagesOldestFirst(), Texts({"Unable to open file \"" + missing + "\"."}));
}

// ------------------------------------------------------------ the writer

TEST_F(KaScalingFileTest, WriteReadWrite) {
    KaScalingSet set;
    KaBodyScaling s;
    s.bodyId = 3;
    s.weightedBodyId = 1;
    // The rows already have length 1, so reading the text back changes nothing and gives no
    // warning about normalisation, which the check for an unset status further down depends on.
    const float rotation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    s.setRotation(rotation);
    s.scalingVector[0] = 2.0f;
    s.scalingVector[1] = 1.5f;
    // One digit more than the six decimals of the format: it is written as 0.123457, and that is
    // the value expected after reading.
    s.scalingVector[2] = 0.1234567f;
    s.otoCorrection[0] = 0.25f;
    s.otoCorrection[1] = -1.0f;
    s.otoCorrection[2] = -1234.5f;
    // The set is given two child ids, yet the expected text has a child count of 0 for this body,
    // and the set read back has none.
    s.childBodyIds->setSize(2, 4);
    // The set must hold its own copy, because `s` is changed and added again below while body 3
    // has to keep its rotation and its factor of 2.
    ASSERT_TRUE(set.add(s));
    s.bodyId = 10;
    s.weightedBodyId = 0;
    // Rotation, ids and the first factor are replaced, and everything else in `s` carries over
    // from body 3. That is why body 10 is written with the factors 1.5 and 0.123457 and with the
    // same correction vector.
    s.setRotation(KaBodyScaling().rotation);
    // Wider than a field: it keeps a blank before it.
    s.scalingVector[0] = 123456792.0f;
    ASSERT_TRUE(set.add(s));
    // The count does not match the two bodies added. The text still holds two records, and reading
    // it gives 2, so the writer goes by the bodies present and not by this field.
    set.numScalings = 7;
    set.addInclude("sub.scl", 10);
    set.addInclude("/abs/other.scl", -1);

    // Integers and reals are right aligned in fields of 15 characters, reals with six decimals:
    // 1.5 is seven blanks and "1.500000". The number 123456792.000000 has 16 characters and so
    // overruns its field. Records come first, then entries in the same body order, then the
    // includes.
    const std::string expected =
        "Kel Graphic Scaling File\n"
        "v1.00\n"
        "              0              0              3\n"
        "              1\n"
        "       0.000000       1.000000       0.000000\n"
        "      -1.000000       0.000000       0.000000\n"
        "       0.000000       0.000000       1.000000\n"
        "       2.000000       1.500000       0.123457\n"
        "              0\n"
        "              0              0             10\n"
        "              0\n"
        "       1.000000       0.000000       0.000000\n"
        "       0.000000       1.000000       0.000000\n"
        "       0.000000       0.000000       1.000000\n"
        " 123456792.000000       1.500000       0.123457\n"
        "              0\n"
        "              0              3\n"
        "       0.250000      -1.000000   -1234.500000\n"
        "              0             10\n"
        "       0.250000      -1.000000   -1234.500000\n"
        "INCLUDE {\n"
        "  FILE_NAME: sub.scl\n"
        "  BODY_ID_OFFSET: 10\n"
        "}\n"
        "INCLUDE {\n"
        "  FILE_NAME: /abs/other.scl\n"
        "  BODY_ID_OFFSET: -1\n"
        "}\n";
    EXPECT_EQ(Written(set), expected);

    KaScalingSet back;
    ASSERT_TRUE(ReadText(back, expected));
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(Ids(back), std::vector<int>({3, 10}));
    EXPECT_EQ(back.numScalings, 2);
    EXPECT_EQ(back.scaling(3)->weightedBodyId, 1);
    EXPECT_EQ(back.scaling(3)->childBodyIds->count(), 0);
    EXPECT_FLOAT_EQ(back.scaling(3)->scalingVector[2], 0.123457f);
    // 123456792 is a multiple of 8, the spacing of floats of this size, so it is held exactly and
    // can be compared for equality. The 0.123457 above was rounded in writing and gets a float
    // tolerance.
    EXPECT_EQ(back.scaling(10)->scalingVector[0], 123456792.0f);
    EXPECT_EQ(back.scaling(10)->otoCorrection[2], -1234.5f);
    EXPECT_EQ(IncludeTexts(back), Texts({"sub.scl 10", "/abs/other.scl -1"}));
    // The rounding happened in the first write, so from then on reading and writing must reproduce
    // the text byte for byte.
    EXPECT_EQ(Written(back), expected);

    KaScalingSet empty;
    EXPECT_EQ(Written(empty), "Kel Graphic Scaling File\nv1.00\n");
}

// Values that are not finite are written as the words "inf" and "nan",
// and those read back.
TEST_F(KaScalingFileTest, ValuesThatAreNotFiniteReadBack) {
    KaScalingSet set;
    KaBodyScaling s;
    s.bodyId = 1;
    s.scalingVector[0] = std::numeric_limits<float>::infinity();
    s.scalingVector[1] = -std::numeric_limits<float>::infinity();
    s.scalingVector[2] = 1.0f;
    s.otoCorrection[2] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(set.add(s));
    const std::string text = Written(set);
    // The words are right aligned to 15 characters like numbers: twelve blanks before "inf" and
    // eleven before "-inf".
    EXPECT_NE(text.find("            inf           -inf       1.000000\n"), std::string::npos) << text;
    KaScalingSet back;
    ASSERT_TRUE(ReadText(back, text));
    EXPECT_EQ(back.scaling(1)->scalingVector[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.scaling(1)->scalingVector[1], -std::numeric_limits<float>::infinity());
    // A NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(back.scaling(1)->otoCorrection[2]));
    EXPECT_EQ(Written(back), text);
}

TEST_F(KaScalingFileTest, IncludeNamesAreCollapsedAndExpanded) {
    // The variable holds the test folder, so a file name below that folder starts with the
    // variable's value. The writer replaces that start by the reference and the reader puts it
    // back.
    const EnvValue dataDir("ORVIK_DATA_DIR", dir.path());
    KaScalingSet set;
    set.addInclude((dir / "scalings/arm.scl").c_str(), 2);
    const std::string text = Written(set);
    EXPECT_EQ(text,
              "Kel Graphic Scaling File\nv1.00\n"
              "INCLUDE {\n  FILE_NAME: $ORVIK_DATA_DIR/scalings/arm.scl\n  BODY_ID_OFFSET: 2\n}\n");
    KaScalingSet back;
    EXPECT_TRUE(ReadText(back, text));
    EXPECT_EQ(IncludeTexts(back), Texts({dir / "scalings/arm.scl" + " 2"}));
}

TEST_F(KaScalingFileTest, AnIncludeNameKeepsItsReferencesAndExpandsNothingNew) {
    // A "$" left by the expansion stays a reference when written; only one
    // whose variable is set when written, which would read back otherwise,
    // is written as character 127, which the next read turns back into
    // "$". KT_SCALING_LATER is unset when the file is read and set when the
    // written text is read back; with `setWhenWritten` it is set before the
    // write already.
    const EnvValue home("HOME", "/home/kt");
    // Makes "$_" a reference to a set variable, which the case with several dollars needs. Shells
    // often set this variable themselves, so its value is fixed here.
    const EnvValue underscore("_", "/bin/x");
    struct Case {
        const char* name;
        const char* written;  // FILE_NAME in the file read
        bool setWhenWritten;
        const char* read;  // the name read
        const char* line;  // its FILE_NAME line as written
        const char* back;  // the name the written text reads back as
    };
    // A hex escape takes in every hex digit after it. "\x7fHOME" and "\x7fKT" work because H and K
    // are none; a name starting with A to F would need the literal split after the escape. In the
    // case "$$HOME/arm.scl" the first dollar is followed by the "/" of the expanded name, so it
    // names nothing and is written unchanged.
    const Case cases[] = {
        {"a reference unset when read and written", "$KT_SCALING_LATER/arm.scl", false,
         "$KT_SCALING_LATER/arm.scl", "  FILE_NAME: $KT_SCALING_LATER/arm.scl\n", "/later/arm.scl"},
        {"a reference set only when written", "$KT_SCALING_LATER/arm.scl", true, "$KT_SCALING_LATER/arm.scl",
         "  FILE_NAME: \x7fKT_SCALING_LATER/arm.scl\n", "$KT_SCALING_LATER/arm.scl"},
        {"character 127 before a set variable", "\x7fHOME/arm.scl", false, "$HOME/arm.scl",
         "  FILE_NAME: \x7fHOME/arm.scl\n", "$HOME/arm.scl"},
        // "$_$_" names the unset "_$_"; the expanded HOME ends the
        // reference of the second "$" before it, which now names the set
        // "_".
        {"dollars before an expanded name", "$_$_$HOME", false, "$_$_/home/kt",
         "  FILE_NAME: $_\x7f_/home/kt\n", "$_$_/home/kt"},
        {"a dollar before a set name in one reference", "$KT_SCALING_UNSET\x7fHOME", false,
         "$KT_SCALING_UNSET$HOME", "  FILE_NAME: $KT_SCALING_UNSET\x7fHOME\n", "$KT_SCALING_UNSET$HOME"},
        {"a dollar that names nothing", "$$HOME/arm.scl", false, "$/home/kt/arm.scl",
         "  FILE_NAME: $/home/kt/arm.scl\n", "$/home/kt/arm.scl"},
        {"no dollar", "limbs/arm.scl", false, "limbs/arm.scl", "  FILE_NAME: limbs/arm.scl\n",
         "limbs/arm.scl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables must be unset for the first read whatever the test was started with.
        // `later`, made further down, then also finds nothing to restore and leaves the variable
        // unset at the end of the round.
        unsetenv("KT_SCALING_LATER");
        unsetenv("KT_SCALING_UNSET");
        KtGlobalStatus.clear();
        KaScalingSet set;
        ASSERT_TRUE(ReadText(set, kHead + Include(c.written, 2)));
        EXPECT_EQ(IncludeTexts(set), Texts{std::string(c.read) + " 2"});
        std::string text;
        {
            // The pointer lets the variable be set for some cases only, and the block ends its
            // life right after the write. The text is declared outside so that it survives.
            std::unique_ptr<EnvValue> early;
            if (c.setWhenWritten) early.reset(new EnvValue("KT_SCALING_LATER", "/later"));
            text = Written(set);
        }
        EXPECT_EQ(text, "Kel Graphic Scaling File\nv1.00\nINCLUDE {\n" + std::string(c.line) +
                            "  BODY_ID_OFFSET: 2\n}\n");
        // Now the variable is set for every case. A plain "$KT_SCALING_LATER/arm.scl" in the text
        // reads as "/later/arm.scl", while the one written with character 127 comes back as the
        // reference itself.
        const EnvValue later("KT_SCALING_LATER", "/later");
        KaScalingSet back;
        ASSERT_TRUE(ReadText(back, text));
        EXPECT_EQ(IncludeTexts(back), Texts{std::string(c.back) + " 2"});
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
    }
}

TEST_F(KaScalingFileTest, ASavedReferenceLeavesTheFileAsItWas) {
    // Read to edit where the variable is unset, saved, and the file is the
    // one that was read, its reference still there for where it is set.
    unsetenv("KT_SCALING_LATER");
    // The header is spelled with "v1.00" because the saved bytes are compared with this text, and
    // kHead's "v1.0" would differ from what the writer puts out.
    const std::string text = std::string("Kel Graphic Scaling File\nv1.00\n") +
                             Include("$KT_SCALING_LATER/arm.scl", 2) + Include("limbs/leg.scl", 7);
    const std::string first = dir / "first.scl";
    const std::string second = dir / "second.scl";
    WriteFile(first, text);
    KtGlobalStatus.clear();
    KaScalingSet set;
    // Loading without resolving keeps the two includes as records, so neither arm.scl nor leg.scl
    // has to exist and the save can write both blocks again.
    ASSERT_TRUE(set.load(first.c_str(), false));
    ASSERT_TRUE(set.save(second.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(ReadFile(second), text);
    // The save went to another path, and the file that was read must not have changed.
    EXPECT_EQ(ReadFile(first), text);
    // With the variable set, the reference that went through the save is expanded, which shows it
    // was stored as a reference and not as fixed text.
    const EnvValue later("KT_SCALING_LATER", "/later");
    KaScalingSet back;
    ASSERT_TRUE(back.load(second.c_str(), false));
    EXPECT_EQ(IncludeTexts(back), Texts({"/later/arm.scl 2", "limbs/leg.scl 7"}));
}

// ------------------------------------------------------------ the reader

TEST_F(KaScalingFileTest, ReaderMessagesAndTheSetLeft) {
    const std::string rotation = "1 0 0\n0 1 0\n0 0 1\n";
    struct Case {
        const char* name;
        std::string text;
        Texts messages;  // oldest first; empty: read without a message
        // What stays depends on the failure. An invalid record id, an entry for an unknown body or
        // no entries at all empties the set, even of records read well. A line that cannot be read
        // keeps the bodies finished before it, and a body counts as finished once its scaling
        // vector is read, so a bad child count still leaves body 3.
        std::vector<int> ids;
        Texts includes;
    };
    // Ids run from 1 to 1000000, and 99999999999 is reported as 2147483647, the largest int,
    // before being refused. In the long line case substr(6) drops "0 0 5" and its line end, so the
    // long line takes its place and gives id 4. After as many entries as records the reader
    // expects tagged sections, which is why a surplus "0 2" is reported as a tag. Key words match
    // in any case, and messages repeat them as the file spells them.
    const Case cases[] = {
        {"the header alone", kHead, {}, {}, {}},
        {"one body", File({4}), {}, {4}, {}},
        {"records without entries",
         std::string(kHead) + Record(1) + Record(2),
         {"Unexpected end of file."},
         {},
         {}},
        {"record id 0",
         std::string(kHead) + Record(0) + Oto(0),
         {"Invalid body id 0 or number of bodies does not match number in mapping."},
         {},
         {}},
        {"record id -2 after another",
         std::string(kHead) + Record(1) + Record(-2),
         {"Invalid body id -2 or number of bodies does not match number in mapping."},
         {},
         {}},
        {"record id 2000000000",
         std::string(kHead) + Record(2000000000) + Oto(2000000000),
         {"Invalid body id 2000000000 or number of bodies does not match number in mapping."},
         {},
         {}},
        {"record id above the limit",
         std::string(kHead) + Record(1000001),
         {"Invalid body id 1000001 or number of bodies does not match number in mapping."},
         {},
         {}},
        {"record id at the limit", File({1000000}), {}, {1000000}, {}},
        {"record id beyond an int",
         std::string(kHead) + "0 0 99999999999\n0\n",
         {"Invalid body id 2147483647 or number of bodies does not match number in mapping."},
         {},
         {}},
        {"a long record line with a sign",
         std::string(kHead) + "0 0 +4" + std::string(100, ' ') + "9\n" + Record(5).substr(6) + Oto(4),
         {},
         {4},
         {}},
        {"entry for body -3",
         std::string(kHead) + Record(1) + Oto(-3),
         {"Unable to locate body id -3 for origin to origin correction vector."},
         {},
         {}},
        {"a surplus entry",
         std::string(kHead) + Record(1) + Oto(1) + "0 2\n0 0 0\n",
         {"No ':' or '{' following tag '0 2'."},
         {1},
         {}},
        {"second entry for an unknown body",
         std::string(kHead) + Record(1) + Record(2) + Oto(1) + Oto(5),
         {"Unable to locate body id 5 for origin to origin correction vector."},
         {},
         {}},
        {"too few correction vectors",
         std::string(kHead) + Record(1) + Record(2) + Oto(1),
         {"Expected 2 origin to origin correction vectors but there are only 1.", "Unexpected end of file."},
         {1, 2},
         {}},
        {"a cut correction vector",
         std::string(kHead) + Record(1) + "0 1\n0.5 2\n",
         {"Unable to read origin to origin correction vector."},
         {1},
         {}},
        {"a record line of one integer",
         std::string(kHead) + Record(1) + "7\n",
         {"Error reading file.", "Could not read body id."},
         {1},
         {}},
        {"a record line of one integer first",
         std::string(kHead) + "7 x 9\n",
         {"Error reading file.", "Could not read body id."},
         {},
         {}},
        {"no weighted body id",
         std::string(kHead) + "0 0 3\nw\n",
         {"Error reading file.", "Could not read other body id."},
         {},
         {}},
        {"a cut rotation row",
         std::string(kHead) + "0 0 3\n0\n1 0 0\n0 1\n",
         {"Unable to read the second row of the rotation matrix for body 3"},
         {},
         {}},
        {"no third row",
         std::string(kHead) + "0 0 3\n0\n1 0 0\n0 1 0\n",
         {"Unable to read the third row of the rotation matrix for body 3"},
         {},
         {}},
        {"no scaling vector",
         std::string(kHead) + "0 0 3\n0\n" + rotation + "1 1\n",
         {"Unable to read scaling vector for body 3."},
         {},
         {}},
        {"no child count",
         std::string(kHead) + "0 0 3\n0\n" + rotation + "1 1 1\n",
         {"Unable to read number of child bodies for body 3."},
         {3},
         {}},
        {"a huge child count with two ids",
         std::string(kHead) + "0 0 3\n0\n" + rotation + "1 1 1\n2000000000 5 6\n",
         {"Unable to read child body id for scaling of body 3."},
         {3},
         {}},
        {"another section", File({1}, "SCALE {\n}\n"), {"Unexpected key word SCALE."}, {1}, {}},
        {"a bad INCLUDE key",
         File({1}, "INCLUDE {\n  FILE: a.scl\n}\n"),
         {"Unexpected key word \"FILE\".", "Unable to read INCLUDE section."},
         {1},
         {}},
        {"no FILE_NAME",
         File({1}, "Include {\n  BODY_ID_OFFSET: 3\n}\n"),
         {"No FILE_NAME specified.", "Unable to read Include section."},
         {1},
         {}},
        {"an offset that is no number",
         File({1}, "INCLUDE {\n  FILE_NAME: a\n  body_id_offset: x\n}\n"),
         {"Invalid integer value.", "Invalid value for body_id_offset.", "Unable to read INCLUDE section."},
         {1},
         {}},
        {"an offset above the limit",
         File({1}, "INCLUDE {\n  FILE_NAME: a\n  BODY_ID_OFFSET: 2000000000\n}\n"),
         {"Invalid value for BODY_ID_OFFSET.", "Unable to read INCLUDE section."},
         {1},
         {}},
        {"includes in any case",
         File({1}, "include {\n  file_name: a.scl\n}\n" + Include("b.scl", -7)),
         {},
         {1},
         {"a.scl 0", "b.scl -7"}},
        {"a last block without a line end",
         File({1}, "INCLUDE {\n  FILE_NAME: a.scl\n}"),
         {},
         {1},
         {"a.scl 0"}},
        {"includes only", std::string(kHead) + Include("a.scl", 1), {}, {}, {"a.scl 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaScalingSet set;
        // No case lists this include among its expected ones, so a read must drop the old contents
        // first, also when it fails.
        set.addInclude("left from before", 0);
        // The two results are tied together: a read succeeds exactly when the case expects no
        // message.
        EXPECT_EQ(ReadText(set, c.text), c.messages.empty());
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(Ids(set), c.ids);
        EXPECT_EQ(IncludeTexts(set), c.includes);
    }
}

// The reader judges by its own results: an error that was in the status
// before it was called makes neither the read nor the include fail.
TEST_F(KaScalingFileTest, AnEarlierErrorInTheStatusFailsNothing) {
    ASSERT_TRUE(WriteFile(dir / "sub.scl", File({1})));
    KtAddError("An error from before.");
    KaScalingSet set;
    // Body 1 of the included file is shifted by 5 to 6 and joins body 2. The included file is read
    // while the old error is still in the status, so both levels of reading are covered.
    ASSERT_TRUE(ReadText(set, File({2}, Include(dir / "sub.scl", 5)), true));
    EXPECT_EQ(Ids(set), std::vector<int>({2, 6}));
    // The old message is still there and is the only one, so reading does not clear the status;
    // that is left to the caller.
    EXPECT_EQ(MessagesOldestFirst(), Texts({"An error from before."}));
}

TEST_F(KaScalingFileTest, ChildIdsDuplicateRecordsAndNumScalings) {
    // Body 2 has two records and therefore needs two entries, since entries are counted against
    // records and not against distinct bodies. The words after the child ids "7 8" are ignored.
    const std::string text = std::string(kHead) + "0 0 2\n5\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n2 7 8 and more\n" +
                             Record(2, 6) + Oto(2) + Oto(2);
    KaScalingSet set;
    ASSERT_TRUE(ReadText(set, text));
    // The later record replaces the earlier one, but both count.
    EXPECT_EQ(set.numScalings, 2);
    // This counts slots and not bodies: the highest id is 2, which needs the slots 0, 1 and 2.
    EXPECT_EQ(set.scalings.count(), 3);
    EXPECT_EQ(set.scaling(2)->weightedBodyId, 6);
    EXPECT_EQ(set.scaling(2)->childBodyIds->count(), 0);

    // Child ids are checked in a set of their own, because in the one above the later record
    // replaced the body together with its children.
    KaScalingSet children;
    ASSERT_TRUE(
        ReadText(children, std::string(kHead) + "0 0 2\n5\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n2 7 8\n" + Oto(2)));
    ASSERT_EQ(children.scaling(2)->childBodyIds->count(), 2);
    EXPECT_EQ((*children.scaling(2)->childBodyIds)[1], 8);
}

TEST_F(KaScalingFileTest, RowsAreNormalisedAndSmallFactorsRaised) {
    struct Case {
        const char* name;
        const char* rows;
        const char* vector;
        float rotation[9];
        float scaling[3];
        int warnings;
    };
    // A row is divided by its length when that is too far from 1: 3 4 0 has length 5 and becomes
    // 0.6 0.8 0. Being off by 0.0005 is too far, by 0.00005 is not. Each corrected row gives its
    // own warning, so two rows give two. A factor whose size is below 0.001 becomes 0.001 and
    // loses its sign, so -0.0001 turns into 0.001, while -0.001 and -3 stay. Raising a factor
    // gives no warning.
    const Case cases[] = {
        {"a row 0 0 2", "1 0 0\n0 1 0\n0 0 2\n", "1 1 1", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 1},
        {"two long rows", "3 4 0\n0 1 0\n0 0 2\n", "1 1 1", {0.6f, 0.8f, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}, 2},
        {"a row just short of 1",
         "1 0 0\n0 1 0\n0 0 0.99995\n",
         "1 1 1",
         {1, 0, 0, 0, 1, 0, 0, 0, 0.99995f},
         {1, 1, 1},
         0},
        {"a row just over 1",
         "1 0 0\n0 1.0005 0\n0 0 1\n",
         "1 1 1",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {1, 1, 1},
         1},
        {"a row just under 1",
         "0.9995 0 0\n0 1 0\n0 0 1\n",
         "1 1 1",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {1, 1, 1},
         1},
        {"small factors",
         "1 0 0\n0 1 0\n0 0 1\n",
         "0 -0.0001 2",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {0.001f, 0.001f, 2},
         0},
        {"negative factors",
         "1 0 0\n0 1 0\n0 0 1\n",
         "-0.001 -3 0.0009999",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {-0.001f, -3, 0.001f},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaScalingSet set;
        ASSERT_TRUE(ReadText(set, std::string(kHead) + "0 0 1\n0\n" + c.rows + c.vector + "\n0\n" + Oto(1)));
        // The tolerance is a few float steps, about 0.0000002 near 1, so a row left at 0.99995 is
        // still told apart from one that was normalised to 1.
        for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(set.scaling(1)->rotation[i], c.rotation[i]) << i;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(set.scaling(1)->scalingVector[i], c.scaling[i]) << i;
        // Repeats the text once per expected warning; a count of 0 gives an empty list.
        const Texts warning(c.warnings,
                            "The scaling rotation matrix for body 1 was not normalized in the scaling file.");
        EXPECT_EQ(MessagesOldestFirst(), warning);
        // The messages are warnings, and they must not make the status count as an error.
        EXPECT_FALSE(KtIsError());
    }
}

// ------------------------------------------------------------- includes

TEST_F(KaScalingFileTest, IncludesAreMergedUnderTheirOffsets) {
    ASSERT_TRUE(WriteFile(dir / "sub.scl", File({1, 2})));
    ASSERT_TRUE(WriteFile(dir / "leaf.scl", File({1})));
    ASSERT_TRUE(WriteFile(dir / "mid.scl", File({4}, Include(dir / "leaf.scl", 1))));
    const EnvValue testDir("KT_SCALING_TEST_DIR", dir.path());
    // The offset -1 asks for placement after the last id in use, while the others are added to the
    // ids as they are. The first name goes through a variable, so expansion is covered on the way
    // to a real file.
    const std::string main = File({3}, Include("$KT_SCALING_TEST_DIR/sub.scl", -1) +
                                           Include(dir / "sub.scl", 10) + Include(dir / "mid.scl", 20));

    KaScalingSet unresolved;
    ASSERT_TRUE(ReadText(unresolved, main));
    EXPECT_EQ(unresolved.includes.count(), 3);
    EXPECT_EQ(Ids(unresolved), std::vector<int>({3}));

    KaScalingSet set;
    // The set's own offset must have no effect on this read: body 3 stays 3 and not 8, and the
    // value is still 5 afterwards.
    set.bodyIdOffset = 5;
    ASSERT_TRUE(ReadText(set, main, true));
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // sub after the last id (3): 4, 5; sub again at +10: 11, 12; mid with
    // leaf inside it (4 and 1 + 1) at +20: 22, 24.
    EXPECT_EQ(Ids(set), std::vector<int>({3, 4, 5, 11, 12, 22, 24}));
    // One own body and two from each of the three includes. The includes count as merged, so their
    // records are gone from the set.
    EXPECT_EQ(set.numScalings, 7);
    EXPECT_EQ(set.includes.count(), 0);
    EXPECT_EQ(set.bodyIdOffset, 5);
    // The id inside the scaling must be shifted along with its slot, or the two would disagree and
    // a later write would give the old id.
    EXPECT_EQ(set.scaling(24)->bodyId, 24);

    KaScalingSet loaded;
    ASSERT_TRUE(WriteFile(dir / "main.scl", main));
    ASSERT_TRUE(loaded.load((dir / "main.scl").c_str(), true));
    // Loading by path and reading from a stream must lead to equal sets for the same text.
    EXPECT_TRUE(loaded == set);
}

TEST_F(KaScalingFileTest, RefusedIncludesLeaveTheSetAsRead) {
    const std::string a = dir / "a.scl", b = dir / "b.scl", fifo = dir / "pipe.scl";
    ASSERT_TRUE(WriteFile(dir / "body1.scl", File({1})));
    // Opening a pipe for reading waits until something opens it for writing, and nothing here
    // does. If the kind of file were not checked first, the test would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder.scl").c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::string aText, bText;
        Texts messages;
    };
    // Messages run from the innermost cause outwards, each file on the way adding that it could
    // not be read and its parent that it could not include it. The line for a.scl itself is the
    // same in every case and is added in the loop. "./a.scl" is caught although its text differs
    // from the name loaded. An offset of 2 puts body 1 on the existing body 3.
    const Case cases[] = {
        {"a file that includes itself",
         File({3}, Include(a, 10)),
         "",
         {"Include cycle: \"" + a + "\" is already being read.", "Unable to include sub-scaling."}},
        {"the same file by another name",
         File({3}, Include(dir / "./a.scl", 10)),
         "",
         {"Include cycle: \"" + dir / "./a.scl" + "\" is already being read.",
          "Unable to include sub-scaling."}},
        {"a cycle through another file",
         File({3}, Include(b, 10)),
         File({1}, Include(a, 5)),
         {"Include cycle: \"" + a + "\" is already being read.", "Unable to include sub-scaling.",
          "Unable to read \"" + b + "\".", "Unable to include sub-scaling."}},
        {"a named pipe",
         File({3}, Include(fifo, 10)),
         "",
         {"\"" + fifo + "\" is not a regular file.", "Unable to include sub-scaling."}},
        {"a folder",
         File({3}, Include(dir / "folder.scl", 10)),
         "",
         {"\"" + dir / "folder.scl" + "\" is not a regular file.", "Unable to include sub-scaling."}},
        {"a device",
         File({3}, Include("/dev/zero", 10)),
         "",
         {"\"/dev/zero\" is not a regular file.", "Unable to include sub-scaling."}},
        {"a missing file",
         File({3}, Include(dir / "missing.scl", 10)),
         "",
         {"File does not exist.", "Unable to open \"" + dir / "missing.scl" + "\".",
          "Unable to include sub-scaling."}},
        {"a bad included file",
         File({3}, Include(b, 10)),
         "Kel Graphic Scaling File\nv2\n",
         {"Unsupported datafile version 2.00. Application uses version 1.00.",
          "Unable to validate datafile header.", "Invalid datafile.", "Unable to read \"" + b + "\".",
          "Unable to include sub-scaling."}},
        {"an include landing on an existing body",
         File({3}, Include(dir / "body1.scl", 2)),
         "",
         {"Combining would result in two scalings for body 3", "Unable to include sub-scaling."}},
        {"the second include fails",
         File({3}, Include(dir / "body1.scl", 0) + Include(fifo, 10)),
         "",
         {"\"" + fifo + "\" is not a regular file.", "Unable to include sub-scaling."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // Both files are rewritten in each round, so nothing of the previous case is left. Where
        // `bText` is empty, b.scl is an empty file that the case does not include.
        ASSERT_TRUE(WriteFile(a, c.aText));
        ASSERT_TRUE(WriteFile(b, c.bText));
        KaScalingSet set;
        EXPECT_FALSE(set.load(a.c_str(), true));
        Texts expected = c.messages;
        expected.push_back("Unable to read \"" + a + "\".");
        EXPECT_EQ(MessagesOldestFirst(), expected);
        // As the file alone made it: its scaling and its include records.
        EXPECT_EQ(Ids(set), std::vector<int>({3}));
        // The comparison is made through a std::string so that it compares characters and not
        // pointers. In that case the first include could have been merged, but its record is still
        // there and body 1 is absent: includes are taken over together or not at all.
        EXPECT_EQ(set.includes.count(), c.name == std::string("the second include fails") ? 2 : 1);

        // The same through resolveIncludes on the set read unresolved.
        KtGlobalStatus.clear();
        KaScalingSet later;
        ASSERT_TRUE(later.load(a.c_str(), false));
        KaScalingSet before;
        // A copy taken before the attempt, so that the whole set can be compared afterwards and
        // not just its ids and number of includes.
        before.assign(later);
        EXPECT_FALSE(later.resolveIncludes());
        EXPECT_TRUE(later == before);
    }
}

TEST_F(KaScalingFileTest, OneFileTwiceSideBySideIsNoCycle) {
    ASSERT_TRUE(WriteFile(dir / "leg.scl", File({1, 2})));
    // The file has no bodies of its own. The offsets 0 and 10 keep the two copies apart, giving 1,
    // 2 and 11, 12; only a file that is still being read higher up counts as a cycle.
    ASSERT_TRUE(
        WriteFile(dir / "body.scl", File({}, Include(dir / "leg.scl", 0) + Include(dir / "leg.scl", 10))));
    KaScalingSet set;
    ASSERT_TRUE(set.load((dir / "body.scl").c_str(), true));
    EXPECT_EQ(Ids(set), std::vector<int>({1, 2, 11, 12}));
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST_F(KaScalingFileTest, LoadFailures) {
    const std::string missing = dir / "missing.scl";
    KaScalingSet set;
    EXPECT_FALSE(set.load(missing.c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(), Texts({"File does not exist.", "Unable to open \"" + missing + "\"."}));

    KtGlobalStatus.clear();
    // The record has no entry after it, so the stream reader fails at the end of the file and load
    // adds the name of the file as a second message.
    ASSERT_TRUE(WriteFile(dir / "cut.scl", std::string(kHead) + Record(1)));
    EXPECT_FALSE(set.load((dir / "cut.scl").c_str(), false));
    EXPECT_EQ(MessagesOldestFirst(),
              Texts({"Unexpected end of file.", "Unable to read \"" + dir / "cut.scl" + "\"."}));
}

// A chain deeper than any stack would hold a call per level ends with its
// result; a clash at its top after all the levels below were combined, and
// a failure at its bottom, end with their messages.
TEST_F(KaScalingFileTest, AChainOfTenThousandFilesEnds) {
    const int files = 10000;
    auto path = [this](int i) { return dir / ("c" + std::to_string(i) + ".scl"); };
    // Each file has body 1 and includes the next one shifted by 1. The last one names a file that
    // does not exist yet, so the first load fails at the very bottom.
    for (int i = 1; i <= files; ++i) ASSERT_TRUE(WriteFile(path(i), File({1}, Include(path(i + 1), 1))));
    KaScalingSet failed;
    EXPECT_FALSE(failed.load(path(1).c_str(), true));
    const Texts messages = MessagesOldestFirst();
    // Every one of the 10000 files adds two messages on the way up, and the missing file gives two
    // at the start, which makes 20002. The size is asserted first because the ranges below need
    // enough elements.
    ASSERT_EQ(messages.size(), 2u * files + 2);
    EXPECT_EQ(Texts(messages.begin(), messages.begin() + 4),
              (Texts{"File does not exist.", "Unable to open \"" + path(files + 1) + "\".",
                     "Unable to include sub-scaling.", "Unable to read \"" + path(files) + "\"."}));
    EXPECT_EQ(Texts(messages.end() - 2, messages.end()),
              (Texts{"Unable to include sub-scaling.", "Unable to read \"" + path(1) + "\"."}));

    KtGlobalStatus.clear();
    // A file of just the header ends the chain without adding a body.
    ASSERT_TRUE(WriteFile(path(files + 1), File({})));
    KaScalingSet set;
    ASSERT_TRUE(set.load(path(1).c_str(), true));
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // The body of file k is shifted once by each of the k - 1 files above it and ends up as 1 + (k
    // - 1) = k. The ids thus run from 1 to 10000 without a clash, and slot 0 makes the slot count
    // one higher.
    EXPECT_EQ(set.numScalings, files);
    ASSERT_EQ(set.scalings.count(), files + 1);
    EXPECT_EQ(set.scaling(1)->bodyId, 1);
    EXPECT_EQ(set.scaling(files)->bodyId, files);
    EXPECT_EQ(set.includes.count(), 0);

    // The top file's own scaling lands on one that came up the chain.
    ASSERT_TRUE(WriteFile(dir / "top.scl", File({5}, Include(path(1), 0))));
    KaScalingSet clash;
    EXPECT_FALSE(clash.load((dir / "top.scl").c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Combining would result in two scalings for body 5", "Unable to include sub-scaling.",
                     "Unable to read \"" + dir / "top.scl" + "\"."}));
    // The thousands of bodies already combined below must not show in the set, which keeps what
    // top.scl alone contains.
    EXPECT_EQ(Ids(clash), std::vector<int>({5}));
    EXPECT_EQ(clash.includes.count(), 1);
}

// The file named by the caller gets the rule of the includes: what is no
// regular file is refused before it is opened, so a named pipe cannot
// block the load.
TEST_F(KaScalingFileTest, AMainPathThatIsNoRegularFileIsRefused) {
    const std::vector<std::string> names = kttest::NoRegularFiles(dir.path(), "main");
    // Guards against a loop that passes because it had nothing to go through.
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        // The refusal has to come with and without include resolution, since the main path is
        // opened in both.
        for (bool includes : {false, true}) {
            SCOPED_TRACE(name + (includes ? " with includes" : ""));
            KtGlobalStatus.clear();
            KaScalingSet set;
            EXPECT_FALSE(set.load(name.c_str(), includes));
            // One message and no "Unable to read" after it, unlike a file that was opened and then
            // failed.
            EXPECT_EQ(MessagesOldestFirst(), (Texts{"\"" + name + "\" is not a regular file."}));
        }
        KtGlobalStatus.clear();
        // The header check opens files by path too, so it has to refuse the same names with the
        // same words.
        EXPECT_FALSE(KaCheckScalingFile(name.c_str()));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"\"" + name + "\" is not a regular file."}));
    }
}

// ------------------------------------------------------------ the saver

TEST_F(KaScalingFileTest, Save) {
    KaScalingSet set;
    KaBodyScaling s;
    s.bodyId = 2;
    ASSERT_TRUE(set.add(s));
    set.addInclude("x.scl", 1);
    const std::string path = dir / "out.scl";
    // The file exists with other content, and the comparison below shows that a save replaces it
    // whole and does not append.
    ASSERT_TRUE(WriteFile(path, "old content"));
    ASSERT_TRUE(set.save(path.c_str()));
    EXPECT_EQ(ReadFile(path), Written(set));
    EXPECT_FALSE(KtGlobalStatus.isSet());

    // On Linux this device can be opened for writing, but each write to it fails for lack of
    // space. The saver therefore has to check the result of writing and not just of opening.
    EXPECT_FALSE(set.save("/dev/full"));
    EXPECT_EQ(MessagesOldestFirst(), Texts({"No space left on device", "Unable to save \"/dev/full\"."}));

    KtGlobalStatus.clear();
    // The parent folder does not exist, so unlike the case above the failure comes before a single
    // byte is written.
    const std::string nowhere = dir / "no/such/folder/out.scl";
    EXPECT_FALSE(set.save(nowhere.c_str()));
    // Stops the test if no error was recorded, since calling back() on an empty list is undefined.
    // Only the last message is compared; whatever comes before it is left open.
    ASSERT_TRUE(KtIsError());
    EXPECT_EQ(MessagesOldestFirst().back(), "File \"" + nowhere + "\" is unwritable.");
}

}  // namespace
