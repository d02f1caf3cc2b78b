// The comparison of two AMC headers, kind by kind (declared in
// skeleton/KaAMCHeader.h).
#include "skeleton/KaAMCHeader.h"

namespace {

// Two unset texts are equal whatever their value fields hold, while an unset text differs from a
// set one even when that one is empty.
bool SameText(const KaOptionalString& a, const KaOptionalString& b) {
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

// The lists are compared place by place, so the same constants in another order count as
// different. The size test comes first because the loop indexes both lists with one counter.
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
    // The flags are cleared once and gather over both calls, so fn may raise them but must not
    // clear them.
    differ = neutral = false;
    fn(differ, neutral, a, b);
    fn(differ, neutral, b, a);
}

}  // namespace

void KaAMCHeader::allDifferences(KtDArray<Difference>& out) {
    // The loop needs the enumerators to be consecutive, with these two as first and last. Unlike
    // compare, it appends to out without emptying it.
    for (int k = PreambleDiffers; k <= ConstantOverridesDiffer; ++k) out.append(Difference(k));
}

// Each kind is tested once, so out holds no duplicates and follows the order of the tests. Numbers
// are compared exactly, without a tolerance.
void KaAMCHeader::compare(KtDArray<Difference>& out, const KaAMCHeader& o) const {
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
    // Start, end, their unknown flags and the rate share one kind, so several changes here still
    // give a single entry.
    add(start != o.start || startUnknown != o.startUnknown || end != o.end || endUnknown != o.endUnknown ||
            fps != o.fps,
        FrameRangeDiffers);
    add(!SameUnit(massUnit, o.massUnit) || !SameUnit(lengthUnit, o.lengthUnit) ||
            !SameUnit(angleUnit, o.angleUnit),
        UnitsDiffer);
    add(dataFormat != o.dataFormat, DataFormatDiffers);
    bool specsDiffer = timecodeSpecs.size() != o.timecodeSpecs.size();
    // Unequal sizes skip the loop, which keeps the index valid for both lists; otherwise it stops
    // at the first unequal pair.
    for (size_t i = 0; !specsDiffer && i < timecodeSpecs.size(); ++i)
        specsDiffer = !SameSpec(timecodeSpecs[i], o.timecodeSpecs[i]);
    add(specsDiffer, TimecodeSpecsDiffer);
    // Only the presence of a skeleton counts, so a header read with skipASF can differ from one
    // whose skeleton was loaded.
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
    KtDArray<Difference> found;
    compare(found, other);
    return found.count() == 0;
}

bool KaAMCHeader::isCompatible(const KaAMCHeader& other) const {
    KtDArray<Difference> found;
    compare(found, other);
    // Neutral kinds are tolerated and one other kind is enough to fail: NeutralScalesDiffer alone
    // gives true, but together with NameDiffers it gives false.
    for (int i = 0; i < found.count(); ++i)
        if (found[i] != NeutralTranslateOffsetsDiffer && found[i] != NeutralRotateOffsetsDiffer &&
            found[i] != NeutralScalesDiffer)
            return false;
    return true;
}
