#include "skeleton/KaASFNode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

KaASFStrConst Text(const char* name, const char* value) {
    KaASFStrConst c;
    c.name = name;
    c.value = value;
    return c;
}

KaASFBooleanConst Flag(const char* name, bool value) {
    KaASFBooleanConst c;
    c.name = name;
    c.value = value ? 1 : 0;
    return c;
}

KaASFFloatConst Number(const char* name, float value) {
    KaASFFloatConst c;
    c.name = name;
    c.value = value;
    return c;
}

TEST(KaASFNode, FreshNodes) {
    KaASFRoot root;
    EXPECT_EQ(root.tag, KaASFNodeTag);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.name.unset, 0);
    EXPECT_EQ(root.name.value, "root");
    EXPECT_EQ(root.bodyMass, -1.0f);
    EXPECT_EQ(root.cofMass, -FLT_MAX);
    ASSERT_EQ(root.scale.count(), 3);
    ASSERT_EQ(root.orientation.count(), 3);
    ASSERT_EQ(root.axisOrder.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root.scale[i], 1.0f);
        EXPECT_EQ(root.orientation[i], 0.0f);
        EXPECT_EQ(root.axisOrder[i], 0);
        EXPECT_EQ(root.position[i], 0.0f);
    }
    EXPECT_TRUE(root.isRoot());
    EXPECT_FALSE(root.isBone());

    KaASFBone bone;
    EXPECT_EQ(bone.name.unset, 1);
    EXPECT_EQ(bone.parentScaleCompensateUnset, 1);
    EXPECT_FALSE(bone.hasAxisOrder());
    EXPECT_TRUE(bone.isBone());
    EXPECT_FALSE(bone.isRoot());

    const float angles[3] = {0.5f, 1.0f, 1.5f};
    float* stored = root.setOrientation(angles);
    EXPECT_EQ(stored, root.orientation.data());
    EXPECT_EQ(root.orientation[2], 1.5f);
}

// The small arrays of a node start in the node itself; grown or shrunk,
// they and their copies keep every element.
TEST(KaASFNode, SmallArraysGrowAndCopyWhole) {
    KaASFBone bone;
    bone.axis.setSize(5);
    for (int i = 0; i < 5; ++i) bone.axis[i] = 0.5f * i;
    bone.axisOrder[0] = 3;
    bone.axisOrder[1] = 1;
    bone.axisOrder[2] = 2;
    bone.rotationOrder.append(2);
    bone.rotationOrder.append(3);
    bone.rotationOrder.append(1);
    bone.rotationOrder.append(1);
    KaASFBone copy(bone);
    ASSERT_EQ(copy.axis.count(), 5);
    EXPECT_NE(copy.axis.data(), bone.axis.data());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copy.axis[i], 0.5f * i);
    ASSERT_EQ(copy.axisOrder.count(), 3);
    EXPECT_TRUE(copy.hasAxisOrder());
    EXPECT_EQ(copy.axisOrder[0], 3);
    ASSERT_EQ(copy.rotationOrder.count(), 4);
    EXPECT_EQ(copy.rotationOrder[3], 1);
    bone.axis.setSize(0);
    bone.axis.setSize(3, 1.0f);
    EXPECT_EQ(bone.axis[2], 1.0f);
    EXPECT_EQ(copy.axis[4], 2.0f);

    KaASFRoot root;
    root.scale.setSize(4, 2.0f);
    root.orientation.setSize(1);
    KaASFRoot rootCopy(root);
    ASSERT_EQ(rootCopy.scale.count(), 4);
    EXPECT_EQ(rootCopy.scale[0], 1.0f);
    EXPECT_EQ(rootCopy.scale[3], 2.0f);
    EXPECT_EQ(rootCopy.orientation.count(), 1);
    EXPECT_EQ(rootCopy.axisOrder.count(), 3);
    EXPECT_EQ(rootCopy.name.value, "root");
}

TEST(KaASFNode, ConstantsAndOverridable) {
    KaASFNode node;
    node.addConstant(Number("n", 2.0f));
    node.addConstant(Flag("n.overridable", true));
    node.addConstant(Text("m", "x"));
    node.addConstant(Flag("m.overridable", false));
    node.addConstant(Number("a.b", 1.0f));
    node.addConstant(Flag("a.b.overridable", true));
    node.addConstant(Text("s.overridable", "yes"));
    node.addConstant(Number("s", 1.0f));

    struct Case {
        const char* name;
        bool overridable;
    };
    const Case cases[] = {
        {"n", true},     // a true boolean flag
        {"m", false},    // a false flag
        {"a.b", false},  // a point in the name
        {"s", false},    // the flag is a text, not a boolean
        {"q", false},    // no such constant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node.isConstantOverridable(c.name), c.overridable);
    }
    ASSERT_NE(node.findConstant("n"), nullptr);
    EXPECT_TRUE(node.findConstant("n")->isFloat());
    EXPECT_EQ(node.findConstant("N"), nullptr);
    EXPECT_EQ(node.findConstant(nullptr), nullptr);
}

TEST(KaASFNode, AttributeTypes) {
    KaASFNode node;
    node.addAttribute(KaASFAttr("plain"));
    node.addAttribute(KaASFAttr("f"));
    node.addAttribute(KaASFAttr("i"));
    node.addConstant(Text("f.type", "FLOAT"));
    node.addConstant(Text("i.type", "Int"));
    node.addConstant(Text("d.type", "double"));
    node.addConstant(Text("s.type", "string"));
    node.addConstant(Text("b.type", "boolean"));

    struct Case {
        const char* name;
        bool isFloat, isDouble, isString, isInt, isBoolean;
    };
    const Case cases[] = {
        {"plain", true, false, false, false, false}, {"f", true, false, false, false, false},
        {"i", false, false, false, true, false},     {"d", false, true, false, false, false},
        {"s", false, false, true, false, false},     {"b", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(node.isFloatAttribute(c.name), c.isFloat);
        EXPECT_EQ(node.isDoubleAttribute(c.name), c.isDouble);
        EXPECT_EQ(node.isStringAttribute(c.name), c.isString);
        EXPECT_EQ(node.isIntAttribute(c.name), c.isInt);
        EXPECT_EQ(node.isBooleanAttribute(c.name), c.isBoolean);
    }
    EXPECT_NE(node.findAttribute("i"), nullptr);
    EXPECT_EQ(node.findAttribute("d"), nullptr);
}

TEST(KaASFNode, ConstantClassesAnswerOnlyTheirOwnPredicate) {
    KaASFBooleanConst b = Flag("b", true);
    KaASFFloatConst f = Number("f", 3.0f);
    KaASFStrConst s = Text("s", "t");
    const KaASFConst* all[] = {&b, &f, &s};
    for (int i = 0; i < 3; ++i) {
        const KaASFConst* c = all[i];
        EXPECT_EQ(c->isBoolean(), i == 0);
        EXPECT_EQ(c->isFloat(), i == 1);
        EXPECT_EQ(c->isString(), i == 2);
        EXPECT_FALSE(c->isInt() || c->isDouble() || c->isVector() || c->isEnum());
    }
    EXPECT_EQ(f.minimum, -FLT_MAX);
    EXPECT_EQ(f.maximum, FLT_MAX);
    f.overridable = 1;
    KaASFConst* copy = f.clone();
    ASSERT_TRUE(copy->isFloat());
    EXPECT_EQ(static_cast<KaASFFloatConst*>(copy)->value, 3.0f);
    EXPECT_EQ(copy->overridable, 1);
    EXPECT_STREQ(copy->name.c_str(), "f");
    delete copy;
}

TEST(KaASFNode, CopyIsDeep) {
    KaASFBone a;
    a.name.set(std::string("femur"));
    a.id = 4;
    a.bodyMass = 2.5f;
    a.cofMass = 0.5f;
    a.addConstant(Number("n", 1.0f));
    a.addAttribute(KaASFAttr("at"));
    a.dofs.append(new KaASFDofEntry(nullptr, KaASFDofRx, -1.0f, 1.0f));
    a.parentScaleCompensate = 1;
    a.parentScaleCompensateUnset = 0;
    a.direction[1] = -1.0f;
    a.length = 3.0f;

    KaASFBone b(a);
    EXPECT_EQ(b.tag, KaASFNodeTag);
    EXPECT_EQ(b.name.value, "femur");
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(b.bodyMass, 2.5f);
    EXPECT_EQ(b.cofMass, 0.5f);
    ASSERT_EQ(b.constants.count(), 1);
    EXPECT_NE(b.findConstant("n"), a.findConstant("n"));
    EXPECT_NE(b.findAttribute("at"), nullptr);
    EXPECT_NE(b.findAttribute("at"), a.findAttribute("at"));
    ASSERT_EQ(b.dofs.count(), 1);
    EXPECT_NE(b.dofs.entries[0], a.dofs.entries[0]);
    EXPECT_EQ(b.parentScaleCompensate, 1);
    EXPECT_EQ(b.parentScaleCompensateUnset, 0);
    EXPECT_EQ(b.direction[1], -1.0f);
    EXPECT_EQ(b.length, 3.0f);

    // An unset value is copied as unset, whatever its stored flag says.
    a.parentScaleCompensateUnset = 1;
    KaASFBone c(a);
    EXPECT_EQ(c.parentScaleCompensateUnset, 1);
    EXPECT_EQ(c.parentScaleCompensate, 0);
}

TEST(KaASFNode, AxisMatrixAppliesTheOrderReversed) {
    // A quarter turn about z alone: the row vector x goes to y.
    KtArray<float> angles;
    angles.setSize(3, 0.0f);
    angles[2] = 1.5707964f;
    KtArray<int> order;
    order.setSize(3);
    order[0] = 1;
    order[1] = 2;
    order[2] = 3;
    KtMat3 m;
    KaASFAxisMatrix(m, angles, order);
    const float x[3] = {1.0f, 0.0f, 0.0f};
    float turned[3];
    KtVec3MultMat3(turned, x, m);
    EXPECT_NEAR(turned[0], 0.0f, 1e-6);
    EXPECT_NEAR(std::fabs(turned[1]), 1.0f, 1e-6);
    EXPECT_NEAR(turned[2], 0.0f, 1e-6);

    // Rotations about x then z differ from z then x: the code order decides.
    angles[0] = 1.5707964f;
    KtMat3 xyz, zyx;
    KaASFAxisMatrix(xyz, angles, order);
    order[0] = 3;
    order[2] = 1;
    KaASFAxisMatrix(zyx, angles, order);
    EXPECT_FALSE(KtMat3NearlyEqual(xyz, zyx));
    // XYZ applies x first: x's quarter turn about x keeps x, z's turns it.
    float a[3], b[3];
    KtVec3MultMat3(a, x, xyz);
    KtMat3 zOnly;
    KtArray<float> zAngle;
    zAngle.setSize(3, 0.0f);
    zAngle[2] = 1.5707964f;
    KaASFAxisMatrix(zOnly, zAngle, order);
    KtVec3MultMat3(b, x, zOnly);
    EXPECT_NEAR(a[0], b[0], 1e-6);
    EXPECT_NEAR(a[1], b[1], 1e-6);
    EXPECT_NEAR(a[2], b[2], 1e-6);
}

TEST(KaASFNode, FramesPlaceTheBoneAtTheEndOfItsParent) {
    KaASFBone parent;
    parent.direction[0] = 0.0f;
    parent.direction[1] = 1.0f;
    parent.direction[2] = 0.0f;
    parent.length = 2.0f;
    KaASFBone child;
    child.parent = &parent;
    for (int i = 0; i < 3; ++i) child.axisOrder[i] = i + 1;

    KtMat4 parentGlobal;
    KtMat4Copy(parentGlobal, KtMat4Identity);
    parentGlobal[12] = 5.0f;  // a translation of the parent is not carried
    KtMat4 local, global;
    child.getFrames(local, global, parentGlobal);
    EXPECT_TRUE(KtMat4NearlyEqual(local, KtMat4Identity));
    EXPECT_EQ(global[12], 0.0f);
    EXPECT_EQ(global[13], 2.0f);
    EXPECT_EQ(global[14], 0.0f);

    KaASFBone orphan;
    orphan.getFrames(local, global, parentGlobal);
    EXPECT_EQ(global[12], 0.0f);
    EXPECT_EQ(global[13], 0.0f);
}

}  // namespace
