/*
 * Checks a lighting model's attribute list and its text record, which begins with the letter G and
 * ends with a 0 line. Text goes through read into typed attributes, and write turns them back into
 * lines that are compared with kRecord or with short literals. The failure tables follow the same
 * path with input cut short or output space limited, and compare the messages left in a status
 * object. KtGlobalStatus is shared between the cases of a table, so those loops clear it before
 * each case.
 */
#include "model/KaLightingModel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::Messages;

class KaLightingModelTest : public kttest::StatusTest {};

// The kinds of the attributes in list order.
std::vector<int> KindsOf(const KaLightingModel& model) {
    std::vector<int> kinds;
    for (KtListIterator<Ka_LightAttr*> it(model.attributes); !it.atEnd(); it.next())
        kinds.push_back((*it.data())->kind);
    return kinds;
}

// Attribute i of the list (its items are cells holding the pointers).
Ka_LightAttr* AttrAt(const KaLightingModel& model, int i) {
    return *static_cast<Ka_LightAttr**>(model.attributes[i]);
}

std::string Written(const KaLightingModel& model) {
    std::ostringstream out;
    // The check is EXPECT because gtest's ASSERT macros need a void function; after a failed write
    // the partial text is still returned and compared.
    EXPECT_TRUE(model.write(out));
    return out.str();
}

// The attenuation line holds two factors although the attribute has three. The text serves as
// expected output and as input, so a layout change also touches the offsets of the write failure
// table.
const char* const kRecord =
    "G   3   1\n201   1.000000\n202   1.000000   0.500000\n2   0.200000   0.200000   0.200000\n0\n";

TEST_F(KaLightingModelTest, ReadsTheTokensAndWritesFiveLines) {
    std::istringstream in("3 1 201 1 202 1 0.5 2 0.2 0.2 0.2 0");
    KaLightingModel model;
    ASSERT_TRUE(model.read(in));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(model.id, 3);
    EXPECT_TRUE(model.on);
    // File type numbers and kinds differ: 201 gives kind 4, 202 gives 5 and 2 gives 1. The ASSERT
    // guards the unchecked casts below.
    ASSERT_EQ(KindsOf(model), (std::vector<int>{4, 5, 1}));
    const auto* viewer = static_cast<const KaLightLocalViewerAttr*>(AttrAt(model, 0));
    EXPECT_EQ(viewer->value, 1.0f);
    const auto* attenuation = static_cast<const KaLightAttenuationAttr*>(AttrAt(model, 1));
    EXPECT_EQ(attenuation->factors[0], 1.0f);
    EXPECT_EQ(attenuation->factors[1], 0.5f);
    // The record supplies only two factors, 1 and 0.5, so the third must be 0.
    EXPECT_EQ(attenuation->factors[2], 0.0f);
    const KaLightAmbientAttr* ambient = model.ambientAttribute();
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->r, 0.2f);
    EXPECT_EQ(ambient->g, 0.2f);
    EXPECT_EQ(ambient->b, 0.2f);

    EXPECT_EQ(Written(model), kRecord);
}

TEST_F(KaLightingModelTest, WriteReadWriteIsByteIdentical) {
    std::istringstream in(std::string(kRecord).substr(1));  // the file reader takes the letter
    KaLightingModel model;
    ASSERT_TRUE(model.read(in));
    EXPECT_EQ(Written(model), kRecord);
}

TEST_F(KaLightingModelTest, AnEmptyModelWritesItsHeaderAndTheEnd) {
    KaLightingModel model;
    EXPECT_EQ(Written(model), "G   0   0\n0\n");
}

TEST_F(KaLightingModelTest, KindsOutsideTheModelAreKeptButNotWritten) {
    KaLightingModel model;
    model.id = 2;
    model.addAttribute(KaLightDiffuseAttr(1, 1, 1));
    model.addAttribute(KaLightAmbientAttr(0.5f, 0.25f, 0.125f));
    // The diffuse attribute has kind 0 and stays in the list, yet write skips it and emits no line
    // for it.
    EXPECT_EQ(KindsOf(model), (std::vector<int>{0, 1}));
    EXPECT_EQ(Written(model), "G   2   0\n2   0.500000   0.250000   0.125000\n0\n");
}

struct BadRecord {
    const char* text;
    const char* message;
    // Kinds of the attributes read completely before the failure; they stay in the model.
    std::vector<int> kindsKept;
};

TEST_F(KaLightingModelTest, ReadStopsAtTheFirstProblemWithItsMessage) {
    // An on flag of 2 is refused like a missing one. In the case that keeps kind 4 the local
    // viewer is complete, while the ambient attribute lacks its third value and is not added.
    // Input that ends without the closing 0 fails at the next attribute type, even after a
    // complete attenuation.
    const BadRecord cases[] = {
        {"", "Unable to read lighting model id.", {}},
        {"x", "Unable to read lighting model id.", {}},
        {"3", "Unable to read lighting model on/off status.", {}},
        {"3 2", "Unable to read lighting model on/off status.", {}},
        {"3 1", "Unable to read lighting model attribute type.", {}},
        {"3 1 201", "Unable to read lighting model local viewer attribute.", {}},
        {"3 1 202 1", "Unable to read lighting model attenuation attribute.", {}},
        {"3 1 201 1 2 0.2 0.2", "Unable to read lighting model ambient attribute.", {4}},
        {"3 1 2 1 1 1 5 0", "Unknown lighting model attribute type 5.", {1}},
        {"3 1 101 1 1 1 0", "Unknown lighting model attribute type 101.", {}},
        {"3 1 202 1 0.5", "Unable to read lighting model attribute type.", {5}},
    };
    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KaLightingModel model;
        EXPECT_FALSE(model.read(in));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(KindsOf(model), c.kindsKept);
    }
}

TEST_F(KaLightingModelTest, ReadReportsToTheGivenStatus) {
    std::istringstream in("3 1 7");
    KaLightingModel model;
    KtStatus status;
    EXPECT_FALSE(model.read(in, &status));
    EXPECT_EQ(Messages(status), std::vector<std::string>{"Unknown lighting model attribute type 7."});
    // A status passed in takes the message in place of the global one.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KaLightingModelTest, CopyClonesAmbientLocalViewerAndAttenuationOnly) {
    KaLightingModel model;
    model.id = 9;
    model.on = true;
    model.addAttribute(KaLightSpecularAttr(1, 1, 1));
    model.addAttribute(KaLightAttenuationAttr(1, 0.5f, 0.25f));
    model.addAttribute(KaLightPosAttr(0, 0, 1, 1));
    model.addAttribute(KaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    model.addAttribute(KaLightLocalViewerAttr(1));

    KaLightingModel copy(model);
    EXPECT_EQ(copy.id, 9);
    EXPECT_TRUE(copy.on);
    EXPECT_EQ(KindsOf(copy), (std::vector<int>{5, 1, 4}));
    // Specular and position are dropped, so item 0 of the copy comes from item 1 of the model.
    EXPECT_NE(AttrAt(copy, 0), AttrAt(model, 1));
    EXPECT_EQ(static_cast<const KaLightAttenuationAttr*>(AttrAt(copy, 0))->factors[2], 0.25f);
    // The texts agree although the lists differ, because write leaves out the specular and
    // position attributes that the copy lacks.
    EXPECT_EQ(Written(copy), Written(model));
}

TEST_F(KaLightingModelTest, AddAppendsClonesAndClearEmpties) {
    KaLightingModel model;
    KaLightAmbientAttr first(0.1f, 0.1f, 0.1f);
    model.addAttribute(first);
    model.addAttribute(KaLightAmbientAttr(0.9f, 0.9f, 0.9f));
    KaLightAmbientAttr unknown(1, 1, 1);
    // The kind field decides, not the class: with kind 8 this ambient object is not appended.
    unknown.kind = 8;
    model.addAttribute(unknown);
    EXPECT_EQ(KindsOf(model), (std::vector<int>{1, 1}));
    ASSERT_NE(model.ambientAttribute(), nullptr);
    EXPECT_NE(model.ambientAttribute(), &first);
    // Of two ambient attributes the first in the list is returned, hence 0.1 and not 0.9.
    EXPECT_EQ(model.ambientAttribute()->r, 0.1f);

    model.id = 4;
    model.on = true;
    model.clear();
    EXPECT_EQ(model.id, 0);
    EXPECT_FALSE(model.on);
    EXPECT_EQ(model.attributes.count(), 0);
    EXPECT_EQ(model.ambientAttribute(), nullptr);
}

struct WriteFailure {
    size_t limit;
    const char* message;
};

TEST_F(KaLightingModelTest, WriteStopsAtTheFirstFailedLine) {
    std::istringstream in(std::string(kRecord).substr(1));
    KaLightingModel model;
    ASSERT_TRUE(model.read(in));
    // Offsets in kRecord: the header ends at 10, the local viewer line at
    // 25, attenuation at 51, ambient at 86, the closing line at 88.
    const WriteFailure cases[] = {
        {0, "Unable to write id and flag indicating whether the lighting model is on or off."},
        {9, "Unable to write id and flag indicating whether the lighting model is on or off."},
        {10, "Unable to write local viewer attribute data."},
        {30, "Unable to write attenuation attribute data."},
        {85, "Unable to write ambient attribute data."},
        {87, "Unable to write the end of the lighting model record."},
    };
    // With a limit of 10 the header just fits and the next line fails; 30 leaves room for 5
    // characters of the attenuation line, which starts at 25.
    for (const WriteFailure& c : cases) {
        SCOPED_TRACE(c.limit);
        KtGlobalStatus.clear();
        kttest::LimitedBuf sink(c.limit);
        std::ostream out(&sink);
        EXPECT_FALSE(model.write(out));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        // What was accepted before the failure stays in the sink, including part of a line.
        EXPECT_EQ(sink.text(), std::string(kRecord).substr(0, c.limit));
    }
}

}  // namespace
