/*
 * Reads points from text by taking three numbers in turn; the list parser repeats this until the
 * text is used up.
 */
#include "toolkit/geometry/KtPointParse.h"

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtValueParse.h"

namespace {

const char* const kComponentMessages[3] = {
    "Invalid X component",
    "Invalid Y component",
    "Invalid Z component",
};

}  // namespace

bool KtParsePoint(KtStr& text, KtPoint& out, KtStatus* status) {
    // Held back until all three parse, so a failure leaves out untouched.
    double values[3];
    for (int i = 0; i < 3; ++i) {
        if (!KtParseDouble(text, values[i], true, status)) {
            KtAddError("%s", kComponentMessages[i]);
            return false;
        }
    }
    out.x = static_cast<float>(values[0]);
    out.y = static_cast<float>(values[1]);
    out.z = static_cast<float>(values[2]);
    return true;
}

bool KtParsePointList(KtStr& text, KtList<KtPoint>& out) {
    while (text.length() > 0) {
        KtPoint p;
        if (!KtParsePoint(text, p, &KtGlobalStatus)) return false;
        out.append(p);
        // Without this, whitespace after the last point would start another parse, which would
        // find no number.
        text.trimLeft();
    }
    return true;
}
