// model/KaBodyNameIndex.h
//
// The bodies of a graphic model by name, for a caller that looks up many
// names in one model: the answer of KaGraphicModel::findBody from a hash of
// the names made once, in place of a walk over the body table per name. Of
// two bodies of one name the first in id order is found, as findBody finds
// it; names are compared as C texts (up to their first zero byte), and a
// null name matches only a body whose name is null. The index holds the
// table as it stood when it was made: it serves while no body is added,
// removed or renamed. Nothing fails or reports.
#pragma once

#include <string>
#include <unordered_map>

#include "model/KaBody.h"
#include "model/KaGraphicModel.h"

class KaBodyNameIndex {
public:
    explicit KaBodyNameIndex(const KaGraphicModel& model);

    // The first body in id order named `name`, or null.
    KaBody* find(const char* name) const;

private:
    std::unordered_map<std::string, KaBody*> m_bodies;
    KaBody* m_nullNamed = nullptr;
};
