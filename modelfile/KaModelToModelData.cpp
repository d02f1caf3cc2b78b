#include "modelfile/KaModelToModelData.h"

#include <cerrno>

#include "model/KaMatAttr.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtFileReplacement.h"

namespace {

const char kCannotOpen[] = "Unable to open '%s'.";
const char kCannotWrite[] = "Unable to write '%s'.";

enum SaveResult { kSaved, kNotOpened, kNotWritten };

// Writes and closes `path`, with the reasons of a failure in the global
// status.
SaveResult WriteAndClose(const KaModelData& data, const KtStr& path) {
    KtCompOFStream out;
    const KtStatusMark opening;
    out.open(path.c_str(), &KtGlobalStatus);
    if (!out.is_open() || out.fail() || opening.errorSince()) {
        KtAddError(kCannotOpen, path.c_str());
        out.close();
        return kNotOpened;
    }
    bool ok = KaWriteModelText(data, out);
    // The close flushes what the stream still buffers and judges the
    // compressor: a full disk often shows only here.
    const KtStatusMark closing;
    errno = 0;
    if (!out.close()) {
        if (ok && !closing.messageSince()) KtAddSystemError(&KtGlobalStatus, errno ? errno : EIO);
        ok = false;
    }
    return ok ? kSaved : kNotWritten;
}

}  // namespace

KaMDCoordinateSystem KaMatrixToMDCoordinateSystem(const float m[16]) {
    KaMDCoordinateSystem system;
    KtMat4GetTranslation(m, system.translation);
    KaMDDefaultRotationOrder(system.rotationOrder);
    float rotation[9];
    KtMat4GetRotation(m, rotation);
    const int order[3] = {3, 2, 1};
    KtMat3ToEuler(system.rotation, order, rotation);
    return system;
}

void KaMDDefaultRotationOrder(KtDArray<int>& order) {
    order.setSize(0);
    order.append(3);
    order.append(2);
    order.append(1);
}

void KaMaterialToMDMaterial(KaMDMaterial& out, const KaMaterial& material) {
    out.name = material.name;
    KaMDOptional<KaMDColor>* colors[4] = {&out.emission, &out.ambient, &out.diffuse, &out.specular};
    KaMDOptional<float>* values[2] = {&out.shininess, &out.alpha};
    for (KtListIterator<Ka_MatAttr*> it(material.attributes); !it.atEnd(); it.next()) {
        const Ka_MatAttr* attribute = *it.data();
        if (!attribute) continue;
        const int type = attribute->type;
        if (type >= Ka_MatAttr::kEmission && type <= Ka_MatAttr::kSpecular) {
            const auto* rgb = static_cast<const Ka_MatRGBAttr*>(attribute);
            KaMDOptional<KaMDColor>& color = *colors[type];
            color.value.r = rgb->r;
            color.value.g = rgb->g;
            color.value.b = rgb->b;
            color.unset = false;
        } else if (type == Ka_MatAttr::kShininess || type == Ka_MatAttr::kAlpha) {
            KaMDOptional<float>& value = *values[type - Ka_MatAttr::kShininess];
            value.value = static_cast<const Ka_MatFAttr*>(attribute)->value;
            value.unset = false;
        }
    }
    for (int i = 0; i < material.textures.count(); ++i) {
        const KaTexture& texture = material.textures[i];
        KaMDTexture record;
        record.imageName = texture.imageName;
        if (!texture.alphaOverrideImageName.isNull())
            record.alphaOverrideImageName = texture.alphaOverrideImageName;
        record.type = texture.type;
        record.unit = -1;
        out.textures.append(record);
    }
}

void KaAddMDMaterial(KaModelData& data, const KaMaterial& material) {
    KaMDMaterial record;
    KaMaterialToMDMaterial(record, material);
    data.addMaterial(record);
}

bool KaSaveModelDataFile(const KaModelData& data, const char* path) {
    // The file is written beside the destination and takes its place only
    // once whole: a failed save leaves the old file as it was.
    KtFileReplacement replacement;
    if (!replacement.begin(path, &KtGlobalStatus)) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    // The stand-in's name never reaches the user: its messages are moved
    // over with the destination's name in its place.
    KtStatus outer = KtGlobalStatus;
    KtGlobalStatus.clear();
    const SaveResult result = WriteAndClose(data, replacement.writePath());
    KtStatus inner = KtGlobalStatus;
    KtGlobalStatus = outer;
    replacement.takeMessages(inner, &KtGlobalStatus);
    if (result == kNotOpened) return false;
    if (result == kNotWritten || !replacement.commit(&KtGlobalStatus)) {
        KtAddError(kCannotWrite, path);
        return false;
    }
    // Stamped after the rename, so the entry carries the file now in place.
    KaCacheModelData(KtStr(path), data);
    return true;
}
