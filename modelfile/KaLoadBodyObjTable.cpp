/*
 * Both loaders read into a local model first and return before the table is passed on if that
 * fails; true therefore means that the copy succeeded as well.
 */
#include "modelfile/KaLoadBodyObjTable.h"

#include "model/KaBodyObjTable.h"
#include "model/KaGraphicModel.h"
#include "modelfile/KaGraphicModelFile.h"
#include "toolkit/system/KtDirectoryResolver.h"

bool KaLoadBodyObjTable(KaBodyObjTable& table, std::istream& in) {
    KaGraphicModel model;
    if (!KaReadGraphicModel(model, in, KtModelDirectory())) return false;
    return model.copyBodiesTo(table);
}

bool KaLoadBodyObjTableFile(KaBodyObjTable& table, const char* path) {
    KaGraphicModel model;
    if (!KaReadGraphicModelFile(model, path)) return false;
    return model.copyBodiesTo(table);
}
