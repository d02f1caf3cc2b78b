/*
 * Stores and reads an attribute value in one of two places, picked by the same test in both
 * directions: the frame's variables when the id lies within this frame's count, else a tag named
 * after the body.
 */
#include "bodymap/KaBodyMapAttribute.h"

#include <cmath>

#include "toolkit/core/KtSStream.h"

KtStr KaBodyVariableName(const KtStr& name, int bodyId) {
    KtStr text;
    text.sprintf("body%d.", bodyId);
    text += name;
    return text;
}

void KaBodyMapAttribute::setValue(KaFrame& frame, int bodyId, double value) const {
    if (sysVarId >= 1 && sysVarId <= frame.values.count()) {
        float v = static_cast<float>(value);
        if (type == Int || type == Boolean) {
            // Halves round upward: 2.5 gives 3 and -2.5 gives -2.
            const double rounded = std::floor(static_cast<double>(v) + 0.5);
            // A value beyond the int range saturates instead of leaving the
            // conversion undefined.
            const double limited = rounded > 2147483647.0    ? 2147483647.0
                                   : rounded < -2147483648.0 ? -2147483648.0
                                                             : rounded;
            // Only NaN differs from itself; it is stored as 0.
            int i = limited == limited ? static_cast<int>(limited) : 0;
            if (type == Boolean) i = i < 0 ? 0 : i > 1 ? 1 : i;
            v = static_cast<float>(i);
        }
        frame.values[sysVarId - 1].value = v;
        return;
    }
    KtOSStream text;
    KtWriteDouble(text, value);
    if (!frame.tags) frame.tags = new KaTagValueList;
    frame.tags->setTag(KaBodyVariableName(name, bodyId), KtStr(text.str()));
    // When setTag leaves the list empty it is freed, and the null pointer again means no tags.
    if (frame.tags->count() == 0) {
        delete frame.tags;
        frame.tags = nullptr;
    }
}

bool KaBodyMapAttribute::getValue(double& value, int bodyId, const KaFrame& frame) const {
    if (sysVarId >= 1 && sysVarId <= frame.values.count()) {
        value = frame.values[sysVarId - 1].value;
        return true;
    }
    if (!frame.tags) return false;
    const KtStr text = frame.tags->value(KaBodyVariableName(name, bodyId));
    if (text.isNull()) return false;
    // Parsed into a local, so that a failed parse leaves the caller's value as it was.
    double parsed = 0.0;
    if (!text.toDouble(parsed, false)) return false;
    value = parsed;
    return true;
}
