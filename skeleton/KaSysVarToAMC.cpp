#include "skeleton/KaSysVarToAMC.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <vector>

#include "motion/KaScaleVariable.h"
#include "skeleton/KaAMCConversion.h"
#include "skeleton/KaAMCSamplePass.h"
#include "skeleton/KaSkeletonVersion.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

const char kRateSnapped[] =
    "An unsupported timecode rate of %.3f%s was specified for \"%s\", using a timecode rate of %.3f%s "
    "instead.";
const char kCannotWriteSample[] = "Unable to write sample.";
const char kNoMapping[] = "No mapping for body id %d.";
const char kChannelCount[] =
    "The number of channels in the AMC does not match the number of channels in the ASF for %s '%s'.";
const char kNoTransform[] = "No \"%s\" transform exists.";
const char kDofMismatch[] =
    "The degrees of freedom in the mapping do not match the degrees of freedom in the ASF for '%s'.";
const char kNoAttribute[] = "No \"%s\" float attribute exists.";
const char kAttrMismatch[] =
    "The float attributes in the mapping does not match the float attributes in the ASF for '%s'.";
const char kIdBeyond[] =
    "The dofs for skeleton node \"%s\" specifies a system variable id (%d) that is not in the motion.  The "
    "last "
    "system variable id of the motion is %d.";

// One value of a node line: a transform or a scale variable.
struct Channel {
    const KaUnlockedTransform* transform = nullptr;
    bool isRotation = false;
    // 1-based scale variable; 0 for a transform.
    int scaleId = 0;
    // The by-channel name.
    KtStr name;
};

// What one skeleton node contributes to every sample.
struct NodeChannelRecord {
    KtStr nodeName;
    std::vector<Channel> channels;
    // One per attribute in line order, with its body-map attribute (null
    // for an attribute without variable) and its type text.
    std::vector<const KaASFAttr*> attributes;
    std::vector<const KaBodyMapAttribute*> mapAttributes;
    std::vector<KtStr> typeNames;
    int scaleIds[3] = {0, 0, 0};
};

const char* NameOf(const KaASFNode& node) { return node.name.unset ? "" : node.name.value.c_str(); }

bool IsType(const KtStr& type, const char* word) { return !type.isNull() && type.compareNoCase(word) == 0; }

// Builds the record of one counting node; false after an error.
bool BuildRecord(NodeChannelRecord& record, const KaASFNode& node, const KaASFNode* refNode,
                 const KaUnlockedBodyMap& map, bool named, KtStatus* status) {
    record.nodeName = KtStr(NameOf(node));
    std::vector<const KaASFDofEntry*> dofs;
    KaAMCNodeDofOrder(node, refNode, dofs);
    for (const KaASFDofEntry* dof : dofs) {
        Channel c;
        int code = dof->code;
        if (code >= KaASFDofSx && code <= KaASFDofSz) {
            c.scaleId = map.scaleSysVarIds[code - KaASFDofSx];
            record.scaleIds[code - KaASFDofSx] = c.scaleId;
            // A scale without a variable has nothing to write.
            if (c.scaleId <= 0) continue;
            if (named) c.name = KaASFDofName(code);
            record.channels.push_back(c);
            continue;
        }
        const KaUnlockedTransform* t = nullptr;
        if (code >= KaASFDofTx && code <= KaASFDofRz) {
            t = map.findTransform(code);
            if (t && t->isSimple() && KaSimpleSysVarId(*t) == 0) t = nullptr;
        } else {
            std::fprintf(stderr, "Invalid dof %d for bone '%s'.\n", code, NameOf(node));
        }
        if (!t) {
            KtStr channel = KaDofChannelName(code);
            KtAddError(status, kNoTransform, channel.isNull() ? "" : channel.c_str());
            KtAddError(status, kDofMismatch, NameOf(node));
            return false;
        }
        c.transform = t;
        c.isRotation = t->isRotation();
        if (named) c.name = KaAxisSlotName(t->axisSlot(), true);
        record.channels.push_back(c);
    }
    std::vector<const KaASFAttr*> attrs;
    KaAMCNodeAttributeOrder(node, refNode, attrs);
    for (const KaASFAttr* a : attrs) {
        KtStr type = KaASFAttrTypeName(node, a);
        const KaBodyMapAttribute* ba = nullptr;
        if (KaIsNumericAttrTypeName(type)) {
            ba = map.findAttribute(a->name);
            if (!ba) {
                KtAddError(status, kNoAttribute, a->name.c_str());
                KtAddError(status, kAttrMismatch, NameOf(node));
                return false;
            }
        }
        record.attributes.push_back(a);
        record.mapAttributes.push_back(ba);
        record.typeNames.push_back(type);
    }
    return true;
}

KaAMCChannelValue NumberValue(double v) {
    KaAMCChannelValue value;
    value.type = KaAMCChannelValue::Double;
    value.value = v;
    return value;
}

// The attribute value of a frame for an attribute without variable.
KaAMCChannelValue TagValue(const KaFrame& frame, const KtStr& name, const KtStr& type) {
    KaAMCChannelValue value;
    value.type = KaAMCChannelValue::Double;
    KtStr text = frame.tags ? frame.tags->value(KaAttributeTagName(name)) : KtStr();
    if (text.isNull()) {
        value.unknown = 1;
        return value;
    }
    if (IsType(type, "string")) {
        value.type = KaAMCChannelValue::String;
        value.text = text;
    } else if (IsType(type, "double")) {
        double d = 0.0;
        if (text.toDouble(d, false))
            value.value = d;
        else
            value.unknown = 1;
    } else if (IsType(type, "float")) {
        float f = 0.0f;
        if (text.toFloat(f, false))
            value.value = f;
        else
            value.unknown = 1;
    } else {
        value.type = KaAMCChannelValue::UserDefined;
        value.text = text;
    }
    return value;
}

// A stop leaves the output without samples.
void Fail(KaAMCMotion& out) { out.samples.setSize(0); }

bool IdWithin(int id, const KaFrame& frame, const KtStr& node, KtStatus* status) {
    if (id <= frame.values.count()) return true;
    KtAddError(status, kIdBeyond, node.c_str(), id, frame.values.count());
    return false;
}

// The per-node pass: one record per skeleton node that has channels, in
// the skeleton's node order; false after an error.
bool BuildRecords(std::vector<NodeChannelRecord>& records, const KaASFSkeleton& skeleton,
                  const KaASFSkeleton* reference, const KaMapping& mapping, bool named, KtStatus* status) {
    KtList<KaASFNode*> nodes;
    skeleton.getNodes(nodes);
    for (KtListIterator<KaASFNode*> it(nodes); !it.atEnd(); it.next()) {
        const KaASFNode& node = **it.data();
        int dofs = 0, attrs = 0, numeric = 0;
        KaCountNodeChannels(node, dofs, attrs, numeric);
        if (node.dofs.count() + attrs == 0) continue;
        const KaASFNode* refNode = reference ? KaFindAMCNode(*reference, NameOf(node)) : nullptr;
        const KaUnlockedBodyMap* map = KaNodeBodyMap(mapping, node);
        if (map) {
            records.emplace_back();
            if (!BuildRecord(records.back(), node, refNode, *map, named, status)) return false;
            continue;
        }
        if (node.dofs.count() > 0 || numeric > 0) {
            KtAddError(status, kNoMapping, node.id);
            KtAddError(status, kChannelCount, node.isRoot() ? "root" : "bone", NameOf(node));
            return false;
        }
        // Only attributes without variables: their values come from tags.
        KaUnlockedBodyMap empty;
        records.emplace_back();
        if (!BuildRecord(records.back(), node, refNode, empty, named, status)) return false;
    }
    return true;
}

// The value of a dof channel in the AMC's units; false after an error.
bool DofValue(KaAMCChannelValue& value, const Channel& c, const KaFrame& frame, const NodeChannelRecord& rec,
              const KaAMCEffectiveUnits& u, KtStatus* status) {
    // Dof values are floats: the check against the skeleton below makes
    // them so, but finds no line for a root that a reference names
    // otherwise.
    value.type = KaAMCChannelValue::Float;
    value.unknown = 0;
    // A value kept from the frame before may hold the text its typing
    // gave it.
    if (!value.text.isNull()) value.text = KtStr();
    // A value made in place holds the name the frame before gave it:
    // nothing to assign, value by value.
    if (value.channel.rep() != c.name.rep() || value.channel.offset() != c.name.offset())
        value.channel = c.name;
    if (!c.transform) {
        if (!IdWithin(c.scaleId, frame, rec.nodeName, status)) return false;
        float scale = 1.0f;
        KaGetScaleVariable(frame, c.scaleId, &scale);
        value.value = scale;
        return true;
    }
    if (c.transform->isSimple()) {
        if (!IdWithin(KaSimpleSysVarId(*c.transform), frame, rec.nodeName, status)) return false;
    } else {
        KtDArray<int> ids = c.transform->sysVarIds();
        for (int i = 0; i < ids.count(); ++i)
            if (!IdWithin(ids[i], frame, rec.nodeName, status)) return false;
    }
    // The reading undoes this conversion exactly, so it is the one both use.
    value.value = KaAMCSysVarToChannel(c.transform->value(frame), u,
                                       c.isRotation ? KaAMCRotationChannel : KaAMCTranslationChannel);
    return true;
}

// The node line of one record for one frame; false after an error.
bool FillGroup(KaAMCDOFGroup& group, const NodeChannelRecord& rec, const KaFrame& frame,
               const KaAMCEffectiveUnits& u, KtStatus* status) {
    group.values.setSize(int(rec.channels.size() + rec.attributes.size()));
    int slot = 0;
    for (const Channel& c : rec.channels)
        if (!DofValue(group.values[slot++], c, frame, rec, u, status)) return false;
    for (size_t a = 0; a < rec.attributes.size(); ++a) {
        const KaBodyMapAttribute* ba = rec.mapAttributes[a];
        KaAMCChannelValue& value = group.values[slot++];
        if (ba && ba->sysVarId >= 1) {
            if (!IdWithin(ba->sysVarId, frame, rec.nodeName, status)) return false;
            value = NumberValue(frame.values[ba->sysVarId - 1].value);
        } else {
            value = TagValue(frame, rec.attributes[a]->name, rec.typeNames[a]);
        }
        value.channel = rec.attributes[a]->name;
    }
    return true;
}

// One timecode value per declared stream: the master timecode, or the
// frame's tag of the track; unknown where the frame has none.
void FillTimecodes(KaAMCSample& sample, const KaFrame& frame, const std::vector<KaAMCTimecodeSpec>& specs,
                   KtStatus* status) {
    for (const KaAMCTimecodeSpec& spec : specs) {
        KaAMCTimecodeValue tc;
        tc.unknown = 1;
        bool specKnown = !spec.rateUnknown && !spec.dropFrameUnknown;
        tc.dropFrame = specKnown ? spec.dropFrame : 0;
        if (spec.name == KaMasterTrack) {
            if (!frame.noMasterTimecode) {
                tc.unknown = 0;
                tc.timecode = frame.masterTimecode;
                if (frame.masterFraction > 0.0f && frame.masterFraction < 1.0f)
                    tc.fraction = frame.masterFraction;
            }
        } else {
            KtStr text = frame.tags ? frame.tags->value(KtStr(KaTimecodeTagPrefix) + spec.name) : KtStr();
            if (!text.isNull()) {
                KaAMCTimecodeValue parsed;
                bool adjusted = false;
                KtISStream in(text.c_str());
                if (parsed.parse(in, spec, adjusted, status)) {
                    tc = parsed;
                    if (specKnown) tc.dropFrame = spec.dropFrame;
                }
            }
        }
        sample.timecodes.append(tc);
    }
}

// The frame's own tags; the internal ones ("$$...") stay behind.
void CopyFrameTags(KaAMCSample& sample, const KaFrame& frame) {
    if (!frame.tags) return;
    for (KtListIterator<KaTagValue> it(*frame.tags); !it.atEnd(); it.next()) {
        const KaTagValue& pair = *it.data();
        if (pair.tag.comparePrefix("$$") == 0) continue;
        if (!sample.meta) sample.meta = new KaTagValueList;
        sample.meta->setTag(pair.tag, pair.value);
    }
}

// Every sample's node lines hold as many values.
std::vector<int> ValueCounts(const std::vector<NodeChannelRecord>& records) {
    std::vector<int> counts;
    for (const NodeChannelRecord& rec : records)
        counts.push_back(int(rec.channels.size() + rec.attributes.size()));
    return counts;
}

// Makes the sample of one frame: its node lines (their values in one block
// the sample owns), timecodes and tags; false after an error. With
// `inPlace` the sample is the one the frame before was made into: its
// lines hold as many values already, and each value is set anew.
bool FillSample(KaAMCSample& sample, const KaFrame& frame, const KaAMCHeader& header,
                const std::vector<NodeChannelRecord>& records, const std::vector<int>& counts, bool inPlace,
                KtStatus* status) {
    const KaAMCEffectiveUnits& u = *header.effectiveUnits;
    sample.number = frame.number;
    if (!inPlace) {
        sample.setGroupCount(int(records.size()));
        sample.setValueCounts(counts);
    }
    for (size_t r = 0; r < records.size(); ++r)
        if (!FillGroup(sample.groups[int(r)], records[r], frame, u, status)) return false;
    FillTimecodes(sample, frame, header.timecodeSpecs, status);
    CopyFrameTags(sample, frame);
    return true;
}

// The per-frame pass: one sample per frame; false after an error or a
// cancel.
bool MakeSamples(KaAMCMotion& out, const KaMotion& motion, const std::vector<NodeChannelRecord>& records,
                 KtStatus* status) {
    // The samples are made in place: a take is large, and a copy of all of
    // them would double what the run holds.
    KtDArray<KaAMCSample>& samples = out.samples;
    samples.setSize(motion.frames.count());
    std::vector<int> counts = ValueCounts(records);
    for (int f = 0; f < motion.frames.count(); ++f) {
        if (f > 0 && f % 20 == 0 && KtCheckCanceled()) return false;
        if (!FillSample(samples[f], *motion.frames[f], out.header, records, counts, false, status))
            return false;
    }
    return true;
}

// The node table of the output: the records' names, except that an AMC
// 1.x written for a 2.x skeleton calls its first root "root".
void NameNodes(KaAMCMotion& out, const KaASFSkeleton& skeleton,
               const std::vector<NodeChannelRecord>& records) {
    KtDArray<KtStr> names;
    for (const NodeChannelRecord& rec : records) names.append(rec.nodeName);
    if (out.header.version < 2.1f && skeleton.header.version != KaASFNoVersion &&
        KaIsASFVersionCompatible(skeleton, KaASFVersion21) && skeleton.roots.count() > 0) {
        KtStr first(NameOf(*skeleton.roots[0]));
        for (int i = 0; i < names.count(); ++i)
            if (names[i] == first) {
                names[i] = "root";
                break;
            }
    }
    out.setNames(names);
}

}  // namespace

KtStr KaAxisSlotName(int slot, bool lowerCase) {
    static const char* const lower[] = {"rx", "ry", "rz", "tx", "ty", "tz"};
    static const char* const upper[] = {"RX", "RY", "RZ", "TX", "TY", "TZ"};
    if (slot < 0 || slot > 5) return KtStr();
    return KtStr(lowerCase ? lower[slot] : upper[slot]);
}

int KaAxisSlotToDofCode(int slot) {
    static const int codes[] = {4, 5, 6, 1, 2, 3};
    return slot >= 0 && slot <= 5 ? codes[slot] : -1;
}

int KaDofCodeToAxisSlot(int code) {
    switch (code) {
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 0;
        case 5:
            return 1;
        case 6:
            return 2;
        default:
            return 3;
    }
}

std::ostream& operator<<(std::ostream& out, KaAxisSlot slot) {
    KtStr name = KaAxisSlotName(slot.slot, false);
    if (name.isNull())
        out.setstate(std::ios::badbit);
    else
        out << name.c_str();
    return out;
}

void KaCollectAMCTimecodeTracks(KtDArray<KtTimecodeStream>& tracks, const KaAMCMotion& amc) {
    int firstNew = tracks.count();
    for (const KaAMCTimecodeSpec& spec : amc.header.timecodeSpecs) {
        KtTimecodeStream track;
        track.name = spec.name;
        for (const KtStr& n : spec.nodes) track.names.append(n);
        if (!spec.rateUnknown) {
            bool d = spec.dropFrame != 0;
            track.rate = KtStandardTimecodeRate(d, spec.rate);
            if (std::fabs(track.rate - spec.rate) > 0.0001f)
                KtAddWarning(kRateSnapped, double(spec.rate), d ? "df" : "", spec.name.c_str(),
                             double(track.rate), d ? "df" : "");
        } else {
            track.rate = 0.0f;
        }
        track.dropFrame = (!spec.rateUnknown && !spec.dropFrameUnknown) ? int(spec.dropFrame) : -1;
        tracks.append(track);
    }
    KtDArray<KtStr> withFractions;
    amc.specsWithFractions(withFractions);
    for (int w = 0; w < withFractions.count(); ++w)
        for (int i = firstNew; i < tracks.count(); ++i)
            if (tracks[i].name == withFractions[w]) {
                tracks[i].hasFractions = 1;
                break;
            }
}

void KaWriteAMCTimecodeTracks(KaAMCMotion& amc, const KtDArray<KtTimecodeStream>& tracks,
                              const KaMotion& motion) {
    std::set<KtStr> present;
    motion.collectTimecodeTracks(present);
    if (!motion.hasTimecodeTrack(KtStr(KaMasterTrack))) present.erase(KtStr(KaMasterTrack));
    std::vector<KtTimecodeStream> owned;
    std::vector<const KtTimecodeStream*> kept;
    for (int i = 0; i < tracks.count(); ++i)
        if (present.count(tracks[i].name)) kept.push_back(&tracks[i]);
    // A track the operation gave the motion (stripetc, xfertc on a take
    // without timecode) is written too: dropping it would report success
    // for timecode that never reaches the file.
    for (const KtStr& name : present) {
        bool known = false;
        for (int i = 0; i < tracks.count() && !known; ++i) known = tracks[i].name == name;
        if (known) continue;
        KtTimecodeStream t;
        t.name = name;
        float rate = 0.0f;
        if (name == KaMasterTrack && motion.getTimecodeRate(rate)) t.rate = rate;
        owned.push_back(t);
    }
    for (const KtTimecodeStream& t : owned) kept.push_back(&t);
    // Master timecode striped at another rate than the take's (stripetc
    // -timecode_fps) is counted at the rate the motion states, or a reader
    // would count it at the old one. Striping counts without drop frame.
    KtTimecodeStream restriped;
    float striped = 0.0f;
    if (motion.getTimecodeRate(striped) && striped > 0.0f) {
        for (const KtTimecodeStream*& t : kept) {
            if (t->name != KaMasterTrack || t->rate == striped) continue;
            restriped = *t;
            restriped.rate = striped;
            restriped.dropFrame = 0;
            t = &restriped;
        }
    }
    for (const KtTimecodeStream* t : kept) {
        KaAMCTimecodeSpec* spec = amc.header.findTimecodeSpec(t->name, nullptr);
        if (!spec) {
            amc.header.timecodeSpecs.push_back(KaAMCTimecodeSpec());
            spec = &amc.header.timecodeSpecs.back();
            spec->name = t->name;
        }
        spec->nodes.clear();
        for (int n = 0; n < t->names.count(); ++n) spec->nodes.push_back(t->names[n]);
        spec->rateUnknown = t->rate == 0.0f;
        if (t->rate != 0.0f) spec->rate = t->rate;
        spec->dropFrameUnknown = t->dropFrame == -1;
        if (t->dropFrame != -1) spec->dropFrame = t->dropFrame == 1;
    }
    std::vector<KtStr> drop;
    for (const KaAMCTimecodeSpec& spec : amc.header.timecodeSpecs) {
        bool keep = false;
        for (const KtTimecodeStream* t : kept) keep = keep || t->name == spec.name;
        if (!keep) drop.push_back(spec.name);
    }
    for (const KtStr& name : drop) amc.header.removeTimecodeSpec(name);
}

namespace {

// The header of the output and the records of its nodes; false after an
// error, with the header made and no samples.
bool BeginOutput(KaAMCMotion& out, std::vector<NodeChannelRecord>& records, const KaASFSkeleton& skeleton,
                 const KaAMCMotion& source, const KtDArray<KtTimecodeStream>& tracks,
                 const KaMapping& mapping, const KaMotion& motion, KtStatus* status) {
    out.header = source.header;
    out.header.setEffectiveUnits(skeleton);
    KaWriteAMCTimecodeTracks(out, tracks, motion);

    // Nodes that share a variable through a dof group cannot each get
    // their own value back.
    if (!KaCheckNoDofGroups(skeleton, status)) return false;
    return BuildRecords(records, skeleton, out.header.referenceASF, mapping, out.header.version >= 2.1f,
                        status);
}

// The tracks whose timecodes keep their fractions.
KtDArray<KtStr> FractionTracks(const KtDArray<KtTimecodeStream>& tracks) {
    KtDArray<KtStr> fractions;
    for (int i = 0; i < tracks.count(); ++i)
        if (tracks[i].hasFractions) fractions.append(tracks[i].name);
    return fractions;
}

// Moves the messages of `from` onto `to` in their order.
void MoveMessages(KtStatus& from, KtStatus* to) {
    std::vector<const KtMessage*> newestFirst;
    for (const KtMessage* m = from.newest(); m; m = m->older()) newestFirst.push_back(m);
    for (size_t i = newestFirst.size(); i-- > 0;) {
        if (newestFirst[i]->isWarning())
            to->addWarning(newestFirst[i]->text());
        else
            to->addError(newestFirst[i]->text());
    }
    from.clear();
}

// Whether a save would refuse the sample for a number that is not finite.
bool HasInvalidNumber(const KaAMCSample& sample) {
    for (int g = 0; g < sample.groups.count(); ++g) {
        const KtDArray<KaAMCChannelValue>& values = sample.groups[g].values;
        for (int v = 0; v < values.count(); ++v)
            if (values[v].isInvalidNumber()) return true;
    }
    return false;
}

}  // namespace

void KaSysVarMotionToAMC(KaAMCMotion& out, const KaASFSkeleton* skeleton, const KaAMCMotion& source,
                         const KtDArray<KtTimecodeStream>& tracks, const KaMapping& mapping,
                         const KaMotion& motion, KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    std::vector<NodeChannelRecord> records;
    if (!BeginOutput(out, records, *skeleton, source, tracks, mapping, motion, status)) return;
    if (!MakeSamples(out, motion, records, status)) return Fail(out);
    NameNodes(out, *skeleton, records);
    out.validateAgainstASF(*skeleton);
    out.keepTimecodeFractions(FractionTracks(tracks));
    float rate = 0.0f;
    if (motion.getFrameRate(rate)) out.header.samplesPerSecond = rate;
}

struct KaSysVarToAMCWriter::Plan {
    const KaASFSkeleton* skeleton = nullptr;
    const KaMotion* motion = nullptr;
    std::vector<NodeChannelRecord> records;
    std::vector<int> counts;
    // Per timecode specification, whether its fractions go.
    std::vector<bool> clearFractions;
};

KaSysVarToAMCWriter::KaSysVarToAMCWriter() = default;

KaSysVarToAMCWriter::~KaSysVarToAMCWriter() {
    if (!m_opened) return;
    KtStatus quiet;
    (void)KaCloseAMCFile(m_stream, m_path.c_str(), false, &quiet);
}

bool KaSysVarToAMCWriter::begin(const KaASFSkeleton* skeleton, const KaAMCMotion& source,
                                const KtDArray<KtTimecodeStream>& tracks, const KaMapping& mapping,
                                const KaMotion& motion, KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    m_plan.reset(new Plan);
    Plan& plan = *m_plan;
    plan.skeleton = skeleton;
    plan.motion = &motion;
    if (!BeginOutput(m_output, plan.records, *skeleton, source, tracks, mapping, motion, status))
        return false;
    plan.counts = ValueCounts(plan.records);
    NameNodes(m_output, *skeleton, plan.records);
    plan.clearFractions = KaAMCFractionsToClear(m_output.header, FractionTracks(tracks));
    // The header goes out before the first sample.
    float rate = 0.0f;
    if (motion.getFrameRate(rate)) m_output.header.samplesPerSecond = rate;
    return true;
}

bool KaSysVarToAMCWriter::convert(const char* path, KtStatus* status, KtStatus* checks) {
    if (!status) status = &KtGlobalStatus;
    if (!m_plan) return false;
    const Plan& plan = *m_plan;
    KaAMCHeader& header = m_output.header;
    // The checks against the skeleton, as the whole conversion makes them
    // once its samples stand: units, :asf-scale entries, then the typing.
    header.setEffectiveUnits(*plan.skeleton);
    std::unique_ptr<KaAMCAttributeTyping> typing;
    if (KaCheckAMCScaleEntries(header, *plan.skeleton, checks))
        typing.reset(new KaAMCAttributeTyping(header, m_output.nodes,
                                              header.referenceASF ? *header.referenceASF : *plan.skeleton));

    const KtStatusMark converting(status), checking(checks);
    m_checking = path != nullptr;
    if (path) {
        m_path = path;
        m_opened = KaOpenAMCFile(m_stream, path, &m_fileStatus);
        m_writeFailed = !m_opened;
        if (m_opened) {
            KtStatusMark writing(&m_fileStatus);
            header.write(m_stream, &m_fileStatus);
            m_writeFailed = writing.errorSince();
        }
    }
    const KaMotion& motion = *plan.motion;
    KaAMCSample& sample = m_sample;
    for (int f = 0; f < motion.frames.count(); ++f) {
        if (f > 0 && f % 20 == 0 && KtCheckCanceled()) return false;
        sample.destroyMeta();
        sample.timecodes.removeAll();
        if (!FillSample(sample, *motion.frames[f], header, plan.records, plan.counts, f > 0, status))
            return false;
        if (f == 0) sample.bindNames(&m_output.nodes);
        if (typing) typing->typeSample(sample, checks);
        if (!plan.clearFractions.empty()) KaClearAMCTimecodeFractions(sample, plan.clearFractions);
        if (!m_checking) continue;
        // An error so far fails the run before anything is saved: the rest
        // need neither checking nor writing.
        if (converting.errorSince() || checking.errorSince()) {
            m_checking = false;
            continue;
        }
        if (HasInvalidNumber(sample)) {
            // A save refuses it before it writes anything; finish says so.
            m_output.samples.append(sample);
            m_invalidFound = true;
            m_checking = false;
            continue;
        }
        // After a failed write the samples are still checked: a number that
        // is not finite refuses the save before any write would fail.
        if (m_writeFailed) continue;
        KtStatusMark mark(&m_fileStatus);
        KtStatusMark globalMark;
        sample.write(m_stream, header, &m_fileStatus);
        if (mark.errorSince() || globalMark.errorSince()) m_writeFailed = m_sampleFailed = true;
    }
    if (typing) typing->finish(checks);
    return true;
}

bool KaSysVarToAMCWriter::finish(KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    if (m_invalidFound) {
        if (m_opened) {
            KtStatus quiet;
            (void)KaCloseAMCFile(m_stream, m_path.c_str(), false, &quiet);
            m_opened = false;
        }
        // The save of a motion of just that sample gives its refusal, in
        // the same words, and touches no file.
        m_output.samples[0].bindNames(&m_output.nodes);
        return m_output.save(m_path.c_str(), status);
    }
    // The save's summary of a sample it could not write goes where its
    // writer puts it, ahead of the file's messages.
    if (m_sampleFailed) KtAddError(kCannotWriteSample);
    MoveMessages(m_fileStatus, status);
    if (!m_opened) return false;
    m_opened = false;
    errno = 0;
    return KaCloseAMCFile(m_stream, m_path.c_str(), !m_writeFailed, status);
}
