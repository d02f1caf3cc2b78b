#include "modelfile/KaModelDataFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "modelfile/KaMDSectionsBody.h"
#include "modelfile/KaMergeModelData.h"
#include "modelfile/KaVertexSetName.h"
#include "toolkit/core/KtShiftedIntSet.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/core/KtTreeTeardown.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtIncludeGuard.h"

// Reading by path and KaResolveModelIncludes, which read each other's
// files: every include is read before anything is merged, so a file that
// cannot be read leaves the including data as it was.
//
// The includes are followed with a stack of their own rather than a call
// per level, so a chain of any depth ends. Each file becomes a node that
// keeps its own records and the nodes of its includes with their offsets
// and suffixes; a merge is judged on indexes that each node keeps (body ids
// under a pending shift, hashes of body names under pending suffixes, the
// material names, the names that refer to no body of their own file), the
// smaller side walked and poured into the larger, and the records of every
// level move into the outermost data once, at the end, each renamed and
// shifted by what the levels above it add. That is what merging each file
// into the one above would give as long as those merges rename no material,
// clash in nothing and make no name refer to a body it did not refer to
// before; a merge where that cannot be told so makes the two sides whole and
// is done by KaModelDataMerger, so its messages and results are its own.

namespace {

const char kCannotOpen[] = "Unable to open '%s'.";
const char kCannotRead[] = "Unable to read '%s'.";
const char kIncludeCycle[] = "Include cycle: '%s' is already being read.";
const char kNotRegular[] = "'%s' is not a regular file.";
const char kCannotInclude[] = "Unable to include sub-model.";
const char kCannotIncludeFile[] = "Unable to include file ";
const char kBadSuffix[] =
    "INCLUDE \"%s\" cannot be resolved: its BODY_NAME_SUFFIX \"%s\" would give body \"%s\" the name \"%s\", "
    "which a model file cannot hold.";

const char* Text(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

// The files being read with their includes resolved, outermost first,
// across every nested read: a file met again on the chain would include
// itself without end.
KtIncludeGuard& ReadingChain() {
    static KtIncludeGuard chain;
    return chain;
}

// The text of the file alone, its includes left as records. With `enter`
// the file goes on the reading chain and stays there when this succeeds;
// the caller takes it off with LeaveFile once its includes are resolved.
// A device or a named pipe would block the reading or never end it, so
// only a regular file is opened.
bool ReadFileText(KaModelData& data, const char* path, bool enter) {
    if (!KtCheckRegularInput(path, kNotRegular)) return false;
    KtCompIFStream in;
    const KtStatusMark opening;
    in.open(path, &KtGlobalStatus);
    if (opening.errorSince()) return false;
    if (!in.is_open() || in.fail()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    if (enter && !ReadingChain().enter(KtCompressedInputName(path).c_str())) {
        in.close();
        KtAddError(kIncludeCycle, path);
        return false;
    }
    bool ok = KaReadModelDataWithHeader(data, in, KaModelFileImageFolder(path), false, KtStr(path));
    // A compressed file is judged whole, also when the text stopped at END:
    // a cut or corrupt file fails here even when what came through parsed.
    // It is closed before its includes are read, so a deep chain of
    // includes holds no file open.
    if (!(ok ? in.finish() : in.close())) ok = false;
    if (!ok) {
        if (enter) ReadingChain().leave();
        KtAddError(kCannotRead, path);
    }
    return ok;
}

// The end of a read whose file went on the chain.
bool LeaveFile(const char* path, bool ok) {
    ReadingChain().leave();
    if (!ok) KtAddError(kCannotRead, path);
    return ok;
}

// ---- indexes

// Hashes of names, each the polynomial hash of the name's bytes modulo the
// prime 2^61 - 1. Appending a text to every name maps each hash by the same
// affine map, so the set keeps the hashes as they were put in with the map
// that turns them into the names' hashes today, and a suffix for all names
// costs as little as one. Two names with one hash are taken for one name,
// which only ever sends a merge to KaModelDataMerger.
class NameHashes {
public:
    static uint64_t of(const KtStr& name) {
        uint64_t h = 0;
        for (int i = 0; i < name.length(); ++i)
            h = Add(Mul(h, kBase), static_cast<unsigned char>(name[i]) + 1u);
        return h;
    }

    bool holds(uint64_t hash) const { return m_raw.count(raw(hash)) != 0; }
    void add(uint64_t hash) { m_raw.insert(raw(hash)); }
    size_t size() const { return m_raw.size(); }

    // Every name gets `suffix` appended.
    void append(const KtStr& suffix) {
        const uint64_t power = Power(kBase, static_cast<uint64_t>(suffix.length()));
        const uint64_t inverse = Power(Inverse(kBase), static_cast<uint64_t>(suffix.length()));
        m_scale = Mul(m_scale, power);
        m_shift = Add(Mul(m_shift, power), of(suffix));
        m_unscale = Mul(m_unscale, inverse);
    }

    // Whether a name of `a` is one of `b`; the smaller set is walked.
    static bool meet(const NameHashes& a, const NameHashes& b) {
        const NameHashes& small = a.size() <= b.size() ? a : b;
        const NameHashes& large = a.size() <= b.size() ? b : a;
        for (uint64_t r : small.m_raw)
            if (large.holds(small.cooked(r))) return true;
        return false;
    }

    // The names of `from` join `into`; the smaller set is poured into the
    // larger, so that no hash moves more often than the sets double.
    static void unite(NameHashes& into, NameHashes&& from) {
        if (into.size() < from.size()) std::swap(into, from);
        for (uint64_t r : from.m_raw) into.add(from.cooked(r));
        from.m_raw.clear();
    }

private:
    static const uint64_t kPrime = (uint64_t(1) << 61) - 1;
    static const uint64_t kBase = 1000003;

    static uint64_t Mul(uint64_t a, uint64_t b) {
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        const uint64_t low = static_cast<uint64_t>(p & kPrime);
        const uint64_t high = static_cast<uint64_t>(p >> 61);
        const uint64_t sum = low + high;
        return sum >= kPrime ? sum - kPrime : sum;
    }
    static uint64_t Add(uint64_t a, uint64_t b) {
        const uint64_t sum = a + b;
        return sum >= kPrime ? sum - kPrime : sum;
    }
    static uint64_t Power(uint64_t base, uint64_t exponent) {
        uint64_t result = 1;
        for (; exponent; exponent >>= 1) {
            if (exponent & 1) result = Mul(result, base);
            base = Mul(base, base);
        }
        return result;
    }
    static uint64_t Inverse(uint64_t a) { return Power(a, kPrime - 2); }

    uint64_t cooked(uint64_t r) const { return Add(Mul(r, m_scale), m_shift); }
    uint64_t raw(uint64_t hash) const { return Mul(Add(hash, kPrime - m_shift), m_unscale); }

    std::unordered_set<uint64_t> m_raw;
    uint64_t m_scale = 1, m_shift = 0, m_unscale = 1;
};

// The part of a vertex-set name that renaming a body can change: the name
// without the suffix, when the name ends in it.
bool VertexSetBody(const KtStr& name, KtStr& body) {
    if (name.isNull() || name.length() < KaVertexSetSuffixLength || !name.endsWith(KaVertexSetSuffix))
        return false;
    body = name.left(name.length() - KaVertexSetSuffixLength);
    return true;
}

// Calls `use` with every name of the data that a renaming of bodies may
// change: parents, the bodies of geometry and flex effects, the body parts
// of vertex-set names.
template <class Use>
void ForEachBodyReference(const KaModelData& data, Use use) {
    KtStr body;
    for (int i = 0; i < data.bodies.count(); ++i)
        if (data.bodies[i] && !data.bodies[i]->parentName.isNull()) use(data.bodies[i]->parentName);
    for (int i = 0; i < data.geometry.count(); ++i) {
        const KaMDGeometry* g = data.geometry[i];
        if (!g) continue;
        if (!g->bodyName.isNull()) use(g->bodyName);
        if (VertexSetBody(g->verticesName, body)) use(body);
    }
    for (int i = 0; i < data.vertices.count(); ++i) {
        const KaMDVertices* v = data.vertices[i];
        if (!v) continue;
        if (VertexSetBody(v->name, body)) use(body);
        for (KtListIterator<KaMDFlexVEffects*> it(v->effects.flexEffects); !it.atEnd(); it.next())
            if (*it.data() && !(*it.data())->bodyName.isNull()) use((*it.data())->bodyName);
    }
}

std::unordered_set<std::string> BodyNames(const KaModelData& data) {
    std::unordered_set<std::string> names;
    for (int i = 0; i < data.bodies.count(); ++i)
        if (data.bodies[i] && !data.bodies[i]->name.isNull()) names.insert(data.bodies[i]->name.c_str());
    return names;
}

// ---- the include tree

class Node;

struct Include {
    std::unique_ptr<Node> node;
    int bodyIdOffset = 0;
    KtStr bodyNameSuffix;
    KtStr fileName;
    // Whether the include brings a named body, its own or one its own
    // includes bring.
    bool bringsBody = false;
};

// One file's model data with the includes merged into it so far.
class Node {
public:
    // The outermost data, which stays the caller's.
    explicit Node(KaModelData& data) : m_data(&data) {}
    // An included file's data, held here.
    Node() : m_owned(new KaModelData), m_data(m_owned.get()) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // The nodes below are taken apart one by one: a chain of any depth.
    ~Node() {
        KtTearDownChildren(*this, [](Node& node, std::vector<std::unique_ptr<Node>>& children) {
            for (Include& include : node.m_parts) children.push_back(std::move(include.node));
            node.m_parts.clear();
        });
    }

    KaModelData& data() { return *m_data; }

    // The name the first named body this node brings has here, with the
    // suffixes of the levels between; null when it brings none. Built once,
    // for a message: a deep chain is walked, not copied per level.
    KtStr firstBodyName() const;

    // Merges the include into this node, as KaModelDataMerger would merge
    // the include's data, whole, into this node's data, whole.
    void merge(Include include) {
        if (!m_merger && fastMerge(include)) return;
        if (!m_merger) {
            makeWhole();
            m_merger.reset(new KaModelDataMerger(*m_data));
        }
        include.node->makeWhole();
        m_merger->mergeOwned(include.node->data(), include.bodyIdOffset, Text(include.bodyNameSuffix));
    }

    // Once every include is merged: the indexes of a node that a merger
    // made whole are taken anew when they are needed.
    void merged() {
        if (!m_merger) return;
        m_merger.reset();
        m_stocked = false;
    }

    // Moves the records of the includes into this node's data, after its
    // own, renamed and shifted by every level between them and this node.
    void makeWhole();

private:
    void takeStock();
    bool fastMerge(Include& include);

    std::unique_ptr<KaModelData> m_owned;
    KaModelData* m_data;
    std::vector<Include> m_parts;
    std::unique_ptr<KaModelDataMerger> m_merger;

    bool m_stocked = false;
    // A body or material without a name, or two materials of one name: a
    // merge looks such records up by name.
    bool m_irregular = false;
    // A name that refers to no body of its own file is the name of a body
    // of this node: a renaming of this node's bodies would carry it along.
    bool m_captures = false;
    KtShiftedIntSet m_ids;
    NameHashes m_bodies;
    NameHashes m_materials;
    NameHashes m_references;
};

void Node::takeStock() {
    if (m_stocked) return;
    m_stocked = true;
    m_irregular = m_captures = false;
    m_ids = KtShiftedIntSet();
    m_bodies = NameHashes();
    m_materials = NameHashes();
    m_references = NameHashes();
    const KaModelData& data = *m_data;
    for (int i = 0; i < data.bodies.count(); ++i) {
        const KaMDBody* body = data.bodies[i];
        if (!body) continue;
        if (body->name.isNull()) m_irregular = true;
        m_bodies.add(NameHashes::of(body->name));
        if (!body->id.unset) m_ids.insert(body->id.value);
    }
    for (int i = 0; i < data.materials.count(); ++i) {
        const KaMDMaterial* material = data.materials[i];
        if (!material) continue;
        const uint64_t hash = NameHashes::of(material->name);
        if (material->name.isNull() || m_materials.holds(hash)) m_irregular = true;
        m_materials.add(hash);
    }
    const std::unordered_set<std::string> own = BodyNames(data);
    ForEachBodyReference(data, [&](const KtStr& name) {
        if (!own.count(name.c_str())) m_references.add(NameHashes::of(name));
    });
}

bool Node::fastMerge(Include& include) {
    Node& sub = *include.node;
    takeStock();
    sub.takeStock();
    const bool renames = !include.bodyNameSuffix.isNull() && include.bodyNameSuffix.length() > 0;
    if (m_irregular || sub.m_irregular || (renames && sub.m_captures)) return false;
    if (NameHashes::meet(m_materials, sub.m_materials)) return false;
    const long long offset = include.bodyIdOffset;
    if (!sub.m_ids.empty() && (sub.m_ids.min() + offset < 1 || sub.m_ids.max() + offset > KaMaxBodyId ||
                               KtShiftedIntSet::meet(m_ids, sub.m_ids, offset)))
        return false;
    // The include is used up either way: a merge by KaModelDataMerger makes
    // it whole from its records, not from these indexes.
    if (renames) sub.m_bodies.append(include.bodyNameSuffix);
    if (NameHashes::meet(m_bodies, sub.m_bodies)) return false;
    // The suffix may have given a body the name that a name of the include
    // already held.
    m_captures = m_captures || sub.m_captures ||
                 (renames && NameHashes::meet(sub.m_references, sub.m_bodies)) ||
                 NameHashes::meet(m_references, sub.m_bodies) || NameHashes::meet(sub.m_references, m_bodies);
    KtShiftedIntSet::unite(m_ids, std::move(sub.m_ids), offset);
    NameHashes::unite(m_bodies, std::move(sub.m_bodies));
    NameHashes::unite(m_materials, std::move(sub.m_materials));
    NameHashes::unite(m_references, std::move(sub.m_references));
    m_parts.push_back(std::move(include));
    return true;
}

KtStr Node::firstBodyName() const {
    std::vector<const KtStr*> suffixes;
    for (const Node* node = this; node;) {
        const KaModelData& data = *node->m_data;
        for (int i = 0; i < data.bodies.count(); ++i) {
            if (!data.bodies[i] || data.bodies[i]->name.isNull()) continue;
            std::string name = data.bodies[i]->name.c_str();
            for (auto suffix = suffixes.rbegin(); suffix != suffixes.rend(); ++suffix) name += Text(**suffix);
            return KtStr(name.c_str());
        }
        const Node* next = nullptr;
        for (const Include& part : node->m_parts) {
            if (!part.bringsBody) continue;
            suffixes.push_back(&part.bodyNameSuffix);
            next = part.node.get();
            break;
        }
        node = next;
    }
    return KtStr();
}

// Moves the records, null slots skipped, to the end of the other array; the
// first is left empty.
template <class T>
void MoveRecords(KtDArray<T*>& from, KtDArray<T*>& to) {
    for (int i = 0; i < from.count(); ++i)
        if (from[i]) to.append(from[i]);
    from.setSize(0);
}

// Renames and shifts the records of one file's data as the merges above it
// would, then moves them into `into`. A name that refers to a body of the
// file follows that body's new name; no other name changes.
void MoveShifted(KaModelData& data, long long offset, const KtStr& suffix, KaModelData& into) {
    if (suffix.length() > 0) {
        const std::unordered_set<std::string> own = BodyNames(data);
        auto follow = [&](KtStr& name) {
            if (!name.isNull() && own.count(name.c_str())) name = name + suffix;
        };
        auto followSet = [&](KtStr& name) {
            KtStr body;
            if (VertexSetBody(name, body) && own.count(body.c_str()))
                name = body + suffix + KaVertexSetSuffix;
        };
        for (int i = 0; i < data.bodies.count(); ++i) {
            KaMDBody* b = data.bodies[i];
            if (!b) continue;
            follow(b->parentName);
            follow(b->name);
        }
        for (int i = 0; i < data.geometry.count(); ++i) {
            KaMDGeometry* g = data.geometry[i];
            if (!g) continue;
            follow(g->bodyName);
            followSet(g->verticesName);
        }
        for (int i = 0; i < data.vertices.count(); ++i) {
            KaMDVertices* v = data.vertices[i];
            if (!v) continue;
            followSet(v->name);
            for (KtListIterator<KaMDFlexVEffects*> it(v->effects.flexEffects); !it.atEnd(); it.next())
                if (*it.data()) follow((*it.data())->bodyName);
        }
    }
    if (offset != 0) {
        for (int i = 0; i < data.bodies.count(); ++i)
            if (data.bodies[i] && !data.bodies[i]->id.unset)
                data.bodies[i]->id.value = static_cast<int>(data.bodies[i]->id.value + offset);
    }
    MoveRecords(data.materials, into.materials);
    MoveRecords(data.bodies, into.bodies);
    MoveRecords(data.geometry, into.geometry);
    MoveRecords(data.vertices, into.vertices);
    MoveRecords(data.sliderGroups, into.sliderGroups);
}

void Node::makeWhole() {
    struct Step {
        Node* node;
        long long offset;
        KtStr suffix;
    };
    // Depth first, each file's records before those of its includes, as
    // the merges would have appended them.
    std::vector<Step> steps;
    for (auto part = m_parts.rbegin(); part != m_parts.rend(); ++part)
        steps.push_back({part->node.get(), part->bodyIdOffset, KtStr(Text(part->bodyNameSuffix))});
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        MoveShifted(*step.node->m_data, step.offset, step.suffix, *m_data);
        for (auto part = step.node->m_parts.rbegin(); part != step.node->m_parts.rend(); ++part)
            steps.push_back({part->node.get(), step.offset + part->bodyIdOffset,
                             KtStr(Text(part->bodyNameSuffix)) + step.suffix});
    }
    std::vector<Include> parts;
    parts.swap(m_parts);
    m_stocked = false;
}

// ---- resolving

// Whether the data, its includes read so far merged into it, holds a named
// body.
bool BringsBody(const KaModelData& data, const std::vector<Include>& includes) {
    for (int i = 0; i < data.bodies.count(); ++i)
        if (data.bodies[i] && !data.bodies[i]->name.isNull()) return true;
    for (const Include& include : includes)
        if (include.bringsBody) return true;
    return false;
}

// The suffix does harm only where it lands on a body name. The names a file
// that reads brings are names a BODY section holds, and what such a name
// followed by the suffix holds is what the suffix alone holds (the name can
// neither end in a brace nor hold a blank), so the suffix is judged alone.
// False, with the message, when the names it gives are ones the format
// refuses.
bool SuffixFits(const Include& include) {
    const KtStr& suffix = include.bodyNameSuffix;
    if (!include.bringsBody || suffix.isNull() || suffix.length() == 0 || KaMDBodyNameReads(suffix))
        return true;
    const KtStr body = include.node->firstBodyName();
    KtAddError(kBadSuffix, Text(include.fileName), Text(suffix), Text(body), Text(body + suffix));
    return false;
}

// One file whose includes are being read: the includes read so far wait
// for the merge until all of them are read.
struct Level {
    Level(Node* n, const KtStr& p) : node(n), path(p) {}

    Node* node;
    // The file, on the reading chain; null for the caller's own data.
    KtStr path;
    KtStatusMark resolving;
    int next = 0;
    std::vector<Include> read;
    Include reading;
};

// Every include of `root` read (their own includes first) and merged.
void Resolve(Node& root) {
    if (root.data().includes.count() == 0) return;
    std::vector<std::unique_ptr<Level>> levels;
    levels.emplace_back(new Level(&root, KtStr()));
    // A level that failed takes every level above it with it, each adding
    // what its own reading adds.
    auto fail = [&levels]() {
        for (;;) {
            Level& level = *levels.back();
            if (!level.path.isNull()) LeaveFile(level.path.c_str(), false);
            levels.pop_back();
            if (levels.empty()) return;
            KtAddError(kCannotInclude);
        }
    };
    while (!levels.empty()) {
        Level& level = *levels.back();
        KaModelData& data = level.node->data();
        if (level.next < data.includes.count()) {
            const KaMDInclude* record = data.includes[level.next++];
            if (!record) continue;
            Include include;
            include.node.reset(new Node);
            include.bodyIdOffset = record->bodyIdOffset;
            include.bodyNameSuffix = record->bodyNameSuffix;
            include.fileName = Text(record->fileName);
            if (!ReadFileText(include.node->data(), include.fileName.c_str(), true)) {
                KtAddError(kCannotInclude);
                fail();
                return;
            }
            Node* node = include.node.get();
            const KtStr path = include.fileName;
            level.reading = std::move(include);
            levels.emplace_back(new Level(node, path));
            continue;
        }
        const bool bringsBody = BringsBody(data, level.read);
        if (data.includes.count() > 0) {
            data.clearIncludes();
            for (Include& include : level.read) {
                // Each merge is judged by what it added itself, so one that
                // failed does not make every later one count as failed.
                const KtStatusMark merging;
                const KtStr name = include.fileName;
                level.node->merge(std::move(include));
                if (merging.errorSince()) KtAddError(KtStr(kCannotIncludeFile) + Text(name) + ".");
            }
            level.read.clear();
            level.node->merged();
        }
        const bool ok = !level.resolving.errorSince();
        if (level.path.isNull()) {
            levels.pop_back();
            continue;
        }
        if (!ok) {
            fail();
            return;
        }
        LeaveFile(level.path.c_str(), true);
        levels.pop_back();
        Level& above = *levels.back();
        above.reading.bringsBody = bringsBody;
        // Judged before anything of the level above is merged, as a read
        // that fails is.
        if (!SuffixFits(above.reading)) {
            KtAddError(kCannotInclude);
            fail();
            return;
        }
        above.read.push_back(std::move(above.reading));
    }
    root.makeWhole();
}

}  // namespace

bool KaReadModelDataFile(KaModelData& data, const char* path, bool resolveIncludes) {
    if (!ReadFileText(data, path, resolveIncludes)) return false;
    if (!resolveIncludes) return true;
    const KtStatusMark resolving;
    KaResolveModelIncludes(data);
    return LeaveFile(path, !resolving.errorSince());
}

void KaResolveModelIncludes(KaModelData& target) {
    Node root(target);
    Resolve(root);
}
