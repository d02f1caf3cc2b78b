// ASF skeleton text: every section of versions 1.1, 2.1 and 2.2 through the
// stream reader, skin paths resolved inside the scratch folder. A skeleton
// that reads must keep the model's rules (every bone hangs from a root, ids
// unique), survive a copy, and be written as a text that reads back to the
// same nodes; the file writer runs on it too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz/support/KtFuzzScratch.h"
#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFWriter.h"
#include "toolkit/core/KtStatus.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

std::string NameOf(const KaASFNode& node) {
    return node.name.unset ? std::string("<unset>") : node.name.value;
}

// Each bone's walk up its parents stops at a bone already seen to hang
// from a root, so that a deep chain is checked in linear time.
void CheckInvariants(const KaASFSkeleton& skel) {
    std::set<int> ids;
    for (int i = 0; i < skel.roots.count(); ++i)
        if (skel.roots[i]->id < 1 || !ids.insert(skel.roots[i]->id).second)
            Fail("root id", NameOf(*skel.roots[i]));
    std::unordered_set<const KaASFBone*> rooted;
    std::vector<const KaASFBone*> path;
    for (int i = 0; i < skel.bones.count(); ++i) {
        const KaASFBone* b = skel.bones[i];
        if (b->id < 1 || !ids.insert(b->id).second) Fail("bone id", NameOf(*b));
        if (!b->root) Fail("bone without a root", NameOf(*b));
        path.clear();
        const KaASFBone* top = b;
        while (!rooted.count(top) && top->parent && static_cast<int>(path.size()) <= skel.bones.count()) {
            path.push_back(top);
            top = top->parent;
        }
        if (!rooted.count(top) && (top->parent || !top->root)) Fail("bone without a root", NameOf(*b));
        rooted.insert(top);
        rooted.insert(path.begin(), path.end());
    }
}

// The nodes of two skeletons agree in order, names and ids.
void CheckSameNodes(const KaASFSkeleton& a, const KaASFSkeleton& b, const std::string& text) {
    if (a.roots.count() != b.roots.count() || a.bones.count() != b.bones.count()) Fail("node count", text);
    for (int i = 0; i < a.bones.count(); ++i)
        if (NameOf(*a.bones[i]) != NameOf(*b.bones[i]) || a.bones[i]->id != b.bones[i]->id)
            Fail("bone", text);
    for (int i = 0; i < a.roots.count(); ++i)
        if (a.roots[i]->id != b.roots[i]->id) Fail("root", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const KtStr base(KtFuzzScratchDir().c_str());

    float version = 0.0f;
    {
        std::istringstream in(input);
        KaReadASFVersion(in, &version);
    }
    KtFuzzResetStatus();

    KaASFSkeleton skel;
    std::istringstream in(input);
    KaReadASF(skel, in, base);
    if (KtIsError()) {
        if (skel.roots.count() || skel.bones.count() || skel.skinEntries.count() || skel.skinFiles.count())
            Fail("a failed read left nodes behind", input);
        KtFuzzResetStatus();
        return 0;
    }
    KtFuzzResetStatus();
    CheckInvariants(skel);

    KaASFSkeleton copy(skel);
    CheckSameNodes(skel, copy, input);
    for (int i = 0; i < skel.bones.count() && i < 50; ++i)
        for (int r = 0; r < skel.roots.count() && r < 4; ++r)
            skel.isBoneBelow(skel.bones[i]->name.toKtStr(), skel.roots[r]->name.toKtStr());

    std::ostringstream written;
    KaWriteASF(skel, written);
    if (KtIsError()) Fail("a read skeleton does not write", input);
    KaASFSkeleton again;
    std::istringstream back(written.str());
    KaReadASF(again, back, base);
    if (KtIsError()) Fail("the written text does not read back", written.str());
    CheckSameNodes(skel, again, written.str());

    KaWriteASFFile(skel, KtFuzzScratchPath("out.asf").c_str());
    if (KtIsError()) Fail("the file writer failed", input);
    KtFuzzClearScratch();
    KtFuzzResetStatus();
    return 0;
}
