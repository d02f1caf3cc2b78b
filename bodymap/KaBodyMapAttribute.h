// bodymap/KaBodyMapAttribute.h
//
// A typed, named value of a body that travels with each frame: in a system
// variable when the attribute has one (float, int and boolean attributes
// usually do), else as text in a frame tag named "body<id>.<name>". Writing
// rounds int and boolean values as those types require; reading a tag gives
// false when the tag is missing or holds no finite number. Nothing here
// reports.
#pragma once

#include "motion/KaFrame.h"
#include "toolkit/core/KtStr.h"

class KaBodyMapAttribute {
public:
    enum Type_t { Other = 0, Float = 1, Double = 2, Int = 3, Boolean = 4, String = 5, Timecode = 6 };

    KaBodyMapAttribute() : sysVarId(0), type(Other) {}
    KaBodyMapAttribute(const KtStr& name_, int sysVarId_, int type_)
        : name(name_), sysVarId(sysVarId_), type(type_) {}

    // Types 1 to 4.
    bool isNumeric() const { return type >= Float && type <= Boolean; }

    // Stores the value in the attribute's variable when the frame has it,
    // else as 16-digit text in the frame tag of `bodyId`.
    void setValue(KaFrame& frame, int bodyId, double value) const;
    // The variable's value, else the tag's number; false when neither is
    // there (the value is then untouched).
    bool getValue(double& value, int bodyId, const KaFrame& frame) const;

    KtStr name;
    // 1-based; below 1 the value lives in a frame tag.
    int sysVarId;
    int type;
};

// "body%d.%s" of the body id and the attribute name.
KtStr KaBodyVariableName(const KtStr& name, int bodyId);
