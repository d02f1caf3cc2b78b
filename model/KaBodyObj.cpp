#include "model/KaBodyObj.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "model/KaRecordFinite.h"
#include "model/KaRecordLineName.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const char* const kRowWriteFailure[4] = {
    "Unable to write transformation row 1.",
    "Unable to write transformation row 2.",
    "Unable to write transformation row 3.",
    "Unable to write transformation row 4.",
};

const char kUnwritableName[] = "Body \"%s\" (id %d) cannot be written: its %s would not read back as it is.";

// A null name is written and listed as its text would be: empty.
const char* TextOf(const KtStr& s) { return KaRecordNameText(s); }

// Whether a finite double becomes an infinity as a float.
bool BeyondFloat(double v) { return std::isinf(static_cast<float>(v)); }

}  // namespace

KaBodyObj::KaBodyObj() : m_objectTag(kObjectTag), m_id(-1), m_parentId(-1), m_scale(1.0f), m_parent(nullptr) {
    setMatrix(kIdentity);
}

KaBodyObj::KaBodyObj(const KaBodyObj& other)
    : KaGenericBody(other), m_objectTag(other.m_objectTag), m_id(other.m_id), m_parentId(other.m_parentId),
      m_name(other.m_name), m_scale(other.m_scale), m_parent(nullptr) {
    setMatrix(other.m_matrix);
}

KaBodyObj::~KaBodyObj() {
    reset();
    clearChildren();
    m_name.release();
    m_objectTag = 0;
}

void KaBodyObj::getMatrix(float* out) const {
    for (int i = 0; i < 16; ++i) out[i] = m_matrix[i];
}

void KaBodyObj::setMatrix(const float* values) {
    for (int i = 0; i < 16; ++i) m_matrix[i] = values[i];
}

void KaBodyObj::addChild(KaBodyObj* child) { m_children.append(child); }

void KaBodyObj::removeChild(KaBodyObj* child) {
    const int n = m_children.count();
    for (int i = 0; i < n; ++i) {
        if (m_children[i] != child) continue;
        for (int j = i + 1; j < n; ++j) m_children[j - 1] = m_children[j];
        m_children.setSize(n - 1);
        return;
    }
}

void KaBodyObj::clearChildren() { m_children.setSize(0); }

void KaBodyObj::reset() {
    m_id = -1;
    m_parentId = -1;
    m_parent = nullptr;
    setMatrix(kIdentity);
    m_scale = 1.0f;
}

void KaBodyObj::setId(int id) {
    m_id = id;
    for (int i = 0; i < m_children.count(); ++i) m_children[i]->m_parentId = id;
}

void KaBodyObj::assign(const KaGenericBody& body) {
    m_parentId = body.parentId();
    KaBodyObj::setId(body.id());
    const KtStr& name = body.name();
    m_name = name.isNull() ? KtStr() : KtStr(name.c_str());
    body.getMatrix(m_matrix);
}

bool KaBodyObj::isDescendantOf(const KaGenericBody* body) const {
    if (m_id == 0 || body == this) return false;
    if (body && body->id() == 0) return true;
    // Brent's cycle check: `mark` jumps ahead in doubling steps, so a walk
    // that comes round to a body it has passed meets the mark within a few
    // turns, without keeping a list of the bodies passed.
    const KaGenericBody* mark = this;
    long steps = 0;
    long nextJump = 1;
    for (const KaGenericBody* p = m_parent; p; p = p->parent()) {
        if (p == body) return true;
        if (p->id() == 0 || p == mark) return false;
        if (++steps == nextJump) {
            mark = p;
            nextJump *= 2;
            steps = 0;
        }
    }
    return false;
}

bool KaBodyObj::read(std::istream& in, KtStatus* status) {
    KtStr line;
    if (!line.readLine(in)) {
        KtAddError(status, "Unable to read name.");
        return false;
    }
    line.trimLeft(false);
    line.trimRight();
    m_name = line;
    int id = 0;
    if (!(in >> id)) {
        KtAddError(status, "Unable to read id.");
        return false;
    }
    m_id = id;
    // The rest of the id line and the parent's name, whatever their length:
    // the parent is found again by its id.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    int parentId = 0;
    if (!(in >> parentId)) {
        KtAddError(status, "Unable to read parent id.");
        return false;
    }
    m_parentId = parentId;
    setMatrix(kIdentity);
    for (int row = 0; row < 4; ++row) {
        double v[3];
        // A value beyond the float range would be kept as an infinity that
        // the file never said, as "1e999" or "inf" would.
        if (!(in >> v[0] >> v[1] >> v[2]) || BeyondFloat(v[0]) || BeyondFloat(v[1]) || BeyondFloat(v[2])) {
            KtAddError(status, "Unable to read matrix.");
            return false;
        }
        for (int col = 0; col < 3; ++col) m_matrix[row * 4 + col] = static_cast<float>(v[col]);
    }
    return true;
}

bool KaBodyObj::write(std::ostream& out, KtStatus* status) const {
    // The record reads its matrix as plain numbers: "inf" or "nan" would
    // not read back, so such a body is refused before any of it is written.
    for (int row = 0; row < 4; ++row) {
        if (KaAllFinite(m_matrix + row * 4, 3)) continue;
        KaAddNotFiniteError(status,
                            "Body \"" + std::string(TextOf(m_name)) + "\" (id " + std::to_string(m_id) + ")",
                            "row " + std::to_string(row + 1) + " of its matrix");
        return false;
    }
    // The name and the parent's name stand on lines of their own: a line
    // break in either would shift every line after it. The parent's name is
    // skipped on reading, so only what is written of it counts.
    if (!KaNameFitsRecordLine(m_name)) {
        KtAddError(status, kUnwritableName, TextOf(m_name), m_id, "name");
        return false;
    }
    if (m_parent && std::strchr(TextOf(m_parent->name()), '\n')) {
        KtAddError(status, kUnwritableName, TextOf(m_name), m_id, "parent's name");
        return false;
    }
    out << "   X\n " << TextOf(m_name) << "\n " << m_id << "\n";
    if (out.fail()) {
        KtAddError(status, "Unable to write name and id.");
        return false;
    }
    if (m_parent) {
        out << " " << TextOf(m_parent->name()) << "\n";
        if (out.fail()) {
            KtAddError(status, "Unable to write parent name.");
            return false;
        }
        out << " " << m_parent->id() << "\n";
        if (out.fail()) {
            KtAddError(status, "Unable to write parent id.");
            return false;
        }
    } else {
        out << " <NOT_YET_ASSIGNED>\n " << m_parentId << "\n";
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    const std::streamsize oldPrecision = out.precision(6);
    bool ok = true;
    for (int row = 0; row < 4 && ok; ++row) {
        for (int col = 0; col < 3; ++col) out << "  " << static_cast<double>(m_matrix[row * 4 + col]);
        out << "\n";
        if (out.fail()) {
            KtAddError(status, "%s", kRowWriteFailure[row]);
            ok = false;
        }
    }
    out.precision(oldPrecision);
    return ok;
}

void KaBodyObj::print(std::ostream& out) const {
    out << "---\nName:\t" << (m_name.isNull() ? "NULL" : m_name.c_str()) << "\n";
    out << "Id:\t" << m_id << "\n";
    out << "Parent Id:\t" << m_parentId << "\n";
    out << "Parent Name:\t";
    if (!m_parent)
        out << "[parent unassigned]";
    else
        out << (m_parent->name().isNull() ? "NULL" : m_parent->name().c_str());
    out << "\n";
    out << "Num Children:\t" << m_children.count() << "\n";
    for (int i = 0; i < m_children.count(); ++i) {
        const KtStr& childName = m_children[i]->m_name;
        out << (i > 0 ? "," : "") << (childName.isNull() ? "NULL" : childName.c_str());
    }
    out << "\n";
    KtMat4Print(m_matrix, out);
    out << "\n";
}
