// toolkit/geometry/KtPointParse.h
//
// Text parsers of points, consuming from the front of a KtStr as the value
// parsers of KtValueParse.h do. On failure they return false and leave their
// messages on the status: the number's own message first, then the name of
// the component that failed on KtGlobalStatus.
#pragma once

#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/geometry/KtPoint.h"

class KtStatus;

// Three floating-point numbers, stored as x, y and z only when all three
// parse. The number's message goes to `status` (null: KtGlobalStatus), then
// "Invalid X component", "Invalid Y component" or "Invalid Z component" to
// KtGlobalStatus.
bool KtParsePoint(KtStr& text, KtPoint& out, KtStatus* status);

// Points until the text is empty, skipping whitespace after each; every point
// is appended as it parses, so those before a failing one stay in `out`. An
// empty text gives success with no points.
bool KtParsePointList(KtStr& text, KtList<KtPoint>& out);
