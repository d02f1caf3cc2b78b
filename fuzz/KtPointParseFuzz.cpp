// The point parsers: one point, then a list of points, of the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/geometry/KtPoint.h"
#include "toolkit/geometry/KtPointParse.h"

// Neither parser's result is looked at, so text that fails to parse is as good an input as text
// that parses, and only a crash, hang or sanitizer report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        // The length is passed because the input may hold zero bytes, where a plain C string would
        // end.
        KtStr text(input.data(), static_cast<int>(input.size()));
        KtPoint point;
        KtParsePoint(text, point, nullptr);
    }
    // Messages left by the single-point parse must not be pending when the list parse starts.
    KtFuzzResetStatus();
    {
        KtStr text(input.data(), static_cast<int>(input.size()));
        KtList<KtPoint> points;
        KtParsePointList(text, points);
    }
    KtFuzzResetStatus();
    return 0;
}
