// skeleton/KaASFNode.h
//
// The nodes of an ASF skeleton: the common part (id, name, rotation order,
// dofs, masses, constants, attributes) and its two kinds, the roots of the
// skeleton tree and the bones that hang from them. Lengths are held in
// inches, angles in radians, masses as the file gave them. A node owns its
// dof entries, constants and attributes; a bone's links to its root, parent
// and first child are not owned. Nothing here reports or fails.
//
// The small arrays of a node (axis orders, angles, factors) use slots inside
// the node while they hold three elements or fewer, and its dof list keeps
// its first entries in itself: a node read from a file is one allocation.
// Nodes point into themselves and live on the heap, one by one.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "skeleton/KaASFConst.h"
#include "skeleton/KaASFDofList.h"
#include "skeleton/KaOptionalString.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/geometry/KtMatrix.h"

// The value of KaASFNode::tag while a node exists.
const uint64_t KaASFNodeTag = 0xAAABBC;

class KaASFNode {
public:
    KaASFNode();
    KaASFNode(const KaASFNode& other);
    KaASFNode& operator=(const KaASFNode&) = delete;
    virtual ~KaASFNode();
    virtual bool isRoot() const;
    virtual bool isBone() const;

    // Appends a clone of the constant.
    void addConstant(const KaASFConst& c);
    // Appends a new attribute of the same name.
    void addAttribute(const KaASFAttr& a);
    // The first constant or attribute of that name, else null.
    KaASFConst* findConstant(const char* name) const;
    KaASFAttr* findAttribute(const char* name) const;
    // A constant of that name exists, its name holds no '.', and the
    // boolean constant name + ".overridable" is true.
    bool isConstantOverridable(const char* name) const;

    // The attribute's type from the text constant attribute + ".type",
    // compared ignoring case. Without such a constant only isFloatAttribute
    // answers true.
    bool isFloatAttribute(const char* name) const;
    bool isDoubleAttribute(const char* name) const;
    bool isStringAttribute(const char* name) const;
    bool isIntAttribute(const char* name) const;
    bool isBooleanAttribute(const char* name) const;

    uint64_t tag;
    // 0 = none; ids read from files are 1 or more.
    int id = 0;
    KaOptionalString name;
    // The "rotorder" axis order: empty or three axis codes.
    KtDArray<int> rotationOrder;
    // The node's dofs (a root's "order").
    KaASFDofList dofs;
    // -1.0 = not given.
    float bodyMass = -1.0f;
    // -FLT_MAX = not given.
    float cofMass;
    // Owned.
    KtList<KaASFConst*> constants;
    KtList<KaASFAttr*> attributes;

private:
    bool attributeTypeIs(const char* name, const char* typeWord, bool whenUntyped) const;

    int m_rotationOrderSlots[3];
};

class KaASFRoot : public KaASFNode {
public:
    // Named "root", at the origin, unrotated, unscaled.
    KaASFRoot();
    KaASFRoot(const KaASFRoot& other);
    ~KaASFRoot() override;
    bool isRoot() const override;
    bool isBone() const override;

    // Copies three angles into orientation; returns its storage.
    float* setOrientation(const float angles[3]);

    // Inches.
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Three angles in radians.
    KtArray<float> orientation;
    // Three axis codes (1 = x, 2 = y, 3 = z; 0 = not given).
    KtArray<int> axisOrder;
    // Three factors.
    KtArray<float> scale;

private:
    float m_orientationSlots[3];
    int m_axisOrderSlots[3];
    float m_scaleSlots[3];
};

class KaASFBone : public KaASFNode {
public:
    KaASFBone();
    // Root, parent and first child are copied as they stand; a skeleton
    // copy relinks them.
    KaASFBone(const KaASFBone& other);
    ~KaASFBone() override;
    bool isRoot() const override;
    bool isBone() const override;

    // All three axis codes lie in 1..3.
    bool hasAxisOrder() const;
    // local: the bone's axis rotation; global: local·parentGlobal with its
    // translation replaced by the parent bone's direction times its length,
    // turned by parentGlobal's rotation (no translation without a parent).
    void getFrames(KtMat4 local, KtMat4 global, const KtMat4 parentGlobal) const;

    // Not owned. The root that was current when the :hierarchy section
    // attached the bone; null until attached.
    KaASFRoot* root = nullptr;
    // The parent bone; null under the root.
    KaASFBone* parent = nullptr;
    // The first child named on this bone's :hierarchy line.
    KaASFBone* firstChild = nullptr;
    // As read (neither normalised nor converted).
    float direction[3] = {0.0f, 0.0f, 0.0f};
    // Inches.
    float length = 0.0f;
    // Three angles in radians.
    KtArray<float> axis;
    // Three axis codes.
    KtArray<int> axisOrder;
    uint8_t parentScaleCompensate = 0;
    // 1 = not given: the effective value is whether the bone has a parent.
    uint8_t parentScaleCompensateUnset = 1;

private:
    float m_axisSlots[3];
    int m_axisOrderSlots[3];
};

// The rotation of a bone axis: the angles applied in the reverse of the
// order's codes (order[2], order[1], order[0]).
void KaASFAxisMatrix(KtMat3 out, const KtArray<float>& angles, const KtArray<int>& order);
