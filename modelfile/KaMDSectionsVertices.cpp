/*
 * Reads vertex sets from block text and writes them back: a name, a list of points, and effects
 * that refer to those points by 1-based number. Reading goes down from the set to its coordinates
 * and effects, and from there to single FLEX and BLEND blocks. Each nested block has its own
 * stream, and a status mark shows the level above whether something failed below. Effects are
 * matched against the points only after the last entry, because the blocks may come in any order.
 * Writing goes down the same levels, after the names have been judged.
 */
#include "modelfile/KaMDSectionsVertices.h"

#include <istream>
#include <ostream>

#include "modelfile/KaMDNumberOut.h"
#include "modelfile/KaModelData.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/text/KtNumberScan.h"

namespace {

const char kUnknownKey[] = "Unrecognized key word \"%s\".";
const char kWriteFailed[] = "Unable to write file.";

// VERTICES.
const char kBadName[] = "Invalid value for NAME in VERTICES section.";
const char kNameBlank[] = "Vertex group names cannot contain spaces.";
const char kBadCoordinates[] = "Unable to read values for COORDINATES.";
const char kBadEffects[] = "Unable to read EFFECTS section.";
// The number shown is the 1-based one from the file, not an array index.
const char kFlexVertexMissing[] = "A FLEX effect references a vertex (%d) that does not exist.";
const char kBlendVertexMissing[] = "A BLEND effect references a vertex (%d) that does not exist.";
// Indexed by the axis that failed in ReadPoint, 0 for X to 2 for Z.
const char* const kBadComponent[3] = {"Error reading X coordinate.", "Error reading Y coordinate.",
                                      "Error reading Z coordinate."};

// EFFECTS.
const char kBadFlex[] = "Unable to read FLEX effect.";
const char kBadBlend[] = "Unable to read BLEND effect.";
const char kCannotWriteEffects[] = "Unable to write EFFECTS section.";
const char kCannotWriteFlex[] = "Unable to write FLEX effect.";
const char kCannotWriteBlend[] = "Unable to write BLEND effect.";

// FLEX.
const char kBadBody[] = "Invalid value for BODY in FLEX section.";
const char kBodyBlank[] = "Body names cannot contain spaces.";
const char kBadWeight[] = "Unable to read weighting in WEIGHTS section.";
const char kBadWeightVertex[] = "Unable to read vertex index in WEIGHTS section.";
const char kWeightVertexBelowOne[] = "Invalid vertex index (%d) in WEIGHTS section.";

// BLEND.
const char kBadGroup[] = "Invalid value for SLIDER_GROUP in BLEND section.";
const char kGroupBlank[] = "Slider group names cannot contain spaces.";
const char kBadSlider[] = "Invalid value for SLIDER_NAME in BLEND section.";
const char kSliderBlank[] = "Slider names cannot contain spaces.";
const char kBadVector[] = "Unable to read vector in VECTORS section.";
const char kBadVectorVertex[] = "Unable to read vertex index in VECTORS section.";
const char kVectorVertexBelowOne[] = "Invalid vertex index (%d) in VECTORS section.";
const char kNoGroup[] = "No SLIDER_GROUP specified in BLEND section.";
const char kNoSlider[] = "No SLIDER_NAME specified in BLEND section.";

// Top level.
const char kCannotRead[] = "Unable to read VERTICES section.";
const char kCannotReadNamed[] = "Unable to read \"%s\" VERTICES section.";
const char kCannotWrite[] = "Unable to write VERTICES section.";

// One point of a block; see KaReadMDPoint.
bool ReadPoint(KtNumberScan& scan, KtPoint& point) {
    // Numbers are collected here and handed over only when all three are read, so `point` is
    // untouched by a failure.
    double xyz[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        scan >> xyz[i];
        if (!scan.fail()) continue;
        // Only a text that has nothing more before the first number ends
        // the list; a number read whole at the very end is kept.
        if (i == 0 && scan.stream().eof()) return false;
        // A point broken off midway is an error: "1 2 3 4 5" gives the point 1 2 3 and then fails
        // on the Z of the second. The plain end of the list returns false without a message, so
        // callers must ask the status to tell the two apart.
        KtAddError(KtStr(kBadComponent[i]));
        return false;
    }
    point = KtPoint(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
    return true;
}

// The first weight or vector whose vertex is not one of `count`.
bool VerticesExist(const KaMDEffects& effects, int count) {
    // Only the first missing vertex is reported. FLEX effects are gone through before BLEND
    // effects, whatever their order in the file.
    for (KtListIterator<KaMDFlexVEffects*> it(effects.flexEffects); !it.atEnd(); it.next()) {
        const KaMDFlexVEffects* flex = *it.data();
        if (!flex) continue;
        for (int i = 0; i < flex->weights.count(); ++i) {
            const int vertex = flex->weights[i].vertex;
            // With 8 points, 1 and 8 pass while 0 and 9 fail. A set without points has count 0, so
            // any weight or vector in it fails.
            if (vertex < 1 || vertex > count) {
                KtAddError(kFlexVertexMissing, vertex);
                return false;
            }
        }
    }
    for (KtListIterator<KaMDBlendVEffects*> it(effects.blendEffects); !it.atEnd(); it.next()) {
        const KaMDBlendVEffects* blend = *it.data();
        if (!blend) continue;
        for (int i = 0; i < blend->vectors.count(); ++i) {
            const int vertex = blend->vectors[i].vertex;
            if (vertex < 1 || vertex > count) {
                KtAddError(kBlendVertexMissing, vertex);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool KaReadMDPoint(std::istream& text, KtPoint& point) {
    // The scanner lives for this one point. The coordinate reader calls ReadPoint itself, so that
    // a single scanner serves its whole list.
    KtNumberScan scan(text, KtNumberScan::kWithNonFinite);
    return ReadPoint(scan, point);
}

void KaReadMDCoordinates(KaMDVertices& vertices, std::istream& text) {
    KtNumberScan scan(text, KtNumberScan::kWithNonFinite);
    // Storage grows with the points actually read, in place: a large set
    // is not copied. The points before an error stay, as they always did.
    KtDArray<KtPoint>& points = vertices.coordinates;
    // A second COORDINATES block replaces the points of the first instead of adding to them.
    points.setSize(0);
    std::streambuf* buf = text.rdbuf();
    // Taken before the first read, as the estimate below needs the amount of text that was there
    // at the start. Without a buffer it is 0.
    const std::streamsize before = buf ? buf->in_avail() : 0;
    int count = 0;
    bool sized = false;
    KtPoint point;
    while (ReadPoint(scan, point)) {
        // `count` is the number of points read, points.count() the number of slots, which may be
        // larger after an estimate.
        if (count == points.count()) {
            // A large set is sized once from what its first points took.
            const int likely = sized ? 0 : KaMDLikelyCount(text, before, count);
            // An estimate is used only if it exceeds the points already read; otherwise the array
            // grows by one slot. With 64 points read and an estimate of 1000, the array gets 1000
            // slots and the next point goes into slot 64.
            sized = likely > count;
            points.setSize(sized ? likely : count + 1);
        }
        points[count++] = point;
    }
    // Cuts off the slots that the estimate provided but no point filled. This also runs after a
    // read error, which is how the points before it are kept.
    points.setSize(count);
}

void KaReadMDFlexEffect(KaMDFlexVEffects& flex, std::istream& text) {
    for (;;) {
        KtStr key;
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        // Nothing is required of a FLEX block: it may end without BODY or WEIGHTS, whereas a BLEND
        // block must have both its names.
        if (key.isNull()) return;
        if (KaMDKeyIs(key, "BODY")) {
            if (!KaMDReadName(value.str(), isValue, kBadBody, kBodyBlank, flex.bodyName)) return;
        } else if (KaMDKeyIs(key, "WEIGHTS")) {
            KtTaggedValueStream block(value);
            KtNumberScan scan(block, KtNumberScan::kWithNonFinite);
            // Gathered in a local list and taken over only when the block ends well. An error
            // inside leaves the record's weights as they were, and a second WEIGHTS block replaces
            // the first.
            KtDArray<KaMDFlexVEffects::Weight> weights;
            for (;;) {
                double weight = 0;
                scan >> weight;
                if (scan.fail()) {
                    // Running out of text where a weight would start is the normal end of the
                    // list; anything else there that is not a number is an error.
                    if (block.eof()) break;
                    KtAddError(kBadWeight);
                    return;
                }
                int vertex = 0;
                scan >> vertex;
                // Once a weight is read its vertex must follow, even at the end of the text: "0.25
                // 3 0.75 4" gives two weights, while "0.25 3 0.75" fails here.
                if (scan.fail()) {
                    KtAddError(kBadWeightVertex);
                    return;
                }
                // Only the lower bound can be tested now, since the coordinates may come later in
                // the set; VerticesExist tests the upper one.
                if (vertex < 1) {
                    KtAddError(kWeightVertexBelowOne, vertex);
                    return;
                }
                KaMDFlexVEffects::Weight w;
                w.weight = static_cast<float>(weight);
                w.vertex = vertex;
                weights.append(w);
            }
            flex.weights = weights;
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
}

void KaReadMDBlendEffect(KaMDBlendVEffects& blend, std::istream& text) {
    for (;;) {
        KtStr key;
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        if (KaMDKeyIs(key, "SLIDER_GROUP")) {
            if (!KaMDReadName(value.str(), isValue, kBadGroup, kGroupBlank, blend.sliderGroupName)) return;
        } else if (KaMDKeyIs(key, "SLIDER_NAME")) {
            if (!KaMDReadName(value.str(), isValue, kBadSlider, kSliderBlank, blend.sliderName)) return;
        } else if (KaMDKeyIs(key, "VECTORS")) {
            KtTaggedValueStream block(value);
            KtNumberScan scan(block, KtNumberScan::kWithNonFinite);
            KtDArray<KaMDBlendVEffects::Vector> vectors;
            for (;;) {
                double xyz[3] = {0, 0, 0};
                // All three components are read before one test, so the message does not say which
                // of them failed.
                scan >> xyz[0] >> xyz[1] >> xyz[2];
                if (scan.fail()) {
                    // An incomplete last vector is dropped.
                    if (block.eof()) break;
                    KtAddError(kBadVector);
                    return;
                }
                int vertex = 0;
                scan >> vertex;
                // The end of the text is no excuse at this place: "0 1" is dropped above as
                // incomplete, but "0 1 0" is a whole vector without its vertex and fails.
                if (scan.fail()) {
                    KtAddError(kBadVectorVertex);
                    return;
                }
                // As with the weights, the upper bound waits until the whole vertex set is read.
                if (vertex < 1) {
                    KtAddError(kVectorVertexBelowOne, vertex);
                    return;
                }
                KaMDBlendVEffects::Vector v;
                v.x = static_cast<float>(xyz[0]);
                v.y = static_cast<float>(xyz[1]);
                v.z = static_cast<float>(xyz[2]);
                v.vertex = vertex;
                vectors.append(v);
            }
            // Reached only when the list ended without an error, so a failed block never replaces
            // vectors read earlier.
            blend.vectors = vectors;
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
    // Runs only at the normal end of the block. If both names are missing, just the group is
    // reported.
    if (blend.sliderGroupName.isNull()) {
        KtAddError(kNoGroup);
    } else if (blend.sliderName.isNull()) {
        KtAddError(kNoSlider);
    }
}

void KaReadMDEffects(KaMDEffects& effects, std::istream& text) {
    for (;;) {
        KtStr key;
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) return;
        KtTaggedValueStream block(value);
        // A fresh mark for each entry, set before the nested reader runs, so that errorSince
        // answers for this effect alone.
        const KtStatusMark reading;
        if (KaMDKeyIs(key, "FLEX")) {
            KaMDFlexVEffects flex;
            KaReadMDFlexEffect(flex, block);
            if (reading.errorSince()) {
                KtAddError(kBadFlex);
                return;
            }
            // Effects add up, and one that failed is not added. Those read before it stay in
            // `effects`, and the caller decides what becomes of them.
            effects.addFlex(flex);
        } else if (KaMDKeyIs(key, "BLEND")) {
            KaMDBlendVEffects blend;
            KaReadMDBlendEffect(blend, block);
            if (reading.errorSince()) {
                KtAddError(kBadBlend);
                return;
            }
            effects.addBlend(blend);
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
}

void KaReadMDVertices(KaMDVertices& vertices, std::istream& text) {
    for (;;) {
        KtStr key;
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        if (KaMDKeyIs(key, "NAME")) {
            if (!KaMDReadName(value.str(), isValue, kBadName, kNameBlank, vertices.name)) return;
        } else if (KaMDKeyIs(key, "COORDINATES")) {
            KtTaggedValueStream block(value);
            const KtStatusMark reading;
            // The points go straight into the record, without a local copy, so after an error the
            // record holds the ones read so far.
            KaReadMDCoordinates(vertices, block);
            if (reading.errorSince()) {
                KtAddError(kBadCoordinates);
                return;
            }
        } else if (KaMDKeyIs(key, "EFFECTS")) {
            KtTaggedValueStream block(value);
            const KtStatusMark reading;
            // Effects, unlike points, are read into a local: the record keeps its former ones if
            // the block fails, and a later EFFECTS block replaces an earlier one whole.
            KaMDEffects effects;
            KaReadMDEffects(effects, block);
            if (reading.errorSince()) {
                KtAddError(kBadEffects);
                return;
            }
            vertices.effects = effects;
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
    // The geometry build files each effect at its vertex's slot, so a
    // vertex beyond the coordinates would be written outside them.
    VerticesExist(vertices.effects, vertices.coordinates.count());
}

namespace {

// The names an effect is written with, each judged as the value it is
// written as.
const char* UnwritableFlexField(const KaMDFlexVEffects& flex) {
    return KaMDWritableValue(flex.bodyName) ? nullptr : "BODY";
}

const char* UnwritableBlendField(const KaMDBlendVEffects& blend) {
    if (!KaMDWritableValue(blend.sliderGroupName)) return "SLIDER_GROUP";
    if (!KaMDWritableValue(blend.sliderName)) return "SLIDER_NAME";
    return nullptr;
}

// Every name of a vertex set, judged before any of it is written.
bool WritableNames(const KaMDVertices& vertices, KtStatus* status) {
    if (!KaMDCheckWritable(status, vertices.name, "VERTICES", vertices.name, "NAME")) return false;
    // Null list entries are passed over, just as the effects writer does. BLEND comes before FLEX,
    // the order in which they are written.
    for (KtListIterator<KaMDBlendVEffects*> it(vertices.effects.blendEffects); !it.atEnd(); it.next())
        if (const char* field = *it.data() ? UnwritableBlendField(**it.data()) : nullptr)
            return KaMDRefuseInner(status, "BLEND", "VERTICES", vertices.name, field);
    for (KtListIterator<KaMDFlexVEffects*> it(vertices.effects.flexEffects); !it.atEnd(); it.next())
        if (const char* field = *it.data() ? UnwritableFlexField(**it.data()) : nullptr)
            return KaMDRefuseInner(status, "FLEX", "VERTICES", vertices.name, field);
    return true;
}

}  // namespace

void KaWriteMDFlexEffect(const KaMDFlexVEffects& flex, std::ostream& out, KtStatus* status) {
    // Repeats the check of WritableNames for callers that write a single effect; within a vertex
    // set it has already passed.
    if (const char* field = UnwritableFlexField(flex)) {
        KaMDRefuse(status, "FLEX", flex.bodyName, field);
        return;
    }
    out << "    FLEX {\n";
    // The reader accepts a FLEX without BODY, so leaving out the line brings a null name back as
    // null.
    if (!flex.bodyName.isNull()) out << "      BODY: " << KaMDValue{flex.bodyName} << '\n';
    out << "      WEIGHTS {\n";
    // The number pair is put in the reader's order, weight first and then vertex. KaMDWriteLines
    // calls this with the index of each weight.
    const auto weight = [&flex](KaMDNumberOut& numbers, int i) {
        numbers.line("        ", flex.weights[i].weight, flex.weights[i].vertex);
    };
    // On failure the block is left without its closing braces, as the stream takes no more output
    // anyway.
    if (!KaMDWriteLines(out, flex.weights.count(), weight)) {
        KtAddError(status, kWriteFailed);
        return;
    }
    out << "      }\n    }\n";
    if (out.fail()) KtAddError(status, kWriteFailed);
}

void KaWriteMDBlendEffect(const KaMDBlendVEffects& blend, std::ostream& out, KtStatus* status) {
    if (const char* field = UnwritableBlendField(blend)) {
        KaMDRefuse(status, "BLEND", blend.sliderName, field);
        return;
    }
    // Both names are written without a test for null, unlike BODY in a FLEX block, because the
    // reader demands both.
    out << "    BLEND {\n      SLIDER_GROUP: " << KaMDValue{blend.sliderGroupName}
        << "\n      SLIDER_NAME: " << KaMDValue{blend.sliderName} << "\n      VECTORS {\n";
    const auto vector = [&blend](KaMDNumberOut& numbers, int i) {
        const KaMDBlendVEffects::Vector& v = blend.vectors[i];
        // The vertex must come last, after the three components, as the VECTORS reader expects it.
        numbers.line("        ", v.x, v.y, v.z, v.vertex);
    };
    if (!KaMDWriteLines(out, blend.vectors.count(), vector)) {
        KtAddError(status, kWriteFailed);
        return;
    }
    out << "      }\n    }\n";
    if (out.fail()) KtAddError(status, kWriteFailed);
}

void KaWriteMDEffects(const KaMDEffects& effects, std::ostream& out, KtStatus* status) {
    // BLEND effects go out before FLEX effects. The record keeps the two kinds in separate lists,
    // so the mixed order of a file that was read is not kept.
    for (KtListIterator<KaMDBlendVEffects*> it(effects.blendEffects); !it.atEnd(); it.next()) {
        if (!*it.data()) continue;
        // The mark watches the status that was passed in, the same one the nested writer reports
        // to; a mark on another status would miss its errors.
        const KtStatusMark writing(status);
        KaWriteMDBlendEffect(**it.data(), out, status);
        if (writing.errorSince()) {
            KtAddError(status, kCannotWriteBlend);
            return;
        }
    }
    for (KtListIterator<KaMDFlexVEffects*> it(effects.flexEffects); !it.atEnd(); it.next()) {
        if (!*it.data()) continue;
        const KtStatusMark writing(status);
        KaWriteMDFlexEffect(**it.data(), out, status);
        if (writing.errorSince()) {
            KtAddError(status, kCannotWriteFlex);
            return;
        }
    }
}

void KaWriteMDVertices(const KaMDVertices& vertices, std::ostream& out, KtStatus* status) {
    // All names, those of the effects included, are judged before the first output, so a refused
    // set leaves nothing in the stream.
    if (!WritableNames(vertices, status)) return;
    out << "VERTICES {\n";
    if (!vertices.name.isNull()) out << "  NAME: " << KaMDValue{vertices.name} << '\n';
    // A set without points gets no COORDINATES block, and reading it back leaves the list empty.
    if (vertices.coordinates.count() > 0) {
        out << "  COORDINATES {\n";
        const auto point = [&vertices](KaMDNumberOut& numbers, int i) {
            const KtPoint& p = vertices.coordinates[i];
            numbers.line("    ", p.x, p.y, p.z);
        };
        if (!KaMDWriteLines(out, vertices.coordinates.count(), point)) {
            KtAddError(status, kWriteFailed);
            return;
        }
        out << "  }\n";
    }
    if (vertices.effects.flexEffects.count() > 0 || vertices.effects.blendEffects.count() > 0) {
        out << "  EFFECTS {\n";
        const KtStatusMark writing(status);
        KaWriteMDEffects(vertices.effects, out, status);
        if (writing.errorSince()) {
            // Messages build up from the inside: a stream failure in a BLEND gives "Unable to
            // write file.", then "Unable to write BLEND effect.", then this one.
            KtAddError(status, kCannotWriteEffects);
            return;
        }
        out << "  }\n";
    }
    out << "}\n";
    if (out.fail()) KtAddError(status, kWriteFailed);
}

bool KaMDReadVerticesSection(KaModelData& data, std::istream& text, const KaMDSectionContext&) {
    // Read in place: a large vertex set is not copied into the data.
    KaMDVertices* vertices = new KaMDVertices;
    const KtStatusMark reading;
    KaReadMDVertices(*vertices, text);
    if (reading.errorSince()) {
        // The name is known only if its entry came before the one that failed, so a set with NAME
        // further down gets the general message.
        if (vertices->name.isNull()) {
            KtAddError(kCannotRead);
        } else {
            KtAddError(kCannotReadNamed, vertices->name.c_str());
        }
        // Until it is appended the record belongs to this function, so the error path has to free
        // it.
        delete vertices;
        return false;
    }
    // The pointer itself goes into the data, so it must not be deleted here after this.
    data.vertices.append(vertices);
    return true;
}

bool KaMDWriteVerticesSections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    // The lambda passes on the same `out` and `status` for each set, so their errors gather in one
    // place.
    return KaMDWriteEach(data.vertices, status, kCannotWrite,
                         [&](const KaMDVertices& vertices) { KaWriteMDVertices(vertices, out, status); });
}

bool KaMDWriteVerticesSection(const KaMDVertices& vertices, std::ostream& out, KtStatus* status) {
    // Writes a single set through the same writer and with the same section message as the full
    // list.
    return KaMDWriteOne(vertices, status, kCannotWrite,
                        [&](const KaMDVertices& record) { KaWriteMDVertices(record, out, status); });
}
