// toolkit/geometry/KtPointArrays.h
//
// Operations on arrays of points: the weighted centroid, the axis-aligned
// bounding box and the smoothing of a polyline. They report nothing and never
// stop: a centroid of no points is 0/0 (NaN), and the box of an empty array
// keeps its starting values. The smoothing allocates one working copy, with
// the arrays' allocation-failure handling.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

// out = (sum of weights[i]·points[i]) / (sum of weights[i]) over the points;
// `weights` holds at least as many entries as `points`.
void KtWeightedCentroid(KtPoint& out, const KtArray<KtPoint>& points, const KtArray<float>& weights);

// The minima start at 3.4028235e38 and the maxima at -3.4028235e38, and every
// point widens them.
void KtPointsBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                         const KtArray<KtPoint>& points);

// Widens the box over the points from index `first` on: a coordinate
// replaces a minimum only when strictly smaller, a maximum only when strictly
// greater. Both bounding boxes of the toolkit are built on it.
void KtWidenBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                        const KtArray<KtPoint>& points, int first);

// Smooths a polyline in place with the filter (-1, 4, 2, 4, -1)/8 over the
// points as they were before the call; the first two and last two points stay.
// Fewer than five points are left unchanged.
void KtSmoothPoints(KtArray<KtPoint>& points);
