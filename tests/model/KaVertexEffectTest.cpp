// The vertex effects on their own: each kind's data read and written on a
// stream, its file id, and clones that copy every field.
#include "model/KaVertexEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/KaVertexEffects.h"
#include "tests/model/ModelTestSupport.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Runs each kind of effect through read, write and clone by its base class, and checks the type
// and file id that vertices rely on to tell the kinds apart. The last test covers the list that
// holds them: copying, assigning, handing over and clearing.
class VertexEffect : public kttest::StatusTest {};

std::string WrittenFixed(const Ka_VertexEffect& e) {
    std::ostringstream out;
    out << std::fixed;
    out.precision(3);
    EXPECT_TRUE(e.write(out));
    return out.str();
}

}  // namespace

TEST_F(VertexEffect, DataReadAndWritten) {
    struct Case {
        const char* name;
        // The table only carries the pointer; the loop below takes ownership.
        Ka_VertexEffect* effect;
        const char* text;
        const char* written;
    };
    // Whole numbers among the fields show by their lack of decimals: the 4 of morph, the 8 of
    // bulge, the 12 of flex2. Blend accepts its text and writes nothing.
    const Case cases[] = {
        {"morph", new KaVertexMorphL1V2Effect, "1 2 3 4 0.5 0.25",
         "1.000   2.000   3.000   4   0.500   0.250\n"},
        {"bulge", new KaVertexBulgeEffect, "1 2 3 4 5 6 7 8 9",
         "1.000   2.000   3.000   4.000   5.000   6.000   7.000   8   9.000\n"},
        {"flex", new KaVertexFlexEffect, "0.75", "0.750"},
        {"flex2", new KaVertexFlex2Effect, "0.5 12", "0.500 12"},
        {"blend", new KaVertexBlendEffect, "1 2 3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Ka_VertexEffect> e(c.effect);
        EXPECT_EQ(e->objectTag, Ka_VertexEffect::kObjectTag);
        std::istringstream in(c.text);
        EXPECT_TRUE(e->read(in));
        EXPECT_EQ(WrittenFixed(*e), c.written);
        std::unique_ptr<Ka_VertexEffect> copy(e->clone());
        EXPECT_EQ(copy->type, e->type);
        // Blend writes an empty text, so for it the type is the telling check here.
        EXPECT_EQ(WrittenFixed(*copy), c.written);
    }
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(VertexEffect, TypesAndFileIds) {
    // Morph and bulge have type and file id crossed over; blend has none.
    const int fileIds[] = {1, 0, 2, 3, -1, -1};
    // Type 0 is written as 1 and type 1 as 0, while 4 and 5 both give -1.
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(Ka_VertexEffect::fileIdOfType(type), fileIds[type]) << type;
    // The type must match the class, since code that holds a base pointer picks its cast by it.
    EXPECT_EQ(KaVertexMorphL1V2Effect().type, Ka_VertexEffect::kMorph);
    EXPECT_EQ(KaVertexBulgeEffect().type, Ka_VertexEffect::kBulge);
    EXPECT_EQ(KaVertexFlexEffect().type, Ka_VertexEffect::kFlex);
    EXPECT_EQ(KaVertexFlex2Effect().type, Ka_VertexEffect::kFlex2);
    EXPECT_EQ(KaVertexBlendEffect().type, Ka_VertexEffect::kBlend);
}

TEST_F(VertexEffect, ListCopiesAndClears) {
    KaVertexEffects list;
    list.append(new KaVertexFlexEffect(0.5f));
    list.append(new KaVertexFlex2Effect(0.25f, 3));
    KaVertexEffects copy(list);
    ASSERT_EQ(copy.count(), 2);
    // The copy holds clones, not the same pointers.
    EXPECT_NE(copy[0], list[0]);
    EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(copy[1])->bodyId, 3);
    KaVertexEffects assigned;
    assigned.append(new KaVertexBulgeEffect);
    // The bulge effect held before must be gone: two effects remain and the first is flex.
    assigned = list;
    EXPECT_EQ(assigned.count(), 2);
    EXPECT_EQ(assigned[0]->type, Ka_VertexEffect::kFlex);
    KaVertexEffects& self = assigned;
    assigned = self;
    EXPECT_EQ(static_cast<KaVertexFlexEffect*>(assigned[0])->weight, 0.5f);
    KaVertexEffects taken;
    // takeFrom moves the effects over and leaves the source empty.
    taken.takeFrom(assigned);
    EXPECT_EQ(taken.count(), 2);
    EXPECT_EQ(assigned.count(), 0);
    taken.clear();
    EXPECT_EQ(taken.count(), 0);
    // clear gives up the storage as well as the effects.
    EXPECT_EQ(taken.data(), nullptr);
}
