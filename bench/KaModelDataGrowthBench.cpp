// Reading sectioned model files of many small sections: 1 000 and 10 000
// materials each used by a material group, bodies (each the parent of the
// next), material groups on one material, vertex sets each drawn by its own
// geometry, and slider groups. Ten times the sections must take about ten
// times the time: the summary at the end gives the ratio of the large read
// to the small one for each family.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>

#include "bench/KaBenchTimes.h"
#include "modelfile/KaModelDataFile.h"
#include "toolkit/core/KtStatus.h"

namespace {

// Starts every generated text, so no text is empty, which TextOf relies on.
const char kHeader[] = "Kel Graphic Model File\nv2.00\n";
const char kFrame[] = "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n";
const char kTorso[] =
    "BODY {\n  NAME: torso\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
    "  PARENT_NAME: GLOBAL\n}\n";
// Three vertices, just enough for the polygon 1 2 3 that the geometries draw.
const char kTriangle[] = "  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n";

// Group i names material i, so every group needs a different lookup. A linear search would compare
// about 500 thousand names at 1000 and 50 million at 10000, a hundredfold.
std::string Materials(int n) {
    std::ostringstream out;
    out << kHeader << kTorso;
    for (int i = 0; i < n; ++i) out << "MATERIAL {\n  NAME: m" << i << "\n}\n";
    out << "VERTICES {\n  NAME: torso_vertices\n" << kTriangle << "}\n";
    out << "GEOMETRY {\n  BODY: torso\n  VERTICES: torso_vertices\n";
    for (int i = 0; i < n; ++i)
        out << "  MATERIAL_GROUP {\n    MATERIAL: m" << i << "\n    POLYGONS {\n      1 2 3\n    }\n  }\n";
    out << "}\n";
    return out.str();
}

// Makes one chain as deep as there are bodies: for n = 3, b0 hangs from GLOBAL, b1 from b0 and b2
// from b1, with ids 1 to 3. Walking up to the root from each body would show as quadratic time.
std::string Bodies(int n) {
    std::ostringstream out;
    out << kHeader;
    for (int i = 0; i < n; ++i) {
        out << "BODY {\n  NAME: b" << i << "\n  ID: " << i + 1 << "\n" << kFrame << "  PARENT_NAME: ";
        if (i == 0)
            out << "GLOBAL";
        else
            out << "b" << i - 1;
        out << "\n}\n";
    }
    return out.str();
}

// As many groups as Materials makes, but all on one material, so the cost of many groups shows
// apart from that of many material names.
std::string Groups(int n) {
    std::ostringstream out;
    out << kHeader << kTorso;
    out << "MATERIAL {\n  NAME: skin\n}\n";
    out << "VERTICES {\n  NAME: torso_vertices\n" << kTriangle << "}\n";
    out << "GEOMETRY {\n  BODY: torso\n  VERTICES: torso_vertices\n";
    for (int i = 0; i < n; ++i)
        out << "  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n  }\n";
    out << "}\n";
    return out.str();
}

// All sets come before the first geometry, so each geometry has to find its set among all n.
std::string VertexSets(int n) {
    std::ostringstream out;
    out << kHeader << kTorso;
    out << "MATERIAL {\n  NAME: skin\n}\n";
    for (int i = 0; i < n; ++i) out << "VERTICES {\n  NAME: v" << i << "\n" << kTriangle << "}\n";
    for (int i = 0; i < n; ++i)
        out << "GEOMETRY {\n  BODY: torso\n  VERTICES: v" << i
            << "\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
    return out.str();
}

// No section here refers to another, and each group has its own name but the same single slider.
std::string SliderGroups(int n) {
    std::ostringstream out;
    out << kHeader;
    for (int i = 0; i < n; ++i)
        out << "SLIDER_GROUP {\n  NAME: s" << i << "\n  SLIDERS {\n    smile\n  }\n}\n";
    return out.str();
}

// Lets a stream read the string's own memory without a copy, so the string must outlive it and
// stay unchanged. The cast is needed because setg takes non-const pointers; the buffer is only
// read. With no underflow override, the end of the string is the end of the input.
class TextSource : public std::streambuf {
public:
    explicit TextSource(const std::string& text) {
        char* p = const_cast<char*>(text.data());
        setg(p, p, p + text.size());
    }
};

// Makes each text once per maker and size. References into a std::map stay valid as entries are
// added, so callers may keep theirs.
const std::string& TextOf(std::string (*make)(int), int n) {
    static std::map<std::pair<std::string (*)(int), int>, std::string> texts;
    std::string& text = texts[{make, n}];
    if (text.empty()) text = make(n);
    return text;
}

void Read(benchmark::State& state, std::string (*make)(int)) {
    // Fetched before the loop, so generating the text is not timed.
    const std::string& text = TextOf(make, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KaModelData data;
        TextSource source(text);
        std::istream in(&source);
        KtGlobalStatus.clear();
        // Both the result and the global status must be good; the status was cleared just before,
        // so an error found here comes from this read.
        if (!KaReadModelDataWithHeader(data, in, KtStr(), false) || KtGlobalStatus.isError()) {
            const KtMessage* m = KtGlobalStatus.newest();
            state.SkipWithError(m ? m->text().c_str() : "the model did not read");
            break;
        }
        // Freeing thousands of records is left out of the time, so the ratio speaks of reading
        // alone.
        state.PauseTiming();
        data.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Materials(benchmark::State& state) { Read(state, Materials); }
void BM_Bodies(benchmark::State& state) { Read(state, Bodies); }
void BM_Groups(benchmark::State& state) { Read(state, Groups); }
void BM_VertexSets(benchmark::State& state) { Read(state, VertexSets); }
void BM_SliderGroups(benchmark::State& state) { Read(state, SliderGroups); }

void Summary(const kabench::RunTimes& times) {
    std::printf("\nRead time of 10 000 sections over 1 000:\n");
    for (const char* family :
         {"BM_Materials", "BM_Bodies", "BM_Groups", "BM_VertexSets", "BM_SliderGroups"}) {
        // About 10 means linear growth; quadratic work would tend towards 100.
        const double growth = times.ratio(std::string(family) + "/10000", std::string(family) + "/1000");
        // Skipping three characters drops the BM_ prefix, so BM_Bodies prints as Bodies.
        if (growth > 0) std::printf("  %-16s %.2fx\n", family + 3, growth);
    }
}

}  // namespace

// Summary looks up exactly these two sizes for each family, so a change here needs the same change
// there.
BENCHMARK(BM_Materials)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Groups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexSets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderGroups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
