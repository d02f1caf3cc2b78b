/*
 * Rewrites the start of a name first and the end of the result second, so the suffix test already
 * sees the new prefix.
 */
#include "toolkit/core/KtNameMap.h"

KtStr KtNameMap::map(const KtStr& name) const {
    if (name.isNull() || keep.count(name)) return name;
    KtStr result(name);
    if (prefixFrom != prefixTo) {
        const char* to = prefixTo.isNull() ? "" : prefixTo.c_str();
        if (prefixFrom.length() == 0)
            result.insert(0, to);
        else if (result.comparePrefix(prefixFrom.c_str()) == 0)
            result.replace(0, prefixFrom.length(), to);
    }
    // Turning "_L" into "_left" in "arm_L" replaces the 2 characters from position 5 - 2 = 3 and
    // gives "arm_left".
    if (suffixFrom != suffixTo) {
        const char* to = suffixTo.isNull() ? "" : suffixTo.c_str();
        if (suffixFrom.length() == 0)
            result += to;
        else if (result.length() >= suffixFrom.length() && result.endsWith(suffixFrom))
            result.replace(result.length() - suffixFrom.length(), suffixFrom.length(), to);
    }
    if (result.length() == 0) return name;
    return result;
}
