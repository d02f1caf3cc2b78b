/*
 * Reads and writes GEOMETRY sections with the material groups, index lists, bones and texture
 * coordinates nested in them. Reading runs from KaMDReadGeometrySection through ReadGeometry and
 * ReadMaterialGroup down to ReadIndexLines, which turns a line of text into one primitive. Each
 * level adds its own message after the inner one, and a KtStatusMark made before a nested read
 * tells the level above whether to stop. One MaterialNames object is passed down the read, so that
 * the groups share a lookup. Writing goes down the same levels, judges the names of a geometry
 * before its first output, and sends the long number lists through KaMDNumberOut.
 */
#include "modelfile/KaMDSectionsGeometry.h"

#include <climits>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "modelfile/KaMDNumberOut.h"
#include "modelfile/KaMDSectionsVertices.h"
#include "modelfile/KaModelData.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

namespace {

const char kUnknownKey[] = "Unrecognized key word \"%s\".";
const char kWriteFailed[] = "Unable to write file.";

// GEOMETRY.
const char kBadBody[] = "Invalid value for BODY.";
const char kBodyBlank[] = "Body names cannot contain spaces.";
const char kBadVertices[] = "Invalid value for VERTICES.";
const char kVerticesBlank[] = "Vertex group names cannot contain spaces.";
const char kBadTextureCoordinate[] = "Error reading texture coordinate.";
const char kBadGroup[] = "Unable to read MATERIAL_GROUP section.";
const char kBadNamedGroup[] = "Unable to read MATERIAL_GROUP section \"%s\".";
const char kBadTextureIndex[] = "Invalid texture coordinate index.";
const char kCannotWriteGroup[] = "Unable to write MATERIAL_GROUP section.";

// MATERIAL_GROUP.
const char kBadMaterial[] = "Invalid value for MATERIAL in MATERIAL_GROUP section.";
const char kMaterialBlank[] = "Material names cannot contain spaces.";
const char kNoSuchMaterial[] = "Non-existant material '%s' specified in MATERIAL_GROUP section.";
const char kBadBones[] = "Unable to read BONE coordinates.";
const char kBadLineWidth[] = "Unable to read LINE_WIDTH.";

// Index lines.
const char kBelowOne[] = "Indices must be greater than zero.";
const char kBadIndex[] = "Unable to read vertex index.";
const char kBadDelimiter[] = "Unable to read delimiter.";
const char kBadTextureIndexRead[] = "Unable to read texture coordinate index.";
// This message and the next are added as warnings and take the kind word of the tables below, as
// in "Duplicate vertex in polygon removed."; the reading goes on after them.
const char kDuplicate[] = "Duplicate vertex in %s removed.";
const char kDegenerate[] = "Degenerate %s removed.";

// Top level.
const char kCannotRead[] = "Unable to read GEOMETRY section.";
const char kCannotReadNamed[] = "Unable to read GEOMETRY section \"%s\".";
const char kCannotWrite[] = "Unable to write GEOMETRY section.";

typedef std::char_traits<char> Traits;

// Skips blanks up to the next character of the line; that character (a
// line feed or end of input included) is left in the text.
int SkipBlanks(std::streambuf* buf) {
    // sgetc looks at the current character without taking it, and snextc steps past it and looks
    // at the next, so the loop never consumes the character it stops at. A line feed is not
    // skipped here because it ends a primitive.
    int c = buf->sgetc();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') c = buf->snextc();
    return c;
}

// The two overloads let the line-reading templates compare and range-check both index types by
// vertex number alone.
int VertexOf(int index) { return index; }
int VertexOf(const KaMDTVertexIndex& index) { return index.vertex; }

// Reads one index of a line at a character that can start one; false
// after the message.
bool ReadIndex(KtNumberScan& scan, std::streambuf* buf, int& index) {
    (void)buf;
    scan >> index;
    if (scan.fail()) {
        KtAddError(kBadIndex);
        return false;
    }
    return true;
}

// Reads a pair such as "3/7": vertex, delimiter, texture coordinate index. Blanks may stand around
// the delimiter, but the pair has to lie on one line. The upper bound of the texture index is not
// known here; CheckTextureIndices judges its range once the whole geometry is read.
bool ReadIndex(KtNumberScan& scan, std::streambuf* buf, KaMDTVertexIndex& index) {
    scan >> index.vertex;
    if (scan.fail()) {
        KtAddError(kBadIndex);
        return false;
    }
    int c = SkipBlanks(buf);
    // Without this check the line feed would be taken as the delimiter, and the pair would be
    // completed from the next line.
    if (c == '\n' || c == Traits::eof()) {
        KtAddError(kBadDelimiter);
        return false;
    }
    // Whatever character stands here is consumed as the delimiter; it is not compared with the '/'
    // that the writer puts out.
    buf->sbumpc();
    c = SkipBlanks(buf);
    if (c == '\n' || c == Traits::eof()) {
        KtAddError(kBadTextureIndexRead);
        return false;
    }
    scan >> index.textureCoordinate;
    if (scan.fail()) {
        KtAddError(kBadTextureIndexRead);
        return false;
    }
    return true;
}

// A line of plain indices read in one step (see KtNumberScan::readIndexLine);
// false leaves the line to be read index by index. Textured indices are
// always read so.
bool ReadPlainLine(KtNumberScan& scan, std::vector<int>& indices) { return scan.readIndexLine(indices); }
// Chosen by overload for textured lists, so ReadIndexLines needs no branch on the index type.
bool ReadPlainLine(KtNumberScan&, std::vector<KaMDTVertexIndex>&) { return false; }

// Adds an index read to its line, or drops it with a warning when it
// repeats the one before.
template <class T>
void AddIndex(std::vector<T>& line, const T& index, const KtStr& kind) {
    // Only the vertex is compared, so in "3/1 3/2" the second index goes although its texture
    // index differs. The comparison is with the last index kept: "5 5 5 6" becomes "5 6" with two
    // warnings. Afterwards no two neighbours in a line share a vertex, which the closing check in
    // ReadIndexLines relies on.
    if (!line.empty() && VertexOf(line.back()) == VertexOf(index)) {
        KtAddWarning(kDuplicate, kind.c_str());
        return;
    }
    line.push_back(index);
}

// Appends primitives to a list as KaMDPrimitiveList::append does, with room
// made ahead once the first lines of a large block tell how many it likely
// holds, so that its arrays are not copied as they grow; when it goes, the
// arrays are left with exactly what was appended.
template <class T>
class PrimitiveAppender {
public:
    // Appending starts behind what the list already holds, so a second block of the same key adds
    // to the first one's primitives.
    PrimitiveAppender(KaMDPrimitiveList<T>& list, std::istream& text)
        : m_list(list), m_text(text), m_indices(list.indices.count()), m_starts(list.starts.count()),
          m_firstStart(m_starts), m_firstIndex(m_indices),
          m_before(text.rdbuf() ? text.rdbuf()->in_avail() : 0) {}
    // Cuts both arrays back to the slots in use. This runs on the early error returns of
    // ReadIndexLines too, so the list keeps the lines completed before the failure and no spare
    // slots. Until then the counts of the list's arrays may be too large and must not be read as
    // its content.
    ~PrimitiveAppender() {
        m_list.indices.setSize(m_indices);
        m_list.starts.setSize(m_starts);
    }
    // A copy would cut the same list a second time, to counts that may be out of date.
    PrimitiveAppender(const PrimitiveAppender&) = delete;
    PrimitiveAppender& operator=(const PrimitiveAppender&) = delete;

    void append(const T* first, int n) {
        // Runs before the index check because makeRoom may enlarge the index array as well; the
        // next line then grows it only if the n new indices still do not fit.
        if (m_starts == m_list.starts.count()) makeRoom(n);
        if (m_list.indices.count() - m_indices < n) m_list.indices.setSize(m_indices + n);
        T* to = m_list.indices.data() + m_indices;
        for (int i = 0; i < n; ++i) to[i] = first[i];
        m_indices += n;
        // The entry stored is the index count after this primitive, that is, where it ends. Lines
        // of 3 and 4 indices put into an empty list store 3 and 7.
        m_list.starts[m_starts++] = static_cast<unsigned long>(m_indices);
    }

private:
    // Called when no slot for a primitive is left. Until an estimate exceeds the lines read so
    // far, it adds one slot per call; the first estimate that does is used once, and any growth
    // after it is one slot at a time again. With 100 lines of 400 indices read into an empty list,
    // an estimate of 1000 and n = 4, the primitive slots go from 100 to 1000 and the index slots
    // to 400 + 4 + 4 * 900 = 4004.
    void makeRoom(int n) {
        const int lines = m_starts - m_firstStart;
        const int likely = m_sized ? 0 : KaMDLikelyCount(m_text, m_before, lines);
        if (likely <= lines) {
            m_list.starts.setSize(m_starts + 1);
            return;
        }
        m_sized = true;
        m_list.starts.setSize(m_starts + (likely - lines));
        // Only the lines of this block count towards the average; what the list held before is
        // subtracted.
        const double each = static_cast<double>(m_indices - m_firstIndex) / lines;
        const double indices = m_indices + n + each * (likely - lines);
        // The size is computed as a double and bounded before the cast, since a large estimate
        // could exceed an int. When it is out of bounds the array is left alone and append grows
        // it as needed.
        if (indices < INT_MAX / 2 && indices > m_list.indices.count())
            m_list.indices.setSize(static_cast<int>(indices));
    }

    KaMDPrimitiveList<T>& m_list;
    std::istream& m_text;
    // The counts appended so far; the arrays may hold more slots.
    int m_indices;
    int m_starts;
    // Initialised from m_starts and m_firstIndex from m_indices, so both have to stay declared
    // after those two: members are initialised in the order of their declaration.
    const int m_firstStart;
    const int m_firstIndex;
    // Characters available in the buffer when the block began, taken before any line is read;
    // makeRoom hands it to KaMDLikelyCount together with the number of lines read since.
    const std::streamsize m_before;
    bool m_sized = false;
};

// The index lines of one block into `list`: one primitive per line, lines
// without indices skipped. False after an error.
template <class T>
bool ReadIndexLines(std::istream& text, KaMDPrimitiveList<T>& list, bool closed, bool isLine,
                    const KtStr& kind) {
    KtNumberScan scan(text);
    std::streambuf* buf = text.rdbuf();
    // A line needs two vertices, a polygon or strip three. The count is taken after repeats are
    // dropped, so a polygon "4 4 5" is left with two vertices and removed as degenerate.
    const int minimum = isLine ? 2 : 3;
    std::vector<T> line;
    std::vector<T> plain;
    PrimitiveAppender<T> primitives(list, text);
    while (buf->sgetc() != Traits::eof()) {
        line.clear();
        plain.clear();
        if (ReadPlainLine(scan, plain)) {
            // Every index of a plain line is at least 1.
            for (const T& index : plain) AddIndex(line, index, kind);
        } else {
            for (;;) {
                const int c = SkipBlanks(buf);
                // End of input ends the last line just as a line feed does, so indices without a
                // final line feed still form a primitive.
                if (c == Traits::eof()) break;
                if (c == '\n') {
                    buf->sbumpc();
                    break;
                }
                T index;
                if (!ReadIndex(scan, buf, index)) return false;
                // Indices in the file count from 1. A zero or negative one ends the whole block
                // with an error, while repeats and short lines only give warnings.
                if (VertexOf(index) < 1) {
                    KtAddError(kBelowOne);
                    return false;
                }
                AddIndex(line, index, kind);
            }
        }
        if (line.empty()) continue;
        // A closed primitive returns to its start by itself, so a written return is dropped: "1 2
        // 3 1" becomes "1 2 3". One pop is enough because neighbours already differ. The size
        // check keeps a single index from being compared with itself and reported as a duplicate.
        if (closed && line.size() > 1 && VertexOf(line.front()) == VertexOf(line.back())) {
            line.pop_back();
            KtAddWarning(kDuplicate, kind.c_str());
        }
        // Judged after the closing vertex is gone: the polygon "1 2 1" shrinks to "1 2" and is
        // removed, while the same text under LINES stays as a line of two.
        if (static_cast<int>(line.size()) < minimum) {
            KtAddWarning(kDegenerate, kind.c_str());
            continue;
        }
        primitives.append(line.data(), static_cast<int>(line.size()));
    }
    return true;
}

// Whether a group's material exists: every name is known when materials
// are external (no list); else the parse's lookup answers, or one made
// from the list when first asked, so that a section of many groups looks
// at the list once instead of once per group.
class MaterialNames {
public:
    MaterialNames(const KtDArray<KaMDMaterial*>* list, KaMDMaterialLookup* shared)
        : m_list(list), m_shared(shared) {}

    bool known(const KtStr& name) {
        if (!m_list) return true;
        // A lookup made here is owned by m_own and from then on reached through m_shared, so both
        // cases share the last line. The list is first used at this point, so it must live as long
        // as this object.
        if (!m_shared) {
            m_own.reset(new KaMDMaterialLookup(*m_list));
            m_shared = m_own.get();
        }
        return m_shared->hasName(name);
    }

private:
    const KtDArray<KaMDMaterial*>* m_list;
    KaMDMaterialLookup* m_shared;
    std::unique_ptr<KaMDMaterialLookup> m_own;
};

void ReadBones(KaMDMaterialGroup& group, const KtTaggedValue& value, bool& failed) {
    KtTaggedValueStream block(value);
    for (;;) {
        KaMDBone bone;
        const KtStatusMark reading;
        // A failed first point has two meanings: without a new error the block has simply ended,
        // with one the text was bad. The mark is made anew for each bone to tell them apart. A
        // missing second point is an error either way, since half a bone cannot be kept.
        if (!KaReadMDPoint(block, bone.firstPoint)) {
            if (reading.errorSince()) {
                KtAddError(kBadBones);
                failed = true;
            }
            return;
        }
        if (!KaReadMDPoint(block, bone.secondPoint)) {
            KtAddError(kBadBones);
            failed = true;
            return;
        }
        group.bones.append(bone);
    }
}

// The index-list keys of a material group: key, kind word, message word,
// the list, whether it is closed and a line.
struct PlainKind {
    const char* key;
    const char* kind;
    const char* section;
    // A pointer to member, so that one loop in ReadIndexKey can fill whichever list the matching
    // row names.
    KaMDPrimitiveList<int> KaMDMaterialGroup::*list;
    bool closed;
    bool isLine;
};
const PlainKind kPlainKinds[] = {
    {"POLYGONS", "polygon", "POLYGON", &KaMDMaterialGroup::polygons, true, false},
    {"TRIANGLE_STRIPS", "triangle strip", "TRIANGLE_STRIPS", &KaMDMaterialGroup::triangleStrips, false,
     false},
    {"LINES", "line", "LINES", &KaMDMaterialGroup::lines, true, true},
};

// Needs no separate message word, because the key itself goes into the error text, and no line
// flag, because the reader passes false for both rows.
struct TexturedKind {
    const char* key;
    const char* kind;
    KaMDPrimitiveList<KaMDTVertexIndex> KaMDMaterialGroup::*list;
    bool closed;
};
const TexturedKind kTexturedKinds[] = {
    {"TEXTURED_POLYGONS", "textured polygon", &KaMDMaterialGroup::texturedPolygons, true},
    {"TEXTURED_TRIANGLE_STRIPS", "textured triangle strip", &KaMDMaterialGroup::texturedTriangleStrips,
     false},
};

const char kIndexListFailed[] = "Unable to read vertex indices for %s section.";

// Reads an index-list entry of `key`; false when `key` is none.
bool ReadIndexKey(KaMDMaterialGroup& group, const KtStr& key, const KtTaggedValue& value, bool& failed) {
    for (const PlainKind& k : kPlainKinds) {
        if (!KaMDKeyIs(key, k.key)) continue;
        KtTaggedValueStream block(value);
        const KtStatusMark reading;
        KaReadMDIndexList(block, group.*k.list, k.closed, k.isLine, k.kind);
        if (reading.errorSince()) {
            KtAddError(kIndexListFailed, k.section);
            failed = true;
        }
        return true;
    }
    for (const TexturedKind& k : kTexturedKinds) {
        if (!KaMDKeyIs(key, k.key)) continue;
        KtTaggedValueStream block(value);
        const KtStatusMark reading;
        KaReadMDTexturedIndexList(block, group.*k.list, k.closed, false, k.kind);
        if (reading.errorSince()) {
            KtAddError(kIndexListFailed, k.key);
            failed = true;
        }
        return true;
    }
    return false;
}

// Reads pairs into a local array and assigns it only at the end. A failure therefore leaves the
// geometry's coordinates as they were, and a second TEXTURE_COORDINATES block replaces the first
// instead of adding to it.
void ReadTextureCoordinates(KaMDGeometry& geometry, const KtTaggedValue& value, bool& failed) {
    KtTaggedValueStream block(value);
    KtNumberScan scan(block, KtNumberScan::kWithNonFinite);
    KtDArray<KaTextureCoords> coordinates;
    for (;;) {
        double u = 0, v = 0;
        scan >> u;
        if (scan.fail()) {
            // Running out of text is a normal end only before a u. The same failure at v is an
            // error, because the pair would be incomplete.
            if (block.eof()) break;
            KtAddError(kBadTextureCoordinate);
            failed = true;
            return;
        }
        scan >> v;
        if (scan.fail()) {
            KtAddError(kBadTextureCoordinate);
            failed = true;
            return;
        }
        coordinates.append(KaTextureCoords(static_cast<float>(u), static_cast<float>(v)));
    }
    geometry.textureCoordinates = coordinates;
}

// Texture indices count from 1 to count inclusive: with 4 coordinates, 1 and 4 pass while 0 and 5
// fail. An empty list passes even when there are no coordinates.
bool TextureIndicesValid(const KaMDPrimitiveList<KaMDTVertexIndex>& list, int count) {
    for (int i = 0; i < list.indices.count(); ++i) {
        const int t = list.indices[i].textureCoordinate;
        if (t < 1 || t > count) return false;
    }
    return true;
}

void CheckTextureIndices(const KaMDGeometry& geometry) {
    const int count = static_cast<int>(geometry.textureCoordinateCount());
    for (KtListIterator<KaMDMaterialGroup*> it(geometry.materialGroups); !it.atEnd(); it.next()) {
        const KaMDMaterialGroup* group = *it.data();
        if (!group) continue;
        if (!TextureIndicesValid(group->texturedPolygons, count) ||
            !TextureIndicesValid(group->texturedTriangleStrips, count)) {
            // The first group with a bad index ends the check, so a geometry gets this message at
            // most once.
            KtAddError(kBadTextureIndex);
            return;
        }
    }
}

template <class Out>
void WriteIndices(Out& out, const int* indices, int count) {
    for (int i = 0; i < count; ++i) {
        if (i) out << ' ';
        out << indices[i];
    }
}

template <class Out>
void WriteIndices(Out& out, const KaMDTVertexIndex* indices, int count) {
    for (int i = 0; i < count; ++i) {
        if (i) out << ' ';
        out << indices[i].vertex << '/' << indices[i].textureCoordinate;
    }
}

// One index line straight into the writer's buffer, a block of indices at
// a time, so that a long strip needs no room beyond the block.
char* PutIndex(char* out, int index) { return KaMDNumberOut::Put(out, index); }
// Like the overload above, writes without checking for room; the caller must have reserved it.
char* PutIndex(char* out, const KaMDTVertexIndex& index) {
    out = KaMDNumberOut::Put(out, index.vertex);
    *out++ = '/';
    return KaMDNumberOut::Put(out, index.textureCoordinate);
}

// Writes indent, indices and line feed in runs of up to 1024 indices. A line of 2500 takes three
// runs, 0 to 1023, 1024 to 2047 and 2048 to 2499; the indent goes out with the first and the line
// feed with the last. As the loop tests at its end, a count of 0 still gives an indented empty
// line.
template <class T>
void WriteIndexLine(KaMDNumberOut& numbers, const T* indices, int count) {
    const int kRun = 1024;
    // Room for the longest entry: two ints of up to 11 characters ("-2147483648"), the slash and
    // the space before it, 24 in all. The 8 added per run covers the six blanks of indent and the
    // line feed.
    const size_t kIndexRoom = 2 * 11 + 2;
    int first = 0;
    do {
        // Comparing the remainder, not first + kRun, keeps the sum from overflowing for counts
        // near the int limit.
        const int end = count - first <= kRun ? count : first + kRun;
        char* out = numbers.cursor(8 + static_cast<size_t>(end - first) * kIndexRoom);
        if (!out) {
            numbers << "      ";
            WriteIndices(numbers, indices, count);
            numbers << '\n';
            return;
        }
        if (first == 0) {
            std::memcpy(out, "      ", 6);
            out += 6;
        }
        for (int i = first; i < end; ++i) {
            if (i > 0) *out++ = ' ';
            out = PutIndex(out, indices[i]);
        }
        if (end == count) *out++ = '\n';
        numbers.advance(out);
        first = end;
    } while (first < count);
}

template <class T>
void WriteKind(const KaMDPrimitiveList<T>& list, const char* key, std::ostream& out, bool& failed) {
    // `failed` is carried from one kind to the next, so after a failure the remaining calls write
    // nothing. An empty list leaves out its key altogether.
    if (failed || list.primitiveCount() == 0) return;
    out << "    " << key << " {\n";
    const auto primitive = [&list](KaMDNumberOut& numbers, int k) {
        const KaMDIndexSpan<T> span = list.span(k);
        WriteIndexLine(numbers, span.first, static_cast<int>(span.count));
    };
    if (!KaMDWriteLines(out, list.primitiveCount(), primitive)) {
        failed = true;
        return;
    }
    out << "    }\n";
}

}  // namespace

void KaReadMDIndexList(std::istream& text, KaMDPrimitiveList<int>& list, bool closed, bool isLine,
                       const KtStr& kind) {
    // The result is dropped on purpose: callers learn of an error through a KtStatusMark, as
    // ReadIndexKey does.
    ReadIndexLines(text, list, closed, isLine, kind);
}

void KaReadMDTexturedIndexList(std::istream& text, KaMDPrimitiveList<KaMDTVertexIndex>& list, bool closed,
                               bool isLine, const KtStr& kind) {
    ReadIndexLines(text, list, closed, isLine, kind);
}

namespace {

// Takes entries in any order until a null key marks the end. Any error ends the group at once and
// leaves in it what was read before.
void ReadMaterialGroup(KaMDMaterialGroup& group, std::istream& text, MaterialNames& materials) {
    for (;;) {
        KtStr key;
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) return;
        bool failed = false;
        if (key == "LINE_WIDTH") {
            int width = 0;
            KtStr number = value.str();
            if (!KaMDParseInt(number, width)) {
                KtAddError(kBadLineWidth);
                return;
            }
            // Widths below 1 are raised without a message: 0 and -3 both become 1.
            group.lineWidth = width > 0 ? width : 1;
        } else if (KaMDKeyIs(key, "MATERIAL")) {
            if (!KaMDReadName(value.str(), isValue, kBadMaterial, kMaterialBlank, group.materialName)) return;
            // The name is already stored when it is looked up, so for an unknown material
            // ReadGeometry can name the group in its own message.
            if (!materials.known(group.materialName)) {
                KtAddError(kNoSuchMaterial, group.materialName.c_str());
                return;
            }
        } else if (KaMDKeyIs(key, "BONES")) {
            ReadBones(group, value, failed);
            if (failed) return;
        } else if (ReadIndexKey(group, key, value, failed)) {
            if (failed) return;
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
}

void ReadGeometry(KaMDGeometry& geometry, std::istream& text, MaterialNames& materials) {
    for (;;) {
        KtStr key;
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        bool failed = false;
        if (KaMDKeyIs(key, "BODY")) {
            if (!KaMDReadName(value.str(), isValue, kBadBody, kBodyBlank, geometry.bodyName)) return;
        } else if (KaMDKeyIs(key, "VERTICES")) {
            if (!KaMDReadName(value.str(), isValue, kBadVertices, kVerticesBlank, geometry.verticesName))
                return;
        } else if (KaMDKeyIs(key, "TEXTURE_COORDINATES")) {
            ReadTextureCoordinates(geometry, value, failed);
            if (failed) return;
        } else if (KaMDKeyIs(key, "MATERIAL_GROUP")) {
            // The group belongs to this function until it is appended; on an error it is deleted,
            // so no partly read group reaches the geometry.
            KaMDMaterialGroup* group = new KaMDMaterialGroup;
            KtTaggedValueStream block(value);
            const KtStatusMark reading;
            ReadMaterialGroup(*group, block, materials);
            if (reading.errorSince()) {
                if (group->materialName.isNull()) {
                    KtAddError(kBadGroup);
                } else {
                    KtAddError(kBadNamedGroup, group->materialName.c_str());
                }
                delete group;
                return;
            }
            geometry.materialGroups.append(group);
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
    // Done only after the last entry, because TEXTURE_COORDINATES may come after the groups that
    // refer to it.
    CheckTextureIndices(geometry);
}

}  // namespace

void KaReadMDMaterialGroup(KaMDMaterialGroup& group, std::istream& text,
                           const KtDArray<KaMDMaterial*>* materials) {
    // No shared lookup is at hand here, so one is built from the list when a MATERIAL entry first
    // needs it. A null list accepts every name.
    MaterialNames names(materials, nullptr);
    ReadMaterialGroup(group, text, names);
}

void KaReadMDGeometry(KaMDGeometry& geometry, std::istream& text, const KtDArray<KaMDMaterial*>* materials) {
    MaterialNames names(materials, nullptr);
    ReadGeometry(geometry, text, names);
}

void KaWriteMDIndices(const int* indices, int count, std::ostream& out) {
    KtNumberWriter writer(out);
    WriteIndices(writer, indices, count);
}

void KaWriteMDTexturedIndices(const KaMDTVertexIndex* indices, int count, std::ostream& out) {
    KtNumberWriter writer(out);
    WriteIndices(writer, indices, count);
}

void KaWriteMDMaterialGroup(const KaMDMaterialGroup& group, std::ostream& out, bool writeBones,
                            KtStatus* status) {
    if (!KaMDCheckWritable(status, group.materialName, "MATERIAL_GROUP", group.materialName, "MATERIAL"))
        return;
    // A group read without MATERIAL is written without it, so that it reads
    // back as it was (an empty name would have to name a material).
    out << "  MATERIAL_GROUP {\n";
    if (!group.materialName.isNull()) out << "    MATERIAL: " << KaMDValue{group.materialName} << '\n';
    if (writeBones && group.bones.count() > 0) {
        out << "    BONES {\n";
        for (int i = 0; i < group.bones.count(); ++i) {
            const KtPoint& a = group.bones[i].firstPoint;
            const KtPoint& b = group.bones[i].secondPoint;
            const float six[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
            out << "      ";
            for (int j = 0; j < 6; ++j) KtWriteFloat(out << (j ? " " : ""), six[j]);
            out << '\n';
        }
        out << "    }\n";
    }
    // A stream that failed in the lines above starts the lists off as failed, so none is
    // attempted. The last check also covers the closing brace.
    bool failed = out.fail();
    WriteKind(group.polygons, "POLYGONS", out, failed);
    WriteKind(group.texturedPolygons, "TEXTURED_POLYGONS", out, failed);
    WriteKind(group.triangleStrips, "TRIANGLE_STRIPS", out, failed);
    WriteKind(group.texturedTriangleStrips, "TEXTURED_TRIANGLE_STRIPS", out, failed);
    WriteKind(group.lines, "LINES", out, failed);
    if (!failed) out << "  }\n";
    if (failed || out.fail()) KtAddError(status, kWriteFailed);
}

void KaWriteMDGeometry(const KaMDGeometry& geometry, std::ostream& out, bool writeBones, KtStatus* status) {
    // Every name is judged before any of the section is written.
    if (!KaMDCheckWritable(status, geometry.bodyName, "GEOMETRY", geometry.bodyName, "BODY") ||
        !KaMDCheckWritable(status, geometry.verticesName, "GEOMETRY", geometry.bodyName, "VERTICES"))
        return;
    for (KtListIterator<KaMDMaterialGroup*> it(geometry.materialGroups); !it.atEnd(); it.next()) {
        const KaMDMaterialGroup* group = *it.data();
        // The same condition as in the writing loop below, and the two have to stay alike: a group
        // that is not written must not have the section refused because of its name. With bones
        // written, a group without primitives is kept.
        if (!group || (!writeBones && !group->hasPrimitives())) continue;
        if (!KaMDWritableValue(group->materialName)) {
            KaMDRefuseInner(status, "MATERIAL_GROUP", "GEOMETRY", geometry.bodyName, "MATERIAL");
            return;
        }
    }
    out << "GEOMETRY {\n";
    if (!geometry.bodyName.isNull()) out << "  BODY: " << KaMDValue{geometry.bodyName} << '\n';
    if (!geometry.verticesName.isNull()) out << "  VERTICES: " << KaMDValue{geometry.verticesName} << '\n';
    if (out.fail()) {
        KtAddError(status, kWriteFailed);
        return;
    }
    if (geometry.textureCoordinates.count() > 0) {
        out << "  TEXTURE_COORDINATES {\n";
        const auto coordinate = [&geometry](KaMDNumberOut& numbers, int i) {
            numbers.line("    ", geometry.textureCoordinates[i].u, geometry.textureCoordinates[i].v);
        };
        if (!KaMDWriteLines(out, geometry.textureCoordinates.count(), coordinate)) {
            KtAddError(status, kWriteFailed);
            return;
        }
        out << "  }\n";
    }
    for (KtListIterator<KaMDMaterialGroup*> it(geometry.materialGroups); !it.atEnd(); it.next()) {
        const KaMDMaterialGroup* group = *it.data();
        if (!group || (!writeBones && !group->hasPrimitives())) continue;
        // Marks the given status, not the global one, so that errors from the group writer are
        // seen wherever the caller wants them reported.
        const KtStatusMark writing(status);
        KaWriteMDMaterialGroup(*group, out, writeBones, status);
        if (writing.errorSince()) {
            KtAddError(status, kCannotWriteGroup);
            return;
        }
    }
    out << "}\n";
    if (out.fail()) KtAddError(status, kWriteFailed);
}

bool KaMDReadGeometrySection(KaModelData& data, std::istream& text, const KaMDSectionContext& context) {
    // Read in place: a large geometry is not copied into the data.
    KaMDGeometry* geometry = new KaMDGeometry;
    const KtStatusMark reading;
    // With external materials the list is null and each name is accepted. Otherwise the lookup
    // from the context is used if there is one, which saves building one per geometry.
    MaterialNames names(data.materialsExternal ? nullptr : &data.materials, context.materials);
    ReadGeometry(*geometry, text, names);
    if (reading.errorSince()) {
        if (geometry->bodyName.isNull()) {
            KtAddError(kCannotRead);
        } else {
            KtAddError(kCannotReadNamed, geometry->bodyName.c_str());
        }
        // A geometry that failed is dropped whole, and the data's list stays as it was; after
        // success the list holds the pointer.
        delete geometry;
        return false;
    }
    data.geometry.append(geometry);
    return true;
}

// Null entries are passed over, and the first geometry that fails ends the writing, so later ones
// are not attempted.
bool KaMDWriteGeometrySections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    for (int i = 0; i < data.geometry.count(); ++i)
        if (data.geometry[i] &&
            !KaMDWriteGeometrySection(*data.geometry[i], data.bodiesExternal, out, status))
            return false;
    return true;
}

bool KaMDWriteGeometrySection(const KaMDGeometry& geometry, bool bodiesExternal, std::ostream& out,
                              KtStatus* status) {
    // Bones are written only when the bodies are not external, hence the negated flag passed as
    // writeBones.
    return KaMDWriteOne(geometry, status, kCannotWrite, [&](const KaMDGeometry& record) {
        // With bodies external a geometry without primitives says nothing.
        if (!bodiesExternal || record.hasPrimitives())
            KaWriteMDGeometry(record, out, !bodiesExternal, status);
    });
}
