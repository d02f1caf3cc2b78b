// skeleton/KaSkeletonVersion.h
//
// Whether a skeleton of one ASF version can take data written for another
// version code (1 = 1.1, 2 = 2.1, 3 = 2.2): 1.1 takes only 1.1, 2.1 all but
// 2.2, 2.2 all. With version code 2 it answers whether the skeleton is of
// version 2.1 or later. A skeleton without a version (code 0; no reader
// leaves one) is a programming error: "Invalid case." and abort.
#pragma once

#include "skeleton/KaASFSkeleton.h"

bool KaIsASFVersionCompatible(const KaASFSkeleton& skeleton, int versionCode);
