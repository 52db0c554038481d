/*
 * Draws GIF and ZEB resources. Until a resource has composed its first frame, the code asks for
 * loading and shows the image manager's placeholder. After that it advances the animation to the
 * display time when animation is on, then draws the composed texture. ZEB drawing also picks a
 * level from the projected size and falls back to other levels. Each result says whether a frame
 * was drawn and when the picture next changes.
 */
#include "render/core/animated/AnimatedImageDrawing.h"

#include "foundation/types/Color.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/core/animated/GIFImage.h"
#include "render/core/animated/ZEBImage.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

// A texture the resource owns, drawn as an image.
class BorrowedTexture final : public IRenderImage {
public:
    BorrowedTexture(TextureObject* texture, Size2i size) : texture_(texture), size_(size) {}
    TextureObject* GetTexture() override { return texture_; }
    Size2i GetSize() const override { return size_; }

private:
    TextureObject* texture_;
    Size2i size_;
};

void DrawPlaceholder(RenderContext& context, const AnimatedImageTarget& target) {
    if (Image* placeholder = GetImageManager().GetPlaceholderImage()) {
        context.DrawImage(*placeholder, target.x, target.y, target.width, target.height, Cxform());
    }
}

void DrawTexture(RenderContext& context, TextureObject* texture, const Size2i& size, const AnimatedImageTarget& target) {
    if (texture == nullptr) return;
    // The wrapper lives only for this call and hands the resource's texture to DrawImage without
    // taking ownership.
    BorrowedTexture image(texture, size);
    context.DrawImage(image, target.x, target.y, target.width, target.height, Cxform());
}

}  // namespace

AnimatedImageDraw DrawGIFImage(RenderContext& context, GIFImage& gif, const AnimatedImageTarget& target) {
    AnimatedImageDraw result;
    GIFImageImpl& impl = *gif.GetImpl();
    // A failed resource returns the default result: nothing drawn and an infinite next time, so no
    // timed redraw follows. Otherwise Load either starts loading or moves the pending job forward.
    if (!impl.IsFirstFrameReady()) {
        if (impl.IsFailed()) return result;
        impl.Load();
        DrawPlaceholder(context, target);
        return result;
    }
    if (target.animate) {
        impl.Update(target.displayTime);
        result.nextFrameTime = impl.GetNextFrameTime();
    }
    context.DrawImage(gif, target.x, target.y, target.width, target.height, Cxform());
    result.drewFrame = true;
    return result;
}

int32_t ChooseZEBLevel(const ZEBImage& zeb, const Size2i& screenSize) { return ChooseZEBLevel(*zeb.GetImpl(), screenSize); }

// Scans from the highest index down to 1. Example: levels 1 and 2 are 512x512 and 256x256 and the
// projection is 300x300; level 2 is too small and level 1 covers, so 1 is returned. Level 0 is the
// answer when nothing from 1 up covers, and it is never checked.
int32_t ChooseZEBLevel(const ZEBImageImpl& impl, const Size2i& screenSize) {
    for (int32_t level = impl.GetLevelCount() - 1; level >= 1; --level) {
        const Size2i size = impl.GetLevelSize(level);
        if (size.width >= screenSize.width && size.height >= screenSize.height) return level;
    }
    return 0;
}

int32_t PickZEBDrawLevel(const ZEBImageImpl& impl, int32_t wanted, int32_t lastLevel) {
    for (int32_t candidate = wanted; candidate >= 0; --candidate) {
        if (impl.IsLevelReady(candidate)) return candidate;
    }
    if (impl.IsLevelReady(wanted + 1)) return wanted + 1;
    if (impl.IsLevelLoaded(lastLevel)) return lastLevel;
    for (int32_t candidate = 0; candidate < impl.GetLevelCount(); ++candidate) {
        if (impl.IsLevelLoaded(candidate)) return candidate;
    }
    return -1;
}

AnimatedImageDraw DrawZEBImage(RenderContext& context, ZEBImage& zeb, const AnimatedImageTarget& target,
                               const Size2i& screenSize, int32_t& lastLevel) {
    AnimatedImageDraw result;
    ZEBImageImpl& impl = *zeb.GetImpl();
    if (!impl.IsFirstFrameReady()) {
        if (impl.IsFailed()) return result;
        impl.MarkUsed();
        DrawPlaceholder(context, target);
        return result;
    }
    const int32_t wanted = ChooseZEBLevel(zeb, screenSize);
    // With animation off, the wanted level's stored first frame is drawn with no fallback, so the
    // placeholder shows until that level has one.
    if (!target.animate) {
        TextureObject* first = impl.GetFirstFrameTexture(wanted);
        if (first == nullptr) {
            DrawPlaceholder(context, target);
            return result;
        }
        DrawTexture(context, first, impl.GetLevelSize(wanted), target);
        result.drewFrame = true;
        return result;
    }
    impl.Update(target.displayTime);
    const int32_t level = PickZEBDrawLevel(impl, wanted, lastLevel);
    // Prefetches the wanted level even when a fallback or nothing is drawn, so that level keeps
    // loading and can take over.
    impl.PrefetchFrames(wanted);
    if (level < 0) return result;
    impl.RenderLevel(level);
    DrawTexture(context, impl.GetLevelTexture(level), impl.GetLevelSize(level), target);
    result.nextFrameTime = impl.GetNextFrameTime(level, target.displayTime);
    result.drewFrame = true;
    // Only a level that was drawn is remembered as the fallback for later calls.
    lastLevel = level;
    return result;
}

}  // namespace talvo::render
