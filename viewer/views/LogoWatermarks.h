#pragma once
// The logo drawn over the canvas in the bottom-left corner: the document's own logo or the edition
// watermark. The moren logo is a plain image shrunk to a bounded size; the kesto logo sits centred
// on a white rounded box that lights up under the pointer and opens its link when clicked.
//
// A logo counts as loaded once its image has settled: a logo that cannot be had (missing file,
// failed asset) is done too, so it never holds the presentation's loading status back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "document/generated/Model_media.h"
#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/IntegerGeometry.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/RenderContext.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/input/InputEvent.h"
#include "viewer/views/ButtonInteraction.h"

namespace talvo::viewer {

class AssetManager;
class SceneView;

// What a logo needs of the view that shows it.
class ILogoHost {
public:
    virtual void SetNeedsRedraw(bool needed) = 0;
    // The letter-boxed part of the window the canvas is drawn in.
    virtual Rect2i GetDrawnViewport() const = 0;

protected:
    ~ILogoHost() = default;
};

// The scene view as a logo's host.
class SceneViewLogoHost final : public ILogoHost {
public:
    explicit SceneViewLogoHost(SceneView& view) : view_(&view) {}
    void SetNeedsRedraw(bool needed) override;
    Rect2i GetDrawnViewport() const override;

private:
    SceneView* view_;
};

class ILogoView {
public:
    virtual ~ILogoView() = default;
    virtual bool HandleEvent(const InputEvent& event) = 0;
    // `window`: the scene view's whole area; `drawn`: its letter-boxed part.
    virtual void Render(render::RenderContext& context, const Rect2i& window, const Rect2i& drawn) = 0;
    virtual bool IsHovered() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual void SetUsedFrame(int frame) { (void)frame; }
    virtual void OnGraphicsDeviceRecreated() {}
};

// The draw size of a moren logo of w x h pixels: up to 400 x 160 as it is, larger ones shrunk to fit
// 250 x 100 (never enlarged); halved for the edition watermark.
glm::vec2 FitMorenLogoSize(int32_t width, int32_t height, bool halfSize);

// One box layout of the kesto logo: the box, and the logo's place (from the box's top-left corner)
// and size in it.
struct LogoBoxLayout {
    glm::vec2 boxSize{0.0f};
    glm::vec2 logoOffset{0.0f};
    glm::vec2 logoSize{0.0f};
};
// The edition watermark's small (78 x 34) and large (104 x 46) boxes.
std::pair<LogoBoxLayout, LogoBoxLayout> LayoutKestoWatermark(int32_t width, int32_t height);
// A document logo's one box, sized after the logo's shape.
LogoBoxLayout LayoutKestoDocumentLogo(int32_t width, int32_t height);
// Four bytes a pixel: white, a light grey border, rounded corners.
std::vector<uint8_t> BuildLogoBoxPixels(int32_t width, int32_t height);

class MorenLogoWatermark final : public ILogoView {
public:
    // The edition watermark, from the resource folder; drawn at half size.
    MorenLogoWatermark(render::ImageResourceManager& images, const Path& resourceFolder, ILogoHost& host);
    // The document's own logo.
    MorenLogoWatermark(render::ImageResourceManager& images, AssetManager& assets, const MediaAsset& logo,
                       ILogoHost& host);

    bool HandleEvent(const InputEvent&) override { return false; }
    void Render(render::RenderContext& context, const Rect2i& window, const Rect2i& drawn) override;
    bool IsHovered() const override { return false; }
    bool IsLoaded() const override { return settled_; }
    void SetUsedFrame(int frame) override;

    glm::vec2 GetDrawSize() const { return size_; }

private:
    void LoadImage(const Path& path);

    render::ImageResourceManager* images_;
    render::ImageResourcePtr<render::FileImage> image_;
    std::optional<AssetObserver> logoAsset_;  // document logos only
    glm::vec2 size_{0.0f};
    bool halfSize_;
    bool settled_ = false;
    ILogoHost* host_;
};

class KestoLogoWatermark final : public ILogoView {
public:
    // The edition watermark; input is taken only when there is a link.
    KestoLogoWatermark(render::ImageResourceManager& images, const Path& resourceFolder, const std::string& link,
                       ILogoHost& host);
    // The document's own logo, which never reacts to input.
    KestoLogoWatermark(render::ImageResourceManager& images, AssetManager& assets, const tinyzdom2::OrvaLogoV1& logo,
                       ILogoHost& host);
    ~KestoLogoWatermark() override;

    bool HandleEvent(const InputEvent& event) override;
    void Render(render::RenderContext& context, const Rect2i& window, const Rect2i& drawn) override;
    bool IsHovered() const override { return highlighted_; }
    bool IsLoaded() const override { return settled_; }
    void SetUsedFrame(int frame) override;
    void OnGraphicsDeviceRecreated() override;

    // The clickable rectangle in the drawn viewport (corners inclusive); empty when nothing is drawn.
    TBounds2D<float> GetHitRect(const Rect2i& drawn) const;
    const LogoBoxLayout& GetBox(const Rect2i& drawn) const;
    bool HasBackground() const { return hasBackground_; }
    const glm::vec4& GetBackgroundColour() const { return backgroundColour_; }
    const std::string& GetLinkUrl() const { return linkUrl_; }

private:
    class ButtonAdapter;
    struct Box {
        LogoBoxLayout layout;
        render::ImageResourcePtr<render::DataImage> texture;
    };

    void LoadWatermark(const Path& path);
    void LoadLogo(AssetManager& assets, const MediaAsset& media);
    void ApplyLogoOptions(const tinyzdom2::OrvaLogoV1& logo);
    void SetLayouts(const LogoBoxLayout& small, const LogoBoxLayout* large);
    void BuildBoxTexture(Box& box, const char* name);
    bool IsImageLoaded() const { return image_ && image_->IsLoaded(); }
    // The box to draw in, or null when it does not fit.
    const Box* FittingBox(const Rect2i& drawn) const;
    void SetHighlighted(bool highlighted);
    void OpenLink();

    render::ImageResourceManager* images_;
    std::unique_ptr<ButtonAdapter> button_;
    render::ImageResourcePtr<render::FileImage> image_;
    Box smallBox_;
    Box largeBox_;
    bool watermarkMode_;
    std::string linkUrl_;
    glm::vec4 backgroundColour_{1.0f};
    bool hasBackground_ = true;
    bool highlighted_ = false;
    bool settled_ = false;
    std::optional<AssetObserver> logoAsset_;  // document logos only
    ILogoHost* host_;
};

}  // namespace talvo::viewer
