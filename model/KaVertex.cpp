#include "model/KaVertex.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "model/KaRecordFinite.h"
#include "model/KaVertexEffect.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

namespace {

const char* const kUnknownEffectType = "Unknown effect type";

// The loss of a blend effect is said once for a run of such vertices.
void WarnUnwritableEffect() {
    const KtMessage* newest = KtGlobalStatus.newest();
    if (newest && newest->isWarning() && newest->text() == kUnknownEffectType) return;
    KtAddWarning(KtStr(kUnknownEffectType));
}

// Reads an effect's data; on failure adds the kind's message, deletes the
// effect and gives null.
template <class Effect>
Effect* ReadEffect(KtNumberScan& in, const char* failure) {
    Effect* effect = new Effect;
    if (!effect->readData(in)) {
        KtAddError(KtStr(failure));
        delete effect;
        return nullptr;
    }
    return effect;
}

// Where the flex and flex2 entries of one read merge: into the first flex
// effect, and into the first flex2 effect on the entry's body. A vertex of a
// few effects is scanned as addFlexEffect and addFlex2Effect do; once it has
// more, the first of each is indexed in one pass and kept up as entries
// arrive, so that a vertex of N entries reads in time linear in N.
class MergeTargets {
public:
    explicit MergeTargets(KaVertex& vertex) : m_vertex(vertex) {}

    // An effect of a kind that never merges: taken, 1.
    int add(Ka_VertexEffect* effect) {
        m_vertex.addEffect(effect);
        return 1;
    }

    // As KaVertex::addFlexEffect.
    int add(KaVertexFlexEffect* effect) {
        if (!indexed()) return m_vertex.addFlexEffect(effect);
        if (m_flex >= 0) {
            static_cast<KaVertexFlexEffect*>(m_vertex.effects[m_flex])->weight += effect->weight;
            return 0;
        }
        m_flex = m_vertex.effects.count();
        m_vertex.addEffect(effect);
        return 1;
    }

    // As KaVertex::addFlex2Effect.
    int add(KaVertexFlex2Effect* effect) {
        if (!indexed()) return m_vertex.addFlex2Effect(effect);
        const auto found = m_flex2->emplace(effect->bodyId, m_vertex.effects.count());
        if (!found.second) {
            static_cast<KaVertexFlex2Effect*>(m_vertex.effects[found.first->second])->weight +=
                effect->weight;
            return 0;
        }
        m_vertex.addEffect(effect);
        return 1;
    }

private:
    // Below this many effects a scan costs less than an index.
    static const int kScanLimit = 16;

    // Whether the index is in use; builds it when the effects outgrow a
    // scan. Effects are only appended during a read, so an index stays
    // valid.
    bool indexed() {
        if (m_flex2) return true;
        if (m_vertex.effects.count() < kScanLimit) return false;
        m_flex2.reset(new std::unordered_map<int, int>);
        for (int i = 0; i < m_vertex.effects.count(); ++i) {
            const Ka_VertexEffect* e = m_vertex.effects[i];
            if (e->type == Ka_VertexEffect::kFlex && m_flex < 0) m_flex = i;
            if (e->type == Ka_VertexEffect::kFlex2)
                m_flex2->emplace(static_cast<const KaVertexFlex2Effect*>(e)->bodyId, i);
        }
        return true;
    }

    KaVertex& m_vertex;
    int m_flex = -1;
    // Body id to the index of its first flex2 effect; made only for a
    // vertex that outgrows a scan, so that the common one costs nothing.
    std::unique_ptr<std::unordered_map<int, int>> m_flex2;
};

// Reads the data of one entry of the given kind and adds the effect, or
// merges its weight into an earlier one (counted in `mergeCounter`); false,
// with the kind's message, when the data does not read.
template <class Effect>
bool ReadEntry(KtNumberScan& in, MergeTargets& merge, int* mergeCounter, const char* failure) {
    Effect* effect = ReadEffect<Effect>(in, failure);
    if (!effect) return false;
    if (!merge.add(effect)) {
        delete effect;
        if (mergeCounter) ++*mergeCounter;
    }
    return true;
}

}  // namespace

KaVertex::~KaVertex() {
    x = y = z = 0;
    effects.clear();
}

void KaVertex::setPoint(const float p[3]) {
    x = p[0];
    y = p[1];
    z = p[2];
}

void KaVertex::transform(const float* m) {
    const float nx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float ny = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float nz = x * m[2] + y * m[6] + z * m[10] + m[14];
    x = nx;
    y = ny;
    z = nz;
}

void KaVertex::addEffect(Ka_VertexEffect* effect) { effects.append(effect); }

void KaVertex::removeEffect(Ka_VertexEffect* effect) {
    const int n = effects.count();
    for (int i = 0; i < n; ++i) {
        if (effects[i] != effect) continue;
        effects[i] = effects[n - 1];
        effects.setSize(n - 1);
        return;
    }
}

int KaVertex::addFlexEffect(KaVertexFlexEffect* effect) {
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i]->type != Ka_VertexEffect::kFlex) continue;
        static_cast<KaVertexFlexEffect*>(effects[i])->weight += effect->weight;
        return 0;
    }
    addEffect(effect);
    return 1;
}

int KaVertex::addFlex2Effect(KaVertexFlex2Effect* effect) {
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i]->type != Ka_VertexEffect::kFlex2) continue;
        KaVertexFlex2Effect* present = static_cast<KaVertexFlex2Effect*>(effects[i]);
        if (present->bodyId != effect->bodyId) continue;
        present->weight += effect->weight;
        return 0;
    }
    addEffect(effect);
    return 1;
}

void KaVertex::replaceEffectBodyId(int from, int to) {
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i]->type != Ka_VertexEffect::kFlex2) continue;
        KaVertexFlex2Effect* e = static_cast<KaVertexFlex2Effect*>(effects[i]);
        if (e->bodyId == from) e->bodyId = to;
    }
}

void KaVertex::collectFlex2BodyIds(KtList<int>& ids) const {
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i]->type != Ka_VertexEffect::kFlex2) continue;
        const int id = static_cast<const KaVertexFlex2Effect*>(effects[i])->bodyId;
        bool known = false;
        for (KtListIterator<int> it(ids); !it.atEnd() && !known; it.next()) known = *it.data() == id;
        if (!known) ids.append(id);
    }
}

void KaVertex::normalizeFlex2Weights() {
    float sum = 0;
    for (int i = 0; i < effects.count(); ++i)
        if (effects[i]->type == Ka_VertexEffect::kFlex2)
            sum += static_cast<KaVertexFlex2Effect*>(effects[i])->weight;
    if (!(sum > 1.0f)) return;
    const float scale = 1.0f / sum;
    for (int i = 0; i < effects.count(); ++i)
        if (effects[i]->type == Ka_VertexEffect::kFlex2)
            static_cast<KaVertexFlex2Effect*>(effects[i])->weight *= scale;
}

int KaVertex::hasUniqueFlex2BodyIds() const {
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i]->type != Ka_VertexEffect::kFlex2) continue;
        const int id = static_cast<const KaVertexFlex2Effect*>(effects[i])->bodyId;
        for (int j = i + 1; j < effects.count(); ++j)
            if (effects[j]->type == Ka_VertexEffect::kFlex2 &&
                static_cast<const KaVertexFlex2Effect*>(effects[j])->bodyId == id)
                return 0;
    }
    return 1;
}

void KaVertex::reset() {
    x = y = z = 0;
    effects.clear();
}

void KaVertex::takeFrom(KaVertex& other) {
    if (this == &other) return;
    x = other.x;
    y = other.y;
    z = other.z;
    if (effects.count() == 0 && other.effects.count() == 0) return;
    effects.takeFrom(other.effects);
}

bool KaVertex::read(std::istream& in, int* mergeCounter) {
    KtNumberScan numbers(in);
    return read(numbers, mergeCounter);
}

bool KaVertex::read(KtNumberScan& in, int* mergeCounter) {
    float p[3];
    if (!in.readPoint(p)) {
        KtAddError("Unable to read x,y and z.");
        return false;
    }
    setPoint(p);
    MergeTargets merge(*this);
    for (;;) {
        int id;
        in >> id;
        if (in.fail()) {
            KtAddError("Unable to read effect type.");
            return false;
        }
        switch (id) {
            case -1:
                return true;
            case 1:
                if (!ReadEntry<KaVertexMorphL1V2Effect>(in, merge, mergeCounter,
                                                        "Unable to read morph effect."))
                    return false;
                break;
            case 0:
                if (!ReadEntry<KaVertexBulgeEffect>(in, merge, mergeCounter, "Unable to read bulge effect."))
                    return false;
                break;
            case 2:
                if (!ReadEntry<KaVertexFlexEffect>(in, merge, mergeCounter, "Unable to read flex effect."))
                    return false;
                break;
            case 3:
                if (!ReadEntry<KaVertexFlex2Effect>(in, merge, mergeCounter, "Unable to read flex2 effect."))
                    return false;
                break;
            default:
                KtAddError("Unknown vertex effect type - %d.", id);
                return false;
        }
    }
}

bool KaVertex::write(std::ostream& out) const {
    KtNumberWriter numbers(out);
    return write(numbers) && numbers.flush();
}

bool KaVertex::write(KtNumberWriter& out) const {
    out << x << "   " << y << "   " << z << "   ";
    if (out.fail()) {
        KtAddError("Unable to write x,y and z.");
        return false;
    }
    for (int i = 0; i < effects.count(); ++i) {
        const Ka_VertexEffect* e = effects[i];
        const int fileId = Ka_VertexEffect::fileIdOfType(e->type);
        if (fileId < 0) {
            WarnUnwritableEffect();
            continue;
        }
        out << fileId << " ";
        const bool written = e->writeData(out);
        out << " ";
        if (!written) {
            KtAddError("Unable to write effect.");
            return false;
        }
    }
    out << "-1\n";
    return true;
}

const char* KaVertexNotFinite(const KaVertex& vertex) {
    // Every vertex of a model passes here on each save: the point is looked
    // at in place.
    if (!(std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.z))) return "vertex";
    for (int i = 0; i < vertex.effects.count(); ++i) {
        const Ka_VertexEffect* e = vertex.effects[i];
        // An effect without a file id is left out of the record.
        if (Ka_VertexEffect::fileIdOfType(e->type) >= 0 && !KaEffectWritesFinite(*e))
            return "an effect of vertex";
    }
    return nullptr;
}

const char* KaTextureCoordsNotFinite(const KaTextureCoords& coords) {
    const float uv[2] = {coords.u, coords.v};
    return KaAllFinite(uv, 2) ? nullptr : "the texture coordinate pair of vertex";
}

int KaRemoveDuplicateVertices(KtDArray<KaVertex>& vertices, KtDArray<KaTextureCoords>* coordinates) {
    return KaDropDuplicateVertices(vertices, coordinates) > 0 ? 1 : 0;
}

int KaDropDuplicateVertices(KtDArray<KaVertex>& vertices, KtDArray<KaTextureCoords>* coordinates) {
    const int n = vertices.count();
    if (n == 0) return 0;
    // One pass keeps each vertex that differs from the last one kept, which
    // collapses every run of equal neighbours to its first vertex.
    int kept = 1;
    for (int i = 1; i < n; ++i) {
        if (KaSamePoint(vertices[i], vertices[kept - 1])) continue;
        if (i != kept) {
            vertices[kept].takeFrom(vertices[i]);
            if (coordinates) (*coordinates)[kept] = (*coordinates)[i];
        }
        ++kept;
    }
    if (KaSamePoint(vertices[0], vertices[kept - 1])) --kept;
    if (kept < n) {
        vertices.setSize(kept);
        if (coordinates) coordinates->setSize(kept);
    }
    return n - kept;
}

void KaReplaceEffectBodyIds(KtArray<KaVertex>& vertices, int from, int to) {
    for (int i = 0; i < vertices.count(); ++i) vertices[i].replaceEffectBodyId(from, to);
}

void KaReverseVertices(KtArray<KaVertex>& vertices) {
    KaVertex held;
    for (int i = 0, j = vertices.count() - 1; i < j; ++i, --j) {
        held.takeFrom(vertices[i]);
        vertices[i].takeFrom(vertices[j]);
        vertices[j].takeFrom(held);
    }
}
