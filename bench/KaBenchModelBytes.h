// bench/KaBenchModelBytes.h
//
// The size a benchmark of graphic model files quotes peak memory against:
// the heap bytes of a generated model's own data, its bodies, its polygons
// with their vertex arrays, each vertex effect with its pointer, and the
// list entries. Only the polygons are counted, as the generated models hold
// no other geometry. Nothing here reports.
#pragma once

#include <cstddef>

#include "model/KaBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaPolygon.h"
#include "model/KaVertexEffect.h"

namespace kabench {

inline size_t ModelBytes(const KaGraphicModel& m) {
    size_t bytes = static_cast<size_t>(m.bodies.count()) * (sizeof(void*) + sizeof(KaBody));
    for (const KaPolygon* p : m.polygons) {
        bytes += 2 * sizeof(void*) + sizeof(KaPolygon) +
                 static_cast<size_t>(p->vertices.count()) * sizeof(KaVertex);
        for (int i = 0; i < p->vertices.count(); ++i)
            bytes += static_cast<size_t>(p->vertices[i].effects.count()) *
                     (sizeof(void*) + sizeof(KaVertexFlexEffect));
    }
    return bytes;
}

}  // namespace kabench
