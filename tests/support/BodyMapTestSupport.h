// tests/support/BodyMapTestSupport.h
//
// Small builders shared by the body-map tests: id and coefficient arrays
// from literal lists, frames holding given values, combination transforms,
// and the dof sequence of a transform list as text ("tx ty rz"), so that a
// case states its expectation in one literal. Header-only; used only by the
// tests of bodymap/.
#pragma once

#include <initializer_list>
#include <string>

#include "bodymap/KaUnlockedTransformList.h"
#include "motion/KaFrame.h"
#include "toolkit/core/KtArray.h"

namespace kttest {

inline KtDArray<int> Ints(std::initializer_list<int> values) {
    KtDArray<int> a;
    for (int v : values) a.append(v);
    return a;
}

inline KtDArray<float> Floats(std::initializer_list<float> values) {
    KtDArray<float> a;
    for (float v : values) a.append(v);
    return a;
}

// The ids of an array as "1 3 2" (empty text for none).
inline std::string Join(const KtArray<int>& a) {
    std::string text;
    for (int i = 0; i < a.count(); ++i) text += (i ? " " : "") + std::to_string(a[i]);
    return text;
}

inline KaFrame FrameOf(std::initializer_list<float> values) {
    KaFrame frame(1, static_cast<int>(values.size()));
    int i = 0;
    for (float v : values) frame.values[i++].value = v;
    return frame;
}

// "tx ty tz rz ry rx" for a list; a combination shows with a leading 'c'
// ("crx"), an unmapped simple transform with a trailing '0' ("ty0").
inline std::string Dofs(const KaUnlockedTransformList& list) {
    static const char* const names[] = {"?", "tx", "ty", "tz", "rx", "ry", "rz"};
    std::string text;
    for (int i = 0; i < list.count(); ++i) {
        const KaUnlockedTransform* t = list[i];
        if (i) text += " ";
        if (t->isCombination()) text += "c";
        text += names[t->dofCode()];
        if (t->isSimple() && KaSimpleSysVarId(*t) == 0) text += "0";
    }
    return text;
}

// Deletes the transforms of a list that does not own them.
inline void DeleteAll(KaUnlockedTransformList& list) {
    for (int i = 0; i < list.count(); ++i) delete list[i];
    list.setSize(0);
}

}  // namespace kttest
