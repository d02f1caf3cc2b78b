// The AMC header text, in the keyword order this system writes and its own
// reader takes back.
#include <cstdio>
#include <ostream>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaASFWriter.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"

namespace {

const char* const kCannotWriteFormat = "Unable to write data format.";
const char* const kCannotWriteAngle = "Unable to write angular units.";

// The stream's default floating-point output (six significant digits),
// whatever precision the stream was left with.
void WriteDefaultFloat(std::ostream& out, float v) {
    // The value goes through a local buffer, so the stream's precision and flags neither affect
    // the text nor get changed. 0.1f comes out as 0.1 and 1234567 as 1.23457e+06, both far shorter
    // than the 48 bytes.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    out << buf;
}

// Each bound brings its own trailing space, so two unknown bounds give "unknown unknown " and the
// frame rate can follow directly. The value v is ignored when the bound is unknown.
void WriteFrameBound(std::ostream& out, bool unknown, float v) {
    if (unknown) {
        out << "unknown ";
        return;
    }
    KtWriteFixed(out, 4, v);
    out << " ";
}

// An empty list writes nothing, not even the keyword. Otherwise KaGroupAMCConstants first arranges
// the constants into lines, and each line then writes itself.
void WriteConstants(std::ostream& out, const char* keyword, const std::vector<KaAMCConstant*>& constants) {
    if (constants.empty()) return;
    out << keyword << "\n";
    std::vector<KaAMCConstantLine> lines;
    KaGroupAMCConstants(lines, constants);
    for (const KaAMCConstantLine& line : lines) line.write(out);
}

void WriteASFScale(std::ostream& out, const KaAMCASFScale& entry) {
    out << ":asf-scale ";
    KtWriteFixed(out, 4, entry.factor);
    if (!entry.root.isNull()) out << " " << entry.root;
    out << "\n";
    for (const KaAMCASFScale::BoneEntry& bone : entry.bones) {
        // A bone without effect gets no begin/end block at all. For the others, a compensate value
        // outside the three tested below adds no line, and the operations go out in the order of
        // their list.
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
                    // Whatever is neither a uniform nor a non-uniform factor is cast to Direction
                    // without a further test, so a new kind of operation needs its own branch
                    // before this one.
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

}  // namespace

void KaAMCHeader::write(std::ostream& out, KtStatus* status) const {
    if (!preamble.unset) out << preamble.value;
    // Compared with a float literal on purpose: 2.1 stored as a float is slightly below the double
    // 2.1, so a plain 2.1 here would turn a 2.1 header into an old one. Below this version only
    // the preamble, the sample rate, the :asf-scale entries, the data format and, for 1.1, the
    // angle keyword are written.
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
    // Effective units, once set by KaAMCMotion::validateAgainstASF, take precedence over the
    // header's own three units, here and for the angle keyword of version 1.1.
    const KaASFUnit& mass = effectiveUnits ? effectiveUnits->mass : massUnit;
    const KaASFUnit& length = effectiveUnits ? effectiveUnits->length : lengthUnit;
    const KaASFUnit& angle = effectiveUnits ? effectiveUnits->angle : angleUnit;
    if (v2) {
        // Without a positive rate the whole line is left out, even when the start and end are
        // known.
        if (fps > 0.0f) {
            out << ":frame-range ";
            WriteFrameBound(out, startUnknown, start);
            WriteFrameBound(out, endUnknown, end);
            KtWriteFixed(out, 4, fps);
            out << "\n";
        }
        if (!documentation.unset) KaWriteDocumentation(out, KtStr(documentation.value.c_str()));
        // A unit of 0 counts as not set. The :units keyword appears only if at least one of the
        // three is set, so the section is never empty.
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
    // This loop stands outside the version test, so entries with an effect are written for old
    // versions too.
    for (KtListIterator<KaAMCASFScale> it(asfScales); !it.atEnd(); it.next())
        if (it.data()->hasEffect()) WriteASFScale(out, *it.data());
    out << (dataFormat == FullySpecifiedByChannel ? ":fully-specified-by-channel\n" : ":fully-specified\n");
    // A stream failure persists until it is cleared, so this one test also catches a failure in
    // any of the lines written above it.
    if (!out) {
        KtAddError(status, kCannotWriteFormat);
        return;
    }
    // The float literal is needed for the equality, since 1.1f is not equal to the double 1.1.
    // Version 1.1 gets no :units section, so the angle unit is given here by a keyword of its own;
    // any unit other than KaASFDegree goes out as :radians.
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
    // This must stay the last line of the header, because KaAMCMotion::write sends the sample text
    // straight after it.
    out << ":samples\n";
}
