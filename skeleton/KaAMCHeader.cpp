/*
 * Holds the state of a motion header and does the work around it: copying and resetting, finding
 * and editing entries and constants, writing the text and comparing two headers. The header owns
 * its skeletons, effective units and constants through raw pointers, so replacing one deletes the
 * old object and constants taken from outside are cloned. A null node or root names the global
 * entry, a rule shared by the lookups, the setters and the name mapping. The setters of default
 * offsets need effectiveUnits, so setEffectiveUnits() has to run before them.
 */
#include "skeleton/KaAMCHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaASFWriter.h"
#include "toolkit/core/KtNameMap.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtPoint.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"

// Construction, copies and reset, the header text, and the lookups and
// edits of its entries and constants; reading the text and loading its
// skeletons are the reader's (KaAMCHeaderReader.cpp).

namespace {

// Returns the first live entry of the node, or null. A null node finds the global entry, which
// setGlobalScale() and the default offset setters rely on. Entries marked deleted can still be
// linked in, so they are passed over. The entry stays owned by the list.
template <class Entry>
Entry* FindByNode(KtList<Entry>& list, const KtStr& node) {
    for (KtDLListNode* n = list.head(); n; n = n->next) {
        if (n->deleted) continue;
        Entry* e = static_cast<Entry*>(n->item);
        if (e->node == node) return e;
    }
    return nullptr;
}

// Removes the first live entry of the node. list.remove() unlinks it and hands back the item,
// which has to be deleted here; returning at once means that the loop does not step on from the
// removed list node.
template <class Entry>
bool RemoveByNode(KtList<Entry>& list, const KtStr& node) {
    for (KtDLListNode* n = list.head(); n; n = n->next) {
        if (n->deleted) continue;
        Entry* e = static_cast<Entry*>(n->item);
        if (e->node == node) {
            delete static_cast<Entry*>(list.remove(n));
            return true;
        }
    }
    return false;
}

void DeleteConstants(std::vector<KaAMCConstant*>& constants) {
    for (KaAMCConstant* c : constants) delete c;
    // Without this the vector would keep dangling pointers, and the destructor's reset() would
    // delete them again.
    constants.clear();
}

// Null slots are copied as null, so positions match the source. The target is emptied first, so
// the two must be different vectors; operator= ensures that with its self test.
void CloneConstants(std::vector<KaAMCConstant*>& to, const std::vector<KaAMCConstant*>& from) {
    DeleteConstants(to);
    for (const KaAMCConstant* c : from) to.push_back(c ? c->clone() : nullptr);
}

bool SameOrder(const KtArray<int>& a, const KtArray<int>& b) {
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

const char* const kCannotWriteFormat = "Unable to write data format.";
const char* const kCannotWriteAngle = "Unable to write angular units.";

// The stream's default floating-point output (six significant digits),
// whatever precision the stream was left with.
void WriteDefaultFloat(std::ostream& out, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    out << buf;
}

// An unknown bound is written as a word in place of its number. Both forms end in a space because
// another field follows on the :frame-range line.
void WriteFrameBound(std::ostream& out, bool unknown, float v) {
    if (unknown) {
        out << "unknown ";
        return;
    }
    KtWriteFixed(out, 4, v);
    out << " ";
}

void WriteConstants(std::ostream& out, const char* keyword, const std::vector<KaAMCConstant*>& constants) {
    if (constants.empty()) return;
    out << keyword << "\n";
    std::vector<KaAMCConstantLine> lines;
    // Constants that share name, kind and value come out as one line with several nodes, so the
    // text can have fewer lines than the list has constants: X on node a, Y on a, X on b gives X
    // with a and b, then Y.
    KaGroupAMCConstants(lines, constants);
    for (const KaAMCConstantLine& line : lines) line.write(out);
}

void WriteASFScale(std::ostream& out, const KaAMCASFScale& entry) {
    out << ":asf-scale ";
    KtWriteFixed(out, 4, entry.factor);
    if (!entry.root.isNull()) out << " " << entry.root;
    out << "\n";
    for (const KaAMCASFScale::BoneEntry& bone : entry.bones) {
        if (!bone.hasEffect()) continue;
        out << "  begin\n";
        out << "    name " << bone.name << "\n";
        if (bone.compensate == KaAMCASFScale::CompensateParent) out << "    scale-compensate parent\n";
        if (bone.compensate == KaAMCASFScale::CompensateChild) out << "    scale-compensate child\n";
        if (bone.compensate == KaAMCASFScale::CompensateBoth) out << "    scale-compensate both\n";
        for (const KaAMCASFScale::ScaleOperation* op : bone.operations) {
            if (!op) continue;
            if (op->isUniformFactor()) {
                out << "    factor ";
                WriteDefaultFloat(out, static_cast<const KaAMCASFScale::UniformFactor*>(op)->factor);
            } else {
                float x, y, z;
                if (op->isNonUniformFactor()) {
                    const auto* n = static_cast<const KaAMCASFScale::NonUniformFactor*>(op);
                    x = n->x, y = n->y, z = n->z;
                    out << "    factor ";
                } else {
                    // What is neither kind of factor is cast to Direction, so a new kind of
                    // operation needs its own branch before this cast.
                    const auto* d = static_cast<const KaAMCASFScale::Direction*>(op);
                    x = d->x, y = d->y, z = d->z;
                    out << "    direction ";
                }
                WriteDefaultFloat(out, x);
                out << " ";
                WriteDefaultFloat(out, y);
                out << " ";
                WriteDefaultFloat(out, z);
            }
            out << "\n";
        }
        out << "  end\n";
    }
}

const char* const kTypeNotString = "Value for \"%s\" must be a double quoted string.";
const char* const kNodeNotNumeric = "Expecting numeric value for \"%s\" constant \"%s\".";
const char* const kNotNumericConstant = "Expecting numeric value for constant \"%s\".";
const char* const kNodeBadBoolean = "Invalid boolean value \"%s\" for \"%s\" constant \"%s\".";
const char* const kBadBoolean = "Invalid boolean value \"%s\" for constant \"%s\".";

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

KaAMCHeader::KaAMCHeader()
    : objectTag(ObjectTag), version(1.1f), samplesPerSecond(-1.0f), sampleOffset(0), startUnknown(1),
      start(0.0f), end(0.0f), endUnknown(1), fps(0.0f), effectiveUnits(nullptr), dataFormat(FullySpecified),
      asf(nullptr), referenceASF(nullptr) {
    // reset() deletes asf, referenceASF and effectiveUnits, so the initializer list has to null
    // them before this call.
    reset();
}

// The default constructor runs first because operator= deletes what the object holds, and the
// pointers must be null by then.
KaAMCHeader::KaAMCHeader(const KaAMCHeader& other) : KaAMCHeader() { *this = other; }

KaAMCHeader::~KaAMCHeader() {
    reset();
    objectTag = 0;
}

// Returns the header to its default state and frees the objects it owns. It can run twice in a
// row, because the delete helpers null their pointers and clear their lists. A field added to the
// class needs a line here and in operator=.
void KaAMCHeader::reset() {
    preamble.reset();
    name.reset();
    documentation.reset();
    asfPath.reset();
    referenceASFText.reset();
    referenceBaseDir.reset();
    version = 1.1f;
    samplesPerSecond = -1.0f;
    sampleOffset = 0;
    dataFormat = FullySpecified;
    startUnknown = 1;
    start = 0.0f;
    end = 0.0f;
    endUnknown = 1;
    fps = 0.0f;
    timecodeSpecs.clear();
    deleteASF();
    deleteReferenceASF();
    scales.removeAll();
    asfScales.removeAll();
    translateOffsets.removeAll();
    rotateOffsets.removeAll();
    // A unit code of 0 means not given: write() leaves such a unit out, and
    // KaMakeAMCEffectiveUnits takes the skeleton's instead.
    massUnit = KaASFUnit(1.0f, 1, 0);
    lengthUnit = KaASFUnit(1.0f, 1, 0);
    angleUnit = KaASFUnit(1.0f, 1, 0);
    delete effectiveUnits;
    effectiveUnits = nullptr;
    clearConstants();
    clearConstantOverrides();
}

// Skeletons, effective units and constants are duplicated, so that both headers can delete their
// own.
KaAMCHeader& KaAMCHeader::operator=(const KaAMCHeader& other) {
    // Assigning a header to itself would otherwise delete the skeletons before copying them.
    if (this == &other) return *this;
    preamble = other.preamble;
    version = other.version;
    name = other.name;
    documentation = other.documentation;
    asfPath = other.asfPath;
    referenceASFText = other.referenceASFText;
    samplesPerSecond = other.samplesPerSecond;
    sampleOffset = other.sampleOffset;
    startUnknown = other.startUnknown;
    start = other.start;
    end = other.end;
    endUnknown = other.endUnknown;
    fps = other.fps;
    massUnit = other.massUnit;
    lengthUnit = other.lengthUnit;
    angleUnit = other.angleUnit;
    dataFormat = other.dataFormat;
    scales.removeAll();
    scales.append(other.scales);
    asfScales.removeAll();
    asfScales.append(other.asfScales);
    translateOffsets.removeAll();
    translateOffsets.append(other.translateOffsets);
    rotateOffsets.removeAll();
    rotateOffsets.append(other.rotateOffsets);
    timecodeSpecs = other.timecodeSpecs;
    deleteASF();
    if (other.asf) asf = new KaASFSkeleton(*other.asf);
    deleteReferenceASF();
    if (other.referenceASF) referenceASF = new KaASFSkeleton(*other.referenceASF);
    referenceBaseDir = other.referenceBaseDir;
    delete effectiveUnits;
    effectiveUnits = other.effectiveUnits ? new KaAMCEffectiveUnits(*other.effectiveUnits) : nullptr;
    CloneConstants(constants, other.constants);
    CloneConstants(constantOverrides, other.constantOverrides);
    return *this;
}

void KaAMCHeader::deleteASF() {
    delete asf;
    asf = nullptr;
}

void KaAMCHeader::deleteReferenceASF() {
    delete referenceASF;
    referenceASF = nullptr;
}

void KaAMCHeader::setEffectiveUnits(const KaASFSkeleton& skeleton) {
    KaAMCEffectiveUnits units;
    KaMakeAMCEffectiveUnits(units, skeleton, *this);
    if (effectiveUnits)
        *effectiveUnits = units;
    else
        effectiveUnits = new KaAMCEffectiveUnits(units);
}

void KaAMCHeader::setASF(const KaASFSkeleton& skeleton) {
    // Copied before the old one is deleted, so that the argument may be the header's own skeleton.
    KaASFSkeleton* copy = new KaASFSkeleton(skeleton);
    deleteASF();
    asf = copy;
}

void KaAMCHeader::setReferenceASF(const KaASFSkeleton& skeleton) {
    KaASFSkeleton* copy = new KaASFSkeleton(skeleton);
    deleteReferenceASF();
    referenceASF = copy;
}

void KaAMCHeader::clearConstants() { DeleteConstants(constants); }

void KaAMCHeader::clearConstantOverrides() { DeleteConstants(constantOverrides); }

// ---------------------------------------------------------------------------
// Entries

KaAMCScale* KaAMCHeader::findScale(const KtStr& node) { return FindByNode(scales, node); }
bool KaAMCHeader::removeScale(const KtStr& node) { return RemoveByNode(scales, node); }
KaAMCTranslateOffset* KaAMCHeader::findTranslateOffset(const KtStr& node) {
    return FindByNode(translateOffsets, node);
}
KaAMCRotateOffset* KaAMCHeader::findRotateOffset(const KtStr& node) {
    return FindByNode(rotateOffsets, node);
}
bool KaAMCHeader::removeTranslateOffset(const KtStr& node) { return RemoveByNode(translateOffsets, node); }
bool KaAMCHeader::removeRotateOffset(const KtStr& node) { return RemoveByNode(rotateOffsets, node); }

KaAMCASFScale* KaAMCHeader::findASFScale(const KtStr& root) {
    for (KtDLListNode* n = asfScales.head(); n; n = n->next) {
        if (n->deleted) continue;
        KaAMCASFScale* e = static_cast<KaAMCASFScale*>(n->item);
        if (e->root == root) return e;
    }
    return nullptr;
}

KaAMCASFScale* KaAMCHeader::findASFScaleOfBone(const KtStr& bone) {
    for (KtDLListNode* n = asfScales.head(); n; n = n->next) {
        if (n->deleted) continue;
        KaAMCASFScale* e = static_cast<KaAMCASFScale*>(n->item);
        if (e->findBoneEntry(bone)) return e;
    }
    return nullptr;
}

// Bone entries outlive the removal of their root's scale. A global entry with bones just gets its
// factor set to 1, and a root's entry hands its bones to the global one before it goes. For a root
// "hips" with 2 bones and no global entry, a global one is added, takes both bones, and the "hips"
// entry is deleted.
bool KaAMCHeader::removeASFScale(const KtStr& root) {
    KaAMCASFScale* entry = findASFScale(root);
    if (!entry) return false;
    if (!entry->bones.empty()) {
        if (root.isNull()) {
            entry->factor = 1.0f;
            return true;
        }
        KaAMCASFScale* global = findASFScale(KtStr());
        if (!global) {
            asfScales.append(KaAMCASFScale());
            // The list holds an item of its own, not the temporary, so the bones must be added to
            // the item found here.
            global = static_cast<KaAMCASFScale*>(asfScales.lastNode()->item);
        }
        for (const KaAMCASFScale::BoneEntry& b : entry->bones) global->bones.push_back(b);
    }
    for (KtDLListNode* n = asfScales.head(); n; n = n->next) {
        if (!n->deleted && n->item == entry) {
            delete static_cast<KaAMCASFScale*>(asfScales.remove(n));
            break;
        }
    }
    return true;
}

bool KaAMCHeader::hasASFScaleBoneEntries() const {
    for (KtListIterator<KaAMCASFScale> it(asfScales); !it.atEnd(); it.next())
        if (!it.data()->bones.empty()) return true;
    return false;
}

bool KaAMCHeader::hasASFScaleEffect() const {
    // A factor of exactly 1 has no effect. The negated == makes a NaN factor count as an effect.
    for (KtListIterator<KaAMCASFScale> it(asfScales); !it.atEnd(); it.next())
        if (!(it.data()->factor == 1.0f) || it.data()->hasBoneEffect()) return true;
    return false;
}

// The index is set on both outcomes, to -1 when nothing is found. The pointer goes into the
// vector, so it is good until timecodeSpecs is changed in size or replaced.
KaAMCTimecodeSpec* KaAMCHeader::findTimecodeSpec(const KtStr& specName, int* index) {
    for (size_t i = 0; i < timecodeSpecs.size(); ++i) {
        if (timecodeSpecs[i].name == specName) {
            if (index) *index = int(i);
            return &timecodeSpecs[i];
        }
    }
    if (index) *index = -1;
    return nullptr;
}

void KaAMCHeader::removeTimecodeSpec(const KtStr& specName) {
    int index = -1;
    if (findTimecodeSpec(specName, &index)) timecodeSpecs.erase(timecodeSpecs.begin() + index);
}

// ---------------------------------------------------------------------------
// Unit-converting setters

bool KaAMCHeader::setGlobalScale(float f) {
    // Below version 2.1 the setters of global entries do nothing, as write() puts scales and
    // offsets out from that version on. The result tells whether the header changed.
    if (version < 2.1f) return false;
    KaAMCScale* global = findScale(KtStr());
    if (!global) {
        if (f == 1.0f) return false;
        KaAMCScale entry;
        entry.factor = f;
        scales.append(entry);
        return true;
    }
    // With an entry of 2.0, f = 1.0 removes it and f = 2.00005 changes nothing, as differences up
    // to 0.0001 count as equal here.
    if (std::fabs(f - 1.0f) <= 0.0001f) {
        if (std::fabs(global->factor - 1.0f) > 0.0001f) return removeScale(KtStr());
        return false;
    }
    if (std::fabs(global->factor - f) > 0.0001f) {
        global->factor = f;
        return true;
    }
    return false;
}

bool KaAMCHeader::setDefaultTranslateOffset(const float xyz[3]) {
    // Without effective units the inches given cannot be turned into the header's length unit, so
    // the header stays as it is.
    if (version < 2.1f || !effectiveUnits) return false;
    const KaASFUnit& unit = effectiveUnits->length;
    KtPoint p(unit.fromInches(xyz[0]), unit.fromInches(xyz[1]), unit.fromInches(xyz[2]));
    KtPoint zero;
    // A zero offset is stored as no entry: an old one is removed, unless it is zero already, in
    // which case it stays and the call reports no change.
    bool isZero = p == zero;
    KaAMCTranslateOffset* entry = findTranslateOffset(KtStr());
    if (entry) {
        KtPoint old(entry->x, entry->y, entry->z);
        if (isZero) return old == zero ? false : removeTranslateOffset(KtStr());
        if (old == p) return false;
        entry->x = p.x;
        entry->y = p.y;
        entry->z = p.z;
        return true;
    }
    if (isZero) return false;
    KaAMCTranslateOffset added;
    added.x = p.x;
    added.y = p.y;
    added.z = p.z;
    translateOffsets.append(added);
    return true;
}

bool KaAMCHeader::setDefaultRotateOffset(const float rotation[3], const KtArray<int>& axisOrder) {
    if (version < 2.1f || !effectiveUnits) return false;
    const KaASFUnit& unit = effectiveUnits->angle;
    // Takes radians to the header's angle unit by the same steps as KaAMCSysVarToChannel does for
    // rotations.
    auto convert = [&unit](const float r[3]) {
        float v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = unit.multiply ? r[i] / unit.factor : r[i] * unit.factor;
            if (unit.unit == KaASFDegree) v[i] *= 57.295776f;
        }
        return KtPoint(v[0], v[1], v[2]);
    };
    KtPoint zero;
    // Zero is tested on the angles as given, because no rotation is zero in whatever unit or axis
    // order it is written.
    KtPoint given(rotation[0], rotation[1], rotation[2]);
    KaAMCRotateOffset* entry = findRotateOffset(KtStr());
    if (!entry) {
        if (given == zero) return false;
        KaAMCRotateOffset added;
        KtPoint c = convert(rotation);
        added.x = c.x;
        added.y = c.y;
        added.z = c.z;
        added.axisOrder = axisOrder;
        rotateOffsets.append(added);
        return true;
    }
    KtPoint old(entry->x, entry->y, entry->z);
    if (given == zero) return old == zero ? false : removeRotateOffset(KtStr());
    float angles[3] = {rotation[0], rotation[1], rotation[2]};
    // An entry keeps its own axis order when it is updated, so angles given in another order are
    // first rewritten for it through a rotation matrix. The counts guard the three index reads
    // from each list.
    if (!SameOrder(axisOrder, entry->axisOrder) && axisOrder.count() >= 3 && entry->axisOrder.count() >= 3) {
        // The angles for the entry's own order that give the same rotation.
        const int from[3] = {axisOrder[2], axisOrder[1], axisOrder[0]};
        // Reversed just like the other list; reversing one alone would describe a different
        // rotation.
        const int to[3] = {entry->axisOrder[2], entry->axisOrder[1], entry->axisOrder[0]};
        float m[9];
        KtEulerToMat3(m, rotation, from);
        KtMat3ToEuler(angles, to, m);
    }
    KtPoint c = convert(angles);
    if (c == old) return false;
    entry->x = c.x;
    entry->y = c.y;
    entry->z = c.z;
    return true;
}

// ---------------------------------------------------------------------------
// Names and description

void KaAMCHeader::applyNameMap(const KtNameMap& map) {
    for (KaAMCTimecodeSpec& spec : timecodeSpecs)
        for (KtStr& node : spec.nodes) node = map.map(node);
    // A null node marks the global entry and must stay null, or the entry would turn into that of
    // a named node. Items are changed in place, so pointers to them stay valid.
    for (KtDLListNode* n = scales.head(); n; n = n->next) {
        KaAMCScale* e = static_cast<KaAMCScale*>(n->item);
        if (!n->deleted && !e->node.isNull()) e->node = map.map(e->node);
    }
    for (KtDLListNode* n = asfScales.head(); n; n = n->next) {
        if (n->deleted) continue;
        KaAMCASFScale* e = static_cast<KaAMCASFScale*>(n->item);
        if (!e->root.isNull()) e->root = map.map(e->root);
        // Bones are renamed under the global entry too, since removeASFScale() can move named
        // bones there.
        for (KaAMCASFScale::BoneEntry& b : e->bones) b.name = map.map(b.name);
    }
    for (KtDLListNode* n = translateOffsets.head(); n; n = n->next) {
        KaAMCTranslateOffset* e = static_cast<KaAMCTranslateOffset*>(n->item);
        if (!n->deleted && !e->node.isNull()) e->node = map.map(e->node);
    }
    for (KtDLListNode* n = rotateOffsets.head(); n; n = n->next) {
        KaAMCRotateOffset* e = static_cast<KaAMCRotateOffset*>(n->item);
        if (!n->deleted && !e->node.isNull()) e->node = map.map(e->node);
    }
}

void KaAMCHeader::setDescription(const KaAMCDescription& d) {
    documentation.set(d.documentation);
    // With neither bound known there is no frame range, so fps goes to 0 as well and write()
    // leaves the :frame-range line out.
    if (d.startUnknown && d.endUnknown) {
        startUnknown = 1;
        endUnknown = 1;
        start = 0.0f;
        end = 0.0f;
        fps = 0.0f;
        return;
    }
    startUnknown = d.startUnknown;
    endUnknown = d.endUnknown;
    // An unknown bound leaves the old number in place; getDescription() masks it by giving 0 for a
    // bound that is unknown.
    if (!d.startUnknown) start = d.start;
    if (!d.endUnknown) end = d.end;
    fps = d.fps;
}

void KaAMCHeader::getDescription(KaAMCDescription& d) const {
    d.documentation = documentation.toKtStr();
    d.startUnknown = startUnknown;
    d.endUnknown = endUnknown;
    d.start = startUnknown ? 0.0f : start;
    d.end = endUnknown ? 0.0f : end;
    d.fps = std::max(fps, 0.0f);
}

// ---------------------------------------------------------------------------
// Constants

KaAMCConstant* KaAMCHeader::findConstant(const KtStr& constantName, const KtStr& node) {
    // The first match in list order wins, and a null node asks for a constant tied to none. The
    // table in checkConstantTypes() follows the same rule and must change with it.
    for (KaAMCConstant* c : constants)
        if (c && c->name == constantName && c->node == node) return c;
    return nullptr;
}

void KaAMCHeader::removeConstant(const KtStr& constantName, const KtStr& node) {
    for (size_t i = 0; i < constants.size(); ++i) {
        KaAMCConstant* c = constants[i];
        if (c && c->name == constantName && c->node == node) {
            // The object is deleted before its slot goes, and the loop ends here, so a later
            // constant of the same name and node stays.
            delete c;
            constants.erase(constants.begin() + long(i));
            return;
        }
    }
}

void KaAMCHeader::removeConstantWithAttributes(const KtStr& constantName, const KtStr& node) {
    // The dot is part of the prefix, so that removing "arm" leaves "armLength" alone.
    KtStr prefix = constantName + ".";
    for (size_t i = 0; i < constants.size(); ++i) {
        KaAMCConstant* c = constants[i];
        if (c && c->node == node && c->name.comparePrefix(prefix.c_str()) == 0) {
            delete c;
            constants.erase(constants.begin() + long(i));
            break;
        }
    }
    removeConstant(constantName, node);
}

KtStr KaAMCHeader::constantTypeText(const KtStr& constantName, const KtStr& node) {
    KaAMCConstant* c = findConstant(constantName + ".type", node);
    if (!c || !c->isString()) return KtStr();
    return static_cast<KaAMCStrConstant*>(c)->value;
}

// The type of a declaration comes from its own class, since "length.type" is itself a constant.
// For other constants the declared word decides: "double" is folded into "float", and an unknown
// word gives "string". Without a declaration the class decides, and a constant that is missing
// counts as "float".
KtStr KaAMCHeader::effectiveConstantType(const KtStr& constantName, const KtStr& node) {
    KaAMCConstant* c = findConstant(constantName, node);
    if (c && c->isTypeDeclaration()) return c->isString() ? KtStr("string") : KtStr("float");
    KtStr declared = constantTypeText(constantName, node);
    if (!declared.isNull()) {
        if (declared == "float" || declared == "double") return KtStr("float");
        if (declared == "boolean") return KtStr("boolean");
        if (declared == "int") return KtStr("int");
        return KtStr("string");
    }
    return c && c->isString() ? KtStr("string") : KtStr("float");
}

namespace {

void CollectNodes(std::vector<KtStr>& out, const std::vector<KaAMCConstant*>& constants) {
    // The set drops duplicates and sorts, so nodes are appended in set order and not in list
    // order; what out already holds is kept.
    std::set<KtStr> nodes;
    for (const KaAMCConstant* c : constants)
        if (c && !c->node.isNull()) nodes.insert(c->node);
    out.insert(out.end(), nodes.begin(), nodes.end());
}

}  // namespace

void KaAMCHeader::collectConstantNodes(std::vector<KtStr>& out) const { CollectNodes(out, constants); }

void KaAMCHeader::collectOverrideNodes(std::vector<KtStr>& out) const {
    CollectNodes(out, constantOverrides);
}

// Adds a clone of each constant whose name and node are not yet present. Where one is present, two
// texts are combined, while a pair with a number in it keeps the present value. With replace the
// source text wins; otherwise the texts are joined, so "a" and "b" give "a|b".
void KaAMCHeader::mergeConstants(const std::vector<KaAMCConstant*>& src, bool replace) {
    for (const KaAMCConstant* c : src) {
        if (!c) continue;
        KaAMCConstant* e = findConstant(c->name, c->node);
        if (!e) {
            constants.push_back(c->clone());
            continue;
        }
        if (!e->isString() || !c->isString()) continue;
        KaAMCStrConstant* es = static_cast<KaAMCStrConstant*>(e);
        const KaAMCStrConstant* cs = static_cast<const KaAMCStrConstant*>(c);
        if (replace) {
            es->value = cs->value;
            es->node = cs->node;
            continue;
        }
        // Joining the words of two declarations, "int" and "string" for example, would name no
        // type, so the present word stays.
        if (e->isTypeDeclaration()) continue;
        // A text declared as something other than "string" must remain a single value: a boolean
        // joined to "yes|no" would fail checkConstantTypes().
        KtStr declared = constantTypeText(e->name, e->node);
        if (!declared.isNull() && declared != "string") continue;
        es->value = es->value + "|" + cs->value;
    }
}

void KaAMCHeader::removeConstantsOfNode(const KtStr& node) {
    // Null slots are kept, along with the order of the rest. A null node removes the constants
    // that are tied to no node.
    std::vector<KaAMCConstant*> kept;
    for (KaAMCConstant* c : constants) {
        if (c && c->node == node)
            delete c;
        else
            kept.push_back(c);
    }
    constants.swap(kept);
}

void KaAMCHeader::replaceConstantsOfNode(const std::vector<KaAMCConstant*>& src, const KtStr& node) {
    // The source is read after this deletion, so it must not point at constants of this header for
    // that node. The clones keep the node they carry, whatever node was asked for.
    removeConstantsOfNode(node);
    for (const KaAMCConstant* c : src) constants.push_back(c ? c->clone() : nullptr);
}

void KaAMCHeader::removeConstantOverride(const KtStr& constantName, const KtStr& node) {
    // Rebuilding the list takes out duplicates too, where removeConstant() stops at the first
    // match.
    std::vector<KaAMCConstant*> kept;
    for (KaAMCConstant* c : constantOverrides) {
        if (c && c->name == constantName && c->node == node)
            delete c;
        else
            kept.push_back(c);
    }
    constantOverrides.swap(kept);
}

void KaMakeAMCEffectiveUnits(KaAMCEffectiveUnits& out, const KaASFSkeleton& skeleton,
                             const KaAMCHeader& header) {
    // The units are chosen one by one, so a header that gives an angle unit alone still takes
    // length and mass from the skeleton.
    out.length = header.lengthUnit.unit != 0 ? header.lengthUnit : skeleton.header.length;
    out.angle = header.angleUnit.unit != 0 ? header.angleUnit : skeleton.header.angle;
    out.mass = header.massUnit.unit != 0 ? header.massUnit : skeleton.header.mass;
}

// ---------------------------------------------------------------------------
// Constant type checks

bool KaAMCHeader::checkConstantTypes() {
    // The first constant of each (name, node), as findConstant would find
    // it, looked up without searching the whole list for every declaration.
    std::map<std::tuple<std::string, bool, std::string>, KaAMCConstant*> firstOf;
    // emplace keeps the first constant of a key, which makes the same choice as findConstant().
    // The bool sets a null node apart from an empty one, as both turn into "" in the text part.
    for (KaAMCConstant* c : constants)
        if (c && !c->name.isNull())
            firstOf.emplace(std::make_tuple(std::string(c->name.c_str()), !c->node.isNull(),
                                            std::string(c->node.isNull() ? "" : c->node.c_str())),
                            c);
    for (const KaAMCConstant* c : constants) {
        if (!c || !c->isTypeDeclaration()) continue;
        // The declaration itself has to be a text; a number there ends the check. True means that
        // an error was reported, and the search stops at the first one.
        if (!c->isString()) {
            KtAddError(kTypeNotString, c->name.c_str());
            return true;
        }
        KtStr base = c->declaredName();
        if (base.length() == 0) continue;
        auto found = firstOf.find(std::make_tuple(std::string(base.c_str()), !c->node.isNull(),
                                                  std::string(c->node.isNull() ? "" : c->node.c_str())));
        KaAMCConstant* b = found == firstOf.end() ? nullptr : found->second;
        // A declaration whose constant is missing or holds a number is accepted; what follows
        // looks at texts.
        if (!b || !b->isString()) continue;
        KtStr declared = static_cast<const KaAMCStrConstant*>(c)->value;
        KtStr value = static_cast<const KaAMCStrConstant*>(b)->value;
        // The constant is known to be a text by now, so it cannot have a numeric type whatever it
        // says: a text "12" declared "int" fails as well.
        if (declared == "int" || declared == "float" || declared == "double") {
            if (!c->node.isNull())
                KtAddError(kNodeNotNumeric, c->node.c_str(), base.c_str());
            else
                KtAddError(kNotNumericConstant, base.c_str());
            return true;
        }
        // Four words pass as a boolean, so a text "1" is refused.
        if (declared == "boolean" && value != "true" && value != "false" && value != "yes" && value != "no") {
            if (!c->node.isNull())
                KtAddError(kNodeBadBoolean, value.isNull() ? "" : value.c_str(), c->node.c_str(),
                           base.c_str());
            else
                KtAddError(kBadBoolean, value.isNull() ? "" : value.c_str(), base.c_str());
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Writing

void KaAMCHeader::write(std::ostream& out, KtStatus* status) const {
    if (!preamble.unset) out << preamble.value;
    // From version 2.1 on the name, units, offsets and constants are written; version 1.1 gets a
    // plain angle keyword after the data format instead of a :units block.
    bool v2 = version >= 2.1f;
    if (v2) {
        out << ":version ";
        KtWriteFixed(out, 2, version);
        out << "\n";
        if (!name.unset) out << ":name " << name.value << "\n";
        if (!asfPath.unset) {
            KtStr path(asfPath.value.c_str());
            out << ":asf " << KtCollapsedEnvPath(path, KtDataDirVariableName()) << "\n";
        }
    }
    if (samplesPerSecond > 0.0f) {
        out << ":samples-per-second ";
        WriteDefaultFloat(out, samplesPerSecond);
        out << "\n";
    }
    if (v2 && sampleOffset != 0) out << ":sample-offset " << sampleOffset << "\n";
    // Effective units win over the header's own, so units taken from a skeleton are written as if
    // the header had given them.
    const KaASFUnit& mass = effectiveUnits ? effectiveUnits->mass : massUnit;
    const KaASFUnit& length = effectiveUnits ? effectiveUnits->length : lengthUnit;
    const KaASFUnit& angle = effectiveUnits ? effectiveUnits->angle : angleUnit;
    if (v2) {
        // The rate decides whether a frame range is written: an fps of 0 drops the line even when
        // both bounds are known.
        if (fps > 0.0f) {
            out << ":frame-range ";
            WriteFrameBound(out, startUnknown, start);
            WriteFrameBound(out, endUnknown, end);
            KtWriteFixed(out, 4, fps);
            out << "\n";
        }
        if (!documentation.unset) KaWriteDocumentation(out, KtStr(documentation.value.c_str()));
        if (mass.unit != 0 || length.unit != 0 || angle.unit != 0) {
            out << ":units\n";
            if (mass.unit != 0) {
                out << "  ";
                mass.writeMass(out);
                out << "\n";
            }
            if (length.unit != 0) {
                out << "  ";
                length.writeLength(out, nullptr);
                out << "\n";
            }
            if (angle.unit != 0) {
                out << "  ";
                angle.writeAngle(out);
                out << "\n";
            }
        }
        if (!timecodeSpecs.empty()) {
            out << ":timecode-specification\n";
            for (const KaAMCTimecodeSpec& spec : timecodeSpecs) {
                out << "  ";
                spec.write(out);
                out << "\n";
            }
        }
        for (KtListIterator<KaAMCScale> it(scales); !it.atEnd(); it.next()) {
            out << ":scale ";
            KtWriteFixed(out, 4, it.data()->factor);
            if (!it.data()->node.isNull()) out << " " << it.data()->node;
            out << "\n";
        }
        for (KtListIterator<KaAMCRotateOffset> it(rotateOffsets); !it.atEnd(); it.next()) {
            const KaAMCRotateOffset& e = *it.data();
            out << ":rotate-offset ";
            KtWriteFloat(out, e.x) << " ";
            KtWriteFloat(out, e.y) << " ";
            KtWriteFloat(out, e.z) << " ";
            KaWriteAxisOrder(out, e.axisOrder);
            if (!e.node.isNull()) out << " " << e.node;
            out << "\n";
        }
        for (KtListIterator<KaAMCTranslateOffset> it(translateOffsets); !it.atEnd(); it.next()) {
            const KaAMCTranslateOffset& e = *it.data();
            out << ":translate-offset ";
            KtWriteFloat(out, e.x) << " ";
            KtWriteFloat(out, e.y) << " ";
            KtWriteFloat(out, e.z);
            if (!e.node.isNull()) out << " " << e.node;
            out << "\n";
        }
    }
    for (KtListIterator<KaAMCASFScale> it(asfScales); !it.atEnd(); it.next())
        if (it.data()->hasEffect()) WriteASFScale(out, *it.data());
    out << (dataFormat == FullySpecifiedByChannel ? ":fully-specified-by-channel\n" : ":fully-specified\n");
    // A failed stream stays failed, so this test also catches errors of the writes before the
    // format line. The rest of the header is then left unwritten.
    if (!out) {
        KtAddError(status, kCannotWriteFormat);
        return;
    }
    // The constructor and reset() store this same 1.1f, so the exact comparison holds for a header
    // left at its default version.
    if (version == 1.1f) {
        out << (angle.unit == KaASFDegree ? ":degrees\n" : ":radians\n");
        if (!out) {
            KtAddError(status, kCannotWriteAngle);
            return;
        }
    }
    if (!v2) return;
    if (referenceASF) {
        out << ":asf-reference-begin\n";
        KaWriteASF(*referenceASF, out);
        out << ":asf-reference-end\n";
    }
    WriteConstants(out, ":const", constants);
    WriteConstants(out, ":const-override", constantOverrides);
    out << ":samples\n";
}

// ---------------------------------------------------------------------------
// Comparison of two headers, kind by kind

namespace {

bool SameText(const KaOptionalString& a, const KaOptionalString& b) {
    // Two unset texts are equal, but an unset one and an empty one are not.
    if (a.unset || b.unset) return a.unset == b.unset;
    return a.value == b.value;
}

bool SameUnit(const KaASFUnit& a, const KaASFUnit& b) {
    return a.factor == b.factor && a.multiply == b.multiply && a.unit == b.unit;
}

bool SameSpec(const KaAMCTimecodeSpec& a, const KaAMCTimecodeSpec& b) {
    return a.name == b.name && a.rateUnknown == b.rateUnknown && a.rate == b.rate &&
           a.dropFrameUnknown == b.dropFrameUnknown && a.dropFrame == b.dropFrame && a.nodes == b.nodes;
}

bool SameConstants(const std::vector<KaAMCConstant*>& a, const std::vector<KaAMCConstant*>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i]->name == b[i]->name) || !(a[i]->node == b[i]->node)) return false;
    return true;
}

// Both directions of an offset or scale list: `differ` and `neutral` tell
// which kind of the pair applies.
template <class List, class Fn>
void CompareBothWays(bool& differ, bool& neutral, const List& a, const List& b, Fn fn) {
    // Both calls get the same two flags, so fn may set them but must not clear them, or the second
    // call would wipe out what the first one found.
    differ = neutral = false;
    fn(differ, neutral, a, b);
    fn(differ, neutral, b, a);
}

}  // namespace

void KaAMCHeader::allDifferences(KtDArray<Difference>& out) {
    // Steps through the enumerators by number, so a new kind has to lie between these two, without
    // gaps.
    for (int k = PreambleDiffers; k <= ConstantOverridesDiffer; ++k) out.append(Difference(k));
}

void KaAMCHeader::compare(KtDArray<Difference>& out, const KaAMCHeader& o) const {
    // What out held before is dropped, while allDifferences() appends. A kind is added at most
    // once, in the order of the tests below.
    out.setSize(0);
    auto add = [&out](bool differs, Difference kind) {
        if (differs) out.append(kind);
    };
    add(!SameText(preamble, o.preamble), PreambleDiffers);
    add(version != o.version, VersionDiffers);
    add(!SameText(name, o.name), NameDiffers);
    add(!SameText(documentation, o.documentation), DocumentationDiffers);
    add(!SameText(asfPath, o.asfPath), ASFPathDiffers);
    add(!SameText(referenceASFText, o.referenceASFText), ReferenceASFTextDiffers);
    add(samplesPerSecond != o.samplesPerSecond, SamplesPerSecondDiffers);
    add(sampleOffset != o.sampleOffset, SampleOffsetDiffers);
    add(start != o.start || startUnknown != o.startUnknown || end != o.end || endUnknown != o.endUnknown ||
            fps != o.fps,
        FrameRangeDiffers);
    add(!SameUnit(massUnit, o.massUnit) || !SameUnit(lengthUnit, o.lengthUnit) ||
            !SameUnit(angleUnit, o.angleUnit),
        UnitsDiffer);
    add(dataFormat != o.dataFormat, DataFormatDiffers);
    // The sizes are compared first, so the loop does not index past the shorter list, and it stops
    // at the first specification that differs.
    bool specsDiffer = timecodeSpecs.size() != o.timecodeSpecs.size();
    for (size_t i = 0; !specsDiffer && i < timecodeSpecs.size(); ++i)
        specsDiffer = !SameSpec(timecodeSpecs[i], o.timecodeSpecs[i]);
    add(specsDiffer, TimecodeSpecsDiffer);
    // Skeletons are compared by presence alone; two headers that both hold one show no difference
    // here, whatever the skeletons contain.
    add((asf == nullptr) != (o.asf == nullptr), ASFPresenceDiffers);
    add((referenceASF == nullptr) != (o.referenceASF == nullptr), ReferenceASFPresenceDiffers);
    add(!SameText(referenceBaseDir, o.referenceBaseDir), ReferenceBaseDirDiffers);
    add(!(asfScales == o.asfScales), ASFScalesDiffer);
    bool differ = false, neutral = false;
    CompareBothWays(differ, neutral, translateOffsets, o.translateOffsets, KaCompareAMCTranslateOffsets);
    add(differ, TranslateOffsetsDiffer);
    add(neutral, NeutralTranslateOffsetsDiffer);
    CompareBothWays(differ, neutral, rotateOffsets, o.rotateOffsets, KaCompareAMCRotateOffsets);
    add(differ, RotateOffsetsDiffer);
    add(neutral, NeutralRotateOffsetsDiffer);
    CompareBothWays(differ, neutral, scales, o.scales, KaCompareAMCScales);
    add(differ, ScalesDiffer);
    add(neutral, NeutralScalesDiffer);
    add(!SameConstants(constants, o.constants), ConstantsDiffer);
    add(!SameConstants(constantOverrides, o.constantOverrides), ConstantOverridesDiffer);
}

bool KaAMCHeader::operator==(const KaAMCHeader& other) const {
    // Equality rests on compare(), so a kind added there takes part here and in isCompatible() as
    // well. Neutral differences count as differences here.
    KtDArray<Difference> found;
    compare(found, other);
    return found.count() == 0;
}

bool KaAMCHeader::isCompatible(const KaAMCHeader& other) const {
    KtDArray<Difference> found;
    compare(found, other);
    // The three neutral kinds are let through and any other kind ends the search with false, so
    // two headers can be compatible without being equal.
    for (int i = 0; i < found.count(); ++i)
        if (found[i] != NeutralTranslateOffsetsDiffer && found[i] != NeutralRotateOffsetsDiffer &&
            found[i] != NeutralScalesDiffer)
            return false;
    return true;
}
