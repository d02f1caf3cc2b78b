#include "model/KaGraphicModel.h"

#include <cctype>
#include <istream>
#include <vector>

#include "toolkit/core/KtStatus.h"

char KaGraphicModel::readRecordChar(std::istream& in) {
    // Character by character, whatever the stream's skipws setting.
    std::istream::int_type c;
    do {
        c = in.get();
    } while (c != std::istream::traits_type::eof() && std::isspace(c));
    return c == std::istream::traits_type::eof() ? 0 : static_cast<char>(c);
}

bool KaGraphicModel::writeBodies(std::ostream& out, KtStatus* status) const {
    // Bodies that the tree does not reach (a parent id naming no body, a
    // parent cycle) are written after it, so that every body whose elements
    // are written is written too and the file reads back whole.
    std::vector<KaBody*> order = bodiesInTreeOrder();
    std::vector<char> written(bodies.count(), 0);
    for (const KaBody* body : order) {
        if (body->id() >= 0 && body->id() < bodies.count()) written[body->id()] = 1;
    }
    for (int i = 1; i < bodies.count(); ++i) {
        if (bodies[i] && !written[i]) order.push_back(bodies[i]);
    }
    for (const KaBody* body : order) {
        if (!body->write(out, status)) {
            KtAddError(status, "Unable to write body.");
            return false;
        }
    }
    return true;
}
