// Graphic mapping files: the header checks on the C file, the path and the
// stream, the whole reader with its sections, and the include resolution
// confined to the scratch folder (an input's plain include names are taken
// as names there, others are dropped; the files there include each other
// and the input itself, so cycles are met; a chain of files includes one
// another many levels deep, and a named pipe stands among them, which the
// reader must refuse rather than open); the result, or the failure with
// its messages and the mapping left as it was, must be what reading every
// file and merging it into the one that includes it, one at a time, gives.
// A mapping that reads must write a file that reads back to an equal
// mapping and the same bytes, unless it holds a name that the written form
// cannot carry (see HoldsUnwritableName).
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

#include "bodymap/KaMapping.h"
#include "bodymap/KaMappingFile.h"
#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kHead[] = "Kel Graphic Mapping File\nv1.0\n";

[[noreturn]] void Fail(const char* what, const std::string& text);

// The files inputs may include by plain name; their own includes name
// scratch files by full path.
void PrepareIncludes() {
    static bool done = false;
    if (done) return;
    done = true;
    KtFuzzWriteScratchFile("sub.map",
                           std::string(kHead) + "6\n1\n1\n1 2 3 6 5 4\n1\n2\n3\n-3 0.5 4 1 5 -1 \n0\n6\n");
    KtFuzzWriteScratchFile("loop.map", std::string(kHead) + "0\n0\nINCLUDE {\n  FILE_NAME: " +
                                           KtFuzzScratchPath("loop.map") + "\n}\n");
    KtFuzzWriteScratchFile("back.map", std::string(kHead) + "0\n0\nINCLUDE {\n  FILE_NAME: " +
                                           KtFuzzScratchPath("input.map") + "\n}\n");
    // chain1.map includes chain2.map one body further on, and so on down.
    const int kChain = 50;
    for (int i = 1; i <= kChain; ++i) {
        std::string text = std::string(kHead) + "6\n1\n1\n1 2 3 6 5 4\n1\n2\n3\n4\n5\n6\n";
        if (i < kChain)
            text += "INCLUDE {\n  FILE_NAME: " +
                    KtFuzzScratchPath(("chain" + std::to_string(i + 1) + ".map").c_str()) +
                    "\n  BODY_ID_OFFSET: 1\n}\n";
        KtFuzzWriteScratchFile(("chain" + std::to_string(i) + ".map").c_str(), text);
    }
    if (mkfifo(KtFuzzScratchPath("pipe.map").c_str(), 0600) != 0) Fail("no named pipe", "pipe.map");
}

// Names that read from a one-line entry but that the block form of the
// written file would take for something else: a group or file name whose
// last character opens a block or continues the line, or a file name that
// holds the line break a continued value put there.
bool HoldsUnwritableName(const KaMapping& mapping) {
    auto badEnd = [](const KtStr& s) {
        return s.length() > 0 && (s.lastChar() == '\\' || s.lastChar() == '{');
    };
    for (const KaMapping::SliderGroup& group : mapping.sliderGroups)
        if (badEnd(group.name)) return true;
    for (KtListIterator<KaMapping::Include*> it(mapping.includes); !it.atEnd(); it.next())
        if (badEnd((*it.data())->fileName) || std::strpbrk((*it.data())->fileName.c_str(), "\r\n"))
            return true;
    return false;
}

bool ReadOneByOne(KaMapping& mapping, const std::string& path, std::vector<std::string>& chain);

// Include resolution as reading every file (its own includes resolved the
// same way) and merging the files into the one that includes them, one
// KaMergeSubMapping at a time, gives it: the mapping unchanged on any
// failure.
bool ResolveOneByOne(KaMapping& mapping, std::vector<std::string>& chain) {
    if (mapping.includes.count() == 0) return true;
    std::vector<std::unique_ptr<KaMapping>> subs;
    std::vector<const KaMapping::Include*> records;
    for (KtListIterator<KaMapping::Include*> it(mapping.includes); !it.atEnd(); it.next()) {
        const KaMapping::Include* record = *it.data();
        subs.emplace_back(new KaMapping);
        if (!ReadOneByOne(*subs.back(), record->fileName.isNull() ? "" : record->fileName.c_str(), chain)) {
            KtAddError("Unable to include sub-mapping.");
            return false;
        }
        records.push_back(record);
    }
    KaMapping merged(mapping);
    merged.clearIncludes();
    for (size_t i = 0; i < subs.size(); ++i) {
        if (!KaMergeSubMapping(merged, *subs[i], records[i]->bodyIdOffset, records[i]->sysVarIdOffset)) {
            KtAddError("Unable to include sub-mapping.");
            return false;
        }
    }
    merged.updateNumSysVars();
    mapping = merged;
    return true;
}

bool ReadOneByOne(KaMapping& mapping, const std::string& path, std::vector<std::string>& chain) {
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
        // Met before on the chain, so it exists, is regular and opens.
        KtAddError("The mapping file '%s' includes itself, directly or through other files.", path.c_str());
        return false;
    }
    if (!KaReadMappingFile(mapping, KtStr(path.c_str()), false)) return false;
    chain.push_back(path);
    const bool ok = ResolveOneByOne(mapping, chain);
    chain.pop_back();
    if (!ok) KtAddError("Unable to read file '%s'.", path.c_str());
    return ok;
}

std::string Written(const KaMapping& mapping) {
    std::ostringstream out;
    KaWriteGraphicMappingFile(mapping, out);
    return out.str();
}

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareIncludes();
    KtFuzzResetStatus();
    const std::string path = KtFuzzWriteScratchFile("input.map", data, size);

    KaCheckDatafileHeader(KtStr(path.c_str()));
    KtFuzzResetStatus();

    KaMapping mapping;
    if (!KaReadMappingFile(mapping, KtStr(path.c_str()), false)) {
        KtFuzzResetStatus();
        return 0;
    }
    KtFuzzConfineIncludes(mapping.includes);
    KtFuzzResetStatus();
    const KaMapping before(mapping);
    KaMapping expected(mapping);
    std::vector<std::string> chain;
    const bool expectedOk = ResolveOneByOne(expected, chain);
    const std::vector<std::string> expectedMessages = KtFuzzMessages();
    KtFuzzResetStatus();
    const bool resolved = KaResolveMappingIncludes(mapping);
    const std::vector<std::string> messages = KtFuzzMessages();
    KtFuzzResetStatus();
    if (resolved != expectedOk)
        Fail(resolved ? "resolved where one by one fails" : "fails where one by one resolves",
             KtFuzzJoined(messages) + "---\n" + KtFuzzJoined(expectedMessages));
    if (messages != expectedMessages)
        Fail("resolution messages differ",
             "got:\n" + KtFuzzJoined(messages) + "one by one:\n" + KtFuzzJoined(expectedMessages));
    if (!(mapping == (resolved ? expected : before)))
        Fail(resolved ? "resolved otherwise than one by one" : "a failed resolution changed the mapping",
             Written(mapping) + "---\n" + Written(resolved ? expected : before));

    const std::string text = Written(mapping);
    KaMapping again;
    std::istringstream in(text);
    const bool read = KaReadMappingBody(again, in, false) && !KtIsError();
    KtFuzzResetStatus();
    if (HoldsUnwritableName(mapping)) return 0;
    if (!read) Fail("written mapping does not read", text);
    if (!(again == mapping)) Fail("written mapping reads back otherwise", text);
    if (Written(again) != text) Fail("written mapping writes back otherwise", text);

    // The queries that walk every body map and id.
    KtDArray<int> ids;
    mapping.usedSysVarIds(ids);
    KaMapping compacted(mapping);
    compacted.compactSysVarIds();
    mapping.sameTransformations(again, nullptr);
    KtFuzzResetStatus();
    return 0;
}
