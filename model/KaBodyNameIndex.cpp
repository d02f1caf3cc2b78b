#include "model/KaBodyNameIndex.h"

KaBodyNameIndex::KaBodyNameIndex(const KaGraphicModel& model) {
    m_bodies.reserve(static_cast<std::size_t>(model.bodies.count()));
    // Going up the ids and keeping the first entry of each name leaves the
    // body findBody would return.
    for (int i = 0; i < model.bodies.count(); ++i) {
        KaBody* body = model.bodies[i];
        if (!body) continue;
        if (body->name().isNull()) {
            if (!m_nullNamed) m_nullNamed = body;
        } else {
            m_bodies.emplace(body->name().c_str(), body);
        }
    }
}

KaBody* KaBodyNameIndex::find(const char* name) const {
    if (!name) return m_nullNamed;
    const auto it = m_bodies.find(name);
    return it == m_bodies.end() ? nullptr : it->second;
}
