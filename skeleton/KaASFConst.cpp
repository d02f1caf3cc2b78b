/*
 * Gives the constant classes their kind answers and their copies. The base answers false to every
 * kind query and a concrete class overrides just its own. Clones use the copy constructor, so a
 * member added later is copied too.
 */
#include "skeleton/KaASFConst.h"

#include <cfloat>

KaASFAttr::~KaASFAttr() = default;

KaASFConst::~KaASFConst() = default;

bool KaASFConst::isBoolean() const { return false; }

bool KaASFConst::isInt() const { return false; }

bool KaASFConst::isFloat() const { return false; }

bool KaASFConst::isDouble() const { return false; }

bool KaASFConst::isString() const { return false; }

bool KaASFConst::isVector() const { return false; }

bool KaASFConst::isEnum() const { return false; }

KaASFConst* KaASFBooleanConst::clone() const { return new KaASFBooleanConst(*this); }

bool KaASFBooleanConst::isBoolean() const { return true; }

// The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
// lowest value.
KaASFRealConst::KaASFRealConst() : minimum(-FLT_MAX), maximum(FLT_MAX) {}

KaASFConst* KaASFFloatConst::clone() const { return new KaASFFloatConst(*this); }

bool KaASFFloatConst::isFloat() const { return true; }

KaASFConst* KaASFStrConst::clone() const { return new KaASFStrConst(*this); }

bool KaASFStrConst::isString() const { return true; }
