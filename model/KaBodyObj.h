// model/KaBodyObj.h
//
// The plain body: name, id, parent id, scale, the 4x4 matrix that places it
// relative to its parent (row-major for row vectors, translation in 12 to
// 14, fourth column 0 0 0 1), and its links into a body tree (the parent
// pointer and the children, neither owned). Bodies are linked by id: the
// tree pointers are set by the model that owns the bodies. The "X" record of
// the record-form model file stores one body; print gives a debug listing.
//
// Reading and writing add one error to the given status (null: the global
// one), stop at the first problem and return false; a failed read leaves the
// fields it read so far. The record does not store the matrix's fourth
// column, nor the parent's name in a form that is read back: the tree is
// rebuilt from the ids.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "model/KaGenericBody.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

class KaBodyObj : public KaGenericBody {
public:
    static constexpr std::uint64_t kObjectTag = 0x98ab12;

    // Id and parent id -1, null name, identity matrix, scale 1, unlinked.
    KaBodyObj();
    // Tag, id, parent id, name, matrix and scale; unlinked, no children.
    KaBodyObj(const KaBodyObj& other);
    KaBodyObj& operator=(const KaBodyObj&) = delete;
    ~KaBodyObj() override;

    const KtStr& name() const override { return m_name; }
    int parentId() const override { return m_parentId; }
    int id() const override { return m_id; }
    KaGenericBody* parent() const override { return m_parent; }
    int numChildren() const override { return m_children.count(); }
    KaBodyObj* child(int i) const override { return m_children[i]; }
    void getMatrix(float* out) const override;
    float scale() const override { return m_scale; }

    std::uint64_t objectTag() const { return m_objectTag; }
    float* matrix() { return m_matrix; }
    const float* matrix() const { return m_matrix; }
    // Copies 16 values.
    void setMatrix(const float* values);
    void setName(const KtStr& name) { m_name = name; }
    // The parent id alone; the tree links are the model's to set.
    void setParentId(int parentId) { m_parentId = parentId; }
    void setParent(KaGenericBody* parent) { m_parent = parent; }
    // Appends a child (not owned).
    void addChild(KaBodyObj* child);
    // Removes the first occurrence of `child`; later children move down.
    // A pointer that is not a child changes nothing.
    void removeChild(KaBodyObj* child);
    // Forgets every child and frees the children storage.
    void clearChildren();

    // Id -1, parent id -1, unlinked from its parent, identity, scale 1.
    void reset();
    // Sets the id and the parent id of every direct child.
    void setId(int id);
    // Parent id, id (through setId), a copy of the name's text and the
    // matrix of `body`; scale and links stay.
    void assign(const KaGenericBody& body);
    // Whether `body` is an ancestor of this one: false for the root (id 0)
    // and for the body itself, true against the root for every other body,
    // otherwise whether `body` is met walking up before a body of id 0. A
    // walk that ends at an unlinked body or comes round a cycle is false.
    bool isDescendantOf(const KaGenericBody* body) const;

    // The "X" record after its letter line: name, id, parent name (skipped),
    // parent id and the matrix rows 1 to 4, three columns each. A matrix
    // value that does not read as a number, or only as one beyond the float
    // range, fails the row: "Unable to read matrix.".
    bool read(std::istream& in, KtStatus* status = nullptr);
    // The whole "X" record; the matrix in fixed notation with 6 decimals.
    // The stream keeps the fixed notation; its precision is restored. What
    // the record cannot carry is refused before anything is written: a
    // matrix holding an infinity or a NaN ("Body \"<name>\" (id <id>)
    // cannot be written: row <row> of its matrix holds a value that is not
    // a finite number."), a name holding a line break or a zero byte, or a
    // parent's name holding a line break ("Body \"<name>\" (id <id>) cannot
    // be written: its name would not read back as it is.", with "parent's
    // name" for the parent's).
    bool write(std::ostream& out, KtStatus* status = nullptr) const;
    // Name, ids, parent name, children and matrix, one item a line.
    void print(std::ostream& out) const;

private:
    std::uint64_t m_objectTag;
    int m_id;
    int m_parentId;
    KtStr m_name;
    float m_matrix[16];
    float m_scale;
    KaGenericBody* m_parent;
    KtDArray<KaBodyObj*> m_children;
};
