// skeleton/KaASFConst.h
//
// The named constants and attributes of an ASF node ("const" and "attr"
// lines of 2.x files). A constant holds a boolean, a float or a text; a
// clone copies every field. Attributes carry only their name; their type
// comes from the node's constant named after the attribute plus ".type".
// Nothing here reports or fails.
#pragma once

#include <cstdint>

#include "toolkit/core/KtStr.h"

class KaASFAttr {
public:
    KaASFAttr() = default;
    explicit KaASFAttr(const KtStr& n) : name(n) {}
    virtual ~KaASFAttr();

    KtStr name;
};

class KaASFConst {
public:
    KaASFConst() = default;
    virtual ~KaASFConst();
    // A new heap copy of the same class and fields; the caller owns it.
    virtual KaASFConst* clone() const = 0;
    virtual bool isBoolean() const;
    // The integer, double, vector and enumeration kinds answer false in
    // every class of this system: no file form fills them.
    virtual bool isInt() const;
    virtual bool isFloat() const;
    virtual bool isDouble() const;
    virtual bool isString() const;
    virtual bool isVector() const;
    virtual bool isEnum() const;

    KtStr name;
    // 0 when constructed; copied by clone, set by nothing in this system.
    uint8_t overridable = 0;
};

class KaASFBooleanConst : public KaASFConst {
public:
    KaASFConst* clone() const override;
    bool isBoolean() const override;

    uint8_t value = 0;
};

class KaASFRealConst : public KaASFConst {
public:
    KaASFConst* clone() const override = 0;

    // Carried along by copies; nothing in this system reads the first four.
    int kind = 2;
    int index = -1;
    float step = 0.0f;
    float offset = 0.0f;
    float value = 0.0f;
    float minimum;
    float maximum;

protected:
    KaASFRealConst();
};

class KaASFFloatConst : public KaASFRealConst {
public:
    KaASFConst* clone() const override;
    bool isFloat() const override;
};

class KaASFStrConst : public KaASFConst {
public:
    KaASFConst* clone() const override;
    bool isString() const override;

    KtStr value;
};
