#include "fuzz/support/KaFuzzModelData.h"

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

void KaFuzzConfineModelIncludes(KaModelData& data) {
    KtDArray<KaMDInclude*> kept;
    for (int i = 0; i < data.includes.count(); ++i) {
        KaMDInclude* include = data.includes[i];
        const KtStr& name = include->fileName;
        if (!KtFuzzIsScratchName(name)) {
            delete include;
            continue;
        }
        include->fileName = KtFuzzScratchPath(name.c_str()).c_str();
        kept.append(include);
    }
    data.includes.setSize(0);
    for (int i = 0; i < kept.count(); ++i) data.includes.append(kept[i]);
}
