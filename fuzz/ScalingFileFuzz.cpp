// Graphic scaling files read from a stream, includes not resolved (no other
// file is opened). A set that reads must write a file that reads again; from
// the second write on, reading and writing must give the same bytes (the
// first write rounds to six decimals and drops child ids). The set
// operations run on what was read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "modelfile/KaScalingFile.h"
#include "modelfile/KaScalingSet.h"
#include "toolkit/core/KtStatus.h"

namespace {

std::string Written(const KaScalingSet& set) {
    std::ostringstream out;
    set.write(out);
    return out.str();
}

// Reads without includes; false on an error (warnings pass).
bool Read(KaScalingSet& set, const std::string& text) {
    std::istringstream in(text);
    const bool ok = set.read(in, false);
    KtFuzzResetStatus();
    return ok;
}

// An include name that reads from its entry but that the written one-line
// entry inside its block cannot carry: a line break (from a continued
// value), a brace (the block's braces are counted across its lines), a NUL
// byte, or a last character that continues the line.
bool HoldsUnwritableName(const KaScalingSet& set) {
    for (KtListIterator<KaScalingInclude*> it(set.includes); !it.atEnd(); it.next()) {
        const KtStr& name = (*it.data())->fileName;
        if (std::strpbrk(name.c_str(), "\r\n{}")) return true;
        if (std::strlen(name.c_str()) != static_cast<size_t>(name.length())) return true;
        if (name.length() > 0 && name.lastChar() == '\\') return true;
    }
    return false;
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(input);
        float version = 0;
        (void)KaCheckScalingHeader(in, &version);
        KtFuzzResetStatus();
    }
    KaScalingSet set;
    if (!Read(set, input)) return 0;

    std::ostringstream dump;
    for (int i = 0; i < set.scalings.count(); ++i)
        if (set.scalings[i]) dump << *set.scalings[i];
    KaScalingSet twice;
    (void)twice.combine(set, set, -1);
    KtFuzzResetStatus();

    if (HoldsUnwritableName(set)) return 0;
    const std::string first = Written(set);
    KaScalingSet again;
    if (!Read(again, first)) Fail("written set does not read", first);
    const std::string second = Written(again);
    KaScalingSet third;
    if (!Read(third, second)) Fail("rewritten set does not read", second);
    if (Written(third) != second) Fail("written set writes back otherwise", second);
    return 0;
}
