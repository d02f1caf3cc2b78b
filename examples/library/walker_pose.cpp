// Uses the installed kinetool library: reads the walker take with its
// skeleton into a system-variable motion, builds the walker's bodies from
// the skeleton into a runtime model, and prints where the left shin stands
// in the world at one frame of the take: the fourth row of its world matrix
// is the knee's position, in inches.
//
//     walker_pose <take.amc> <skeleton.asf>
//
// AddSkeletonBodies is the part to copy for retargeting takes: the library
// reads skeletons and builds their body maps, but makes no graphic model
// from a skeleton.
#include <cmath>
#include <cstdio>

#include "bodymap/KaMapping.h"
#include "model/KaGraphicModel.h"
#include "motion/KaMotion.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaASFNode.h"
#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

const char kBody[] = "ltibia";
const int kFrame = 10;

// Adds `bone` and then the bones under it, each under its parent's body
// (a node's body has the node's id, so that the skeleton's body maps move
// it). At rest a bone's axes are its `axis` turned in its axis order, given
// in the world; a bone starts where its parent bone ends (at the root's
// origin when it hangs from the root). The rest matrix places the bone in
// its parent's axes: its axes times the parent's turned back, and the
// parent's direction times its length, turned back too.
void AddBone(KaGraphicModel& model, const KaASFSkeleton& skeleton, const KaASFBone& bone,
             const float parentAxes[9], int parentId) {
    float axes[9], back[9], rotation[9], rest[16];
    KaASFAxisMatrix(axes, bone.axis, bone.axisOrder);
    KtMat3Transpose(back, parentAxes);
    KtMat3Mult(rotation, axes, back);
    KtMat4Copy(rest, KtMat4Identity);
    KtMat4SetRotation(rest, rotation);
    if (bone.parent) {
        const float end[3] = {bone.parent->direction[0] * bone.parent->length,
                              bone.parent->direction[1] * bone.parent->length,
                              bone.parent->direction[2] * bone.parent->length};
        float start[3];
        KtVec3MultMat3(start, end, back);
        KtMat4SetTranslation(rest, start);
    }
    model.addNewBody(bone.id, parentId, bone.name.value.c_str(), rest);
    for (int i = 0; i < skeleton.bones.count(); ++i)
        if (skeleton.bones[i]->parent == &bone) AddBone(model, skeleton, *skeleton.bones[i], axes, bone.id);
}

// The model's root body, then each root of the skeleton (at its position,
// turned by its orientation) with its bones, parents before children:
// addNewBody links a body only to a parent already in the model and says
// nothing when the parent is not there yet. The root takes the first id
// its bones leave free (6 in the walker, whose bones are 1 to 5), so adding
// the nodes in id order would leave the bones under the root unlinked, and
// their world matrices would leave the root's motion out.
void AddSkeletonBodies(KaGraphicModel& model, const KaASFSkeleton& skeleton) {
    model.addRootBody();
    for (int r = 0; r < skeleton.roots.count(); ++r) {
        const KaASFRoot& root = *skeleton.roots[r];
        float axes[9], rest[16];
        KaASFAxisMatrix(axes, root.orientation, root.axisOrder);
        KtMat4Copy(rest, KtMat4Identity);
        KtMat4SetRotation(rest, axes);
        KtMat4SetTranslation(rest, root.position);
        model.addNewBody(root.id, 0, root.name.value.c_str(), rest);
        for (int i = 0; i < skeleton.bones.count(); ++i) {
            const KaASFBone& bone = *skeleton.bones[i];
            if (bone.root == &root && !bone.parent) AddBone(model, skeleton, bone, axes, root.id);
        }
    }
}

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: walker_pose <take.amc> <skeleton.asf>\n");
        return 2;
    }
    const char* takePath = argv[1];
    const char* skeletonPath = argv[2];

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
    // one per node with dofs, under the node's id.
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    if (mark.errorSince()) return Fail("Unable to map the skeleton's variables.");

    KaGraphicModel model;
    AddSkeletonBodies(model, skeleton);
    if (mark.errorSince()) return Fail("Unable to build the model.");

    const KaBody* body = model.findBody(kBody);
    const KaFrame* frame = motion.findFrame(kFrame);
    if (!body) return Fail("The skeleton has no bone \"ltibia\".");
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
