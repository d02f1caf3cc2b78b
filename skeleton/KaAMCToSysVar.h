// skeleton/KaAMCToSysVar.h
//
// An AMC motion turned into the system-variable motion every operation of
// the tool works on. The skeleton's body maps number the variables (one
// per translation, rotation and scale dof and per numeric attribute); each
// sample becomes one frame of values converted to inches, radians and
// scale minus one. Attribute values without a variable and the timecodes
// of tracks other than "master" become internal frame tags ("$$a_" + name,
// "$$tc_" + track); the sample's own tags are copied as they are.
//
// Everything reports to KtGlobalStatus; the caller tests KtIsError. A
// conversion that stops keeps the frames made so far in the motion. A
// skeleton whose dofs stand for named dof groups is refused before any
// frame is made: its nodes share variables, so values could not be carried
// back into the node lines they came from.
//
// The helpers below are shared with the positional conversion and with the
// way back to AMC (skeleton/KaAMCPositional.h, skeleton/KaSysVarToAMC.h).
#pragma once

#include <vector>

#include "bodymap/KaMapping.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/timecode/KtTimecodeStream.h"

class KtStatus;

void KaAMCToSysVarMotion(KaMotion& motion, const KaASFSkeleton* skeleton, KaAMCMotion& amc,
                         bool withAttributes);
void KaBuildSysVarMotionFromAMC(KaMotion& motion, const KaASFSkeleton& skeleton,
                                const KaASFSkeleton* reference, KaAMCMotion& amc, bool withAttributes);
// Reads the file and converts it; on success copies the header and the
// timecode tracks out where the pointers are given.
void KaLoadAMCAsSysVarMotion(KaMotion& motion, const char* path, const KaASFSkeleton* skeleton,
                             KaAMCHeader* headerOut, KtDArray<KtTimecodeStream>* tracksOut, float thinning);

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
void KaAssignMissingFractions(KaMotion& motion, const KaAMCMotion& amc, const KtArray<bool>& fractionGiven);

// What one conversion carries from sample to sample: the units that apply,
// the value array (a variable a sample does not give keeps the previous
// sample's value) and which timecode specifications had sub-frame
// fractions.
struct KaAMCFrameState {
    KaAMCFrameState(const KaAMCMotion& amc, const KaMapping& mapping);
    // Inserts the frame of the sample with the current values and its
    // timecodes; the motion's copy.
    KaFrame* makeFrame(KaMotion& motion, const KaAMCMotion& amc, const KaAMCSample& sample);

    KaAMCEffectiveUnits units;
    KtDArray<KaVar> values;
    KtArray<bool> fractionGiven;
};

// What a channel value means in a system variable.
enum KaAMCChannelKind { KaAMCRotationChannel, KaAMCTranslationChannel, KaAMCScaleChannel, KaAMCPlainChannel };
// The value in internal units: unknown counts 0, ints round, booleans are
// 0 or 1, then degrees become radians, lengths inches, scales scale - 1;
// an attribute's number stays as it is.
float KaAMCChannelToSysVar(const KaAMCChannelValue& value, const KaAMCEffectiveUnits& units,
                           KaAMCChannelKind kind);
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
