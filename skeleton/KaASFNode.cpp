/*
 * Builds, copies and queries the nodes of a skeleton: a common base with constants, attributes and
 * dofs, and the root and bone built on it. Arrays of three values borrow slots inside the node
 * itself, so constructors attach the slots before filling an array, and copies attach their own
 * instead of sharing. An attribute's type and its overridable flag are no fields but constants,
 * found by joining a suffix to the name and calling findConstant. A bone's frames come from its
 * axis angles and order, its parent's global matrix and the parent's direction and length.
 */
#include "skeleton/KaASFNode.h"

#include <strings.h>
#include <cfloat>

#include "toolkit/geometry/KtEuler.h"

namespace {

template <class T>
void SetThree(KtArray<T>& a, T v) {
    a.setSize(3);
    a[0] = v;
    a[1] = v;
    a[2] = v;
}

// A copy of `from` in `to`, which uses the slots while they suffice.
template <class T>
void CopyInto(KtArray<T>& to, T slots[3], const KtArray<T>& from) {
    // The slots must be attached before the size is set, so that the values go into this node's
    // storage and not the source's.
    to.borrowStorage(slots, 3);
    to.setSize(from.count());
    for (int i = 0; i < from.count(); ++i) to[i] = from[i];
}

}  // namespace

// ---------------------------------------------------------------------------
// KaASFNode

KaASFNode::KaASFNode() : tag(KaASFNodeTag), cofMass(-FLT_MAX) {
    rotationOrder.borrowStorage(m_rotationOrderSlots, 3);
}

// A deep copy for what the node owns: constants are cloned and attributes are made anew from their
// names. The rotation order is copied in the body because its array has to be attached to this
// node's slots first.
KaASFNode::KaASFNode(const KaASFNode& other)
    : tag(KaASFNodeTag), id(other.id), dofs(other.dofs), bodyMass(other.bodyMass), cofMass(other.cofMass) {
    CopyInto(rotationOrder, m_rotationOrderSlots, other.rotationOrder);
    // An unset name is not assigned, so the copy keeps the state its default construction gave it.
    if (!other.name.unset) name = other.name;
    for (KtListIterator<KaASFConst*> it(other.constants); !it.atEnd(); it.next()) {
        const KaASFConst* c = *it.data();
        // Null elements are carried over as null, which keeps positions in both lists the same;
        // the find methods skip them.
        constants.append(c ? c->clone() : nullptr);
    }
    for (KtListIterator<KaASFAttr*> it(other.attributes); !it.atEnd(); it.next()) {
        const KaASFAttr* a = *it.data();
        attributes.append(a ? new KaASFAttr(a->name) : nullptr);
    }
}

// The members free what they hold themselves; the lists hold pointers.
KaASFNode::~KaASFNode() {
    constants.deleteAll();
    attributes.deleteAll();
    tag = 0;
}

bool KaASFNode::isRoot() const { return false; }

bool KaASFNode::isBone() const { return false; }

// The list gets a clone, so the caller keeps its own constant and may let it go afterwards.
void KaASFNode::addConstant(const KaASFConst& c) { constants.append(c.clone()); }

void KaASFNode::addAttribute(const KaASFAttr& a) { attributes.append(new KaASFAttr(a.name)); }

// Returns the first constant of exactly this name, or null for a null name or no match. The node
// still owns the result, and the caller can change it although the method is const.
KaASFConst* KaASFNode::findConstant(const char* constName) const {
    if (!constName) return nullptr;
    for (KtListIterator<KaASFConst*> it(constants); !it.atEnd(); it.next()) {
        KaASFConst* c = *it.data();
        if (c && c->name == constName) return c;
    }
    return nullptr;
}

KaASFAttr* KaASFNode::findAttribute(const char* attrName) const {
    if (!attrName) return nullptr;
    for (KtListIterator<KaASFAttr*> it(attributes); !it.atEnd(); it.next()) {
        KaASFAttr* a = *it.data();
        if (a && a->name == attrName) return a;
    }
    return nullptr;
}

bool KaASFNode::isConstantOverridable(const char* constName) const {
    KaASFConst* c = findConstant(constName);
    if (!c || c->name.find('.')) return false;
    // For a constant "gain" the flag is a second constant, "gain.overridable". If it is absent or
    // not boolean, the answer is false.
    KtStr flagName = KtStr(constName) + ".overridable";
    KaASFConst* o = findConstant(flagName.c_str());
    if (!o || !o->isBoolean()) return false;
    return static_cast<KaASFBooleanConst*>(o)->value != 0;
}

// Looks for a string constant named after the attribute plus ".type" and compares its text without
// regard to case. whenUntyped answers when there is no name, no such constant, or one that is not
// a string; a string constant with null text matches no type.
bool KaASFNode::attributeTypeIs(const char* attrName, const char* typeWord, bool whenUntyped) const {
    if (!attrName) return whenUntyped;
    KtStr typeName = KtStr(attrName) + ".type";
    KaASFConst* c = findConstant(typeName.c_str());
    if (!c || !c->isString()) return whenUntyped;
    const KtStr& text = static_cast<KaASFStrConst*>(c)->value;
    return !text.isNull() && strcasecmp(text.c_str(), typeWord) == 0;
}

bool KaASFNode::isFloatAttribute(const char* attrName) const {
    // Only float passes true here, which makes it the default type: "gain" without a "gain.type"
    // is a float and none of the others. With "gain.type" set to "INT", only isIntAttribute is
    // true.
    return attributeTypeIs(attrName, "float", true);
}

bool KaASFNode::isDoubleAttribute(const char* attrName) const {
    return attributeTypeIs(attrName, "double", false);
}

bool KaASFNode::isStringAttribute(const char* attrName) const {
    return attributeTypeIs(attrName, "string", false);
}

bool KaASFNode::isIntAttribute(const char* attrName) const { return attributeTypeIs(attrName, "int", false); }

bool KaASFNode::isBooleanAttribute(const char* attrName) const {
    return attributeTypeIs(attrName, "boolean", false);
}

// ---------------------------------------------------------------------------
// KaASFRoot

KaASFRoot::KaASFRoot() {
    orientation.borrowStorage(m_orientationSlots, 3);
    axisOrder.borrowStorage(m_axisOrderSlots, 3);
    scale.borrowStorage(m_scaleSlots, 3);
    name.value.assign("root");
    // The value is assigned directly, so the flag is cleared by hand; the copy constructor would
    // otherwise leave the name out.
    name.unset = 0;
    SetThree(orientation, 0.0f);
    SetThree(axisOrder, 0);
    // A scale of 1 changes nothing, whereas the axis order starts at 0, which is no axis code.
    SetThree(scale, 1.0f);
}

KaASFRoot::KaASFRoot(const KaASFRoot& other) : KaASFNode(other) {
    CopyInto(orientation, m_orientationSlots, other.orientation);
    CopyInto(axisOrder, m_axisOrderSlots, other.axisOrder);
    CopyInto(scale, m_scaleSlots, other.scale);
    for (int i = 0; i < 3; ++i) position[i] = other.position[i];
}

KaASFRoot::~KaASFRoot() {
    scale.freeElements();
    axisOrder.freeElements();
    orientation.freeElements();
}

bool KaASFRoot::isRoot() const { return true; }

bool KaASFRoot::isBone() const { return false; }

// Returns the node's own storage, not the caller's array; the pointer holds only while the
// orientation array keeps its storage.
float* KaASFRoot::setOrientation(const float angles[3]) {
    orientation.setSize(3);
    for (int i = 0; i < 3; ++i) orientation[i] = angles[i];
    return orientation.data();
}

// ---------------------------------------------------------------------------
// KaASFBone

KaASFBone::KaASFBone() {
    axis.borrowStorage(m_axisSlots, 3);
    axisOrder.borrowStorage(m_axisOrderSlots, 3);
    SetThree(axis, 0.0f);
    SetThree(axisOrder, 0);
}

// The links to root, parent and first child are copied as plain pointers, so the copy still points
// into the source's tree. Whoever copies a whole skeleton has to relink its bones.
KaASFBone::KaASFBone(const KaASFBone& other)
    : KaASFNode(other), root(other.root), parent(other.parent), firstChild(other.firstChild),
      length(other.length) {
    CopyInto(axis, m_axisSlots, other.axis);
    CopyInto(axisOrder, m_axisOrderSlots, other.axisOrder);
    for (int i = 0; i < 3; ++i) direction[i] = other.direction[i];
    // The value is taken over only when it was set, so an unset source leaves the copy unset too.
    if (!other.parentScaleCompensateUnset) {
        parentScaleCompensate = other.parentScaleCompensate;
        parentScaleCompensateUnset = 0;
    }
}

KaASFBone::~KaASFBone() {
    parentScaleCompensateUnset = 1;
    axisOrder.freeElements();
    axis.freeElements();
}

bool KaASFBone::isRoot() const { return false; }

bool KaASFBone::isBone() const { return true; }

// False for a new bone, whose codes are all 0. Only the range of the codes is tested, not whether
// one repeats.
bool KaASFBone::hasAxisOrder() const {
    if (axisOrder.count() < 3) return false;
    for (int i = 0; i < 3; ++i)
        if (axisOrder[i] < 1 || axisOrder[i] > 3) return false;
    return true;
}

void KaASFBone::getFrames(KtMat4 local, KtMat4 global, const KtMat4 parentGlobal) const {
    KtMat3 r;
    KaASFAxisMatrix(r, axis, axisOrder);
    // Starting from the identity leaves the local frame with the axis rotation alone and no
    // translation.
    KtMat4Copy(local, KtMat4Identity);
    KtMat4SetRotation(local, r);
    KtMat4MultFn(global, local, parentGlobal);
    float t[3] = {0.0f, 0.0f, 0.0f};
    if (parent)
        for (int i = 0; i < 3; ++i) t[i] = parent->direction[i] * parent->length;
    // The offset runs along the parent bone, so it is turned by the parent's global rotation. With
    // a parent direction of (0, 1, 0) and length 2 it is (0, 2, 0) before turning; without a
    // parent it stays zero.
    KtMat3 parentRotation;
    KtMat4GetRotation(parentGlobal, parentRotation);
    float moved[3];
    KtVec3MultMat3(moved, t, parentRotation);
    KtMat4SetTranslation(global, moved);
}

// Hands the axis codes to the Euler conversion back to front: order 1, 2, 3 goes in as 3, 2, 1,
// while the angles keep their places. With fewer than three codes the order stays all 0, and
// missing angles count as 0.
void KaASFAxisMatrix(KtMat3 out, const KtArray<float>& angles, const KtArray<int>& order) {
    int reversed[3] = {0, 0, 0};
    if (order.count() >= 3) {
        reversed[0] = order[2];
        reversed[1] = order[1];
        reversed[2] = order[0];
    }
    float a[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3 && i < angles.count(); ++i) a[i] = angles[i];
    KtMat3 m;
    KtEulerToMat3(m, a, reversed);
    KtMat3Copy(out, m);
}
