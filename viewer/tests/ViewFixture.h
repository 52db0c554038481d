#pragma once
// What shape views need without a renderer or a device: model, mesh and material managers (nothing
// is uploaded), a render scene and a geometry hit test.

#include "render/core/ImageResourceManager.h"
#include "geometry/hittest/GeometryHitTest.h"
#include "render/backend/GeometryNames.h"
#include "render/gpu/BufferManager.h"
#include "render/gpu/ImageManager.h"
#include "render/gpu/ImageUploadQueue.h"
#include "render/gpu/MaterialManager.h"
#include "render/gpu/MeshManager.h"
#include "render/models/ModelManager.h"
#include "render/scene/Scene.h"
#include "foundation/clock/ManualClock.h"
#include "viewer/views/ShapeViews.h"

namespace talvo::viewer::testing {

struct ViewFixture {
    ViewFixture() = default;
    ~ViewFixture() { models.DestroyAll(); }

    ShapeViewContext Context(IEntityViewObserver* observer = nullptr) {
        return ShapeViewContext{.scene = &scene,
                                .models = ShapeModelMaker{.models = &models, .meshes = &meshes, .materials = &materials},
                                .observer = observer};
    }

    render::BufferManager buffers{nullptr};
    ManualClock clock;
    render::MeshManager meshes{buffers, clock};
    render::ImageManager images;
    render::ImageUploadQueue uploads{images};
    render::MaterialManager materials{images, uploads};
    render::ImageResourceManager imageResources{images};
    render::ModelManager models;
    render::Scene scene;
    render::hittest::GeometryHitTest hitTest;
};

}  // namespace talvo::viewer::testing
