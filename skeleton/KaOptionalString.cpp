/*
 * Changes a string and its unset flag together, so that dropping the value also empties it.
 */
#include "skeleton/KaOptionalString.h"

KaOptionalString& KaOptionalString::set(const KtStr& text) {
    if (text.isNull()) {
        if (!unset) reset();
        return *this;
    }
    value.assign(text.c_str());
    unset = 0;
    return *this;
}

KaOptionalString& KaOptionalString::set(const std::string& text) {
    value = text;
    unset = 0;
    return *this;
}

void KaOptionalString::reset() {
    value.clear();
    // clear() may keep the old buffer; this asks for its release.
    value.shrink_to_fit();
    unset = 1;
}

KtStr KaOptionalString::toKtStr() const {
    if (unset) return KtStr();
    return KtStr(value.c_str());
}
