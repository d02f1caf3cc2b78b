#include "modelfile/KaModelFileSave.h"

#include <cerrno>
#include <ostream>

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtFileReplacement.h"

namespace {

const char kCannotOpen[] = "Unable to open '%s'.";
const char kCannotWrite[] = "Unable to write '%s'.";

enum SaveResult { kSaved, kNotOpened, kNotWritten, kAbandoned };

SaveResult WriteAndClose(const KtStr& path, const std::function<KaSaveWrite(std::ostream&)>& write) {
    KtCompOFStream out;
    const KtStatusMark opening;
    out.open(path.c_str(), &KtGlobalStatus);
    if (!out.is_open() || out.fail() || opening.errorSince()) {
        KtAddError(kCannotOpen, path.c_str());
        out.close();
        return kNotOpened;
    }
    const KaSaveWrite wrote = write(out);
    if (wrote == KaSaveWrite::kAbandoned) {
        // Whatever the close says of a stand-in that is thrown away is no
        // news for the caller.
        KtStatus kept = KtGlobalStatus;
        (void)out.close();
        KtGlobalStatus = kept;
        return kAbandoned;
    }
    bool ok = wrote == KaSaveWrite::kWritten;
    // The close flushes what the stream still buffers and judges the
    // compressor, which reports its own failure; a plain close that fails
    // has only errno to tell (a full disk often shows only here).
    const KtStatusMark closing;
    errno = 0;
    if (!out.close()) {
        if (ok && !closing.messageSince()) KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
        ok = false;
    }
    return ok ? kSaved : kNotWritten;
}

}  // namespace

bool KaSaveModelFileWith(const char* path, const std::function<bool(std::ostream&)>& write) {
    return KaSaveModelFileOrAbandon(path, [&write](std::ostream& out) {
        return write(out) ? KaSaveWrite::kWritten : KaSaveWrite::kFailed;
    });
}

bool KaSaveModelFileOrAbandon(const char* path, const std::function<KaSaveWrite(std::ostream&)>& write) {
    KtFileReplacement replacement;
    if (!replacement.begin(path, &KtGlobalStatus)) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    // The stand-in's messages are moved over with the destination's name in
    // its place.
    KtStatus outer = KtGlobalStatus;
    KtGlobalStatus.clear();
    const SaveResult result = WriteAndClose(replacement.writePath(), write);
    KtStatus inner = KtGlobalStatus;
    KtGlobalStatus = outer;
    replacement.takeMessages(inner, &KtGlobalStatus);
    if (result == kNotOpened || result == kAbandoned) return false;
    if (result == kNotWritten || !replacement.commit(&KtGlobalStatus)) {
        KtAddError(kCannotWrite, path);
        return false;
    }
    return true;
}
