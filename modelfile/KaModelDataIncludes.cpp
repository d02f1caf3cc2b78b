#include "modelfile/KaModelDataFile.h"

#include <memory>
#include <vector>

#include "modelfile/KaMergeModelData.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtFileCheck.h"

// KaResolveModelIncludes, beside the reader it calls for each include and
// that calls it in turn: every include is read before anything is merged,
// so a file that cannot be read leaves the including data as it was.

namespace {

const char kNotRegular[] = "'%s' is not a regular file.";
const char kCannotInclude[] = "Unable to include sub-model.";
const char kCannotIncludeFile[] = "Unable to include file ";

class SubModel {
public:
    KaModelData data;
    int bodyIdOffset = 0;
    KtStr bodyNameSuffix;
    KtStr fileName;
};

const char* Text(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

}  // namespace

void KaResolveModelIncludes(KaModelData& target) {
    if (target.includes.count() == 0) return;
    std::vector<std::unique_ptr<SubModel>> subs;
    for (int i = 0; i < target.includes.count(); ++i) {
        const KaMDInclude* include = target.includes[i];
        if (!include) continue;
        const char* name = Text(include->fileName);
        // A name from inside a file is not trusted to be a file: a device or
        // a named pipe would never end the reading.
        const KtStr opened = KtCompressedExtension(name, nullptr) ? KtStr(name) : KtCompressedVariant(name);
        if (KtExistsButNotRegular(opened.c_str())) {
            KtAddError(kNotRegular, opened.c_str());
            KtAddError(kCannotInclude);
            return;
        }
        std::unique_ptr<SubModel> sub(new SubModel);
        sub->bodyIdOffset = include->bodyIdOffset;
        sub->bodyNameSuffix = include->bodyNameSuffix;
        if (!KaReadModelDataFile(sub->data, name, true)) {
            KtAddError(kCannotInclude);
            return;
        }
        sub->fileName = name;
        subs.push_back(std::move(sub));
    }
    target.clearIncludes();
    KaModelDataMerger merger(target);
    for (const std::unique_ptr<SubModel>& sub : subs) {
        // Each merge is judged by what it added itself, so one that failed
        // does not make every later one count as failed.
        const KtStatusMark merging;
        merger.merge(sub->data, sub->bodyIdOffset, Text(sub->bodyNameSuffix));
        if (merging.errorSince()) KtAddError(KtStr(kCannotIncludeFile) + Text(sub->fileName) + ".");
    }
}
