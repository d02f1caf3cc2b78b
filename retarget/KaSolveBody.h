// retarget/KaSolveBody.h
//
// Solving one body: the variables of a body map that place the body as
// close as its degrees of freedom allow to a wanted local rotation and
// translation. The rotation is split into Euler angles in the body map's
// own rotation order (the continuous choice near a reference frame, when
// one is given); an axis without a mapped rotation is dropped, after the
// equivalent triple is taken when the dropped angle would exceed pi/2.
// Translations are then solved with the rotations listed before them
// undone; this is exact when no rotation stands between two translations
// of the list, as in skeleton body maps. Locked variables are never
// written.
//
// Failure: the body map must hold exactly one rotation transform about each
// of x, y and z (mapped or not, simple or combination), as skeleton body
// maps do; any other body map is refused with the error "The body map of
// body %d does not hold exactly one rotation about each axis." and nothing
// is written (a missing body map gives "There is no body map to solve.").
// With `check` set the values actually stored are compared with the wanted
// ones; a residual above a tolerance (a residual equal to it passes, one
// that is not a number does not) adds
// two errors to KtGlobalStatus, in this order, and the answer is false:
//   "Desired angles = <x>,<y>,<z>\nModified angles = <x>,<y>,<z>\n"
//   "Rotation would be off by <angle> radians.\n"
//   "Translation would be off by <distance> inches."
//   "Desired translation: <x>,<y>,<z>\nActual translation: <x>,<y>,<z>"
// Numbers are written as a stream writes a float by default.
#pragma once

#include "motion/KaFrame.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"

struct KaFitOptions {
    // Verify each solved body and report its residuals.
    bool check = false;
    // A body that cannot be placed within the tolerances stops the
    // conversion; otherwise its report becomes a warning.
    bool stopOnFailure = false;
    // Radians: the largest accepted residual rotation angle.
    float rotationTolerance = 0.0f;
    // Inches: the largest accepted residual translation distance, also the
    // largest accepted distance of two rest origins.
    float translationTolerance = 0.0f;
};

// Solves the body for the upper-left 3x3 and the translation (elements 12,
// 13, 14) of `desired`, as KaSolveBodyVariables does.
bool KaSolveBodyFromMatrix(const float desired[16], KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap,
                           const KaFrame* reference, KaFitOptions options);

// The pose KaSolveBodyFromMatrix gives without a reference, by the angles
// nearest those `previous` holds for the body, so that the values of
// consecutive frames stay continuous: each angle of a rotation that takes
// any value written (a simple transform of its own unlocked variable) is
// moved by whole turns, and when all three do, the nearer of the two
// equivalent triples is taken. Other angles are solved as without a
// reference. Fails as KaSolveBodyVariables does.
bool KaSolveBodyFromMatrixNear(const float desired[16], KaFrame& frame,
                               const KaWritableBodyMapWrapper& bodyMap, const KaFrame& previous,
                               KaFitOptions options);

// Writes the body's rotation and translation variables for the wanted
// local rotation `rot` and translation `trans`. The Euler angles are chosen
// near the rotation values of `reference` (near zero without one). False
// when the body map is refused or, with `check`, a residual is above its
// tolerance.
bool KaSolveBodyVariables(const float rot[9], const float trans[3], KaFrame& frame,
                          const KaWritableBodyMapWrapper& bodyMap, const KaFrame* reference,
                          KaFitOptions options);
