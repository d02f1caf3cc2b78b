// Graphic scaling files read from a stream, includes not resolved. A set
// that reads must write a file that reads again; from the second write on,
// reading and writing must give the same bytes (the first write rounds to
// six decimals and drops child ids). The set operations run on what was
// read. Then the includes are resolved, confined to the scratch folder (an
// input's plain include names are taken as names there, others are
// dropped; the files there include each other and the input itself, so
// cycles are met, a chain of files includes one another a level at a time,
// and a named pipe stands among them): the result, or the failure with its
// messages and the set left as it was, must be what loading every file and
// combining it into the one above, level by level, gives. The input loaded
// by its path must read as it did from the stream.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// Equal sets, where a NaN read from a file equals itself: the written
// texts, the counts and the child ids.
bool Same(const KaScalingSet& a, const KaScalingSet& b) {
    if (a.numScalings != b.numScalings || a.scalings.count() != b.scalings.count()) return false;
    for (int i = 0; i < a.scalings.count(); ++i) {
        if (!a.scalings[i] != !b.scalings[i]) return false;
        if (!a.scalings[i]) continue;
        const KtArray<int>& x = *a.scalings[i]->childBodyIds;
        const KtArray<int>& y = *b.scalings[i]->childBodyIds;
        if (x.count() != y.count()) return false;
        for (int k = 0; k < x.count(); ++k)
            if (x[k] != y[k]) return false;
    }
    return Written(a) == Written(b);
}

const char kHead[] = "Kel Graphic Scaling File\nv1.00\n";

std::string Scaling(int id) { return "0 0 " + std::to_string(id) + "\n0\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n0\n"; }

std::string Oto(int id) { return "0 " + std::to_string(id) + "\n0 0 0\n"; }

std::string IncludeOf(const char* name, int offset) {
    return "INCLUDE {\n  FILE_NAME: " + KtFuzzScratchPath(name) +
           "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n}\n";
}

// The files inputs may include by plain name; their own includes name
// scratch files by full path.
void PrepareIncludes() {
    static bool done = false;
    if (done) return;
    done = true;
    KtFuzzWriteScratchFile("sub.scl", std::string(kHead) + Scaling(1) + Scaling(3) + Oto(1) + Oto(3));
    KtFuzzWriteScratchFile("empty.scl", kHead);
    KtFuzzWriteScratchFile("bad.scl", std::string(kHead) + Scaling(1));
    KtFuzzWriteScratchFile("twice.scl", std::string(kHead) + Scaling(2) + Oto(2) + IncludeOf("sub.scl", -1) +
                                            IncludeOf("sub.scl", -1) + IncludeOf("sub.scl", 10));
    KtFuzzWriteScratchFile("loop.scl", std::string(kHead) + IncludeOf("loop.scl", 5));
    KtFuzzWriteScratchFile("back.scl", std::string(kHead) + Scaling(7) + Oto(7) + IncludeOf("input.scl", 10));
    KtFuzzWriteScratchFile("missing.scl", std::string(kHead) + IncludeOf("nowhere.scl", 0));
    // chain1.scl includes chain2.scl one body further on, and so on down;
    // the last one clashes when it is included at an offset of 0 or 1.
    const int kChain = 50;
    for (int i = 1; i <= kChain; ++i) {
        std::string text = std::string(kHead) + Scaling(1) + Oto(1);
        if (i < kChain) text += IncludeOf(("chain" + std::to_string(i + 1) + ".scl").c_str(), 1);
        KtFuzzWriteScratchFile(("chain" + std::to_string(i) + ".scl").c_str(), text);
    }
    if (mkfifo(KtFuzzScratchPath("pipe.scl").c_str(), 0600) != 0) Fail("no named pipe", "pipe.scl");
}

// Include resolution as loading every file, resolving its own includes
// the same way and combining the files one after the other gives it: the
// set unchanged on any failure.
bool ResolvedOneByOne(KaScalingSet& set, std::vector<std::string>& chain) {
    if (set.includes.count() == 0) return true;
    struct Sub {
        std::unique_ptr<KaScalingSet> set;
        int offset;
    };
    std::vector<Sub> subs;
    for (KtListIterator<KaScalingInclude*> it(set.includes); !it.atEnd(); it.next()) {
        const KaScalingInclude* record = *it.data();
        if (!record) continue;
        const std::string path = record->fileName.isNull() ? "" : record->fileName.c_str();
        std::unique_ptr<KaScalingSet> sub(new KaScalingSet);
        bool ok;
        if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
            // Met before on the chain, so it exists, is regular and reads.
            ok = false;
            KtAddError("Include cycle: \"%s\" is already being read.", path.c_str());
        } else {
            ok = sub->load(path.c_str(), false);
            if (ok) {
                chain.push_back(path);
                ok = ResolvedOneByOne(*sub, chain);
                chain.pop_back();
                if (!ok) KtAddError("Unable to read \"%s\".", path.c_str());
            }
        }
        if (!ok) {
            KtAddError("Unable to include sub-scaling.");
            return false;
        }
        subs.push_back({std::move(sub), record->bodyIdOffset});
    }
    KaScalingSet merged;
    merged.assign(set);
    merged.clearIncludes();
    for (const Sub& sub : subs) {
        if (!merged.combine(merged, *sub.set, sub.offset)) {
            KtAddError("Unable to include sub-scaling.");
            return false;
        }
    }
    set.assign(merged);
    return true;
}

// Resolves the includes both ways and compares.
void CheckResolution(const KaScalingSet& read, const std::string& input) {
    KaScalingSet set;
    set.assign(read);
    KtFuzzConfineIncludes(set.includes);
    KaScalingSet before;
    before.assign(set);
    KaScalingSet expected;
    expected.assign(set);

    KtFuzzResetStatus();
    std::vector<std::string> chain;
    const bool expectedOk = ResolvedOneByOne(expected, chain);
    const std::vector<std::string> expectedMessages = KtFuzzMessages();
    KtFuzzResetStatus();
    const bool ok = set.resolveIncludes();
    const std::vector<std::string> messages = KtFuzzMessages();
    KtFuzzResetStatus();
    if (ok != expectedOk)
        Fail(ok ? "resolved where one by one fails" : "fails where one by one resolves", input);
    if (messages != expectedMessages)
        Fail("resolution messages differ",
             "got:\n" + KtFuzzJoined(messages) + "one by one:\n" + KtFuzzJoined(expectedMessages));
    if (!Same(set, ok ? expected : before))
        Fail(ok ? "resolved otherwise" : "failed resolution changed the set", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareIncludes();
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = KtFuzzWriteScratchFile("input.scl", data, size);
    (void)KaCheckScalingFile(path.c_str());
    KtFuzzResetStatus();
    {
        std::istringstream in(input);
        float version = 0;
        (void)KaCheckScalingHeader(in, &version);
        KtFuzzResetStatus();
    }
    KaScalingSet set;
    const bool read = Read(set, input);
    {
        KaScalingSet loaded;
        if (loaded.load(path.c_str(), false) != read)
            Fail("the file loads otherwise than its text reads", input);
        KtFuzzResetStatus();
        if (read && !Same(loaded, set)) Fail("the loaded file holds otherwise than its text", input);
    }
    if (!read) return 0;
    CheckResolution(set, input);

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
