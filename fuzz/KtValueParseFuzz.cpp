// The value parsers, run in a sequence the input chooses: each byte up to
// the first line feed picks the next parser, the rest of the input is the
// text they consume in turn. A parser that fails must leave the text alone
// beyond its leading blanks, and each must stop at the end of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/text/KtValueParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string program =
        split == std::string::npos ? std::string("abcdefghijklmn") : input.substr(0, split);
    const std::string rest = split == std::string::npos ? input : input.substr(split + 1);
    KtStr text(rest.data(), static_cast<int>(rest.size()));
    KtStatus status;
    for (unsigned char step : program) {
        KtStr piece;
        long l = 0;
        int i = 0;
        uint32_t u32 = 0;
        uint64_t u64 = 0;
        bool b = false;
        double d = 0.0;
        float f = 0.0f;
        switch (step % 16) {
            case 0:
                KtParseIdentifier(text, &status);
                break;
            case 1:
                KtParseLong(text, l, &status);
                break;
            case 2:
                KtParseInt(text, i, &status);
                break;
            case 3:
                KtParseUnsigned(text, u32);
                break;
            case 4:
                KtParseUnsigned(text, u64);
                break;
            case 5:
                KtParseBool(text, b, &status);
                break;
            case 6:
                KtParseDouble(text, d, true, &status);
                break;
            case 7:
                KtParseDouble(text, d, false);
                break;
            case 8:
                KtParseFloat(text, f, &status);
                break;
            case 9:
                KtParseToken(text, " \t:,", piece, &status);
                break;
            case 10:
                KtParseUntil(text, ':', piece);
                break;
            case 11:
                KtExpectString(text, "=", &status);
                break;
            case 12:
                KtParseQuotedString(text, piece, &status);
                break;
            case 13:
                KtParseSingleQuotedString(text, piece);
                break;
            case 14:
                KtSkipLine(text);
                break;
            case 15:
                KtSkipBlanksAndComments(text, step & 16, step & 32);
                break;
        }
        status.clear();
        KtFuzzResetStatus();
        if (text.isNull()) break;
    }
    return 0;
}
