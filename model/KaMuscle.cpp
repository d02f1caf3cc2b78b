/*
 * Copies, searches, reads and writes a material id, a name and an ordered list of body ids. The
 * reader takes the three in that order, consuming the whole name line before the ids, and the
 * writer lays them out the same way. Read appends to the ids already present, so a fresh or
 * emptied object is needed to get just the record's.
 */
#include "model/KaMuscle.h"

#include <istream>
#include <limits>
#include <ostream>

#include "model/KaRecordLineName.h"
#include "toolkit/core/KtStatus.h"

KaMuscle::KaMuscle(const KaMuscle& other) : name(other.name), materialId(other.materialId) {
    bodyIds.append(other.bodyIds);
}

KaMuscle& KaMuscle::operator=(const KaMuscle& other) {
    // Without this test, removeAll would empty the very list that is appended next.
    if (this == &other) return *this;
    name = other.name;
    materialId = other.materialId;
    bodyIds.removeAll();
    bodyIds.append(other.bodyIds);
    return *this;
}

KaMuscle::~KaMuscle() {
    bodyIds.removeAll();
    name.release();
}

int KaMuscle::hasBody(int id) const {
    for (KtListIterator<int> it(bodyIds); !it.atEnd(); it.next())
        if (*it.data() == id) return 1;
    return 0;
}

void KaMuscle::replaceBodyId(int from, int to) {
    // Walks the nodes rather than an iterator to change ids in place, passing over nodes marked
    // deleted.
    for (KtDLListNode* n = bodyIds.head(); n; n = n->next) {
        int* id = static_cast<int*>(n->item);
        if (!n->deleted && *id == from) *id = to;
    }
}

bool KaMuscle::read(std::istream& in) {
    in >> materialId;
    if (in.fail()) {
        KtAddError("Unable to read material id for muscle data.");
        return false;
    }
    // The blanks between the id and the name are no part of the 80
    // characters kept; a line of blanks alone is an empty name.
    int blanks = 0;
    for (int c = in.peek(); c == ' ' || c == '\t'; c = in.peek()) {
        in.get();
        ++blanks;
    }
    // get counts the terminating zero in its length.
    name.get(in, kMaxNameLength + 1, '\n');
    if (in.fail()) {
        if (blanks == 0 || in.bad()) {
            KtAddError("Unable to read name for muscle data.");
            return false;
        }
        // An empty name makes get fail with nothing stored. Since write puts a blank after the
        // material id, "3 " and a line feed read as material 3 with an empty name.
        in.clear(in.rdstate() & ~std::ios_base::failbit);
        name = "";
    }
    // However long the name was, the body ids start on the next line.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    name.trimLeft();
    name.trimRight();

    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            KtAddError("Error reading muscle data.");
            return false;
        }
        if (c == '\n') return true;
        if (c == ' ') continue;
        // The character goes back so that the extraction sees the whole number: "  12 7" gives 12,
        // then 7. Line feeds are caught above, because the extraction would skip them as white
        // space and run into the next record.
        in.unget();
        int id;
        in >> id;
        if (in.fail()) {
            KtAddError("Error reading body id for muscle.");
            return false;
        }
        bodyIds.append(id);
    }
}

bool KaMuscle::write(std::ostream& out) const {
    if (!KaNameFitsRecordLine(name)) {
        KtAddError("Muscle \"%s\" cannot be written: its name would not read back as it is.",
                   KaRecordNameText(name));
        return false;
    }
    out << "m " << materialId << " ";
    name.print(out);
    out << "\n";
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    for (KtListIterator<int> it(bodyIds); !it.atEnd(); it.next()) out << "  " << *it.data();
    out << "\n";
    return !out.fail();
}
