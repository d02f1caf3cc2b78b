// skeleton/KaOptionalString.h
//
// An optional text: a value together with an unset flag, so that "no name
// given" and "an empty name" stay apart in skeletons and AMC headers. A new
// one is unset. Nothing here reports or fails.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/core/KtStr.h"

class KaOptionalString {
public:
    // A null string makes it unset; any other string, an empty one
    // included, becomes the value (up to its first zero byte).
    KaOptionalString& set(const KtStr& text);
    KaOptionalString& set(const std::string& text);
    // Drops the value and marks it unset.
    void reset();
    // A null KtStr when unset, else the value.
    KtStr toKtStr() const;

    std::string value;
    // 1 = no value.
    uint8_t unset = 1;
};
