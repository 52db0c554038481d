// GIF and ZEB images on the canvas: the placeholder until the first frame is here, then the
// current frame at the view's time while image animation is on (the frame's next change lowers
// the time of the next draw), or the first frame while it is off.

#include <algorithm>
#include <cmath>

#include "render/backend/PipelineTable.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/BoxFilter.h"
#include "render/core/Renderer.h"
#include "render/core/animated/AnimatedImageDrawing.h"
#include "render/core/animated/GIFImage.h"
#include "render/core/animated/ZEBImage.h"
#include "render/backend/RenderBackend.h"
#include "render/scene/Entity.h"
#include "render/scene/Projection.h"

namespace talvo::render {

namespace {

glm::vec2 SizeOf(const Size2i& size) { return {static_cast<float>(size.width), static_cast<float>(size.height)}; }

// The entity's bounds (image pixels) as a rectangle of a texture whose top-left `content` texels
// hold the whole picture of `imageSize`.
glm::vec4 SourceRect(const TBounds2D<float>& bounds, const Size2i& imageSize, const Size2i& content,
                     const TextureObject& texture) {
    // The scale converts image pixels to normalized texture coordinates when only `content` texels
    // hold the picture. For an image 400 wide, stored at 200 texels in a 256-wide texture, x 100
    // maps to 100·0.5/256 ≈ 0.195.
    const float ku = static_cast<float>(content.width) / static_cast<float>(imageSize.width) /
                     static_cast<float>(texture.GetWidth());
    const float kv = static_cast<float>(content.height) / static_cast<float>(imageSize.height) /
                     static_cast<float>(texture.GetHeight());
    return {bounds.min.x * ku, bounds.min.y * kv, bounds.GetWidth() * ku, bounds.GetHeight() * kv};
}

}  // namespace

void CanvasRenderer::DrawGIFEntity(EntityImpl& entity, ImageResourceImpl& resource) {
    auto& gif = static_cast<GIFImageImpl&>(resource);
    // A GIF that is not yet ready is loaded and marked pending. A failed one is not marked
    // pending, but both still draw the placeholder.
    if (!gif.IsFirstFrameReady()) {
        if (!gif.IsFailed()) {
            gif.Load();
            result_.contentPending = true;
        }
        DrawPlaceholderImage(entity);
        return;
    }
    if (renderer_.IsImageAnimationEnabled()) {
        gif.Update(view_->time);
        // Each animated GIF can only lower the next draw time, so the earliest frame change among
        // them wins.
        result_.nextFrameTime = std::min(result_.nextFrameTime, gif.GetNextFrameTime());
    }
    TextureObject* texture = gif.GetCanvasTexture();
    const Size2i size = gif.GetSize();
    const TBounds2D<float> bounds = entity.GetBounds();
    // In these cases nothing is drawn and no stats are counted.
    if (texture == nullptr || bounds.IsEmpty() || size.width <= 0 || size.height <= 0) return;
    const glm::mat4 quad = MapUnitQuad(entity.GetDrawMatrix(), bounds);
    const glm::vec4 source = SourceRect(bounds, size, size, *texture);

    // Shown at less than half its size, a frame is averaged over the texels each pixel covers.
    const glm::vec2 screen = ProjectedExtent(SizeOf(size), entity.GetDrawMatrix(), *view_);
    // These are screen pixels per image pixel. A 400-pixel frame shown 150 wide gives 0.375, below
    // 0.5, so the box filter is used when its pipeline exists; zero, negative or infinite scales
    // fall back to the plain draw.
    const float sx = screen.x / static_cast<float>(size.width);
    const float sy = screen.y / static_cast<float>(size.height);
    if (std::min(sx, sy) < 0.5f && sx > 0.0f && sy > 0.0f && std::isfinite(sx) && std::isfinite(sy) &&
        GetPipelineTable().GetPipeline(PipelineIndex::Texture2DBoxFilter) != nullptr) {
        Cxform cxform = entity.GetWorldColorTransform();
        // The world alpha is folded into the colour transform carried by the filter block.
        cxform.scale.w *= entity.GetWorldAlpha();
        const BoxFilterBlock block =
            BuildBoxFilterBlock(Size2i(texture->GetWidth(), texture->GetHeight()), sx, sy, cxform);
        DrawTexturedQuadWith(entity, quad, texture, source, PipelineIndex::Texture2DBoxFilter, &block, static_cast<int32_t>(sizeof(block)));
    } else {
        DrawTexturedQuad(entity, quad, texture, source);
    }
    ++stats_.imagesDrawn;
    ++stats_.entitiesDrawn;
}

void CanvasRenderer::DrawZEBEntity(EntityImpl& entity, ImageResourceImpl& resource) {
    auto& zeb = static_cast<ZEBImageImpl&>(resource);
    if (!zeb.IsFirstFrameReady()) {
        // A failed ZEB draws nothing at all, unlike a GIF, which still shows its placeholder.
        if (zeb.IsFailed()) return;
        zeb.MarkUsed();
        result_.contentPending = true;
        DrawPlaceholderImage(entity);
        return;
    }
    const Size2i size = zeb.GetSize();
    const TBounds2D<float> bounds = entity.GetBounds();
    if (bounds.IsEmpty() || size.width <= 0 || size.height <= 0) return;
    const glm::vec2 screen = ProjectedExtent(SizeOf(size), entity.GetDrawMatrix(), *view_);
    // The level is chosen from the projected size rounded up to whole pixels.
    const int32_t wanted = ChooseZEBLevel(
        zeb, Size2i(static_cast<int32_t>(std::ceil(screen.x)), static_cast<int32_t>(std::ceil(screen.y))));

    TextureObject* texture = nullptr;
    int32_t level = wanted;
    if (renderer_.IsImageAnimationEnabled()) {
        zeb.Update(view_->time);
        // The level already on the entity is passed in so the pick can use it. A negative result
        // means no level can be drawn yet, so only pending is reported and no placeholder is
        // shown.
        level = PickZEBDrawLevel(zeb, wanted, entity.GetImageLevel());
        zeb.PrefetchFrames(wanted);
        if (level < 0) {
            result_.contentPending = true;
            return;
        }
        zeb.RenderLevel(level);
        entity.SetImageLevel(level);
        // Drawing a level other than the wanted one is reported so that a later draw can refine
        // it.
        if (level != wanted) result_.belowDesiredQuality = true;
        texture = zeb.GetLevelTexture(level);
        result_.nextFrameTime = std::min(result_.nextFrameTime, zeb.GetNextFrameTime(level, view_->time));
    } else {
        // With animation off, the first frame of the wanted level is drawn, and level stays equal
        // to wanted.
        texture = zeb.GetFirstFrameTexture(wanted);
        if (texture == nullptr) {
            result_.contentPending = true;
            DrawPlaceholderImage(entity);
            return;
        }
    }
    if (texture == nullptr) return;
    const glm::mat4 quad = MapUnitQuad(entity.GetDrawMatrix(), bounds);
    // The level's size is used as the content extent, because a level fills only part of its
    // texture.
    DrawTexturedQuad(entity, quad, texture, SourceRect(bounds, size, zeb.GetLevelSize(level), *texture));
    ++stats_.zebImagesDrawn;
    ++stats_.entitiesDrawn;
}

// Same readiness test as drawing, but it uses the given view and a draw matrix computed from it. A
// GIF is loaded on demand; a ZEB counts as ready only when its wanted level is, and otherwise that
// level is prefetched.
bool CanvasRenderer::IsAnimatedImageReady(EntityImpl& entity, ImageResourceImpl& resource, const ViewState& view) {
    if (resource.GetType() == ImageResourceType::GIF) {
        auto& gif = static_cast<GIFImageImpl&>(resource);
        if (!gif.IsFirstFrameReady()) gif.Load();
        return gif.IsFirstFrameReady();
    }
    auto& zeb = static_cast<ZEBImageImpl&>(resource);
    if (!zeb.IsFirstFrameReady()) {
        zeb.MarkUsed();
        return false;
    }
    const Size2i size = zeb.GetSize();
    const glm::vec2 screen = ProjectedExtent(SizeOf(size), ComputeDrawMatrix(entity, view), view);
    const int32_t wanted = ChooseZEBLevel(
        zeb, Size2i(static_cast<int32_t>(std::ceil(screen.x)), static_cast<int32_t>(std::ceil(screen.y))));
    if (zeb.IsLevelReady(wanted)) return true;
    zeb.PrefetchFrames(wanted);
    return false;
}

}  // namespace talvo::render
