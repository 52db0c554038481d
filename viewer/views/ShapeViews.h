#pragma once
// Views of the geometric canvas objects. Each builds its path once, at construction, makes a shape
// model and one render entity from it and never rebuilds them: later changes reach the entity only
// through the base view's transform, opacity, colour and visibility updates.

#include <memory>

#include "geometry/Shape2D.h"
#include "geometry/hittest/GeometryHitTest.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/views/EntityView.h"

namespace talvo::render {
class MaterialManager;
class MeshManager;
}  // namespace talvo::render

namespace talvo::viewer {

// Where shape views get their models: the renderer's managers in the viewer, managers of their own
// in tests.
struct ShapeModelMaker {
    render::ModelManager* models = nullptr;
    render::MeshManager* meshes = nullptr;
    const render::MaterialManager* materials = nullptr;

    render::ModelPtr<render::ShapeModel> Make(std::unique_ptr<render::Shape2D> shape) const;
    // The process-wide renderer's managers.
    static ShapeModelMaker FromRenderer();
};

// What every shape view is made with.
struct ShapeViewContext {
    render::Scene* scene = nullptr;
    ShapeModelMaker models;
    IEntityViewObserver* observer = nullptr;
};

class ShapeView : public EntityView {
public:
    ShapeView(const ShapeViewContext& context, ZObject* object, std::unique_ptr<render::Shape2D> shape);
    ~ShapeView() override;

    render::ShapeModel* GetModel() const { return model_.get(); }
    const render::Shape2D& GetShape() const;

private:
    render::Scene* scene_;
    render::ModelPtr<render::ShapeModel> model_;
};

// Hit tests against the tessellated outline (finest level of detail) instead of the bounds.
class HitTestableShapeView : public ShapeView {
public:
    HitTestableShapeView(const ShapeViewContext& context, ZObject* object, std::unique_ptr<render::Shape2D> shape,
                         render::hittest::IGeometryHitTest& hitTest);
    ~HitTestableShapeView() override;
    bool HitTest(glm::vec2 point) const override;

private:
    std::unique_ptr<render::hittest::IGeometryHitTest::Target> target_;
};

// Rectangle frames, squares and rectangle shapes; the bounds are the hit area.
class RectangleView final : public ShapeView {
public:
    RectangleView(const ShapeViewContext& context, ZRectangleFrame* frame);
    RectangleView(const ShapeViewContext& context, ZSquare* square);
    RectangleView(const ShapeViewContext& context, ZShape* shape);
};

// Circles, circle frames and oval shapes: a ring of width t, or filled when t <= 0.
class EllipseView final : public ShapeView {
public:
    EllipseView(const ShapeViewContext& context, ZCircle* circle);
    EllipseView(const ShapeViewContext& context, ZCircleFrame* frame);
    EllipseView(const ShapeViewContext& context, ZShape* shape);
    // Inside the ring; a filled ellipse hits over its whole area.
    bool HitTest(glm::vec2 point) const override;

private:
    EllipseView(const ShapeViewContext& context, ZObject* object, const HasBorderComponent& border,
                const HasFillComponent& fill, double w, double h, double t);
    double width_;
    double height_;
    double ringWidth_;
};

class TriangleView final : public ShapeView {
public:
    TriangleView(const ShapeViewContext& context, ZTriangle* triangle);
    TriangleView(const ShapeViewContext& context, ZShape* shape);
    bool HitTest(glm::vec2 point) const override;
};

class BracketView final : public ShapeView {
public:
    BracketView(const ShapeViewContext& context, ZBracketFrame* frame);
    // On a bar or an arm, short of the arms' last stroke width.
    bool HitTest(glm::vec2 point) const override;

private:
    BracketView(const ShapeViewContext& context, ZBracketFrame* frame, double t, double arm);
    double strokeWidth_;
    double armLength_;
};

// Inside the ellipse of half-axes a, b about the origin (edge included), in single precision.
bool InsideEllipse(glm::vec2 p, float a, float b);

}  // namespace talvo::viewer
