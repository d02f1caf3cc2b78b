// modelfile/KaMDMaterial.h
//
// The MATERIAL record of model data: a material's name, its optional
// colours, shininess and alpha, and its textures in file order
// (KaMDTexture). Every optional starts unset; copies copy every field, the
// optionals by the rule of KaMDOptional, so an unset colour copies as unset
// 0 0 0. Nothing here fails or reports.
#pragma once

#include "modelfile/KaMDOptional.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

// TEXTURE of a material.
class KaMDTexture {
public:
    // The values of `type`.
    static constexpr int kDecal2D = 0;          // "2D_DECAL"
    static constexpr int kEnvironment2D = 1;    // "2D_ENV"
    static constexpr int kCubeEnvironment = 2;  // "CUBE_ENV"

    KtStr imageName;
    // Null when absent.
    KtStr alphaOverrideImageName;
    int type = kDecal2D;
    // The texture unit, -1 when not given.
    int unit = -1;
};

class KaMDMaterial {
public:
    KtStr name;
    KaMDOptional<KaMDColor> emission;
    KaMDOptional<KaMDColor> ambient;
    KaMDOptional<KaMDColor> diffuse;
    KaMDOptional<KaMDColor> specular;
    KaMDOptional<float> shininess;
    KaMDOptional<float> alpha;
    KtDArray<KaMDTexture> textures;
};
