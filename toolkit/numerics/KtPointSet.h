// toolkit/numerics/KtPointSet.h
//
// Geometric algorithms on arrays of points and on single segments, triangles,
// planes and cylinders: the polygon normal, point-in-polygon, bounding box and
// box corners, triangle tests, closest points, barycentric coordinates, ray
// intersections, the closest point on a polygon and ear-clipping
// triangulation. A polygon is its vertices in order, closed implicitly from
// the last back to the first.
//
// Nothing reports or throws. Degenerate geometry gives the numbers the
// formulas give (a zero normal, infinite or NaN coordinates) or "no hit";
// a triangulation that runs out of ears stops with the triangles it found.
// The few working arrays follow the arrays' allocation failure (message and
// abort).
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

// The unit normal by Newell's method, (0, 0, 0) when the summed vector has
// length 0 (one point, collinear points). An empty polygon gives (0, 0, 0).
void KtPolygonNormal(KtPoint& out, const KtArray<KtPoint>& polygon);

// 1 when p lies inside the polygon by the crossing-number rule, else 0.
int KtPointInPolygon2D(const KtArray<KtPoint2D>& polygon, const KtPoint2D& p);

// The box of the points: starts from the first point and widens over the
// others. An empty array leaves the outputs as they are.
void KtBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const KtArray<KtPoint>& points);

// The eight corners of the box into out[0 .. 7], x varying fastest, then y,
// then z; out grows to eight points when it holds fewer. Returns out's points.
KtPoint* KtBoxCorners(KtArray<KtPoint>& out, float x0, float y0, float z0, float x1, float y1, float z1);

// True when the first three points span a non-zero area; false for fewer.
bool KtIsProperTriangle(const KtArray<KtPoint>& triangle);

// The point of segment a-b closest to p; a when a = b.
void KtClosestPointOnSegment(KtPoint& out, const KtPoint& a, const KtPoint& b, const KtPoint& p);
KtPoint2D KtClosestPointOnSegment2D(const KtPoint2D& a, const KtPoint2D& b, const KtPoint2D& p);

// out[0 .. 2]: the weights of corners A, B, C (triangle[0 .. 8]) that give p,
// computed in the plane that drops the dominant axis of the triangle's
// normal. A degenerate triangle divides by zero.
void KtBarycentricCoordinates(float* out, const float* p, const float* triangle);

// The ray origin + t·direction meets the plane: 1 with t set, or 0 (t left
// alone) when the ray is parallel to the plane.
int KtRayPlaneIntersection(float& t, const KtPoint& origin, const KtPoint& direction,
                           const KtPoint& planePoint, const KtPoint& planeNormal);

// The first hit at t > 0 of the ray with the side of the finite cylinder of
// `radius` around the axis axisStart-axisEnd: 1 with t set, or 0.
int KtRayCylinderIntersection(float& t, const KtPoint& origin, const KtPoint& direction,
                              const KtPoint& axisStart, const KtPoint& axisEnd, float radius);

// The point of the polygon, taken as the fan of triangles (0, i - 1, i),
// closest to p. `distance`, when given, gets the signed distance along the
// nearest triangle's normal; `triangle`, when given, that triangle's vertex
// indices ({0, -2, -1} when no triangle has area). Returns out.
KtPoint& KtClosestPointOnPolygon(KtPoint& out, const KtArray<KtPoint>& polygon, const KtPoint& p,
                                 float* distance, int* triangle);

// Ear clipping into at most n - 2 triangles of three vertex indices each,
// always clipping the convex corner with the shortest diagonal. Fewer than
// three points give no triangles; when no convex corner is left (collinear or
// degenerate remains) the clipping stops and `triangles` keeps only the ears
// found.
void KtTriangulatePolygon(const KtArray<KtPoint>& polygon, KtArray<KtDArray<int>>& triangles);
