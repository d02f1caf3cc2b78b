/*
 * Checks that each geometry record names a known body and fits its vertex set. Two indexes are
 * built from the data once, one of body names and one of vertex sets, and the walk over the
 * geometry then only looks names up in them, stopping at the first failure.
 */
#include "modelfile/KaModelData.h"

#include <string>
#include <unordered_map>

#include "modelfile/KaMDGeometryCheck.h"
#include "modelfile/KaMDSection.h"
#include "toolkit/core/KtStatus.h"

namespace {

std::string Key(const KtStr& name) { return std::string(name.c_str(), static_cast<size_t>(name.length())); }

// The first vertex set of each name, so that each geometry finds its set
// at once: many geometries are checked in time linear in their number.
class FirstSets {
public:
    explicit FirstSets(const KtDArray<KaMDVertices*>& vertices) {
        for (int i = 0; i < vertices.count(); ++i) {
            const KaMDVertices* set = vertices[i];
            if (!set) continue;
            if (set->name.isNull()) {
                if (!m_unnamed) m_unnamed = set;
            } else {
                // emplace leaves an existing key alone, so of two sets named "a" the first in the
                // array is kept, as a linear scan would find it.
                m_named.emplace(Key(set->name), set);
            }
        }
    }
    const KaMDVertices* find(const KtStr& name) const {
        if (name.isNull()) return m_unnamed;
        const auto it = m_named.find(Key(name));
        return it == m_named.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, const KaMDVertices*> m_named;
    const KaMDVertices* m_unnamed = nullptr;
};

}  // namespace

bool KaModelData::checkGeometryBodies(KtStatus* status) const {
    const KaMDBodyLookup bodyNames(*this);
    const FirstSets sets(vertices);
    for (int i = 0; i < geometry.count(); ++i) {
        const KaMDGeometry* g = geometry[i];
        if (!g) continue;
        if (!bodiesExternal && !bodyNames.hasName(g->bodyName)) {
            KtAddError(status, "A GEOMETRY section specifies an undefined body name (%s).",
                       KaMDText(g->bodyName));
            return false;
        }
        // find gives null for a name without a set; that null goes on to the geometry check, whose
        // result decides.
        if (!KaCheckGeometryVerticesOf(*g, sets.find(g->verticesName), status)) return false;
    }
    return true;
}
