// The references of elements to other bodies, re-pointed through one map:
// flex2 effects of every kind's vertices, a flexible polygon's other body
// and a muscle's bodies.
#include "model/KaElementReferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "model/KaMuscle.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"

namespace {

// "flex" or "body" for each effect, in order.
std::string Effects(const KaVertex& v) {
    std::string text;
    for (int i = 0; i < v.effects.count(); ++i) {
        const Ka_VertexEffect* e = v.effects[i];
        // The blank is put in front of later entries, so the text has no trailing one and a vertex
        // without effects gives an empty string.
        if (!text.empty()) text += " ";
        text += e->type == Ka_VertexEffect::kFlex2
                    ? std::to_string(static_cast<const KaVertexFlex2Effect*>(e)->bodyId)
                    : "flex";
    }
    return text;
}

// 1 becomes 7, 2 and 4 name nothing, the rest stay.
int Map(int id) { return id == 1 ? 7 : id == 2 || id == 4 ? kKaNoBody : id; }

TEST(KaElementReferences, Flex2EffectsAreMappedOrDeleted) {
    struct Case {
        const char* name;
        std::vector<int> bodies;  // -100 stands for a flex effect
        const char* after;
        int deleted;
    };
    // In the second row, 2 is deleted and the last effect, 3, takes its slot; 1 becomes 7, the
    // flex effect stays, and 4 is deleted as the last one, which leaves 3 7 flex. An effect moved
    // into a slot has to be mapped too: in the third row a second 2 lands in slot 0 and must go as
    // well.
    const Case cases[] = {
        {"none to delete", {1, -100, 3}, "7 flex 3", 0},
        {"the last moves into each removed slot", {2, 1, -100, 4, 3}, "3 7 flex", 2},
        {"all deleted", {2, 4, 2}, "", 3},
        {"no effects", {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaVertex v;
        for (int body : c.bodies) {
            if (body == -100)
                v.addEffect(new KaVertexFlexEffect(0.5f));
            else
                v.addEffect(new KaVertexFlex2Effect(0.5f, body));
        }
        EXPECT_EQ(KaMapBodyReferences(v, Map), c.deleted);
        EXPECT_EQ(Effects(v), c.after);
    }
}

TEST(KaElementReferences, ElementsMapEveryVertexAndTheirOtherBodies) {
    KaLine line;
    line.vertices.setSize(2);
    line.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    line.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 2));
    line.bodyId = 1;
    line.vertices[1].addEffect(new KaVertexFlex2Effect(0.25f, 4));
    // Both deletions come from the second vertex, whose effects name 2 and 4; the first vertex's 1
    // just becomes 7.
    EXPECT_EQ(KaMapBodyReferences(line, Map), 2) << "each vertex's deleted effects count";
    EXPECT_EQ(Effects(line.vertices[0]), "7");
    EXPECT_EQ(Effects(line.vertices[1]), "");
    EXPECT_EQ(line.bodyId, 1) << "the element's own body is the caller's";

    KaFlexiblePolygon f;
    f.bodyId = 1;
    f.otherBodyId = 2;
    f.vertices.setSize(1);
    f.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 1));
    EXPECT_EQ(KaMapBodyReferences(f, Map), 0) << "the other body is no effect";
    // Body 2 maps to nothing, so the field reads -1 afterwards, yet the returned count stays 0.
    EXPECT_EQ(f.otherBodyId, -1);
    EXPECT_EQ(Effects(f.vertices[0]), "7");
    EXPECT_EQ(f.bodyId, 1);
    f.otherBodyId = 1;
    // The returned count is read as a truth value here: zero deletions is false, although the
    // other body did change from 1 to 7.
    EXPECT_FALSE(KaMapBodyReferences(f, Map));
    EXPECT_EQ(f.otherBodyId, 7);

    KaMuscle muscle;
    // Entries that map to nothing leave the list and the rest keep their order: 1 2 3 1 4 becomes
    // 7 3 7.
    for (int id : {1, 2, 3, 1, 4}) muscle.bodyIds.append(id);
    EXPECT_EQ(KaMapBodyReferences(muscle, Map), 0) << "a muscle's bodies are no effects";
    std::string ids;
    for (KtListIterator<int> it(muscle.bodyIds); !it.atEnd(); it.next())
        ids += std::to_string(*it.data()) + " ";
    EXPECT_EQ(ids, "7 3 7 ");
}

}  // namespace
