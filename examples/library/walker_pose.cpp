// Uses the installed kinetool library: reads the walker take with its
// skeleton into a system-variable motion, reads the walker's bodies from a
// sectioned model file into a runtime model, and prints where the left
// shin stands in the world at one frame of the take: the fourth row of its
// world matrix is the knee's position.
//
//     walker_pose <take.amc> <skeleton.asf> <model.mdl>
#include <cmath>
#include <cstdio>

#include "bodymap/KaMapping.h"
#include "model/KaGraphicModel.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelDataToModel.h"
#include "motion/KaMotion.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

const char kBody[] = "ltibia";
const int kFrame = 10;

// Four decimals, and no "-0.0000" for a value that rounds to zero.
double Shown(float v) {
    double r = std::round(double(v) * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}

int Fail(const char* what) {
    KtAddError("%s", what);
    KtReportStatus();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: walker_pose <take.amc> <skeleton.asf> <model.mdl>\n");
        return 2;
    }
    const char* takePath = argv[1];
    const char* skeletonPath = argv[2];
    const char* modelPath = argv[3];

    // The readers report to the global status; a mark tells whether this
    // step added an error.
    KtStatusMark mark;
    KaASFSkeleton skeleton;
    KaReadASFFile(skeleton, skeletonPath);
    if (mark.errorSince()) return Fail("Unable to read the skeleton.");

    KaMotion motion;
    KaLoadAMCAsSysVarMotion(motion, takePath, &skeleton, nullptr, nullptr, 0.0f);
    if (mark.errorSince()) return Fail("Unable to read the take.");

    // The variables of the motion are numbered by the skeleton's body maps,
    // one per bone with dofs, under the bone's id.
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    if (mark.errorSince()) return Fail("Unable to map the skeleton's variables.");

    KaModelData data;
    if (!KaReadModelDataFile(data, modelPath, true)) return Fail("Unable to read the model.");
    KaGraphicModel model;
    KaModelDataToModel(data, model);
    if (mark.errorSince()) return Fail("Unable to build the model.");

    const KaBody* body = model.findBody(kBody);
    const KaFrame* frame = motion.findFrame(kFrame);
    if (!body) return Fail("The model has no body \"ltibia\".");
    if (!frame) return Fail("The take has no frame 10.");

    float world[16];
    KaBodyWorldMatrix(world, body, mapping, *frame);

    std::printf("take: %d frames of %d variables\n", motion.frames.count(), motion.numSysVars);
    std::printf("model: %d bodies\n", model.numBodies());
    std::printf("%s at frame %d, world matrix (row vectors):\n", kBody, kFrame);
    for (int r = 0; r < 4; ++r)
        std::printf("  %9.4f %9.4f %9.4f %9.4f\n", Shown(world[4 * r]), Shown(world[4 * r + 1]),
                    Shown(world[4 * r + 2]), Shown(world[4 * r + 3]));
    return 0;
}
