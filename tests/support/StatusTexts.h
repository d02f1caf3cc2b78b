// tests/support/StatusTexts.h
//
// The messages of a KtStatus as plain texts, so that a test compares a
// whole chain against the texts it expects in one assertion. A message
// without text shows as "<null>", never as a crash or as an empty message.
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"

namespace kttest {

// A text for comparing: "<null>" stands for a null string.
std::string Show(const KtStr& s);

// The texts of a status, newest (the outermost context) first.
std::vector<std::string> Messages(const KtStatus& status = KtGlobalStatus);

// The same texts oldest (the first cause) first, as they were added.
std::vector<std::string> MessagesOldestFirst(const KtStatus& status = KtGlobalStatus);

}  // namespace kttest
