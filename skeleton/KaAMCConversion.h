// skeleton/KaAMCConversion.h
//
// What the conversions between AMC motions and system-variable motions
// share: the channel names and attribute types of skeleton nodes, the
// lookup of a node line's node and body map, the order of a node line's
// values, the unit conversion of one value, the frame tags that carry
// attribute values and timecodes, and the state one conversion carries from
// sample to sample. Used only inside skeleton/.
//
// Only KaCheckNoDofGroups reports (one error to the given status); the rest
// answer null, false or an empty text and report nothing.
#pragma once

#include <vector>

#include "bodymap/KaMapping.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

// "X Translation" ... "Z Rotation" for dof codes 1-6, "X Scale" ...
// "Z Scale" for 8-10; null for any other code.
KtStr KaDofChannelName(int dofCode);
// The node's type text of the attribute, "float" when it has none.
KtStr KaASFAttrTypeName(const KaASFNode& node, const KaASFAttr* attribute);
// A type text that takes a system variable: float, int or boolean.
bool KaIsNumericAttrTypeName(const KtStr& typeName);
// dofs without the scale dofs; attributes; the numeric attributes.
void KaCountNodeChannels(const KaASFNode& node, int& dofs, int& attributes, int& numericAttributes);

void KaSetFrameTimecodesFromAMCSample(KaFrame& frame, KtArray<bool>& fractionGiven,
                                      const std::vector<KaAMCTimecodeSpec>& specs, const KaAMCSample& sample);
void KaCopyAMCSampleTags(KaFrame& frame, const KaAMCSample& sample);
// Spreads sub-frame fractions over the tracks whose samples gave none;
// the motion's frames are the ones the conversion made.
void KaAssignMissingFractions(KaMotion& motion, const KaAMCMotion& amc, const KtArray<bool>& fractionGiven);

// What a channel value means in a system variable.
enum KaAMCChannelKind { KaAMCRotationChannel, KaAMCTranslationChannel, KaAMCScaleChannel, KaAMCPlainChannel };

// What one conversion carries from sample to sample: the units that apply,
// the value array (a variable a sample does not give keeps the previous
// sample's value), which timecode specifications had sub-frame fractions,
// and whether the take is one the AMC writer wrote.
struct KaAMCFrameState {
    KaAMCFrameState(const KaAMCMotion& amc, const KaMapping& mapping);
    // Inserts the frame of the sample with the current values and its
    // timecodes; the motion's copy.
    KaFrame* makeFrame(KaMotion& motion, const KaAMCMotion& amc, const KaAMCSample& sample);
    // A channel value in internal units. In a take the writer wrote (see
    // KaIsAMCWriterTake) a number in the writer's form reads back as the
    // value that KaAMCSysVarToChannel writes as that number again, which is
    // the product of KaAMCChannelToSysVar or the float next to it; any
    // other number, and every number of any other take, as
    // KaAMCChannelToSysVar gives it.
    float toSysVar(const KaAMCChannelValue& value, KaAMCChannelKind kind);

    KaAMCEffectiveUnits units;
    KtDArray<KaVar> values;
    KtArray<bool> fractionGiven;

private:
    const KaAMCMotion* m_amc;
    // -1 until a value needs to know; then 1 for a writer's take, else 0.
    int m_writerTake = -1;
};

// Whether the take reads as one the tool wrote: its float values, up to
// the first that keeps all nine significant digits, are each written as
// the AMC writer writes a float (nine significant digits, trailing zeros
// dropped), and there is such a first. A take from elsewhere fails at its
// first number in another form, and a take of short numbers only, such as
// 10 or -4.5, which hand-made takes hold, finds no nine-digit one, so that
// its values come out as they always did. Only the samples up to that
// first value are looked at, so a take the tool wrote is not walked whole
// before it is converted.
bool KaIsAMCWriterTake(const KaAMCMotion& amc);

// The value in internal units: unknown counts 0, ints round, booleans are
// 0 or 1, then degrees become radians, lengths inches, scales scale - 1;
// an attribute's number stays as it is.
float KaAMCChannelToSysVar(const KaAMCChannelValue& value, const KaAMCEffectiveUnits& units,
                           KaAMCChannelKind kind);
// The writer's way back: radians into the angle unit, inches into the
// length unit, a scale variable plus 1.
float KaAMCSysVarToChannel(float v, const KaAMCEffectiveUnits& units, KaAMCChannelKind kind);
// The node of an AMC node name: the bone, else the root (the last of that
// name); an exact match before one that ignores case. Null when none.
const KaASFNode* KaFindAMCNode(const KaASFSkeleton& skeleton, const char* name);
// The node's body map in the mapping, or null.
const KaUnlockedBodyMap* KaNodeBodyMap(const KaMapping& mapping, const KaASFNode& node);
// The dof entries of a node in the order its values stand in a node line:
// with a reference node the reference's order, keeping the node's entries
// of the codes both have; else the node's own list. True when the result
// differs from the node's own list.
bool KaAMCNodeDofOrder(const KaASFNode& node, const KaASFNode* referenceNode,
                       std::vector<const KaASFDofEntry*>& out);
// The same for the attributes, matched by exact name; the warnings about
// their order and count are the caller's. True when the order differs.
bool KaAMCNodeAttributeOrder(const KaASFNode& node, const KaASFNode* referenceNode,
                             std::vector<const KaASFAttr*>& out);
// Refuses a skeleton with dofs that stand for named dof groups, naming the
// first node that has one; false after the error (null status: the
// global one).
bool KaCheckNoDofGroups(const KaASFSkeleton& skeleton, KtStatus* status);
// Sets a frame tag, creating the tag list when the frame has none.
void KaSetFrameTag(KaFrame& frame, const KtStr& tag, const KtStr& value);
// The internal tag of an attribute without variable.
KtStr KaAttributeTagName(const KtStr& name);
