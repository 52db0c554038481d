#pragma once
// One render target the application draws into: a window's surface or an offscreen texture. It
// owns the framebuffer and the render pass that records its drawing, and turns rectangles, images
// and fills into pass records. The renderer creates, submits (once per frame, in creation order
// of its list) and destroys contexts; an offscreen context can itself be drawn as an image.
//
// Coordinates are drawing units from the top-left corner; the content scale gives framebuffer
// pixels per unit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/Color.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/RenderImage.h"
#include "render/backend/RenderPass.h"
#include "render/scene/RenderSceneResult.h"
#include "render/scene/ViewState.h"

namespace talvo::platform {
class Window;
}

namespace talvo::render {

class IScene3D;
class UIModel;

struct RenderContextDesc {
    bool depth = false;
    bool stencil = false;
    uint8_t multisampleLevel = 0;  // the framebuffer is asked for 1 + 3 x level samples
    std::string name = "<no name>";

    RenderContextDesc() = default;
    // Flag bit 0: stencil and multisample level 1; bit 1: depth and stencil.
    RenderContextDesc(std::string contextName, uint32_t flags);

    int32_t GetSampleCount() const { return 1 + 3 * multisampleLevel; }
};

// A texture's part: left, top, width, height in texture coordinates.
struct UVRect {
    float u = 0.0f;
    float v = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// Turns of an image: 0 upright, then quarter turns (see TextureMatrix); other codes draw upright.
enum class ImageOrientation : int32_t {
    Upright = 0,
    Quarter = 1,
    Half = 2,
    ThreeQuarters = 3,
};

// What FillRect paints. Kind 0 is a solid colour; kind 1 a gradient, whose drawing is not part of
// this build yet.
struct RectFill {
    int32_t kind = 0;
    Color color;
};

// What DrawChromaKeyImage keys out: texels near `color` (its alpha is not used) become transparent,
// fully so at the key and fading out over `spillFactor` of distance in Oklab, shaped by
// `dampeningFactor`; the distance is measured on an average of texels `sampleDistance` pixels apart.
struct ChromaKey {
    Color color;
    float spillFactor = 0.0f;
    float dampeningFactor = 1.0f;
    float sampleDistance = 1.0f;
};

class RenderContext final : public IRenderImage, NonCopyable {
public:
    RenderContext() = default;
    ~RenderContext();

    // IRenderImage: the colour texture (null for a window context) and the size.
    TextureObject* GetTexture() override { return GetColorTexture(); }
    Size2i GetSize() const override;

    TextureObject* GetColorTexture();
    const RenderContextDesc& GetDesc() const { return desc_; }
    // Rebuilds framebuffer and pass at the new size; what was recorded and not submitted is lost.
    void SetSize(const Size2i& size);
    // Hands the pass to the renderer, which executes it when it holds anything.
    void Submit();
    // Presents the window's surface; nothing for an offscreen context.
    void Present();
    NativeHandle GetNativeColorTexture();
    // Offscreen contexts only: 32-bit pixels of `rect`, top row first.
    void ReadPixels(const Rect2i& rect, void* destination);
    float GetScale() const { return scale_; }
    void SetScale(float scale) { scale_ = scale; }

    // Drawing entry points: each appends records to the pass.
    void Clear();
    void FillRectOpaque(float x, float y, float w, float h, const Color& color);
    void FillRect(float x, float y, float w, float h, const RectFill& fill);
    void DrawFullscreenImage(IRenderImage& image);
    void DrawImage(IRenderImage& image, float x, float y, float w, float h, const Cxform& cxform,
                   const UVRect& uv = UVRect{}, ImageOrientation orientation = ImageOrientation::Upright);
    // Averages texels with a box filter where the image is shrunk, without a colour change.
    void DrawImageFiltered(IRenderImage& image, float x, float y, float w, float h, const UVRect& uv = UVRect{},
                           ImageOrientation orientation = ImageOrientation::Upright);
    // Rounded corners with an anti-aliased edge; a radius below one unit draws as DrawImage.
    void DrawRoundRectImage(IRenderImage& image, float x, float y, float w, float h, float radius,
                            const Cxform& cxform, const UVRect& uv = UVRect{},
                            ImageOrientation orientation = ImageOrientation::Upright);
    // The whole image with the key colour cut out (a green screen, say).
    void DrawChromaKeyImage(IRenderImage& image, float x, float y, float w, float h, const ChromaKey& key);

    // The model's draw lists over the whole framebuffer, in drawing units from the top-left corner,
    // each command clipped to its rectangle; nothing for an empty model.
    void DrawUI(UIModel* model);

    // The 3D scene as seen through `params`, drawn by the renderer's installed 3D scene drawing
    // (which needs depth and stencil); nothing (logged) while none is installed.
    RenderSceneResult RenderScene3D(IScene3D& scene, const ViewParams& params);

    // Queues a line in drawing units; the colour is straight (not premultiplied).
    void AddDebugLine(const glm::vec2& from, const glm::vec2& to, const Color& color);
    // Draws the queued lines from per-frame vertex memory and empties the queue.
    void FlushDebugLines();

    RenderPass* GetRenderPass() { return pass_.get(); }
    // Drops everything recorded (an offscreen producer abandoning its frame).
    void DiscardRenderPass();
    IFramebuffer* GetFramebuffer() { return framebuffer_.get(); }
    // Gives up an offscreen framebuffer (with the pass recording into it) for the renderer to retire;
    // a window's stays (nothing samples it). Null when there is none to give.
    std::unique_ptr<IFramebuffer> TakeOffscreenFramebuffer();
    // Offscreen only: copies `rect` of the colour texture to the origin of `texture`.
    void CopyToTexture(TextureObject& texture, const Rect2i& rect);
    platform::Window* GetWindow() const { return window_; }

    // Lifecycle, driven by the renderer.
    [[nodiscard]] bool CreateGPUResources(platform::Window* window, const Size2i& size, const RenderContextDesc& desc);
    void ReleaseGPUResources();
    [[nodiscard]] bool RecreateGPUResources();
    [[nodiscard]] bool SetupRenderPass();

    // The 16 floats (translation at 12 to 14) mapping the unit square onto the rectangle in clip
    // space, y pointing down, for a framebuffer of `target` pixels at content scale `scale`.
    static void RectMatrix(float x, float y, float w, float h, float scale, const Size2i& target, float out[16]);
    // The texture matrix rows s and t of an orientation code over a UV rectangle.
    static void TextureMatrix(const UVRect& uv, ImageOrientation orientation, glm::vec3* s, glm::vec3* t);

private:
    [[nodiscard]] bool CreateWindowSurface();
    void RecordTexturedQuad(TextureObject& texture, PipelineIndex pipeline, float x, float y, float w, float h,
                            const UVRect& uv, ImageOrientation orientation, const void* pixelBlock, int32_t pixelSize);
    struct DebugLine {
        float from[2];
        float to[2];
        Color color;
    };

    void RecordSolidFill(float x, float y, float w, float h, const Color& color, const PipelineStateBlock& state);

    platform::Window* window_ = nullptr;
    mutable Size2i size_;  // the last size known, kept while there is no framebuffer
    RenderContextDesc desc_;
    std::unique_ptr<IFramebuffer> framebuffer_;
    std::unique_ptr<RenderPass> pass_;
    float scale_ = 1.0f;
    std::vector<DebugLine> debugLines_;
};

}  // namespace talvo::render
