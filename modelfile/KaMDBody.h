// modelfile/KaMDBody.h
//
// The BODY record of model data: a body's name, its optional id, its rest
// coordinate system (translation, rotation angles and the order in which
// the rotations apply) and the name of its parent. Records name each other
// only; nothing is resolved here. Copies copy every field, the id by the
// rule of KaMDOptional. Nothing here fails or reports.
#pragma once

#include "modelfile/KaMDOptional.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

// COORDINATE_SYSTEM of a body. Angles and translations are held as written.
class KaMDCoordinateSystem {
public:
    // Translation and rotation 0 0 0; rotation order Z, Y, X.
    KaMDCoordinateSystem();

    float translation[3];
    float rotation[3];
    // Axis codes 1 X, 2 Y, 3 Z, in the order the rotations apply.
    KtDArray<int> rotationOrder;
};

class KaMDBody {
public:
    // Null when not given.
    KtStr name;
    KaMDOptional<int> id;
    KaMDCoordinateSystem coordinateSystem;
    // Null when not given; "GLOBAL" for a body below the root.
    KtStr parentName;
};
