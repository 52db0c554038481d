// The shape entities of the canvas walk: level-of-detail choice and the draw of each visible range
// with its solid, gradient, stroke or bitmap fill.

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/models/TiledImage.h"
#include "render/scene/Entity.h"
#include "render/scene/FillColor.h"
#include "render/scene/Projection.h"
#include "render/text/TextModel.h"

namespace talvo::render {

namespace {

bool Overlaps(const TBounds2D<float>& a, const TBounds2D<float>& b) {
    return a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y;
}

// The nearest ready level: the wanted one, else a finer one, else a coarser one; -1 when none.
int32_t FindReadyLevel(const ShapeModelImpl& model, int32_t wanted) {
    if (model.IsLODReady(wanted)) return wanted;
    for (int32_t level = wanted + 1; level < kShapeLODCount; ++level) {
        if (model.IsLODReady(level)) return level;
    }
    for (int32_t level = wanted - 1; level >= 0; --level) {
        if (model.IsLODReady(level)) return level;
    }
    return -1;
}

}  // namespace

void CanvasRenderer::DrawShapeEntity(EntityImpl& entity, ShapeModelImpl& model) {
    const glm::mat4& matrix = entity.GetDrawMatrix();
    TBounds2D<float> bounds;
    model.GetBounds(bounds);
    const glm::vec2 extent = bounds.IsEmpty() ? glm::vec2(0.0f) : ProjectedExtent(bounds.GetSize(), matrix, *view_);
    const int32_t wanted = ShapeModelImpl::SelectLOD(std::max(extent.x, extent.y));
    const TBounds2D<float> visible = GetVisibleLocalRect(entity, *view_);
    int32_t level = FindReadyLevel(model, wanted);
    if (level != wanted) {
        model.RequestLOD(wanted, true);
        // A request served at once (rounded rectangles, dashed strokes, no worker) is drawn now.
        if (model.IsLODReady(wanted)) {
            level = wanted;
        } else {
            result_.belowDesiredQuality = true;
            if (level < 0) return;
        }
    }
    if (model.HasDashedScreenSpaceStroke()) {
        model.SetStrokeScaleRatio(entity.GetWorldTransformRef());
        model.UpdateStrokeLengthsIfNeeded();
    }
    MeshManager& meshes = GetMeshManager();
    for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(level).GetMeshes()) {
        if (entry.mesh == nullptr) continue;
        meshes.Touch(entry.mesh);
        for (const DrawRange& range : entry.ranges) {
            if (!Overlaps(range.bounds, visible)) continue;
            const ShapeFill& fill = model.GetFill(range.fillIndex);
            if (recordingMask_) {
                // A mask is the shape's plain footprint: dashes and hairlines do not mask.
                if (fill.dashPattern >= 0 || fill.screenSpace) continue;
                if (SetSolidFill(*pass_, matrix, Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, DrawState())) {
                    DrawMeshRange(*pass_, *entry.mesh, range);
                }
            } else if (fill.fill.GetKind() == FillKind::Bitmap) {
                DrawBitmapFill(entity, *entry.mesh, range, fill);
            } else {
                DrawShapeFill(entity, *entry.mesh, range, fill);
            }
        }
    }
    ++stats_.shapesDrawn;
    ++stats_.entitiesDrawn;
}

void CanvasRenderer::DrawShapeInstances(EntityImpl& entity, const std::vector<ShapeInstance>& instances,
                                        int32_t wantedLevel) {
    const glm::mat4& matrix = entity.GetDrawMatrix();
    const Cxform& cxform = entity.GetWorldColorTransform();
    MeshManager& meshes = GetMeshManager();
    for (const ShapeInstance& instance : instances) {
        if (instance.model == nullptr) continue;
        auto& model = *static_cast<ShapeModelImpl*>(instance.model->GetModelImpl());
        const int32_t level = FindReadyLevel(model, wantedLevel);
        if (level != wantedLevel) {
            model.RequestLOD(wantedLevel, true);
            result_.belowDesiredQuality = true;
            if (level < 0) continue;
        }
        glm::mat4 placed = matrix;
        placed[0] = matrix[0] * instance.scale;
        placed[1] = matrix[1] * instance.scale;
        placed[3] = matrix[3] + instance.x * matrix[0] + instance.y * matrix[1];
        Color colour = cxform.Apply(Color(instance.color));
        colour = Color(std::clamp(colour.r, 0.0f, 1.0f), std::clamp(colour.g, 0.0f, 1.0f),
                       std::clamp(colour.b, 0.0f, 1.0f), std::clamp(colour.a, 0.0f, 1.0f));
        if (!SetSolidFill(*pass_, placed, colour, entity.GetWorldAlpha(), DrawState())) return;
        // A glyph or decoration is one fill: the first range of each mesh is all of it.
        for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(level).GetMeshes()) {
            if (entry.mesh == nullptr || entry.ranges.empty()) continue;
            meshes.Touch(entry.mesh);
            DrawMeshRange(*pass_, *entry.mesh, entry.ranges.front());
        }
        ++stats_.shapeInstancesDrawn;
    }
}

bool CanvasRenderer::AreEntitiesReady(const std::vector<EntityImpl*>& entities, const ViewState& view) {
    bool ready = true;
    for (EntityImpl* entity : entities) {
        RenderModelImpl* model = entity->GetModel();
        if (HasChildList(entity->GetKind()) || model == nullptr) continue;
        entity->UpdateWorldTransform();
        if (model->GetKind() == ModelKind::Shape) {
            auto* shape = static_cast<ShapeModelImpl*>(model);
            TBounds2D<float> bounds;
            shape->GetBounds(bounds);
            const glm::vec2 extent =
                bounds.IsEmpty() ? glm::vec2(0.0f) : ProjectedExtent(bounds.GetSize(), ComputeDrawMatrix(*entity, view), view);
            const int32_t wanted = ShapeModelImpl::SelectLOD(std::max(extent.x, extent.y));
            if (!shape->IsLODReady(wanted)) {
                shape->RequestLOD(wanted, true);
                ready = false;
                continue;
            }
            for (const ShapeModelImpl::LODMesh& entry : shape->GetLOD(wanted).GetMeshes()) {
                for (const DrawRange& range : entry.ranges) {
                    const BitmapFillBinding* binding = shape->GetFill(range.fillIndex).bitmapFillBinding;
                    if (binding == nullptr || binding->imageModel == nullptr) continue;
                    ImageResource* resource = binding->imageModel->GetImageResource();
                    if (resource == nullptr || resource->IsFailed()) continue;
                    if (resource->GetKind() == ImageResourceType::Tiled) {
                        auto& tiled = static_cast<TiledImageImpl&>(*resource->GetImpl());
                        if (!tiled.AreStaticLevelsLoaded()) {
                            tiled.Touch();
                            ready = false;
                        }
                    } else if (AcquireImageTexture(*resource->GetImpl()).texture == nullptr) {
                        ready = false;
                    }
                }
            }
        } else if (model->GetKind() == ModelKind::Image) {
            ImageResource* resource = static_cast<ImageModelImpl*>(model)->GetImageResource();
            if (resource == nullptr || resource->IsFailed() || resource->GetKind() == ImageResourceType::Video) continue;
            if (resource->GetKind() == ImageResourceType::Tiled) {
                if (!IsTiledImageReady(*entity, static_cast<TiledImageImpl&>(*resource->GetImpl()), view)) ready = false;
            } else if (resource->GetKind() == ImageResourceType::GIF || resource->GetKind() == ImageResourceType::ZEB) {
                if (!IsAnimatedImageReady(*entity, *resource->GetImpl(), view)) ready = false;
            } else if (AcquireImageTexture(*resource->GetImpl()).texture == nullptr) {
                ready = false;
            }
        } else if (model->GetKind() == ModelKind::Text) {
            if (!IsTextReady(*entity, *static_cast<TextModelImpl*>(model), view)) ready = false;
        } else {
            ready = false;
        }
    }
    return ready;
}

void CanvasRenderer::DrawShapeFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range,
                                   const ShapeFill& shapeFill) {
    FillStyle fill = shapeFill.fill;
    ApplyColorTransformToFill(fill, entity.GetWorldColorTransform());
    const float alpha = entity.GetWorldAlpha();
    const glm::mat4& matrix = entity.GetDrawMatrix();
    const PipelineStateBlock state = DrawState();
    const float halfWidth = shapeFill.screenSpace ? shapeFill.width * view_->contentScale * 0.5f : 0.0f;

    if (shapeFill.screenSpace) {
        NonScalingStrokeVertexBlock vertex{};
        std::memcpy(vertex.mvpMatrix, glm::value_ptr(matrix), sizeof(vertex.mvpMatrix));
        vertex.viewportScale[0] = view_->viewport.z / 2.0f;
        vertex.viewportScale[1] = -view_->viewport.w / 2.0f;
        vertex.invViewportScale[0] = 1.0f / vertex.viewportScale[0];
        vertex.invViewportScale[1] = 1.0f / vertex.viewportScale[1];
        vertex.strokeWidth = halfWidth;
        // Strokes take the colour transform like fills, so a tinted or faded shape stays whole.
        const Color colour = GetFillRepresentativeColor(fill);
        const SolidFillBlock pixel{.color = {colour.r, colour.g, colour.b, colour.a}, .alpha = alpha, .pad = {}};
        if (shapeFill.dashPattern < 0) {
            vertex.invMvp[0] = 1.0f;
            vertex.invMvp[3] = 1.0f;
            vertex.dashScale = 1.0f;
            if (!SetPipeline(*pass_, PipelineIndex::NonScalingStroke, state)) return;
            pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
            DrawMeshRange(*pass_, mesh, range);
            return;
        }
        Image* image = shapeFill.dashMaterial != nullptr ? shapeFill.dashMaterial->GetImage() : nullptr;
        TextureObject* texture = image != nullptr ? image->GetTexture() : nullptr;
        if (texture == nullptr) {
            result_.contentPending = true;
            return;
        }
        const float det = matrix[0][0] * matrix[1][1] - matrix[1][0] * matrix[0][1];
        vertex.invMvp[0] = matrix[1][1] / det;
        vertex.invMvp[1] = -matrix[1][0] / det;
        vertex.invMvp[2] = -matrix[0][1] / det;
        vertex.invMvp[3] = matrix[0][0] / det;
        vertex.dashOffset = shapeFill.dashOffset;
        const float unitLength = glm::length(ProjectVector(glm::vec2(1.0f, 0.0f), matrix, *view_));
        vertex.dashScale =
            unitLength / view_->contentScale / (shapeFill.dashMaterial->GetPeriod() * shapeFill.dashScale);
        pass_->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
        DrawMeshWithPipeline(PipelineIndex::NonScalingStrokeDashedLine, state, mesh, range, texture, nullptr);
        return;
    }
    if (const Gradient* gradient = fill.GetGradient()) {
        if (!SetGradientFill(*pass_, matrix, range.bounds, *gradient, alpha, state)) return;
    } else {
        const Color* colour = fill.GetColor();
        if (!SetSolidFill(*pass_, matrix, colour != nullptr ? *colour : Color(0, 0, 0, 1), alpha, state)) return;
    }
    DrawMeshRange(*pass_, mesh, range);
}

void CanvasRenderer::DrawBitmapFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range,
                                    const ShapeFill& fill) {
    const BitmapFillBinding* binding = fill.bitmapFillBinding;
    ImageResource* resource = binding != nullptr && binding->imageModel != nullptr
                                  ? binding->imageModel->GetImageResource()
                                  : nullptr;
    if (resource != nullptr && resource->GetKind() == ImageResourceType::Tiled) {
        DrawTiledBitmapFill(entity, mesh, range, *binding, static_cast<TiledImageImpl&>(*resource->GetImpl()));
        return;
    }
    const ImageTexture source = resource != nullptr ? AcquireImageTexture(*resource->GetImpl()) : ImageTexture{};
    if (source.texture == nullptr) {
        if (resource == nullptr || !resource->IsFailed()) result_.contentPending = true;
        DrawPlaceholderFill(entity, mesh, range);
        return;
    }
    const TextureWrap wrap = binding->wrapMode == BitmapWrapMode::Clamp ? TextureWrap::Clamp : TextureWrap::Repeat;
    DrawBitmapFillTexture(entity, mesh, range, *binding, source.texture,
                          glm::vec2(static_cast<float>(source.size.width), static_cast<float>(source.size.height)),
                          wrap);
}

void CanvasRenderer::DrawBitmapFillTexture(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range,
                                           const BitmapFillBinding& binding, TextureObject* texture,
                                           glm::vec2 textureSpan, TextureWrap wrap) {
    BitmapFillVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(entity.GetDrawMatrix()), sizeof(vertex.mvpMatrix));
    // Shape units to texture coordinates: image pixels over the image's span in the texture.
    float* uv = &vertex.uvMatrix[0][0];
    const float* m = glm::value_ptr(binding.matrix);
    for (int32_t column = 0; column < 3; ++column) {
        uv[column * 3 + 0] = m[column * 3 + 0] / textureSpan.x;
        uv[column * 3 + 1] = m[column * 3 + 1] / textureSpan.y;
        uv[column * 3 + 2] = m[column * 3 + 2];
    }
    const ColorTransformBlock colours = EntityColorUniforms(entity);
    pass_->SetUniforms(&vertex, sizeof(vertex), &colours, sizeof(colours));
    // The wrap mode goes with this draw: the same texture may be drawn clamped elsewhere in the frame.
    DrawMeshWithPipeline(PipelineIndex::BitmapFill, DrawState(), mesh, range, texture, &wrap);
    ++stats_.texturedDraws;
}

void CanvasRenderer::DrawPlaceholderFill(EntityImpl& entity, const GpuMesh& mesh, const DrawRange& range) {
    // The shape shows the placeholder in its own units.
    BitmapFillVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(entity.GetDrawMatrix()), sizeof(vertex.mvpMatrix));
    float* uv = &vertex.uvMatrix[0][0];
    uv[0] = 1.0f;
    uv[4] = 1.0f;
    uv[8] = 1.0f;
    const ColorTransformBlock colours = EntityColorUniforms(entity);
    pass_->SetUniforms(&vertex, sizeof(vertex), &colours, sizeof(colours));
    Image* placeholder = GetImageManager().GetPlaceholderImage();
    DrawMeshWithPipeline(PipelineIndex::BitmapFill, DrawState(), mesh, range,
                         placeholder != nullptr ? placeholder->GetTexture() : nullptr, nullptr);
}

void CanvasRenderer::DrawMeshWithPipeline(PipelineIndex pipelineIndex, const PipelineStateBlock& state, const GpuMesh& mesh,
                                          const DrawRange& range, TextureObject* texture, const TextureWrap* wrap) {
    if (!SetPipeline(*pass_, pipelineIndex, state)) return;
    if (wrap != nullptr) {
        pass_->SetTextureAtSlot(texture, 0, *wrap);
    } else {
        pass_->SetTextureAtSlot(texture, 0);
    }
    DrawMeshRange(*pass_, mesh, range);
}

}  // namespace talvo::render
