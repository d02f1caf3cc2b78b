/*
 * Turns the geometry records of parsed model data into bones, polygons, strips and lines of a
 * graphic model. For each record the body and vertex set are looked up by name, every number is
 * checked against its array, the vertex effects are made once, and then each material group's
 * primitives are built with clones of those effects. The check has to come first, because the
 * building code indexes without testing. The first error ends the whole build, and what was added
 * before it stays in the model; a degenerate primitive is merely dropped with a warning.
 */
#include "modelfile/KaBuildModelGeometry.h"

#include <memory>
#include <new>
#include <vector>

#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "modelfile/KaMDNameIndex.h"
#include "modelfile/KaMDSection.h"
#include "modelfile/KaModelData.h"
#include "toolkit/core/KtStatus.h"

// Names are resolved through indexes made once per build, so a model of
// many bodies, sets and materials is built in time linear in its size.

namespace {

const char kNoBody[] = "GEOMETRY section specifies a body, \"%s\", that does not exist.";
const char kNoFlexBody[] = "A flexible vertex effect on body \"%s\" flexes to a non-existing body \"%s\".";
const char kNoMaterial[] = "MATERIAL_GROUP specifies a material, \"%s\", that does not exist.";
const char kNoRenamedMaterial[] =
    "MATERIAL_GROUP specifies a material, \"%s\" (renamed from \"%s\"), that does not exist.";
const char kDuplicates[] = "Duplicate vertex coordinates in polygon removed.";
const char kDegeneratePolygon[] = "Degenerate polygon removed";
const char kDegenerateTexturedPolygon[] = "Degenerate polygon removed.";
const char kDegenerateLine[] = "Degenerate line removed.";
const char kNoMemory[] = "Memory allocation error.";

// The sectioned reader's messages for numbers it would not have let in.
const char kBadVertex[] = "Invlalid vertex in GEOMETRY for body %s.";
const char kBadTextureIndex[] = "Invalid texture coordinate index.";
const char kFlexVertexMissing[] = "A FLEX effect references a vertex (%d) that does not exist.";
const char kBlendVertexMissing[] = "A BLEND effect references a vertex (%d) that does not exist.";
const char kPolygonVertexMissing[] = "A POLYGON references a vertex (%d) that does not exist.";
const char kTexturedPolygonVertexMissing[] =
    "A TEXTURED_POLYGON references a vertex (%d) that does not exist.";
const char kStripVertexMissing[] = "A TRIANGLE_STRIP references a vertex (%d) that does not exist.";
const char kTexturedStripVertexMissing[] =
    "A TEXTURED_TRIANGLE_STRIP references a vertex (%d) that does not exist.";
const char kLineVertexMissing[] = "A LINE references a vertex (%d) that does not exist.";

// The two overloads let the templates below read a vertex number from plain and textured index
// lists alike.
int VertexOf(int index) { return index; }
int VertexOf(const KaMDTVertexIndex& index) { return index.vertex; }

// Numbers in the data count from 1, so they are used as number - 1 later. With a count of 0 no
// number passes.
bool Within(int number, int count) { return number >= 1 && number <= count; }

// The first vertex number of the list outside 1 .. count; reports it.
template <class T>
bool VerticesWithin(const KaMDPrimitiveList<T>& list, int count, const char* message) {
    for (int i = 0; i < list.indices.count(); ++i) {
        const int vertex = VertexOf(list.indices[i]);
        if (!Within(vertex, count)) {
            KtAddError(message, vertex);
            return false;
        }
    }
    return true;
}

// Looks at the texture numbers alone; the vertex numbers of the same entries are tested by
// VerticesWithin.
bool TexturesWithin(const KaMDPrimitiveList<KaMDTVertexIndex>& list, int count) {
    for (int i = 0; i < list.indices.count(); ++i) {
        if (!Within(list.indices[i].textureCoordinate, count)) {
            KtAddError(kBadTextureIndex);
            return false;
        }
    }
    return true;
}

// makeEffects uses these vertex numbers as indexes into its per-vertex lists without a test of its
// own, so both effect kinds are checked here beforehand.
bool EffectsWithin(const KaMDEffects& effects, int count) {
    for (KtListIterator<KaMDFlexVEffects*> it(effects.flexEffects); !it.atEnd(); it.next()) {
        const KaMDFlexVEffects* flex = *it.data();
        if (!flex) continue;
        for (int i = 0; i < flex->weights.count(); ++i) {
            if (!Within(flex->weights[i].vertex, count)) {
                KtAddError(kFlexVertexMissing, flex->weights[i].vertex);
                return false;
            }
        }
    }
    for (KtListIterator<KaMDBlendVEffects*> it(effects.blendEffects); !it.atEnd(); it.next()) {
        const KaMDBlendVEffects* blend = *it.data();
        if (!blend) continue;
        for (int i = 0; i < blend->vectors.count(); ++i) {
            if (!Within(blend->vectors[i].vertex, count)) {
                KtAddError(kBlendVertexMissing, blend->vectors[i].vertex);
                return false;
            }
        }
    }
    return true;
}

// The chain stops at the first list that fails, so one bad number is reported per group. Vertex
// numbers of all five lists are tested before any texture number.
bool GroupWithin(const KaMDMaterialGroup& group, int vertexCount, int textureCount) {
    return VerticesWithin(group.polygons, vertexCount, kPolygonVertexMissing) &&
           VerticesWithin(group.texturedPolygons, vertexCount, kTexturedPolygonVertexMissing) &&
           VerticesWithin(group.triangleStrips, vertexCount, kStripVertexMissing) &&
           VerticesWithin(group.texturedTriangleStrips, vertexCount, kTexturedStripVertexMissing) &&
           VerticesWithin(group.lines, vertexCount, kLineVertexMissing) &&
           TexturesWithin(group.texturedPolygons, textureCount) &&
           TexturesWithin(group.texturedTriangleStrips, textureCount);
}

// Every number the record's build will index with lies in its array.
bool GeometryWithin(const KaMDGeometry& geometry, const KaMDVertices* set) {
    // Without a vertex set the count is 0: a group that has only bones still passes, while a
    // single polygon index makes the record fail.
    const int vertexCount = set ? set->coordinates.count() : 0;
    bool within = !set || EffectsWithin(set->effects, vertexCount);
    for (KtListIterator<KaMDMaterialGroup*> it(geometry.materialGroups); within && !it.atEnd(); it.next()) {
        const KaMDMaterialGroup* group = *it.data();
        if (group) within = GroupWithin(*group, vertexCount, geometry.textureCoordinates.count());
    }
    // This follows the specific message, so a failure leaves two errors: the bad number first,
    // then the body it was found in.
    if (!within) KtAddError(kBadVertex, KaMDText(geometry.bodyName));
    return within;
}

// One GEOMETRY record's build, once its numbers are known to be in range.
class GeometryBuild {
public:
    // The model and the record are held by reference and must outlive this object. Without a set
    // the coordinates are null and the effect lists empty, which is sound only because
    // GeometryWithin has already refused any vertex reference in that case.
    GeometryBuild(KaGraphicModel& model, const KaBody& body, const KaMDGeometry& geometry,
                  const KaMDVertices* set)
        : m_model(model), m_bodyId(body.id()), m_geometry(geometry),
          m_coordinates(set ? set->coordinates.data() : nullptr),
          m_effects(set ? static_cast<size_t>(set->coordinates.count()) : 0) {}

    // The effect lists of the set's vertices, flex before blend; false with
    // the error when a FLEX names no body.
    bool makeEffects(const KaMDEffects& effects, const KaBody& body, const KaMDNameIndex<KaBody*>& bodies);
    // The group's elements in `materialId`; false when the model could not
    // take one.
    bool addGroup(const KaMDMaterialGroup& group, int materialId, bool addBones);

private:
    // Primitive vertex for vertex number k: the coordinate and clones of
    // its effects.
    void setVertex(KaVertex& vertex, int k) const;
    // `out` becomes the primitive vertices, or the texture coordinates, of
    // a span.
    template <class Span>
    void fillVertices(KtDArray<KaVertex>& out, const Span& span) const;
    // The same points without effects, and the effects added to them
    // afterwards, once it is known which vertices stay.
    template <class Span>
    void fillPoints(KtDArray<KaVertex>& out, const Span& span) const;
    // With `room`, the effect lists borrow their slots from it, one after
    // another (room for every effect of the span).
    template <class Span>
    void addEffects(KtDArray<KaVertex>& vertices, const Span& span, Ka_VertexEffect** room) const;
    // The effects of the span's vertices, counted with repeats.
    template <class Span>
    int effectCount(const Span& span) const;
    // `out` becomes the span's vertices with their effects; repeated
    // vertices are dropped with the warning, and so are their entries of
    // `textures` (parallel to the span) when given. Whether at least `least` vertices are left, else
    // the warning `degenerate`. The points alone are tried first: when the
    // removal keeps every vertex, each effect is cloned once, straight into
    // `out`.
    template <class Span>
    bool fillCleaned(KtDArray<KaVertex>& out, KtDArray<KaTextureCoords>* textures, const Span& span,
                     int least, const char* degenerate, Ka_VertexEffect** room = nullptr) const;
    void fillTextures(KtDArray<KaTextureCoords>& out, const KaMDIndexSpan<KaMDTVertexIndex>& span) const;

    bool addBones(const KaMDMaterialGroup& group, int materialId);
    bool addPolygons(const KaMDPrimitiveList<int>& list, int materialId);
    bool addTexturedPolygons(const KaMDPrimitiveList<KaMDTVertexIndex>& list, int materialId);
    bool addStrips(const KaMDPrimitiveList<int>& list, int materialId);
    bool addTexturedStrips(const KaMDPrimitiveList<KaMDTVertexIndex>& list, int materialId);
    bool addLines(const KaMDPrimitiveList<int>& list, int materialId);

    KaGraphicModel& m_model;
    const int m_bodyId;
    const KaMDGeometry& m_geometry;
    // Points into the vertex set, which owns the coordinates; null when the record has no set.
    const KtPoint* m_coordinates;
    // The list at index i belongs to vertex number i + 1 and owns its
    // effects until the record is done.
    std::vector<KaVertexEffects> m_effects;
    // The texture coordinates a textured strip copies, made once per
    // record.
    KtDArray<KaTextureCoords> m_coords;
};

// Effects are appended as they are made, so when an unknown body name ends this halfway, those
// already made belong to m_effects and go with it.
bool GeometryBuild::makeEffects(const KaMDEffects& effects, const KaBody& body,
                                const KaMDNameIndex<KaBody*>& bodies) {
    for (KtListIterator<KaMDFlexVEffects*> it(effects.flexEffects); !it.atEnd(); it.next()) {
        const KaMDFlexVEffects* flex = *it.data();
        if (!flex) continue;
        KaBody* const* other = bodies.find(flex->bodyName);
        if (!other) {
            KtAddError(kNoFlexBody, KaMDText(body.name()), KaMDText(flex->bodyName));
            return false;
        }
        // A flex to the body's own parent needs no id, any other body is named by its id. For a
        // body with parent 2, a weight towards body 2 becomes a KaVertexFlexEffect and one towards
        // body 7 a KaVertexFlex2Effect holding 7.
        const int otherId = (*other)->id();
        for (int i = 0; i < flex->weights.count(); ++i) {
            const KaMDFlexVEffects::Weight& w = flex->weights[i];
            Ka_VertexEffect* effect = otherId == body.parentId()
                                          ? static_cast<Ka_VertexEffect*>(new KaVertexFlexEffect(w.weight))
                                          : new KaVertexFlex2Effect(w.weight, otherId);
            // The list takes ownership of the raw pointer. Vertex number 1 goes to index 0.
            m_effects[w.vertex - 1].append(effect);
        }
    }
    // Running this loop second puts a vertex's blend effects behind all its flex effects, and the
    // clones keep that order.
    for (KtListIterator<KaMDBlendVEffects*> it(effects.blendEffects); !it.atEnd(); it.next()) {
        const KaMDBlendVEffects* blend = *it.data();
        if (!blend) continue;
        for (int i = 0; i < blend->vectors.count(); ++i) {
            const KaMDBlendVEffects::Vector& v = blend->vectors[i];
            KaVertexBlendEffect* effect = new KaVertexBlendEffect;
            effect->vector[0] = v.x;
            effect->vector[1] = v.y;
            effect->vector[2] = v.z;
            effect->sliderGroupName = blend->sliderGroupName;
            effect->sliderName = blend->sliderName;
            m_effects[v.vertex - 1].append(effect);
        }
    }
    return true;
}

void GeometryBuild::setVertex(KaVertex& vertex, int k) const {
    const KtPoint& p = m_coordinates[k - 1];
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = p.z;
    // The assignment clones the effects, so the primitive owns its own set and several primitives
    // can share a vertex number without sharing effects.
    vertex.effects = m_effects[k - 1];
}

template <class Span>
void GeometryBuild::fillVertices(KtDArray<KaVertex>& out, const Span& span) const {
    out.setSize(static_cast<int>(span.count));
    for (int i = 0; i < out.count(); ++i) setVertex(out[i], VertexOf(span.first[i]));
}

template <class Span>
void GeometryBuild::fillPoints(KtDArray<KaVertex>& out, const Span& span) const {
    // The size is set back to the full span, which also restores entries that an earlier duplicate
    // removal took out of the same array.
    out.setSize(static_cast<int>(span.count));
    for (int i = 0; i < out.count(); ++i) {
        const KtPoint& p = m_coordinates[VertexOf(span.first[i]) - 1];
        KaVertex& vertex = out[i];
        vertex.x = p.x;
        vertex.y = p.y;
        vertex.z = p.z;
        // Entries that were already in the array may still carry effects; the points must come out
        // bare, since addEffects puts the effects on later.
        if (vertex.effects.count() > 0) vertex.effects.clear();
    }
}

template <class Span>
void GeometryBuild::addEffects(KtDArray<KaVertex>& vertices, const Span& span, Ka_VertexEffect** room) const {
    // Entry i of the vertices is matched with entry i of the span, so this may run only while no
    // vertex has been removed.
    for (int i = 0; i < vertices.count(); ++i) {
        const KaVertexEffects& effects = m_effects[VertexOf(span.first[i]) - 1];
        if (effects.count() == 0) continue;
        if (room) {
            vertices[i].effects.cloneInto(effects, room);
            // Moves on by the slots just used. With effect counts 2, 0 and 1, the first vertex
            // takes slots 0 and 1, the second none and the third slot 2, which uses up exactly the
            // 3 that effectCount gave.
            room += effects.count();
        } else {
            vertices[i].effects = effects;
        }
    }
}

template <class Span>
int GeometryBuild::effectCount(const Span& span) const {
    int n = 0;
    // A vertex number that occurs twice is counted twice, because each occurrence gets its own
    // clones: with 2 effects it needs 4 slots.
    for (int64_t i = 0; i < span.count; ++i) n += m_effects[VertexOf(span.first[i]) - 1].count();
    return n;
}

void GeometryBuild::fillTextures(KtDArray<KaTextureCoords>& out,
                                 const KaMDIndexSpan<KaMDTVertexIndex>& span) const {
    // Entry i belongs to entry i of the span, the same order as the vertices, which lets the
    // duplicate removal drop matching entries from both arrays.
    out.setSize(static_cast<int>(span.count));
    for (int i = 0; i < out.count(); ++i)
        out[i] = m_geometry.textureCoordinates[span.first[i].textureCoordinate - 1];
}

template <class Span>
bool GeometryBuild::fillCleaned(KtDArray<KaVertex>& out, KtDArray<KaTextureCoords>* textures,
                                const Span& span, int least, const char* degenerate,
                                Ka_VertexEffect** room) const {
    // The trial works on points without effects and without the texture array, so nothing has been
    // cloned and the textures are still whole if the removal has to be repeated.
    fillPoints(out, span);
    if (!KaRemoveDuplicateVertices(out, nullptr)) {
        // No duplicates were found, so a count that is too small comes from the data itself: a
        // polygon written with two vertices gets the degenerate warning but not the duplicate one.
        if (out.count() >= least) {
            addEffects(out, span, room);
            return true;
        }
    } else {
        // The removal cannot say which vertices it kept: the whole span
        // again, effects and all, and the removal on that.
        fillVertices(out, span);
        // The vertices now carry their effects, so this second result decides, both for the
        // warning and for the count. If it leaves 2 vertices of a polygon's 3, both warnings are
        // given and the polygon is refused. The effects here are ordinary clones; `room` stays
        // unused on this path.
        if (KaRemoveDuplicateVertices(out, textures)) KtAddWarning(kDuplicates);
        if (out.count() >= least) return true;
    }
    KtAddWarning(KtStr(degenerate));
    return false;
}

// An element that could not be allocated.
bool Unmade() {
    // Returning false here lets a caller report and give up in one statement.
    KtAddError(kNoMemory);
    return false;
}

bool GeometryBuild::addBones(const KaMDMaterialGroup& group, int materialId) {
    for (int i = 0; i < group.bones.count(); ++i) {
        const KaMDBone& from = group.bones[i];
        KaBone bone;
        bone.bodyId = m_bodyId;
        bone.materialId = materialId;
        bone.first[0] = from.firstPoint.x;
        bone.first[1] = from.firstPoint.y;
        bone.first[2] = from.firstPoint.z;
        bone.second[0] = from.secondPoint.x;
        bone.second[1] = from.secondPoint.y;
        bone.second[2] = from.secondPoint.z;
        // The model's addBone gives no result that is used here, so success is read from the list:
        // a size that has not grown means the bone was not taken, and the build stops.
        const size_t before = m_model.bones.size();
        m_model.addBone(bone);
        if (m_model.bones.size() == before) return false;
    }
    return true;
}

// Each primitive is made in place and handed to the model, which keeps it
// rather than a copy.
bool GeometryBuild::addPolygons(const KaMDPrimitiveList<int>& list, int materialId) {
    for (int k = 0; k < list.primitiveCount(); ++k) {
        const KaMDIndexSpan<int> span = list.span(k);
        Ka_VertexEffect** room = nullptr;
        // effectCount must be taken from the same span that is filled afterwards, since addEffects
        // writes into `room` without checking its length.
        std::unique_ptr<KaPolygon> polygon(
            KaPolygon::makeWithRoom(static_cast<int>(span.count), effectCount(span), &room));
        if (!polygon) return Unmade();
        // A degenerate polygon is not an error: it is freed by the unique_ptr on `continue`, and
        // the next one is built.
        if (!fillCleaned(polygon->vertices, nullptr, span, 3, kDegeneratePolygon, room)) continue;
        // The count is read after the clean-up, as duplicates may have made the polygon shorter
        // than its span.
        polygon->numVertices = polygon->vertices.count();
        polygon->materialId = materialId;
        polygon->setBodyId(m_bodyId);
        // Ownership passes to the model here, so all fields have to be set before this call.
        if (!m_model.addPolygon(m_bodyId, std::move(polygon))) return false;
    }
    return true;
}

bool GeometryBuild::addTexturedPolygons(const KaMDPrimitiveList<KaMDTVertexIndex>& list, int materialId) {
    for (int k = 0; k < list.primitiveCount(); ++k) {
        const KaMDIndexSpan<KaMDTVertexIndex> span = list.span(k);
        Ka_VertexEffect** room = nullptr;
        std::unique_ptr<KaTexturedPolygon> polygon(
            KaTexturedPolygon::makeWithRoom(static_cast<int>(span.count), effectCount(span), &room));
        if (!polygon) return Unmade();
        // The texture coordinates are filled in before the vertices are cleaned, so that a dropped
        // vertex takes its coordinate with it. Filling them afterwards from the span would pair
        // the remaining vertices with the wrong entries.
        fillTextures(polygon->textureCoords, span);
        if (!fillCleaned(polygon->vertices, &polygon->textureCoords, span, 3, kDegenerateTexturedPolygon,
                         room))
            continue;
        polygon->numVertices = polygon->vertices.count();
        polygon->materialId = materialId;
        polygon->setBodyId(m_bodyId);
        if (!m_model.addTexturedPolygon(m_bodyId, std::move(polygon))) return false;
    }
    return true;
}

bool GeometryBuild::addStrips(const KaMDPrimitiveList<int>& list, int materialId) {
    // The effects come after setBodyId: that moves flex2 effects on the
    // mesh's first body, -1, which no body of a model has.
    for (int k = 0; k < list.primitiveCount(); ++k) {
        const KaMDIndexSpan<int> span = list.span(k);
        Ka_VertexEffect** room = nullptr;
        std::unique_ptr<KaTriangleMesh> mesh(
            KaTriangleMesh::makeWithRoom(static_cast<int>(span.count), effectCount(span), &room));
        if (!mesh) return Unmade();
        // Strips are not cleaned of duplicates: each triangle is formed from neighbouring
        // vertices, so repeated ones can be deliberate joins, and removing one would change the
        // triangles after it.
        fillPoints(mesh->vertices, span);
        // One flag per vertex, all 0, sized after fillPoints because the vertex count is taken
        // from the filled array.
        mesh->swapFlags.setSize(mesh->vertices.count(), 0);
        mesh->materialId = materialId;
        mesh->setBodyId(m_bodyId);
        addEffects(mesh->vertices, span, room);
        if (!m_model.addTriangleMesh(m_bodyId, std::move(mesh))) return false;
    }
    return true;
}

bool GeometryBuild::addTexturedStrips(const KaMDPrimitiveList<KaMDTVertexIndex>& list, int materialId) {
    for (int k = 0; k < list.primitiveCount(); ++k) {
        const KaMDIndexSpan<KaMDTVertexIndex> span = list.span(k);
        Ka_VertexEffect** room = nullptr;
        std::unique_ptr<KaTexturedTriangleMesh> mesh(
            KaTexturedTriangleMesh::makeWithRoom(static_cast<int>(span.count), effectCount(span), &room));
        if (!mesh) return Unmade();
        fillPoints(mesh->vertices, span);
        mesh->swapFlags.setSize(mesh->vertices.count(), 0);
        mesh->materialId = materialId;
        mesh->setBodyId(m_bodyId);
        // m_coords is resized and overwritten for each strip, so it holds the current strip's
        // coordinates, one per vertex, when the mesh is given them.
        fillTextures(m_coords, span);
        mesh->setTextureCoords(m_coords);
        // As with plain strips, this stays behind setBodyId, which would otherwise alter flex2
        // effects already on the vertices.
        addEffects(mesh->vertices, span, room);
        if (!m_model.addTexturedTriangleMesh(m_bodyId, std::move(mesh))) return false;
    }
    return true;
}

bool GeometryBuild::addLines(const KaMDPrimitiveList<int>& list, int materialId) {
    for (int k = 0; k < list.primitiveCount(); ++k) {
        const KaMDIndexSpan<int> span = list.span(k);
        // The nothrow form makes the null test below meaningful: running out of memory for the
        // line object is reported as an error instead of thrown.
        std::unique_ptr<KaLine> line(new (std::nothrow) KaLine);
        if (!line) return Unmade();
        // A line needs 2 vertices. No room is passed, so its effects are cloned by plain
        // assignment in addEffects.
        if (!fillCleaned(line->vertices, nullptr, span, 2, kDegenerateLine)) continue;
        line->numVertices = line->vertices.count();
        line->materialId = materialId;
        line->setBodyId(m_bodyId);
        if (!m_model.addLine(m_bodyId, std::move(line))) return false;
    }
    return true;
}

bool GeometryBuild::addGroup(const KaMDMaterialGroup& group, int materialId, bool withBones) {
    // The order of the chain is the order in which elements enter the model, and the first failure
    // skips the rest. Bones are left out altogether when not asked for, which counts as success.
    return (!withBones || addBones(group, materialId)) && addPolygons(group.polygons, materialId) &&
           addTexturedPolygons(group.texturedPolygons, materialId) &&
           addStrips(group.triangleStrips, materialId) &&
           addTexturedStrips(group.texturedTriangleStrips, materialId) && addLines(group.lines, materialId);
}

// The material a group binds to, or null with the error.
const KaMaterial* GroupMaterial(const KaMDMaterialGroup& group, const KaMDNameIndex<KaMaterial*>& materials,
                                const std::map<KtStr, KtStr>* renames) {
    // A rename is applied once and not followed further: with A to B and B to C, a group naming A
    // binds to B. A null name skips the rename table but is still looked up among the materials.
    KtStr name = group.materialName;
    bool renamed = false;
    if (renames && !name.isNull()) {
        auto it = renames->find(name);
        if (it != renames->end()) {
            name = it->second;
            renamed = true;
        }
    }
    KaMaterial* const* found = materials.find(name);
    if (found) return *found;
    // The renamed form of the message gives both names, since the name that failed does not appear
    // in the group itself.
    if (renamed)
        KtAddError(kNoRenamedMaterial, KaMDText(name), KaMDText(group.materialName));
    else
        KtAddError(kNoMaterial, KaMDText(name));
    return nullptr;
}

}  // namespace

void KaBuildModelGeometry(const KaModelData& data, KaGraphicModel& model, bool addBones,
                          const std::map<KtStr, KtStr>* materialRenames) {
    // The first of each name, as the model's and the data's own lookups
    // find them: bodies in id order, materials and sets in list order.
    KaMDNameIndex<KaBody*> bodies;
    // Adding in id order makes the lowest id win when two bodies share a name. Empty slots are
    // passed over, so a body found through the index is never null.
    for (int i = 0; i < model.bodies.count(); ++i)
        if (model.bodies[i]) bodies.addFirst(model.bodies[i]->name(), model.bodies[i]);
    KaMDNameIndex<KaMaterial*> materials;
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
        if (*it.data()) materials.addFirst((*it.data())->name, *it.data());
    KaMDNameIndex<const KaMDVertices*> sets;
    for (int i = 0; i < data.vertices.count(); ++i)
        if (data.vertices[i]) sets.addFirst(data.vertices[i]->name, data.vertices[i]);

    for (int g = 0; g < data.geometry.count(); ++g) {
        const KaMDGeometry* geometry = data.geometry[g];
        if (!geometry) continue;
        KaBody* const* body = bodies.find(geometry->bodyName);
        if (!body) {
            KtAddError(kNoBody, KaMDText(geometry->bodyName));
            return;
        }
        const KaMDVertices* const* found = sets.find(geometry->verticesName);
        // An unknown set name is no error by itself; it is treated as a set without vertices, and
        // the range check below decides whether the record can do without one.
        const KaMDVertices* set = found ? *found : nullptr;
        if (!GeometryWithin(*geometry, set)) return;
        // Made anew for each record, so vertex numbers refer to that record's set, and its effect
        // originals are freed at the end of the pass, after the primitives have taken their
        // clones.
        GeometryBuild build(model, **body, *geometry, set);
        // Must come before any group is built: primitives copy the effects as they are at that
        // moment, and later additions would not reach them.
        if (set && !build.makeEffects(set->effects, **body, bodies)) return;
        for (KtListIterator<KaMDMaterialGroup*> it(geometry->materialGroups); !it.atEnd(); it.next()) {
            const KaMDMaterialGroup* group = *it.data();
            if (!group) continue;
            const KaMaterial* material = GroupMaterial(*group, materials, materialRenames);
            // A missing material ends the build before any element of that group is made, though
            // earlier groups and records remain in the model.
            if (!material || !build.addGroup(*group, material->id, addBones)) return;
        }
    }
}
