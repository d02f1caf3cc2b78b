// Muscles: the "m" record read and written, long names, body-id lines and
// copies.
#include "model/KaMuscle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/model/ModelTestSupport.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Muscle records are read from and written to in-memory text, and each result is checked through
// the fields, a string of the body ids and the messages gathered in KtGlobalStatus. Reading starts
// behind the "m" tag, so text that was written goes back in without its first character. The
// messages are shared by the cases of a table, so the status is cleared before each case and
// compared oldest first. Round trips compare written text with written text once a name has been
// cut to the length that reading keeps.
class Muscle : public kttest::StatusTest {};

// Each id is followed by a blank, so 5 and 6 give "5 6 " and an empty list gives "". Order and
// repeated ids both show in the text.
std::string Ids(const KaMuscle& m) {
    std::string s;
    for (KtListIterator<int> it(m.bodyIds); !it.atEnd(); it.next()) s += std::to_string(*it.data()) + " ";
    return s;
}

}  // namespace

TEST_F(Muscle, Reads) {
    const std::string name100(100, 'n');
    const std::string name200 = std::string(80, 'a') + std::string(120, 'b');
    struct Case {
        const char* label;
        std::string text;
        std::string name;
        const char* ids;
        std::string rest;
    };
    // Reading keeps 80 characters of a name and drops the rest of its line. In "digits after 80"
    // the 79 x and one blank fill the 80, the blank is trimmed, and 77 88 must vanish with the
    // line instead of turning up as body ids. The ids then come from the next line, 9.
    const Case cases[] = {
        {"plain", " 4  biceps  \n  1  2  2\nnext", "biceps", "1 2 2 ", "next"},
        {"no body ids", " 4 calf\n\nnext", "calf", "", "next"},
        {"100 characters", " 1 " + name100 + "\n 3\n", std::string(80, 'n'), "3 ", ""},
        {"200 characters", " 1 " + name200 + "\n 5 6\n", std::string(80, 'a'), "5 6 ", ""},
        {"digits after 80", " 1 " + std::string(79, 'x') + " 77 88\n 9\n", std::string(79, 'x'), "9 ", ""},
        {"blanks for a name", " 2   \n8\n", "", "8 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KtGlobalStatus.clear();
        KaMuscle m;
        EXPECT_EQ(m.materialId, -1);
        std::istringstream in(c.text);
        EXPECT_TRUE(m.read(in));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(kttest::Show(m.name), c.name);
        EXPECT_EQ(Ids(m), c.ids);
        // Reading has to stop right behind the line break of the id line, because the next record
        // starts there: "next" must still be in the stream.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
    }
}

TEST_F(Muscle, ReadFailures) {
    struct Case {
        const char* text;
        Texts messages;
        const char* ids;
    };
    // Ids read before the failure stay in the list, so "1 2 x" leaves 1 and 2. The id line must
    // end in a line break: "1 2" at the end of the text fails although both numbers are good, and
    // a carriage return counts as a bad id. A line break directly after the material id is a
    // missing name, whereas blanks before it are an empty one.
    const Case cases[] = {
        {"", {"Unable to read material id for muscle data."}, ""},
        {"x", {"Unable to read material id for muscle data."}, ""},
        {"7\n1 2\n", {"Unable to read name for muscle data."}, ""},
        {"7 m\n1 2 x\n", {"Error reading body id for muscle."}, "1 2 "},
        {"7 m\n1 2\r\nF 1", {"Error reading body id for muscle."}, "1 2 "},
        {"7 m\n1 2", {"Error reading muscle data."}, "1 2 "},
        {"7 m", {"Error reading muscle data."}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KaMuscle m;
        EXPECT_FALSE(kttest::ReadFrom(c.text, m));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(Ids(m), c.ids);
    }
}

TEST_F(Muscle, WritesAndRoundTrips) {
    KaMuscle m;
    m.materialId = 3;
    m.name = "calf";
    // Without body ids the writer still ends an empty id line, which the reader needs in order to
    // succeed.
    EXPECT_EQ(kttest::Written(m), "m 3 calf\n\n");
    m.bodyIds.append(4);
    m.bodyIds.append(-1);
    m.bodyIds.append(4);
    EXPECT_EQ(kttest::Written(m), "m 3 calf\n  4  -1  4\n");

    // A name the writer wrote at full length comes back with its ids.
    KaMuscle longName;
    longName.materialId = 1;
    longName.name = std::string(200, 'q').c_str();
    longName.bodyIds.append(12);
    const std::string text = kttest::Written(longName);
    KaMuscle back;
    ASSERT_TRUE(kttest::ReadFrom(text.substr(1), back));
    EXPECT_EQ(kttest::Show(back.name), std::string(80, 'q'));
    EXPECT_EQ(Ids(back), "12 ");
    // The name now has 80 characters, so a further read cuts nothing and the text must stay the
    // same from here on.
    const std::string shortText = kttest::Written(back);
    KaMuscle again;
    ASSERT_TRUE(kttest::ReadFrom(shortText.substr(1), again));
    EXPECT_EQ(kttest::Written(again), shortText);

    KaMuscle unnamed;
    std::ostringstream out;
    // A muscle without a name is refused by the return value alone; no message is added.
    EXPECT_FALSE(unnamed.write(out));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(Muscle, ANameThatWouldNotReadBackIsRefusedBeforeAnythingIsWritten) {
    // The name ends its line and is cut at a zero byte on reading; blanks
    // around it are only trimmed and are written as they stand.
    const std::string long90(90, 'm');
    struct Case {
        const char* label;
        KtStr name;
        std::string message;  // empty: written
        const char* text;     // what is written
        const char* read;     // the name read back
    };
    // In the second case the break lies behind 90 characters, past the 80 that are kept, yet it
    // still matters: it would end the name line early and the 7 would be read as a body id. The
    // zero byte needs the explicit length 6 to get into the name, and the message shows the name
    // just up to it.
    const Case cases[] = {
        {"line break", KtStr("bi\nceps"),
         "Muscle \"bi\nceps\" cannot be written: its name would not read back as it is.", "", ""},
        {"line break after the 80 characters kept", KtStr((long90 + "\n7").c_str()),
         "Muscle \"" + long90 + "\n7\" cannot be written: its name would not read back as it is.", "", ""},
        {"zero byte", KtStr("calf\0x", 6),
         "Muscle \"calf\" cannot be written: its name would not read back as it is.", "", ""},
        {"blanks around", KtStr("  calf "), "", "m 3   calf \n  4\n", "calf"},
        {"carriage return inside", KtStr("ca\rlf"), "", "m 3 ca\rlf\n  4\n", "ca\rlf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KtGlobalStatus.clear();
        KaMuscle m;
        m.materialId = 3;
        m.name = c.name;
        m.bodyIds.append(4);
        std::ostringstream out;
        EXPECT_EQ(m.write(out), c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(MessagesOldestFirst(), Texts{c.message});
            // The name has to be checked before the first output, or a refused muscle would leave
            // half a record in the stream.
            EXPECT_EQ(out.str(), "");
            continue;
        }
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(out.str(), c.text);
        KaMuscle back;
        ASSERT_TRUE(kttest::ReadFrom(out.str().substr(1), back));
        EXPECT_EQ(kttest::Show(back.name), c.read);
        EXPECT_EQ(Ids(back), "4 ");
    }
}

TEST_F(Muscle, BodiesAndCopies) {
    KaMuscle m;
    m.name = "m";
    m.materialId = 2;
    for (int id : {1, 2, 1}) m.bodyIds.append(id);
    EXPECT_EQ(m.hasBody(2), 1);
    EXPECT_EQ(m.hasBody(3), 0);
    // Both occurrences of 1 are replaced, so 1 2 1 becomes 5 2 5.
    m.replaceBodyId(1, 5);
    EXPECT_EQ(Ids(m), "5 2 5 ");
    KaMuscle copy(m);
    // The copy shares the string's representation, while its id list is separate: changing 5 to 6
    // in the copy must not reach the original.
    EXPECT_EQ(copy.name.rep(), m.name.rep());
    EXPECT_EQ(copy.materialId, 2);
    EXPECT_EQ(Ids(copy), "5 2 5 ");
    copy.replaceBodyId(5, 6);
    EXPECT_EQ(Ids(m), "5 2 5 ");
    KaMuscle assigned;
    // Assignment replaces the list, so this 9 must be gone afterwards. Assigning to itself must
    // keep the ids, which clearing the target before copying would lose.
    assigned.bodyIds.append(9);
    assigned = m;
    KaMuscle& self = assigned;
    assigned = self;
    EXPECT_EQ(Ids(assigned), "5 2 5 ");
}
