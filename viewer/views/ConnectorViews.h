#pragma once
// Views of lines, arrows, markers and pencils: open or outlined paths hit-tested against their
// tessellated geometry.

#include "viewer/views/ShapeViews.h"

namespace talvo::viewer {

class LineView final : public HitTestableShapeView {
public:
    LineView(const ShapeViewContext& context, ZLine* line, render::hittest::IGeometryHitTest& hitTest);
};

class ArrowView final : public HitTestableShapeView {
public:
    ArrowView(const ShapeViewContext& context, ZArrow* arrow, render::hittest::IGeometryHitTest& hitTest);
};

class MarkerView final : public HitTestableShapeView {
public:
    MarkerView(const ShapeViewContext& context, ZMarker* marker, render::hittest::IGeometryHitTest& hitTest);
};

class PencilView final : public HitTestableShapeView {
public:
    PencilView(const ShapeViewContext& context, ZPencil* pencil, render::hittest::IGeometryHitTest& hitTest);
};

}  // namespace talvo::viewer
