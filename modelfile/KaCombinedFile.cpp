/*
 * Writes up to four parts one after the other through a single binary stream into a replacement
 * file, and commits that file as the last step. Each part runs under its own status mark, and
 * PartWritten judges it by the writer's result, the global status and the stream together. The
 * first part that fails ends the work and leaves the replacement uncommitted.
 */
#include "modelfile/KaCombinedFile.h"

#include <cerrno>

#include "bodymap/KaMappingFile.h"
#include "modelfile/KaModelDataFile.h"
#include "motion/KaSysVarFile.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"
#include "toolkit/system/KtOFStream.h"

// Each part is streamed straight into the stand-in file; nothing of the text
// is held in memory.

namespace {

const char kSeparator[] = "END:\n";
const char kCannotCreate[] = "Unable to create \"%s\".";
const char kCannotWriteModel[] = "Unable to write model.";
const char kCannotWriteMapping[] = "Unable to write mapping.";
const char kCannotWriteMotion[] = "Unable to write motion.";
const char kCannotWriteScaling[] = "Unable to write scaling.";
const char kCannotFinish[] = "Unable to write \"%s\".";

// Whether the part just written went out whole; if not, its cause (the
// writer's own message or, where the stream alone failed, the system's
// reason) is followed by `message`.
bool PartWritten(bool written, const KtStatusMark& mark, std::ostream& out, const char* message) {
    // Writers whose result is not used pass true, so for the mapping and the scaling the mark and
    // the stream alone decide.
    if (written && !mark.errorSince() && !out.fail()) return true;
    // EIO stands in when errno is still 0, so that the message does not give "no error" as its
    // reason.
    if (!mark.errorSince()) KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
    KtAddError("%s", message);
    return false;
}

// A set that holds only includes still counts as content and is written.
bool IsEmpty(const KaScalingSet& scaling) {
    return scaling.scalings.count() == 0 && scaling.includes.count() == 0;
}

bool WriteParts(KtOFStream& out, const KaModelData& model, const KaMapping& mapping, const KaMotion& motion,
                const KaScalingSet& scaling) {
    // Cleared so that a value left by an earlier call is not reported as the cause of a failure
    // here.
    errno = 0;
    {
        const KtStatusMark mark;
        const bool ok = KaWriteModelText(model, out);
        if (!PartWritten(ok, mark, out, kCannotWriteModel)) return false;
    }
    {
        const KtStatusMark mark;
        out << kSeparator;
        KaWriteGraphicMappingFile(mapping, out);
        if (!PartWritten(true, mark, out, kCannotWriteMapping)) return false;
    }
    {
        const KtStatusMark mark;
        out << kSeparator;
        const bool ok = KaWriteSysVarMotion(motion, out, &KtGlobalStatus);
        if (!PartWritten(ok, mark, out, kCannotWriteMotion)) return false;
    }
    if (!IsEmpty(scaling)) {
        const KtStatusMark mark;
        out << kSeparator;
        scaling.write(out);
        // Pushes the buffered text out now, so that a write error is still reported as a scaling
        // failure and not first at close.
        out.flush();
        if (!PartWritten(true, mark, out, kCannotWriteScaling)) return false;
    }
    return true;
}

}  // namespace

void KaWriteCombinedFile(const KtStr& path, const KaModelData& model, const KaMapping& mapping,
                         const KaMotion& motion, const KaScalingSet& scaling) {
    if (!KtCheckWritable(path.c_str(), &KtGlobalStatus)) return;
    KtFileReplacement replacement;
    if (!replacement.begin(path.c_str(), &KtGlobalStatus)) {
        KtAddError(kCannotCreate, path.c_str());
        return;
    }
    KtOFStream out;
    errno = 0;
    out.open(replacement.writePath().c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
        KtAddError(kCannotCreate, path.c_str());
        return;
    }
    if (!WriteParts(out, model, mapping, motion, scaling)) return;
    errno = 0;
    // Closing writes what is still buffered, so a full disk may show only here; the commit has to
    // wait for this check.
    out.close();
    if (out.fail()) {
        KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
        KtAddError(kCannotFinish, path.c_str());
        return;
    }
    replacement.commit(&KtGlobalStatus);
}
