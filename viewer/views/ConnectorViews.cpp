/*
 * Each view builds its shape once, at construction, and hands it with the hit tester to
 * HitTestableShapeView. Lines and arrows are built from their curve values, markers and pencils
 * from their points and thickness.
 */
#include "viewer/views/ConnectorViews.h"

#include "viewer/views/CurveGeometry.h"
#include "viewer/views/StrokeShapes.h"

namespace talvo::viewer {

LineView::LineView(const ShapeViewContext& context, ZLine* line, render::hittest::IGeometryHitTest& hitTest)
    : HitTestableShapeView(context, line, BuildLineShape(*line, *line), hitTest) {}

ArrowView::ArrowView(const ShapeViewContext& context, ZArrow* arrow, render::hittest::IGeometryHitTest& hitTest)
    : HitTestableShapeView(context, arrow, BuildArrowShape(*arrow, *arrow, *arrow), hitTest) {}

MarkerView::MarkerView(const ShapeViewContext& context, ZMarker* marker, render::hittest::IGeometryHitTest& hitTest)
    : HitTestableShapeView(context, marker,
                           BuildFreehandShape(FreehandKind::Marker, marker->points, *marker, marker->thickness),
                           hitTest) {}

PencilView::PencilView(const ShapeViewContext& context, ZPencil* pencil, render::hittest::IGeometryHitTest& hitTest)
    : HitTestableShapeView(context, pencil,
                           BuildFreehandShape(FreehandKind::Pencil, pencil->points, *pencil, pencil->thickness),
                           hitTest) {}

}  // namespace talvo::viewer
