// Covers modelfile/KaMDSectionsVertices: the VERTICES, EFFECTS, FLEX and
// BLEND readers and writers and their table rows.
#include "modelfile/KaMDSectionsVertices.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"
#include "toolkit/core/KtSStream.h"

namespace {

using kttest::Lines;
using kttest::Show;
using Texts = std::vector<std::string>;

// Oldest first means from the inside out: a bad weight is followed by the messages for FLEX,
// EFFECTS and then the VERTICES section.
Texts Chain() { return kttest::MessagesOldestFirst(); }

// The text is the inside of a VERTICES section, without its opening line and closing brace. A
// default context is enough, as these tests set no folder or lookup.
bool ReadSection(KaModelData& data, const std::string& text) {
    KtISStream in(text.c_str());
    return KaMDReadVerticesSection(data, in, KaMDSectionContext());
}

// Four points stand on each line, which shows that line breaks don't separate points; every three
// numbers make one. The count of eight is the upper limit that the effect tests work against.
const char kEight[] = "COORDINATES {\n0 0 0 1 0 0 1 1 0 0 1 0\n0 0 1 1 0 1 1 1 1 0 1 1\n}\n";

// A vertex set arm_vertices of eight coordinates with `effects` as its
// EFFECTS text.
std::string ArmWith(const std::string& effects) {
    // The effects text must end in a line break, because the closing brace of EFFECTS follows it
    // directly.
    return std::string("NAME: arm_vertices\n") + kEight + "EFFECTS {\n" + effects + "}\n";
}

using VerticesRead = kttest::StatusTest;

// Vertex indices count from 1. An index below 1 is refused while its effect is read, so the chain
// passes through FLEX or BLEND and EFFECTS. An index above the number of coordinates is found only
// after the whole section is read, so its chain holds just the reference message and the
// section's.
TEST_F(VerticesRead, BadSectionsGiveTheirWholeChain) {
    // The section's message quotes the name once a valid NAME has been read. Before that, or when
    // the name itself is refused, the plain form without a name is used.
    const char* arm = "Unable to read \"arm_vertices\" VERTICES section.";
    const char* effects = "Unable to read EFFECTS section.";
    const char* flex = "Unable to read FLEX effect.";
    const char* blend = "Unable to read BLEND effect.";
    struct Case {
        const char* name;
        std::string text;
        Texts chain;
    } cases[] = {
        {"five coordinates",
         "NAME: arm_vertices\nCOORDINATES {\n1 2 3 4 5\n}\n",
         {"Error reading Z coordinate.", "Unable to read values for COORDINATES.", arm}},
        {"a letter in the coordinates",
         "COORDINATES {\n1 2 x\n}\n",
         {"Error reading Z coordinate.", "Unable to read values for COORDINATES.",
          "Unable to read VERTICES section."}},
        {"a lone weight",
         ArmWith("FLEX {\nBODY: hand\nWEIGHTS {\n0.5 1 0.25\n}\n}\n"),
         {"Unable to read vertex index in WEIGHTS section.", flex, effects, arm}},
        {"weight on vertex 0",
         ArmWith("FLEX {\nBODY: hand\nWEIGHTS {\n1.0 0\n}\n}\n"),
         {"Invalid vertex index (0) in WEIGHTS section.", flex, effects, arm}},
        {"weight not a number",
         ArmWith("FLEX {\nWEIGHTS {\nheavy 1\n}\n}\n"),
         {"Unable to read weighting in WEIGHTS section.", flex, effects, arm}},
        {"flex body with a blank",
         ArmWith("FLEX {\nBODY: left hand\n}\n"),
         {"Body names cannot contain spaces.", "Invalid value for BODY in FLEX section.", flex, effects,
          arm}},
        {"blend without group",
         ArmWith("BLEND {\nSLIDER_NAME: smile\n}\n"),
         {"No SLIDER_GROUP specified in BLEND section.", blend, effects, arm}},
        {"blend without slider",
         ArmWith("BLEND {\nSLIDER_GROUP: face\n}\n"),
         {"No SLIDER_NAME specified in BLEND section.", blend, effects, arm}},
        {"vector on vertex -1",
         ArmWith("BLEND {\nSLIDER_GROUP: face\nSLIDER_NAME: smile\nVECTORS {\n0 0 1 -1\n}\n}\n"),
         {"Invalid vertex index (-1) in VECTORS section.", blend, effects, arm}},
        {"vector not numbers",
         ArmWith("BLEND {\nSLIDER_GROUP: face\nSLIDER_NAME: smile\nVECTORS {\n0 up 1 1\n}\n}\n"),
         {"Unable to read vector in VECTORS section.", blend, effects, arm}},
        {"vector vertex not a number",
         ArmWith("BLEND {\nSLIDER_GROUP: face\nSLIDER_NAME: smile\nVECTORS {\n0 0 1 one\n}\n}\n"),
         {"Unable to read vertex index in VECTORS section.", blend, effects, arm}},
        {"unknown effect", ArmWith("TWIST {\n}\n"), {"Unrecognized key word \"TWIST\".", effects, arm}},
        {"name with a blank",
         "NAME: arm vertices\n",
         {"Vertex group names cannot contain spaces.", "Invalid value for NAME in VERTICES section.",
          "Unable to read VERTICES section."}},
        // Each effect is filed at its vertex's slot when the model is
        // built, so a vertex past the coordinates is refused here.
        {"flex on vertex 100 of 8",
         ArmWith("FLEX {\nBODY: hand\nWEIGHTS {\n1.0 100\n}\n}\n"),
         {"A FLEX effect references a vertex (100) that does not exist.", arm}},
        {"blend on vertex 9 of 8",
         ArmWith("BLEND {\nSLIDER_GROUP: face\nSLIDER_NAME: smile\nVECTORS {\n0 0 1 8\n0 0 1 9\n}\n}\n"),
         {"A BLEND effect references a vertex (9) that does not exist.", arm}},
        {"effects before their coordinates are gone",
         "NAME: arm_vertices\nEFFECTS {\nFLEX {\nBODY: hand\nWEIGHTS {\n1 1\n}\n}\n}\nCOORDINATES {\n}\n",
         {"A FLEX effect references a vertex (1) that does not exist.", arm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages gather in the global status, so each case starts from an empty one.
        KtGlobalStatus.clear();
        KaModelData data;
        EXPECT_FALSE(ReadSection(data, c.text));
        EXPECT_EQ(Chain(), c.chain);
        // A refused section adds no vertex set, not even when its coordinates were read in full
        // before an effect failed.
        EXPECT_EQ(data.vertices.count(), 0);
    }
}

// Repeated blocks replace the earlier ones instead of adding to them. Index 8 of 8 is accepted,
// the last valid one. In the VECTORS case six numbers give one complete entry, (0 0 1) at vertex
// 3, and the trailing 0.5 0.5 is dropped without a message, whereas a lone weight in WEIGHTS is an
// error.
TEST_F(VerticesRead, GoodSectionsFillTheRecord) {
    struct Case {
        const char* name;
        std::string text;
        // The first line holds the name and points; each effect follows on its own line, with the
        // vertex after the @ sign.
        Texts lines;
    } cases[] = {
        {"nine numbers on one line",
         "NAME: v\nCOORDINATES {\n1 2 3 4 5 6 7 8 9\n}\n",
         {"vertices v (1 2 3) (4 5 6) (7 8 9)"}},
        {"a second COORDINATES replaces",
         "COORDINATES {\n1 2 3\n}\nCOORDINATES {\n4 5 6\n}\n",
         {"vertices <null> (4 5 6)"}},
        {"a second EFFECTS replaces",
         ArmWith("FLEX {\nBODY: a\n}\n") + "EFFECTS {\nFLEX {\nBODY: b\nWEIGHTS {\n0.5 2 0.25 8\n}\n}\n}\n",
         {"vertices arm_vertices (0 0 0) (1 0 0) (1 1 0) (0 1 0) (0 0 1) (1 0 1) (1 1 1) (0 1 1)",
          "  flex b 0.5@2 0.25@8"}},
        {"an incomplete last vector is dropped",
         ArmWith("BLEND {\nSLIDER_GROUP: face\nSLIDER_NAME: smile\nVECTORS {\n0 0 1 3 0.5 0.5\n}\n}\n"),
         {"vertices arm_vertices (0 0 0) (1 0 0) (1 1 0) (0 1 0) (0 0 1) (1 0 1) (1 1 1) (0 1 1)",
          "  blend face/smile (0 0 1)@3"}},
        {"values the writer prints for non-finite numbers",
         "COORDINATES {\ninf -inf 0\n}\n",
         {"vertices <null> (inf -inf 0)"}},
        {"the last entry without a line break", "NAME: v\nCOORDINATES {\n1 2 3\n}", {"vertices v (1 2 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        ASSERT_TRUE(ReadSection(data, c.text));
        // A dropped rest or a replaced block must not leave even a warning in the status.
        EXPECT_EQ(Chain(), Texts{});
        // Asserted, since the next line takes the first set and needs it to exist.
        ASSERT_EQ(data.vertices.count(), 1);
        EXPECT_EQ(Lines(*data.vertices[0]), c.lines);
    }
}

// A false result has two meanings, told apart by the status. With no message the input simply
// ended before a point began; with a message a point was broken off or wasn't a number. A caller
// reading points in a loop needs both to know whether it finished or failed.
TEST_F(VerticesRead, APointAtTheEndOfTheText) {
    struct Case {
        const char* text;
        bool read;
        // Null stands for no message at all, both for a point that was read and for a clean end of
        // input.
        const char* message;
    } cases[] = {
        {"", false, nullptr},
        {"  \n ", false, nullptr},
        {"1 2 3", true, nullptr},
        {"1 2", false, "Error reading Z coordinate."},
        {"1", false, "Error reading Y coordinate."},
        {"x", false, "Error reading X coordinate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtISStream in(c.text);
        KtPoint p;
        EXPECT_EQ(KaReadMDPoint(in, p), c.read);
        EXPECT_EQ(Chain(), c.message ? Texts{c.message} : Texts{});
    }
}

// BLEND stands before FLEX whatever the order in the input. Numbers show up to nine significant
// digits of the float held: near 3e10 floats lie 2048 apart, so 3e10 is held as 30000001024 and
// written as 3.0000001e+10.
const char kWritten[] =
    "VERTICES {\n"
    "  NAME: arm_vertices\n"
    "  COORDINATES {\n"
    "    0.100000001 -2 3.0000001e+10\n"
    "    1 2 3\n"
    "  }\n"
    "  EFFECTS {\n"
    "    BLEND {\n"
    "      SLIDER_GROUP: face\n"
    "      SLIDER_NAME: smile\n"
    "      VECTORS {\n"
    "        0 0.5 -1 2\n"
    "      }\n"
    "    }\n"
    "    FLEX {\n"
    "      BODY: hand\n"
    "      WEIGHTS {\n"
    "        0.333333343 1\n"
    "        0.25 2\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n";

// A set of many points, which is sized ahead from its first points, keeps
// exactly the points read, also those before an error, whether its text
// lies in one buffer or comes a few characters at a time.
TEST_F(VerticesRead, ALargeSetKeepsExactlyWhatWasRead) {
    std::string text;
    // Line k reads "k.5 -k 0", so each point can be recognised by its values; the point at index i
    // comes from line i + 1.
    for (int k = 1; k <= 3000; ++k) text += std::to_string(k) + ".5 -" + std::to_string(k) + " 0\n";
    // The second tail breaks off in its third number and has a good point after it. Neither the
    // partial point nor "4 5 6" may be stored, so both tails leave 3000 points.
    for (const char* tail : {"", "1 2 x\n4 5 6\n"}) {
        SCOPED_TRACE(tail);
        kttest::ReadInOneBufferAndInPieces(text + tail, [&](std::istream& in) {
            // Cleared inside the callback, so that each stream it is given starts without messages
            // from another.
            KtGlobalStatus.clear();
            KaMDVertices set;
            // The coordinates reader is called directly, so an error shows only its own message,
            // without those the section reader would add. The points read so far stay in the set.
            KaReadMDCoordinates(set, in);
            EXPECT_EQ(Chain(), *tail ? Texts{"Error reading Z coordinate."} : Texts{});
            ASSERT_EQ(set.coordinates.count(), 3000);
            EXPECT_EQ(set.coordinates[0].x, 1.5f);
            EXPECT_EQ(set.coordinates[2999].x, 3000.5f);
            EXPECT_EQ(set.coordinates[2999].y, -3000.0f);
        });
    }
}

// The input gives FLEX first and the output puts BLEND first, so the order comes from the writer
// and not from the text.
TEST_F(VerticesRead, BlendIsWrittenBeforeFlexAndReadsBackExactly) {
    KaModelData data;
    ASSERT_TRUE(
        ReadSection(data,
                    "NAME: arm_vertices\nCOORDINATES {\n0.1 -2 3e10\n1 2 3\n}\nEFFECTS {\nFLEX {\nBODY: "
                    "hand\nWEIGHTS {\n0.33333334 1\n0.25 2\n}\n}\nBLEND {\nSLIDER_GROUP: face\nSLIDER_NAME: "
                    "smile\nVECTORS {\n0 0.5 -1 2\n}\n}\n}\n"));
    std::ostringstream out;
    KaWriteMDVertices(*data.vertices[0], out);
    EXPECT_EQ(out.str(), kWritten);
    // "VERTICES {\n" is 11 characters and the closing "}\n" is 2; what remains is the inside that
    // the section reader takes.
    const std::string inner = out.str().substr(11, out.str().size() - 13);
    KaModelData again;
    ASSERT_TRUE(ReadSection(again, inner));
    EXPECT_EQ(Lines(*again.vertices[0]), Lines(*data.vertices[0]));
    // Compared as a float and not as text: 0.100000001 must give back the very value that 0.1
    // gave.
    EXPECT_EQ(again.vertices[0]->coordinates[0].x, data.vertices[0]->coordinates[0].x);
    std::ostringstream second;
    KaWriteMDVertices(*again.vertices[0], second);
    // Writing what was read back changes nothing more, so repeated loading and saving doesn't make
    // the numbers drift.
    EXPECT_EQ(second.str(), kWritten);
}

// Infinities and NaN are written as words, negative zero keeps its sign, and 123456789 becomes
// 123456792 because floats of that size lie 8 apart.
TEST_F(VerticesRead, NumbersAreWrittenAsKtWriteFloatWritesThem) {
    KaMDVertices set;
    const float inf = std::numeric_limits<float>::infinity();
    set.coordinates.append(KtPoint(inf, -inf, std::numeric_limits<float>::quiet_NaN()));
    set.coordinates.append(KtPoint(1e-7f, 123456789.0f, -0.0f));
    std::ostringstream out;
    // The stream's own settings neither show nor stay changed.
    out << std::fixed;
    // Fixed notation with two decimals would turn 1e-7 into 0.00 if the writer let the stream's
    // format through.
    out.precision(2);
    KaWriteMDVertices(set, out);
    EXPECT_EQ(out.str(),
              "VERTICES {\n  COORDINATES {\n    inf -inf nan\n    1.00000001e-07 123456792 -0\n  }\n}\n");
    // The caller's precision and notation must be as they were, or whatever it writes next to the
    // same stream would change form.
    EXPECT_EQ(out.precision(), 2);
    EXPECT_EQ(out.flags() & std::ios::floatfield, std::ios::fixed);
}

// The BODY line depends on there being a name, but the WEIGHTS block is written even when empty.
// KaWriteMDEffects gives neither the EFFECTS line nor its brace, yet already indents its effects
// as the inside of that block.
TEST_F(VerticesRead, AFlexWithoutBodyIsWrittenWithoutBodyLine) {
    KaMDEffects effects;
    KaMDFlexVEffects flex;
    effects.addFlex(flex);
    std::ostringstream out;
    KaWriteMDEffects(effects, out);
    EXPECT_EQ(out.str(), "    FLEX {\n      WEIGHTS {\n      }\n    }\n");
}

// With no name, coordinates or effects, each of those parts is left out entirely, unlike an empty
// WEIGHTS block, which keeps its braces.
TEST_F(VerticesRead, AnEmptySetWritesItsBracesAlone) {
    std::ostringstream out;
    KaWriteMDVertices(KaMDVertices(), out);
    EXPECT_EQ(out.str(), "VERTICES {\n}\n");
}

TEST_F(VerticesRead, AFailedStreamIsReported) {
    KaModelData data;
    data.addVertices(kttest::Vertices("v", 2));
    std::ostringstream out;
    // The stream is bad before writing starts, so the failure must be taken from its state. The
    // general message comes first, then the one naming the section.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(KaMDWriteVerticesSections(data, out, nullptr));
    EXPECT_EQ(Chain(), (Texts{"Unable to write file.", "Unable to write VERTICES section."}));
}

// The offset is added to each index: with 10, the weights at 1 and 3 move to 11 and 13 and the
// vector at 2 moves to 12. Weights and vector values stay as they were. This is what keeps effects
// on their own vertices when other vertices are placed before them.
TEST(KaMDEffects, OffsetVertexIndicesMovesEveryWeightAndVector) {
    KaMDEffects effects;
    effects.addFlex(kttest::Flex("hand", {{0.5f, 1}, {0.25f, 3}}));
    effects.addBlend(kttest::Blend("face", "smile", 2));
    effects.offsetVertexIndices(10);
    EXPECT_EQ(Lines(effects), (Texts{"blend face/smile (0.5 0 0)@12", "flex hand 0.5@11 0.25@13"}));
}

// A vertex may appear once in a FLEX effect. A repeat is found even when the two aren't
// neighbours, as in 4, 5, 4, and the indices need no order, as 4, 5, 3 passes. Equal weights don't
// count, and an empty list is distinct.
TEST(KaMDFlexVEffects, HasDistinctVertices) {
    struct Case {
        // Each pair is a weight followed by its vertex index.
        std::vector<std::pair<float, int>> weights;
        bool distinct;
    } cases[] = {
        {{}, true},
        {{{1, 4}}, true},
        {{{1, 4}, {0.5f, 5}, {0.5f, 3}}, true},
        {{{1, 4}, {0.5f, 5}, {0.5f, 4}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(kttest::Flex("hand", c.weights).hasDistinctVertices(), c.distinct);
}

TEST_F(VerticesRead, AnEffectAloneRefusesANameThatWouldNotReadBack) {
    KaMDFlexVEffects flex = kttest::Flex("arm{", {{0.5f, 1}});
    std::ostringstream out;
    KaWriteMDFlexEffect(flex, out);
    // The name is checked before any output, so no opened block is left on the stream.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Chain(), Texts{"FLEX \"arm{\" cannot be written: its BODY would not read back as it is."});
    // The FLEX refusal is still in the global status and would otherwise stand before the one for
    // BLEND.
    KtGlobalStatus.clear();
    // A line break ends an entry, so this group would be cut short on reading. The message
    // identifies the effect by its slider name and separately says which entry is at fault.
    KaMDBlendVEffects blend = kttest::Blend("face\n", "smile");
    KaWriteMDBlendEffect(blend, out);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Chain(),
              Texts{"BLEND \"smile\" cannot be written: its SLIDER_GROUP would not read back as it is."});
}

}  // namespace
