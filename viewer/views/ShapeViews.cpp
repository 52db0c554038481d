/*
 * Builds each geometric canvas object's path once in its constructor, turns it into a shape model
 * through a ShapeModelMaker, and makes one scene entity from that model for the EntityView base to
 * track. The shape is fixed from then on, so each view keeps only what its own hit test needs.
 * Ellipses keep their axes and ring width, and brackets their stroke width and arm length.
 * Triangles and brackets also read the object's current local bounds at each test. Hit testing
 * against the tessellated contour is offered separately through HitTestableShapeView.
 */
#include "viewer/views/ShapeViews.h"

#include <algorithm>

#include "render/core/Renderer.h"
#include "render/models/ShapeModel.h"
#include "viewer/views/FillBorderStyles.h"
#include "viewer/views/ShapeBuilders.h"

namespace talvo::viewer {

// Dereferences models and meshes, so both must be set; a default-constructed maker with null
// managers must not be used here.
render::ModelPtr<render::ShapeModel> ShapeModelMaker::Make(std::unique_ptr<render::Shape2D> shape) const {
    return render::MakeShapeModel(*models, *meshes, materials, std::move(shape));
}

ShapeModelMaker ShapeModelMaker::FromRenderer() {
    return ShapeModelMaker{.models = &render::GetModelManager(),
                           .meshes = &render::GetMeshManager(),
                           .materials = &render::GetMaterialManager()};
}

// The model is made in the initialiser list from the shape, so it exists before the body creates
// the scene entity from it and hands that entity to SyncRenderEntity.
ShapeView::ShapeView(const ShapeViewContext& context, ZObject* object, std::unique_ptr<render::Shape2D> shape)
    : EntityView(object, context.observer), scene_(context.scene), model_(context.models.Make(std::move(shape))) {
    SyncRenderEntity(scene_->CreateEntity(model_.get()));
}

// The entity made from the model is destroyed first, then the model is released.
ShapeView::~ShapeView() {
    scene_->DestroyEntity(GetRenderEntity());
    model_.reset();
}

const render::Shape2D& ShapeView::GetShape() const { return model_->GetImplConst()->GetShape(); }

HitTestableShapeView::HitTestableShapeView(const ShapeViewContext& context, ZObject* object,
                                           std::unique_ptr<render::Shape2D> shape,
                                           render::hittest::IGeometryHitTest& hitTest)
    : ShapeView(context, object, std::move(shape)), target_(hitTest.CreateContourTarget(GetShape(), 4)) {}

// Releases the hit-test target, which was built from the model's shape, before the base destructor
// frees that model.
HitTestableShapeView::~HitTestableShapeView() { target_.reset(); }

bool HitTestableShapeView::HitTest(glm::vec2 point) const { return target_->HitTest(point.x, point.y, 0.0f); }

// Rectangles.

RectangleView::RectangleView(const ShapeViewContext& context, ZRectangleFrame* frame)
    : ShapeView(context, frame,
                BuildRoundedRectShape(*frame, frame->width, frame->height,
                                      frame->radius * GetShapeSizeUnit(frame->width, frame->height) / 20.0, *frame)) {}

// A square gets a zero corner radius, so its corners are sharp.
RectangleView::RectangleView(const ShapeViewContext& context, ZSquare* square)
    : ShapeView(context, square, BuildRoundedRectShape(*square, square->width, square->height, 0.0, *square)) {}

// The object's corner radius is scaled by GetShapeSizeUnit(width, height) / 20 before it reaches
// the builder, which then clamps it per axis.
RectangleView::RectangleView(const ShapeViewContext& context, ZShape* shape)
    : ShapeView(context, shape,
                BuildRoundedRectShape(*shape, shape->width, shape->height,
                                      shape->cornerRadius * GetShapeSizeUnit(shape->width, shape->height) / 20.0,
                                      *shape)) {}

// Ellipses.

bool InsideEllipse(glm::vec2 p, float a, float b) {
    // Multiplied out rather than divided by a² and b², so a zero half-axis never divides by zero;
    // with a = 0 and b > 0 only points on x = 0 pass.
    return p.x * p.x * b * b + p.y * p.y * a * a <= a * a * b * b;
}

// Keeps the size and ring width the shape was built with, so HitTest works from these numbers and
// never reads the path.
EllipseView::EllipseView(const ShapeViewContext& context, ZObject* object, const HasBorderComponent& border,
                         const HasFillComponent& fill, double w, double h, double t)
    : ShapeView(context, object, BuildEllipseShape(border, fill, w, h, t)), width_(w), height_(h), ringWidth_(t) {}

// A circle's thickness is a percentage of its radius: radius 50 and thickness 10 give a ring 5
// wide on a 100 × 100 ellipse. The frame constructor below gives the same ring, since width ×
// 0.005 equals radius × 0.01.
EllipseView::EllipseView(const ShapeViewContext& context, ZCircle* circle)
    : EllipseView(context, circle, *circle, *circle, 2.0 * circle->radius, 2.0 * circle->radius,
                  circle->thickness * circle->radius * 0.01) {}

// A circle frame is as wide as it is high: its height is not used.
EllipseView::EllipseView(const ShapeViewContext& context, ZCircleFrame* frame)
    : EllipseView(context, frame, *frame, *frame, frame->width, frame->width, frame->thickness * frame->width * 0.005) {}

// The oval's thickness is scaled by GetShapeSizeUnit(width, height) / 10, the same scaling the
// bracket stroke uses.
EllipseView::EllipseView(const ShapeViewContext& context, ZShape* shape)
    : EllipseView(context, shape, *shape, *shape, shape->width, shape->height,
                  shape->thickness * GetShapeSizeUnit(shape->width, shape->height) / 10.0) {}

bool EllipseView::HitTest(glm::vec2 p) const {
    const float a = static_cast<float>(width_ / 2.0);
    const float b = static_cast<float>(height_ / 2.0);
    // Points outside the outer ellipse never hit, ring or not.
    if (!InsideEllipse(p, a, b)) return false;
    // A filled ellipse (drawn without an inner contour) hits over its whole area.
    if (!(ringWidth_ > 0.0)) return true;
    // The hole's half-axes are the outer ones less the ring width: w 100, h 60 and t 10 give 50 ×
    // 30 outside and 40 × 20 inside, so (45, 0) lies in the ring and hits.
    const float innerA = static_cast<float>(a - ringWidth_);
    const float innerB = static_cast<float>(b - ringWidth_);
    // A ring at least as wide as either half-axis leaves no hole, so the whole ellipse hits.
    if (innerA <= 0.0f || innerB <= 0.0f) return true;
    return !InsideEllipse(p, innerA, innerB);
}

// Triangles.

TriangleView::TriangleView(const ShapeViewContext& context, ZTriangle* triangle)
    : ShapeView(context, triangle, BuildTriangleShape(*triangle, *triangle, triangle->width, triangle->height)) {}

TriangleView::TriangleView(const ShapeViewContext& context, ZShape* shape)
    : ShapeView(context, shape, BuildTriangleShape(*shape, *shape, shape->width, shape->height)) {}

// Tests against the triangle whose apex is the top centre of the object's current local bounds and
// whose base is their bottom edge.
bool TriangleView::HitTest(glm::vec2 p) const {
    const TBounds2D<float> b = GetObject()->GetLocalBounds();
    const glm::vec2 apex((b.min.x + b.max.x) * 0.5f, b.min.y);
    const glm::vec2 right(b.max.x, b.max.y);
    const glm::vec2 left(b.min.x, b.max.y);
    // The first two terms are cross products that are non-negative on the inner side of the left
    // and right edges. The third keeps y at or above the base when the width is positive. For
    // bounds (0, 0)-(100, 80), the point (50, 40) gives 2000, 2000 and 4000, so it hits.
    return (p.x - apex.x) * (left.y - apex.y) - (p.y - apex.y) * (left.x - apex.x) >= 0.0f &&
           (p.x - right.x) * (apex.y - right.y) - (p.y - right.y) * (apex.x - right.x) >= 0.0f &&
           (b.max.y - p.y) * (b.max.x - b.min.x) >= 0.0f;
}

// Brackets.

namespace {
// Same scaling as the oval's ring: thickness times GetShapeSizeUnit(width, height) / 10.
double BracketStrokeWidth(const ZBracketFrame& f) { return f.thickness * GetShapeSizeUnit(f.width, f.height) / 10.0; }
// The smaller of a quarter of the width and a seventh of the height: a 100 × 70 frame gives
// min(25, 10) = 10.
double BracketArmLength(const ZBracketFrame& f) { return std::min(f.width / 4.0, f.height * 0.14285714285714285); }
}  // namespace

// Computes the stroke width and arm length once and passes them through the private constructor,
// so the built path and the hit test use the same values.
BracketView::BracketView(const ShapeViewContext& context, ZBracketFrame* frame)
    : BracketView(context, frame, BracketStrokeWidth(*frame), BracketArmLength(*frame)) {}

BracketView::BracketView(const ShapeViewContext& context, ZBracketFrame* frame, double t, double arm)
    : ShapeView(context, frame, BuildBracketShape(*frame, *frame, frame->width, frame->height, t, arm)),
      strokeWidth_(t),
      armLength_(arm) {}

bool BracketView::HitTest(glm::vec2 p) const {
    const TBounds2D<float> b = GetObject()->GetLocalBounds();
    const double x = p.x;
    const double y = p.y;
    // Anything outside the current local bounds misses.
    if (x < b.min.x || x > b.max.x || y < b.min.y || y > b.max.y) return false;
    const double t = strokeWidth_;
    // The hollow interior, t in from every side, misses.
    if (x >= b.min.x + t && x <= b.max.x - t && y >= b.min.y + t && y <= b.max.y - t) return false;
    // The band between the arms, L (not t + L) in from each side, does not hit.
    if (x >= b.min.x + armLength_ && x <= b.max.x - armLength_) return false;
    // What remains is frame within the arm length of the left or right side.
    return true;
}

}  // namespace talvo::viewer
