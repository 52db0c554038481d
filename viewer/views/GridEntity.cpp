/*
 * Creates a texture, a UI model and an entity in the given scene when constructed, and destroys
 * the entity when destroyed. Update rebuilds the model for each frame through BuildCanvasGrid and
 * sets the transform that builder returns.
 */
#include "viewer/views/GridEntity.h"

#include <array>
#include <cstdint>

#include "render/gpu/Image.h"
#include "render/models/UIModel.h"

namespace talvo::viewer {

namespace {
constexpr int32_t kTextureSide = 16;
}  // namespace

GridEntity::GridEntity(render::Scene& scene, render::ModelManager& models, render::ImageResourceManager& images)
    : scene_(scene) {
    std::array<uint8_t, kTextureSide * kTextureSide * 4> pixels{};
    // Only the alpha bytes are set; the value-initialised RGB stays 0, giving half-transparent
    // black.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0x80;
    texture_ = images.MakeOwned(images.CreateDataImage("__grid", pixels.data(), kTextureSide, kTextureSide,
                                                       render::TextureFormat::RGBA8Alt, false));
    model_ = models.MakeOwned(render::CreateUIModel(models));
    entity_ = scene_.CreateUIEntity(model_.get());
}

// The model and texture are released afterwards by their owning pointers.
GridEntity::~GridEntity() { scene_.DestroyEntity(entity_); }

void GridEntity::Update(const render::RenderCamera& camera, const CanvasGridFrame& frame) {
    auto* model = static_cast<render::UIModelImpl*>(model_->GetModelImpl());
    entity_->SetTransform(BuildCanvasGrid(*model, texture_->GetImage(), camera, frame));
}

}  // namespace talvo::viewer
