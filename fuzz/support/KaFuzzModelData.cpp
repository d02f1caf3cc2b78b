/*
 * Filters the include records of parsed model data in place and builds the text of fixtures that
 * such records can name.
 */
#include "fuzz/support/KaFuzzModelData.h"

#include <cstdint>

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

void KaFuzzConfineModelIncludes(KaModelData& data) {
    KtDArray<KaMDInclude*> kept;
    for (int i = 0; i < data.includes.count(); ++i) {
        KaMDInclude* include = data.includes[i];
        const KtStr& name = include->fileName;
        if (!KtFuzzIsScratchName(name)) {
            // The pointer goes into neither list after this, so the record is freed here.
            delete include;
            continue;
        }
        // The full path is built as a string of its own before the assignment, since `name` refers
        // to the very field being replaced.
        include->fileName = KtFuzzScratchPath(name.c_str()).c_str();
        kept.append(include);
    }
    // Only pointers are dropped; the kept records go back in their old order.
    data.includes.setSize(0);
    for (int i = 0; i < kept.count(); ++i) data.includes.append(kept[i]);
}

void KaFuzzWriteModelFile(const char* name, const std::string& sections) {
    const std::string text = "Kel Graphic Model File\nv2.00\n" + sections;
    KtFuzzWriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string KaFuzzIncludeOf(const char* name, int offset, const char* suffix) {
    return "INCLUDE {\n  FILE_NAME: " + KtFuzzScratchPath(name) +
           "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n  BODY_NAME_SUFFIX: " + suffix + "\n}\n";
}
