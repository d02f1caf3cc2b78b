// skeleton/KaASFDofList.h
//
// The degrees of freedom of an ASF node: an ordered list of dof entries,
// each a dof code with its lower and upper limit, or a stand-in for the dof
// of the same code in a named dof group (whose limits it then uses). The
// codes and their file names live here too. Nothing here reports or fails.
//
// A list keeps its first few entries, and the array of their addresses, in
// slots of its own, so that the dof list of a node costs no allocation of
// its own; entries beyond them, and those appended by address, live on the
// heap. The list thus points into itself: it is never kept in a container
// that moves its elements byte by byte.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

struct KaASFHeader;
class KaASFDofList;

// Dof codes.
enum {
    KaASFDofTx = 1,
    KaASFDofTy = 2,
    KaASFDofTz = 3,
    KaASFDofRx = 4,
    KaASFDofRy = 5,
    KaASFDofRz = 6,
    KaASFDofLength = 7,
    KaASFDofSx = 8,
    KaASFDofSy = 9,
    KaASFDofSz = 10
};

struct KaASFDofEntry {
    // The named group this entry stands for; null for a dof of the node.
    KaASFDofList* group = nullptr;
    int code = 0;
    // -FLT_MAX and FLT_MAX mean unbounded; rotation limits in radians.
    float lower;
    float upper;

    KaASFDofEntry();
    KaASFDofEntry(KaASFDofList* g, int c, float lo, float hi);

    // (lower, upper) of this entry, or of the group's entry of the same code
    // (null when the group has none).
    float* limits();
    const float* limits() const;
    // The group's name when the entry refers to one, else the dof name.
    void printName(std::ostream& out) const;
};

class KaASFDofList {
public:
    KaASFDofList();
    KaASFDofList(const KaASFDofList& other);
    KaASFDofList& operator=(const KaASFDofList& other);
    ~KaASFDofList();

    // Deletes every entry; the name becomes null.
    void clear();
    // Appends an owned entry.
    void append(KaASFDofEntry* entry) { entries.append(entry); }
    // Appends a new entry with these fields, held in the list's own slots
    // while they last; returns it.
    KaASFDofEntry* appendEntry(KaASFDofList* group, int code, float lower, float upper);
    int count() const { return entries.count(); }

    bool hasDof(int code) const;
    // Position of the first entry with the code, -1 when none.
    int indexOf(int code) const;
    bool hasTranslation() const;
    bool hasRotation() const;
    // Entries that refer to no group.
    int numOwnDofs() const;
    // Entries with a scale code.
    int numScaleDofs() const;
    bool hasOwnDofs() const;
    bool hasGroupDofs() const;
    bool usesGroup(const char* name) const;
    bool hasGroupDof(const char* name, int code) const;
    // The limits of the first entry with the code; null when none has it.
    float* limitsOf(int code);
    const float* limitsOf(int code) const;
    // For each rotation entry in order its axis code: rx 1, ry 2, rz 3.
    KtDArray<int> rotationAxes() const;

    // Writes the list as a named dof group block ("begin", name, dof,
    // limits, "end") in the header's units. Defined with the ASF writer
    // (KaASFWriter.cpp).
    void writeAsGroup(std::ostream& out, const KaASFHeader& header) const;

    // The name of a named group; null for a node's own list.
    KtStr name;
    // Owned, in file order. An entry may lie in the list's own slots:
    // only the list deletes its entries.
    KtDArray<KaASFDofEntry*> entries;

private:
    // Enough for most nodes: a bone's three rotations and its length; the
    // six of a root, one per skeleton as a rule, go beyond.
    static constexpr int kOwnSlots = 4;
    bool inOwnSlots(const KaASFDofEntry* entry) const;
    // Deletes the entries of the heap and empties the array, which uses
    // the own address slots again.
    void dropEntries();

    KaASFDofEntry* m_addressSlots[kOwnSlots];
    alignas(KaASFDofEntry) unsigned char m_entrySlots[kOwnSlots * sizeof(KaASFDofEntry)];
    int m_entrySlotsUsed = 0;
};

// The code of a dof name compared ignoring case; the scale names count only
// from version 2.2 on. -1 for any other text.
int KaASFDofCode(const char* name, float version);
// The lower-case name of codes 1 to 10, a null string otherwise.
KtStr KaASFDofName(int code);
// Codes 4 to 6.
bool KaASFIsRotationDof(int code);
