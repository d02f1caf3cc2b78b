/*
 * Picks the answer by the skeleton's version alone; a version outside the listed cases takes
 * nothing.
 */
#include "skeleton/KaSkeletonVersion.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/core/KtProgrammingError.h"

bool KaIsASFVersionCompatible(const KaASFSkeleton& skeleton, int versionCode) {
    switch (skeleton.header.version) {
        case KaASFVersion11:
            return versionCode == KaASFVersion11;
        case KaASFVersion21:
            // Written as an exclusion, so a code outside the known three passes too.
            return versionCode != KaASFVersion22;
        case KaASFVersion22:
            return true;
        case KaASFNoVersion:
            KtProgrammingError("Invalid case.");
        default:
            return false;
    }
}
