// Converting a motion of two frames between two copies of one model: a
// chain of 1 000 or 10 000 bodies under the root, each with a mapped
// rotation about each axis (the first body also with its three
// translations). Matching each source body with its target namesake must
// not search the other model's bodies once per body, so the conversion
// grows with the bodies. The least work of the job is posing the source
// bodies for each frame, which the conversion does first; the summary gives
// the conversion as a ratio to it and the growth from the small chain to
// the large one.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/KaBenchTimes.h"
#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaGraphicModel.h"
#include "motion/KaMotion.h"
#include "retarget/KaBodyPoseTable.h"
#include "retarget/KaConvertMotion.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

const int kFrames = 2;

struct Take {
    KaGraphicModel model;
    KaLockedMapping mapping;
    KaMotion motion;
};

void Generate(Take& t, int bodies) {
    t.model.addRootBody();
    float m[16];
    KtMat4Copy(m, KtMat4Identity);
    m[13] = 1.0f;
    int sysVar = 0;
    for (int id = 1; id <= bodies; ++id) {
        t.model.addNewBody(id, id - 1, ("joint" + std::to_string(id)).c_str(), m);
        KaUnlockedBodyMap bodyMap;
        bodyMap.bodyId = id;
        if (id == 1)
            for (int dof = 1; dof <= 3; ++dof) bodyMap.append(dof, ++sysVar);
        for (int dof = 6; dof >= 4; --dof) bodyMap.append(dof, ++sysVar);
        t.mapping.addBodyMap(bodyMap);
    }
    // Counted once: recounting after each body map would make the model's
    // making grow with the square of the bodies.
    t.mapping.updateNumSysVars();
    for (int f = 0; f < kFrames; ++f) {
        KaFrame frame(f + 1, t.mapping.numSysVars);
        for (int i = 0; i < frame.values.count(); ++i)
            frame.values[i].value = 1e-3f * static_cast<float>((i + f) % 11);
        t.motion.appendFrame(frame);
    }
}

void BM_SourcePoses(benchmark::State& state) {
    Take t;
    Generate(t, static_cast<int>(state.range(0)));
    const int size = t.model.bodies.count();
    for (auto _ : state) {
        KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>> bodyMaps;
        bodyMaps.setSize(size, KtWrapperPtr<KaReadOnlyBodyMapWrapper>());
        for (KtListIterator<KaUnlockedBodyMap*> it(t.mapping.bodyMaps); !it.atEnd(); it.next())
            bodyMaps[(*it.data())->bodyId] =
                KtWrapperPtr<KaReadOnlyBodyMapWrapper>(KaReadOnlyBodyMapWrapper(*it.data()));
        for (int f = 0; f < t.motion.frames.count(); ++f) {
            KaBodyPoseTable poses;
            poses.indexById.setSize(size, -1);
            KaFillFramePoses(poses, *t.model.bodies[0], bodyMaps, *t.motion.frames[f]);
            benchmark::DoNotOptimize(poses.poses.count());
        }
    }
}

void BM_Convert(benchmark::State& state) {
    Take t;
    Generate(t, static_cast<int>(state.range(0)));
    bool converted = true;
    for (auto _ : state) {
        KtGlobalStatus.clear();
        KaMotion target;
        KaConvertMotion(target, t.model, t.mapping, t.motion, t.model, t.mapping, 1.0f, false, false,
                        KaFitOptions(), false);
        converted &= target.frames.count() == kFrames && !KtIsError();
        benchmark::DoNotOptimize(target.frames.count());
    }
    if (!converted) state.SkipWithError("the motion did not convert");
}

BENCHMARK(BM_SourcePoses)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Summary(const kabench::RunTimes& times) {
    kabench::PrintGrowth(times, "BM_Convert", "BM_SourcePoses", "The conversion", "posing the source bodies",
                         1000, 10000);
}

}  // namespace

int main(int argc, char** argv) { return kabench::RunWithSummary(argc, argv, Summary); }
