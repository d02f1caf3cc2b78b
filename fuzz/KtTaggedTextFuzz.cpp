// The tagged-text reader: entries read one after another to the end of the
// input, as the header-tag and mapping readers do. Each call must either
// read an entry, meet the end, or report one error and move on; a call that
// consumes nothing and reports nothing would loop forever in every caller.
// Each block is then read again from its value, as the model readers read
// nested blocks: through the value's own stream, where the nested blocks
// noted by the first read are taken without walking them again, it must
// give the same entries, messages and rest as its text read from a string
// of its own. The older form that hands the value over as a KtStr must
// give the same entries, messages and rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/text/KtTaggedText.h"

namespace {

const int kDeepest = 8;

std::string Messages() {
    std::string all;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older()) {
        all += m->text().isNull() ? "" : m->text().c_str();
        all += '|';
    }
    KtFuzzResetStatus();
    return all;
}

// Every entry of `in` with its messages, then the stream's state and what
// is left of it; the blocks' own entries checked a level deeper while
// `depth` allows.
std::string Entries(std::istream& in, int depth, size_t limit) {
    std::string trace;
    for (size_t calls = 0; calls <= limit + 1; ++calls) {
        KtStr tag;
        KtTaggedValue value;
        bool simple = false;
        const int result = KtReadTaggedEntry(in, tag, value, &simple);
        trace += std::to_string(result) + (tag.isNull() ? "<end>" : tag.c_str()) + ':' +
                 std::string(value.begin(), value.end()) + (simple ? "=" : "{") + Messages() + '\n';
        if (result == 0) {
            if (!in) break;
            continue;
        }
        if (tag.isNull()) break;
        if (!simple && depth < kDeepest) {
            KtTaggedValueStream nested(value);
            const KtStr text = value.str();
            KtISStream copy(text.isNull() ? "" : text.c_str());
            const std::string inPlace = Entries(nested, depth + 1, limit);
            const std::string fresh = Entries(copy, kDeepest, limit);
            if (inPlace != fresh) {
                std::fprintf(stderr, "fuzz: a block read from its value differs from its text read afresh\n");
                std::abort();
            }
        }
        if (calls == limit + 1) {
            std::fprintf(stderr, "fuzz: the reader returned more entries than the input has characters\n");
            std::abort();
        }
    }
    in.clear();
    trace += "rest:";
    for (int c = in.rdbuf()->sbumpc(); c != EOF; c = in.rdbuf()->sbumpc()) trace += static_cast<char>(c);
    return trace;
}

// The entries of `in` through the form that copies each value into a KtStr,
// traced as Entries traces them; the value's text is its C text, which ends
// at the first zero byte as a KtTaggedValue's does.
std::string StrEntries(std::istream& in, size_t limit) {
    std::string trace;
    for (size_t calls = 0; calls <= limit + 1; ++calls) {
        KtStr tag;
        KtStr value;
        bool simple = false;
        const int result = KtReadTaggedEntry(in, tag, value, &simple);
        trace += std::to_string(result) + (tag.isNull() ? "<end>" : tag.c_str()) + ':' +
                 (value.isNull() ? "" : value.c_str()) + (simple ? "=" : "{") + Messages() + '\n';
        if (result == 0) {
            if (!in) break;
            continue;
        }
        if (tag.isNull()) break;
    }
    in.clear();
    trace += "rest:";
    for (int c = in.rdbuf()->sbumpc(); c != EOF; c = in.rdbuf()->sbumpc()) trace += static_cast<char>(c);
    return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // Every entry and every error takes at least one character.
    const std::string traced = Entries(in, 0, size);
    std::istringstream again(std::string(reinterpret_cast<const char*>(data), size));
    if (StrEntries(again, size) != traced) {
        std::fprintf(stderr, "fuzz: the KtStr form of the reader differs from the value form\n");
        std::abort();
    }
    KtFuzzResetStatus();
    return 0;
}
