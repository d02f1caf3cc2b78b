// skeleton/KaAMCHeader.h
//
// The header of an AMC motion: version, name, documentation, the ASF
// skeleton it names (and the reference skeleton it may embed), sample rate,
// offsets, frame range, units, data format, timecode specifications, scale
// and offset entries and constants; the header writer, and the lookups and
// edits of its entries.
//
// The header owns its skeletons, effective units, list entries and
// constants. Reading is the header text's own form: `read` and `loadASFs`
// are defined with the reader (skeleton/KaAMCHeaderReader.h), which reports
// every error to KtGlobalStatus and stops at the first (a read has failed
// when it added an error); it starts from the reset state, so a failed read
// leaves a partly filled header that the caller resets. Lookups answer
// null, -1 or false and report nothing.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "skeleton/KaAMCConstant.h"
#include "skeleton/KaAMCDescription.h"
#include "skeleton/KaAMCScaleEntries.h"
#include "skeleton/KaAMCTimecodeStreams.h"
#include "skeleton/KaOptionalString.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaASFSkeleton;
class KtNameMap;
class KtStatus;

class KaAMCHeader {
public:
    enum : uint64_t { ObjectTag = 0x91AC23 };
    enum { FullySpecified = 0, FullySpecifiedByChannel = 1 };

    // The respects in which two headers can differ, in the order compare
    // checks them.
    enum Difference : int {
        PreambleDiffers = 0,
        VersionDiffers,
        NameDiffers,
        DocumentationDiffers,
        ASFPathDiffers,
        ReferenceASFTextDiffers,
        SamplesPerSecondDiffers,
        SampleOffsetDiffers,
        FrameRangeDiffers,
        UnitsDiffer,
        DataFormatDiffers,
        TimecodeSpecsDiffer,
        ASFPresenceDiffers,
        ReferenceASFPresenceDiffers,
        ReferenceBaseDirDiffers,
        ASFScalesDiffer,
        TranslateOffsetsDiffer,
        NeutralTranslateOffsetsDiffer,
        RotateOffsetsDiffer,
        NeutralRotateOffsetsDiffer,
        ScalesDiffer,
        NeutralScalesDiffer,
        ConstantsDiffer,
        ConstantOverridesDiffer
    };

    KaAMCHeader();
    KaAMCHeader(const KaAMCHeader& other);
    // Deep copy of every field but the object tag.
    KaAMCHeader& operator=(const KaAMCHeader& other);
    ~KaAMCHeader();

    // Back to the state of a new header: version 1.1, nothing given.
    void reset();
    void deleteASF();
    void deleteReferenceASF();
    // Replace the skeleton by a new copy of the given one.
    void setASF(const KaASFSkeleton& skeleton);
    void setReferenceASF(const KaASFSkeleton& skeleton);
    // The units that apply from now on: those the header gives, else the
    // skeleton's (KaMakeAMCEffectiveUnits).
    void setEffectiveUnits(const KaASFSkeleton& skeleton);
    void clearConstants();
    void clearConstantOverrides();

    // Reads one header from the current position of `in`, resetting first.
    // Relative :asf paths are taken against baseDir (null: unknown); with
    // skipASF the skeletons are not loaded. Errors: KtGlobalStatus.
    // Defined in KaAMCHeaderReader.cpp.
    void read(std::istream& in, const KtStr* baseDir, bool skipASF);
    // Reads the :asf skeleton and the embedded reference (2.1 and later).
    // Defined in KaAMCHeaderReader.cpp.
    void loadASFs();
    // Checks the :const type declarations; true when it reported an error.
    bool checkConstantTypes();

    // Comparison. allDifferences
    // appends every kind; compare replaces `out` by the kinds that apply,
    // ascending. Compatible headers differ at most by offset or scale
    // entries on one side only that hold the neutral value.
    static void allDifferences(KtDArray<Difference>& out);
    void compare(KtDArray<Difference>& out, const KaAMCHeader& other) const;
    bool operator==(const KaAMCHeader& other) const;
    bool isCompatible(const KaAMCHeader& other) const;

    // The header text, ending with ":samples" from version 2.1 on.
    void write(std::ostream& out, KtStatus* status) const;

    // Lookups and edits. Names compare exactly; a null name finds the
    // global or default entry.
    KaAMCScale* findScale(const KtStr& node);
    bool removeScale(const KtStr& node);
    KaAMCTranslateOffset* findTranslateOffset(const KtStr& node);
    KaAMCRotateOffset* findRotateOffset(const KtStr& node);
    bool removeTranslateOffset(const KtStr& node);
    bool removeRotateOffset(const KtStr& node);
    KaAMCASFScale* findASFScale(const KtStr& root);
    KaAMCASFScale* findASFScaleOfBone(const KtStr& bone);
    // An entry without bone entries is removed; the global entry with bone
    // entries only loses its factor; a root entry hands its bone entries
    // to the global entry (created when missing) and is removed.
    bool removeASFScale(const KtStr& root);
    bool hasASFScaleBoneEntries() const;
    bool hasASFScaleEffect() const;
    KaAMCTimecodeSpec* findTimecodeSpec(const KtStr& name, int* index);
    void removeTimecodeSpec(const KtStr& name);
    // Unit-converting setters (2.1 and later only); the offsets need
    // effectiveUnits. True when the header changed.
    bool setGlobalScale(float f);
    bool setDefaultTranslateOffset(const float xyz[3]);
    bool setDefaultRotateOffset(const float rotation[3], const KtArray<int>& axisOrder);
    // Renames timecode nodes, scale and offset nodes and :asf-scale roots
    // and bones; constants keep their names.
    void applyNameMap(const KtNameMap& map);
    void setDescription(const KaAMCDescription& d);
    void getDescription(KaAMCDescription& d) const;

    // Constants of `constants` (a null node is tied to no node).
    KaAMCConstant* findConstant(const KtStr& name, const KtStr& node);
    void removeConstant(const KtStr& name, const KtStr& node);
    void removeConstantWithAttributes(const KtStr& name, const KtStr& node);
    // The value of the string constant name + ".type" of that node, or null.
    KtStr constantTypeText(const KtStr& name, const KtStr& node);
    // "float", "int", "boolean" or "string"; the constant must exist.
    KtStr effectiveConstantType(const KtStr& name, const KtStr& node);
    void collectConstantNodes(std::vector<KtStr>& out) const;
    void collectOverrideNodes(std::vector<KtStr>& out) const;
    void mergeConstants(const std::vector<KaAMCConstant*>& src, bool replace);
    void removeConstantsOfNode(const KtStr& node);
    void replaceConstantsOfNode(const std::vector<KaAMCConstant*>& src, const KtStr& node);
    void removeConstantOverride(const KtStr& name, const KtStr& node);

    uint64_t objectTag;
    KaOptionalString preamble;
    float version;
    KaOptionalString name;
    KaOptionalString documentation;
    KaOptionalString asfPath;
    KaOptionalString referenceASFText;
    float samplesPerSecond;
    int32_t sampleOffset;
    uint8_t startUnknown;
    float start;
    float end;
    uint8_t endUnknown;
    float fps;
    KaASFUnit massUnit;
    KaASFUnit lengthUnit;
    KaASFUnit angleUnit;
    KaAMCEffectiveUnits* effectiveUnits;
    uint32_t dataFormat;
    std::vector<KaAMCTimecodeSpec> timecodeSpecs;
    KaASFSkeleton* asf;
    KaASFSkeleton* referenceASF;
    KaOptionalString referenceBaseDir;
    KtList<KaAMCScale> scales;
    KtList<KaAMCASFScale> asfScales;
    KtList<KaAMCTranslateOffset> translateOffsets;
    KtList<KaAMCRotateOffset> rotateOffsets;
    std::vector<KaAMCConstant*> constants;
    std::vector<KaAMCConstant*> constantOverrides;
};

// The units that apply: each from the header when it gives that unit, else
// from the skeleton's header.
void KaMakeAMCEffectiveUnits(KaAMCEffectiveUnits& out, const KaASFSkeleton& skeleton,
                             const KaAMCHeader& header);
