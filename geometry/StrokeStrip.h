#pragma once
// The triangles of a polyline's round-joined stroke, built straight from the polyline: a quad along
// each segment, the two sides shared (mitred) where the path turns by no more than the flattening
// angle, a fan on the outer side of every sharper corner and a half disc at each end of an open one. Far fewer triangles than
// an offset outline tessellated as a polygon, and no polygon clipping. The triangles may overlap
// where the path turns sharply or the stroke crosses itself, so only an opaque paint may draw them.

#include "geometry/MeshData.h"
#include "geometry/Polyline.h"
#include "geometry/StrokeStyle.h"

namespace talvo::geometry {

// Whether a stroke can be drawn with `StrokeStrip`: a solid, round-joined (and for an open path
// round-capped), offset stroke whose paint is opaque everywhere.
bool CanDrawAsStrip(const StrokeStyle& stroke, bool open);

// Whether the paint covers opaquely everywhere: a solid colour or a gradient of opaque stops.
bool IsOpaquePaint(const FillStyle& fill);

// The stroke of `polyline`, `width` wide; when `closed`, its last point joins its first. Corners
// turning by more than `mitreTurn` (radians; by default `angleStep`) get round joins, and ends round
// caps, sampled at most `angleStep` apart. Empty for fewer than two distinct points.
MeshData StrokeStrip(const Polyline& polyline, double width, double angleStep, bool closed, double mitreTurn = 0.0);

}  // namespace talvo::geometry
