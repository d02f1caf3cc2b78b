/*
 * Checks light attributes in three ways: the floats that each one packs, the copy that the clone
 * function makes, and destruction through a base class. One table of sample attributes drives the
 * packing and cloning tests, so a row added there is covered by both. The destruction test uses a
 * small wrapper class that reports through a flag when its destructor has run.
 */
#include "model/Ka_LightAttr.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// The first element of packed is the record type stored as a float and the values follow it, so a
// light with two values, such as the spot light, expects three floats.
struct PackCase {
    const char* name;
    std::shared_ptr<Ka_LightAttr> attr;
    int kind;
    std::vector<float> packed;
};

std::vector<PackCase> PackCases() {
    return {
        {"diffuse", std::make_shared<KaLightDiffuseAttr>(0.1f, 0.2f, 0.3f), 0, {101, 0.1f, 0.2f, 0.3f}},
        {"ambient", std::make_shared<KaLightAmbientAttr>(0.4f, 0.5f, 0.6f), 1, {2, 0.4f, 0.5f, 0.6f}},
        {"specular", std::make_shared<KaLightSpecularAttr>(1, 0.5f, 0), 2, {101, 1, 0.5f, 0}},
        {"position", std::make_shared<KaLightPosAttr>(1, 2, 3, 0), 3, {102, 1, 2, 3, 0}},
        {"local viewer", std::make_shared<KaLightLocalViewerAttr>(1), 4, {201, 1}},
        // The quadratic factor is never packed.
        {"attenuation", std::make_shared<KaLightAttenuationAttr>(1, 0.5f, 0.25f), 5, {202, 1, 0.5f}},
        {"spot direction", std::make_shared<KaLightSpotDirectionAttr>(0, 0, -1), 6, {103, 0, 0, -1}},
        {"spot light", std::make_shared<KaLightSpotLightAttr>(10, 20), 7, {104, 10, 20}},
    };
}

TEST(Ka_LightAttr, KindRecordTypeAndPackedValues) {
    for (const PackCase& c : PackCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.attr->kind, c.kind);
        EXPECT_EQ(c.attr->recordType(), static_cast<int>(c.packed[0]));
        // No row contains -7, so an untouched slot stays recognisable. The longest row has five
        // floats, which keeps the slot after the last value inside the array.
        float out[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        float* end = c.attr->pack(out);
        ASSERT_EQ(end - out, static_cast<long>(c.packed.size()));
        EXPECT_EQ(std::vector<float>(out, out + c.packed.size()), c.packed);
        EXPECT_EQ(out[c.packed.size()], -7.0f) << "wrote past its values";
    }
}

TEST(Ka_LightAttr, CloneKeepsClassAndValues) {
    for (const PackCase& c : PackCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Ka_LightAttr> copy(KaCloneLightAttr(*c.attr));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), c.attr.get());
        const Ka_LightAttr& copied = *copy;
        const Ka_LightAttr& original = *c.attr;
        // On a reference to a polymorphic class, typeid gives the class of the object itself, so a
        // clone cut down to its base would fail here.
        EXPECT_EQ(typeid(copied), typeid(original));
        float a[8], b[8];
        float* endA = c.attr->pack(a);
        float* endB = copy->pack(b);
        // Both arrays start uninitialised, so only the part up to the returned end may be
        // compared.
        EXPECT_EQ(std::vector<float>(a, endA), std::vector<float>(b, endB));
    }
    KaLightAttenuationAttr attenuation(1, 0.5f, 0.25f);
    std::unique_ptr<Ka_LightAttr> copy(KaCloneLightAttr(attenuation));
    // Packing leaves this factor out, so the comparison in the loop cannot notice its loss.
    EXPECT_EQ(static_cast<KaLightAttenuationAttr*>(copy.get())->factors[2], 0.25f);
}

TEST(Ka_LightAttr, NoCloneForAnUnknownKindOrAKindOfAnotherClass) {
    KaLightDiffuseAttr diffuse(1, 1, 1);
    // The table's kinds run from 0 to 7, so 8 and -1 lie just outside either end.
    diffuse.kind = 8;
    EXPECT_EQ(KaCloneLightAttr(diffuse), nullptr);
    diffuse.kind = -1;
    EXPECT_EQ(KaCloneLightAttr(diffuse), nullptr);
    diffuse.kind = KaLightAttrPosition;  // not a position: copying it as one would read past it
    EXPECT_EQ(KaCloneLightAttr(diffuse), nullptr);
}

// Sets a flag when its destructor runs, so a delete through a second base
// shows whether it reached the derived class.
template <class Base>
class Traced : public Base {
public:
    template <class... Args>
    Traced(bool* destroyed, Args... args) : Base(args...), m_destroyed(destroyed) {}
    // The override compiles only if Base has a virtual destructor.
    ~Traced() override { *m_destroyed = true; }

private:
    // Not owned; the flag must outlive the object, whose destructor writes to it.
    bool* m_destroyed;
};

TEST(Ka_LightAttr, DestroyedWholeThroughTheColourAndCoordinateBases) {
    bool destroyed = false;
    KtFColor* colour = new Traced<KaLightSpecularAttr>(&destroyed, 1.0f, 0.5f, 0.25f);
    EXPECT_EQ(colour->g, 0.5f);
    delete colour;
    EXPECT_TRUE(destroyed);

    // Without this reset the flag would still be true from the first delete.
    destroyed = false;
    KtHomogenCoord* coord = new Traced<KaLightPosAttr>(&destroyed, 1.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_EQ(coord->w, 1.0f);
    delete coord;
    EXPECT_TRUE(destroyed);

    // The plain classes too: under the address sanitizer a delete that did
    // not reach the whole object would free the wrong address.
    KtFColor* diffuse = new KaLightDiffuseAttr(1, 1, 1);
    delete diffuse;
    KtHomogenCoord* position = new KaLightPosAttr(0, 0, 1, 1);
    delete position;
    Ka_LightAttr* ambient = new KaLightAmbientAttr(0, 0, 0);
    delete ambient;
}

}  // namespace
