/*
 * Loads and draws the bottom-left logo in two styles, the moren plain image and the kesto image on
 * a box. Each style loads its image through LoadLogoImage, either from a resource-folder file or
 * from a document asset first fetched with RequestImageAsset. The load callback sizes or lays out
 * the logo and asks the host for a redraw, while settled_ records that loading ended, whether or
 * not it worked. The kesto style builds one RGBA texture per box layout and on every frame picks
 * the box that fits the drawn viewport. Its ButtonAdapter routes pointer input through GetHitRect
 * into highlighting and opening the link.
 */
#include "viewer/views/LogoWatermarks.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "foundation/host/HostInterface.h"
#include "foundation/log/Log.h"
#include "render/gpu/Image.h"
#include "viewer/scene/Components.h"
#include "viewer/tiles/AssetRequests.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {

namespace {

constexpr char kMorenWatermark[] = "images/watermark.png";
constexpr char kKestoWatermark[] = "images/kesto_talvo_watermark.png";
// The two box textures are created under these names, so BuildBoxTexture releases a box's old
// texture before it makes a new one under the same name.
constexpr char kSmallBoxTexture[] = "logo_bg_img";
constexpr char kLargeBoxTexture[] = "large_logo_bg_img";
// The kesto box keeps this far from the drawn viewport's left and bottom edges.
constexpr float kBoxMargin = 32.0f;

// The top-left 4 x 4 corner of the box texture, rows top to bottom, four bytes a pixel.
constexpr uint8_t kCorner[4][4][4] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {58, 58, 58, 64}, {176, 176, 176, 191}},
    {{0, 0, 0, 0}, {117, 117, 117, 127}, {237, 237, 237, 255}, {250, 250, 250, 255}},
    {{88, 88, 88, 96}, {238, 238, 238, 255}, {254, 254, 254, 255}, {255, 255, 255, 255}},
    {{176, 176, 176, 191}, {248, 248, 248, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
};

Path Joined(const Path& folder, const char* part) {
    Path path = folder;
    path.Append(part);
    return path;
}

// Fits the logo into the area whose top-left corner is 6 pixels in from the box's corner.
void FitLogo(LogoBoxLayout& box, glm::vec2 area, int32_t width, int32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // The side that binds sets the scale. For a 200 x 50 logo in the small watermark's 64.71 x 22
    // area, 4 > 2.94, so s = 64.71 / 200 ≈ 0.324 and the logo becomes 64.71 x 16.18.
    const float s = w / h > area.x / area.y ? area.x / w : area.y / h;
    box.logoSize = glm::vec2(w * s, h * s);
    // Centres the logo in the area, then shifts it 6 in. For the 64.71 x 16.18 example the offset
    // is (6, 11 + 6 - 8.09) = (6, 8.91).
    box.logoOffset = glm::vec2(area.x * 0.5f + 6.0f - box.logoSize.x * 0.5f, area.y * 0.5f + 6.0f - box.logoSize.y * 0.5f);
}

// Makes `into` the file image of `path` and loads it. Once loading has ended `settled` is set; a
// failure logs `failure` (a format taking the path), a success hands `loaded` the pixel size.
void LoadLogoImage(render::ImageResourceManager& images, render::ImageResourcePtr<render::FileImage>& into,
                   const Path& path, bool& settled, const char* failure, std::function<void(Size2i)> loaded) {
    into = images.MakeOwned(images.CreateFileImage(path, false, render::ImageFlag::None));
    render::FileImage* image = into.get();
    // The flag is cleared before Load is called, so a callback that runs during Load leaves it set
    // instead of being overwritten afterwards.
    settled = false;
    // The image belongs to the caller: the callback dies with it.
    image->Load([&settled, image, path, failure, loaded = std::move(loaded)](bool ok) {
        // The flag is set before the result is checked, so a failed load also counts as finished
        // and IsLoaded does not wait on it.
        settled = true;
        if (!ok) {
            log::Error(failure, path.GetString());
            return;
        }
        loaded(image->GetSize());
    });
}

}  // namespace

void SceneViewLogoHost::SetNeedsRedraw(bool needed) { view_->SetNeedsRedraw(needed); }

Rect2i SceneViewLogoHost::GetDrawnViewport() const { return view_->GetViewportRect(); }

glm::vec2 FitMorenLogoSize(int32_t width, int32_t height, bool halfSize) {
    glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
    // Only logos over 400 wide or over 160 high are shrunk. Each side is capped at 250 x 100, and
    // the smaller ratio keeps the shape. 500 x 100 gives s = min(0.5, 1) = 0.5, so 250 x 50; 300 x
    // 300 gives s = min(0.83, 0.33), so 100 x 100. A side under its cap gives a ratio of 1, so s
    // never exceeds 1.
    if (width > 400 || height > 160) {
        const float tw = width <= 250 ? static_cast<float>(width) : 250.0f;
        const float th = height <= 100 ? static_cast<float>(height) : 100.0f;
        const float s = std::min(tw / static_cast<float>(width), th / static_cast<float>(height));
        size *= s;
    }
    // Halving comes after the fit: a 500 x 100 edition watermark is drawn 125 x 25.
    if (halfSize) size *= 0.5f;
    return size;
}

std::pair<LogoBoxLayout, LogoBoxLayout> LayoutKestoWatermark(int32_t width, int32_t height) {
    LogoBoxLayout small{.boxSize = {78.0f, 34.0f}};
    LogoBoxLayout large{.boxSize = {104.0f, 46.0f}};
    // 7.29 pixels of margin on the right, 6 on the other sides.
    for (LogoBoxLayout* box : {&small, &large}) {
        FitLogo(*box, glm::vec2(box->boxSize.x - 6.0f - 7.29f, box->boxSize.y - 6.0f - 6.0f), width, height);
    }
    return {small, large};
}

LogoBoxLayout LayoutKestoDocumentLogo(int32_t width, int32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    glm::vec2 target(52.0f, 52.0f);
    // The target depends on the logo's shape. A logo over 1.2 times wider than tall gets 116 x 36,
    // one over 1.2 times taller gets 36 x 116, and any other gets 52 x 52.
    if (w > 1.2f * h) {
        target = glm::vec2(116.0f, 36.0f);
    } else if (h > 1.2f * w) {
        target = glm::vec2(36.0f, 116.0f);
    }
    const float s = w / h > target.x / target.y ? target.x / w : target.y / h;
    // The box is the scaled logo plus 6 on every side. For 300 x 100, the target is 116 x 36 and 3
    // is not over 3.22, so s = 0.36 and the box is 120 x 48. FitLogo then puts the 108 x 36 logo
    // at (6, 6).
    LogoBoxLayout box{.boxSize = {w * s + 12.0f, h * s + 12.0f}};
    FitLogo(box, box.boxSize - glm::vec2(12.0f), width, height);
    return box;
}

std::vector<uint8_t> BuildLogoBoxPixels(int32_t width, int32_t height) {
    if (width < 8 || height < 8) return {};  // too small for its four corners
    // Every pixel starts as opaque white; the border and corners are written over it.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    auto set = [&](int32_t x, int32_t y, const uint8_t* rgba) {
        std::copy_n(rgba, 4, &pixels[(static_cast<size_t>(y) * width + x) * 4]);
    };
    constexpr uint8_t kBorder[4] = {235, 235, 235, 255};
    for (int32_t x = 0; x < width; ++x) {
        set(x, 0, kBorder);
        set(x, height - 1, kBorder);
    }
    for (int32_t y = 0; y < height; ++y) {
        set(0, y, kBorder);
        set(width - 1, y, kBorder);
    }
    // The corner block is mirrored into all four corners and overwrites the border there. The
    // 8-pixel minimum keeps the mirrored blocks from overlapping.
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t col = 0; col < 4; ++col) {
            set(col, row, kCorner[row][col]);
            set(width - 1 - col, row, kCorner[row][col]);
            set(width - 1 - col, height - 1 - row, kCorner[row][col]);
            set(col, height - 1 - row, kCorner[row][col]);
        }
    }
    return pixels;
}

// ---- moren ----

MorenLogoWatermark::MorenLogoWatermark(render::ImageResourceManager& images, const Path& resourceFolder, ILogoHost& host)
    : images_(&images), halfSize_(true), host_(&host) {
    LoadImage(Joined(resourceFolder, kMorenWatermark));
}

MorenLogoWatermark::MorenLogoWatermark(render::ImageResourceManager& images, AssetManager& assets, const MediaAsset& logo,
                                       ILogoHost& host)
    : images_(&images), halfSize_(false), host_(&host) {
    // A failed or missing asset marks the logo settled without an image, so it never holds loading
    // back, and Render then draws nothing.
    logoAsset_.emplace(RequestImageAsset(assets, logo, [this](Asset* asset) {
        if (IsAssetReady(asset)) {
            LoadImage(asset->localPath);
        } else {
            settled_ = true;  // no logo to wait for
        }
    }));
}

void MorenLogoWatermark::LoadImage(const Path& path) {
    // On failure size_ stays zero and the image is not loaded, so Render skips it.
    LoadLogoImage(*images_, image_, path, settled_, "LogoWatermark::LoadImage: failed to load %s", [this](Size2i size) {
        size_ = FitMorenLogoSize(size.width, size.height, halfSize_);
        host_->SetNeedsRedraw(true);
    });
}

void MorenLogoWatermark::Render(render::RenderContext& context, const Rect2i& window, const Rect2i&) {
    // Nothing is drawn until the image has loaded.
    if (!image_ || !image_->IsLoaded()) return;
    // 10 pixels from the window's left edge and 13 above its bottom, letter-box bars or not.
    context.DrawImage(*image_, static_cast<float>(window.x) + 10.0f,
                      static_cast<float>(window.height) - size_.y - 13.0f, size_.x, size_.y, Cxform());
}

void MorenLogoWatermark::SetUsedFrame(int frame) {
    // Only a document logo has an asset observer; the edition watermark ignores the frame.
    if (Asset* asset = logoAsset_ ? logoAsset_->GetAsset() : nullptr) asset->SetUsedFrame(frame);
}

// ---- kesto ----

class KestoLogoWatermark::ButtonAdapter final : public ButtonInteraction {
public:
    explicit ButtonAdapter(KestoLogoWatermark& owner) : owner_(&owner) {}

protected:
    bool HitTest(int32_t x, int32_t y) override {
        // The rectangle is rebuilt from the current drawn viewport on every test. When no box
        // fits, GetHitRect gives min above max, so no point passes.
        const TBounds2D<float> r = owner_->GetHitRect(owner_->host_->GetDrawnViewport());
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        return r.min.x <= fx && fx <= r.max.x && r.min.y <= fy && fy <= r.max.y;
    }
    // Normal clears the highlight, while Hover and Pressed set it; any other state leaves it as it
    // is.
    void SetState(ButtonState state) override {
        if (state == ButtonState::Normal) owner_->SetHighlighted(false);
        if (state == ButtonState::Hover || state == ButtonState::Pressed) owner_->SetHighlighted(true);
    }
    void OnClick() override { owner_->OpenLink(); }

private:
    KestoLogoWatermark* owner_;
};

KestoLogoWatermark::KestoLogoWatermark(render::ImageResourceManager& images, const Path& resourceFolder,
                                       const std::string& link, ILogoHost& host)
    : images_(&images), button_(std::make_unique<ButtonAdapter>(*this)), watermarkMode_(true), linkUrl_(link),
      host_(&host) {
    // With an empty link the button stays disabled, so the watermark takes no input.
    button_->SetEnabled(!linkUrl_.empty());
    LoadWatermark(Joined(resourceFolder, kKestoWatermark));
}

KestoLogoWatermark::KestoLogoWatermark(render::ImageResourceManager& images, AssetManager& assets,
                                       const tinyzdom2::OrvaLogoV1& logo, ILogoHost& host)
    : images_(&images), button_(std::make_unique<ButtonAdapter>(*this)), watermarkMode_(false), host_(&host) {
    // The button stays disabled whatever link ApplyLogoOptions later stores from the document.
    button_->SetEnabled(false);
    ApplyLogoOptions(logo);
    LoadLogo(assets, MediaAssetFromDocument(logo));
}

KestoLogoWatermark::~KestoLogoWatermark() = default;

void KestoLogoWatermark::ApplyLogoOptions(const tinyzdom2::OrvaLogoV1& logo) {
    if (logo.GetLinkUrl()) linkUrl_ = *logo.GetLinkUrl();
    // A background needs both colour and alpha. The colour's 0-255 channels are scaled to 0-1, and
    // the alpha is used as given. Without a background only the logo is drawn, and only the logo
    // is clickable.
    if (logo.GetBackgroundColor() && logo.GetBackgroundAlpha()) {
        const tinyzdom2::Color& c = *logo.GetBackgroundColor();
        backgroundColour_ = glm::vec4(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f,
                                      static_cast<float>(*logo.GetBackgroundAlpha()));
        hasBackground_ = true;
    } else {
        hasBackground_ = false;
    }
}

void KestoLogoWatermark::LoadWatermark(const Path& path) {
    LoadLogoImage(*images_, image_, path, settled_, "KestoLogoWatermark::LoadWatermark: failed to load watermark: %s",
                  [this](Size2i size) {
                      const auto [small, large] = LayoutKestoWatermark(size.width, size.height);
                      // The watermark sets both layouts, so both box textures are built.
                      SetLayouts(small, &large);
                      host_->SetNeedsRedraw(true);
                  });
}

void KestoLogoWatermark::LoadLogo(AssetManager& assets, const MediaAsset& media) {
    logoAsset_.emplace(RequestImageAsset(assets, media, [this](Asset* asset) {
        // A failed asset still marks the logo settled, so loading does not wait on it.
        if (!IsAssetReady(asset)) {
            settled_ = true;
            log::Error("KestoLogoWatermark::LoadLogo: failed to get logo asset");
            return;
        }
        LoadLogoImage(*images_, image_, asset->localPath, settled_, "KestoLogoWatermark::LoadLogo: failed to load logo: %s",
                      [this](Size2i size) {
                          // Only the small box is laid out. The large box keeps zero sizes and no
                          // texture, and GetBox never picks it outside watermark mode.
                          SetLayouts(LayoutKestoDocumentLogo(size.width, size.height), nullptr);
                          host_->SetNeedsRedraw(true);
                      });
    }));
}

void KestoLogoWatermark::SetLayouts(const LogoBoxLayout& small, const LogoBoxLayout* large) {
    smallBox_.layout = small;
    BuildBoxTexture(smallBox_, kSmallBoxTexture);
    if (large) {
        largeBox_.layout = *large;
        BuildBoxTexture(largeBox_, kLargeBoxTexture);
    }
}

void KestoLogoWatermark::BuildBoxTexture(Box& box, const char* name) {
    box.texture.reset();  // the name is free again before the new image takes it
    const auto w = static_cast<int32_t>(box.layout.boxSize.x);
    const auto h = static_cast<int32_t>(box.layout.boxSize.y);
    // The box size is truncated to whole pixels, for example 78 x 34 or 120 x 48.
    const std::vector<uint8_t> pixels = BuildLogoBoxPixels(w, h);
    // A box under 8 pixels keeps no texture, so Render draws its logo without a background.
    if (pixels.empty()) return;
    box.texture = images_->MakeOwned(
        images_->CreateDataImage(name, pixels.data(), w, h, render::TextureFormat::RGBA8Alt, false));
}

void KestoLogoWatermark::OnGraphicsDeviceRecreated() {
    // Only boxes that had a texture are rebuilt, from their stored layouts.
    if (smallBox_.texture) BuildBoxTexture(smallBox_, kSmallBoxTexture);
    if (largeBox_.texture) BuildBoxTexture(largeBox_, kLargeBoxTexture);
}

const LogoBoxLayout& KestoLogoWatermark::GetBox(const Rect2i& drawn) const {
    // The large box is used only by the edition watermark on a drawn viewport of at least 1280 x
    // 720.
    const bool large = watermarkMode_ && drawn.width >= 1280 && drawn.height >= 720;
    return large ? largeBox_.layout : smallBox_.layout;
}

const KestoLogoWatermark::Box* KestoLogoWatermark::FittingBox(const Rect2i& drawn) const {
    if (!IsImageLoaded()) return nullptr;
    // The box is chosen by comparing the address of the layout GetBox returned.
    const Box& box = &GetBox(drawn) == &largeBox_.layout ? largeBox_ : smallBox_;
    const glm::vec2 size = box.layout.boxSize;
    // The box plus a 32-pixel margin on every side must fit. The small 78 x 34 box needs at least
    // 142 x 98, otherwise nothing is drawn or hit.
    if (size.x + 2 * kBoxMargin > static_cast<float>(drawn.width) ||
        size.y + 2 * kBoxMargin > static_cast<float>(drawn.height)) {
        return nullptr;
    }
    return &box;
}

TBounds2D<float> KestoLogoWatermark::GetHitRect(const Rect2i& drawn) const {
    const Box* box = FittingBox(drawn);
    if (box == nullptr) {
        return TBounds2D<float>(glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest()));
    }
    const LogoBoxLayout& b = box->layout;
    // The box sits 32 in from the drawn viewport's left edge and 32 above its bottom, the same
    // place Render uses.
    const glm::vec2 corner(static_cast<float>(drawn.x) + kBoxMargin,
                           static_cast<float>(drawn.y + drawn.height) - b.boxSize.y - kBoxMargin);
    // The bounds are inclusive, hence the minus 1. With a background the whole box is clickable;
    // otherwise only the logo's rectangle is.
    if (hasBackground_) return TBounds2D<float>(corner, corner + b.boxSize - 1.0f);
    const glm::vec2 logo = corner + b.logoOffset;
    return TBounds2D<float>(logo, logo + b.logoSize - 1.0f);
}

void KestoLogoWatermark::Render(render::RenderContext& context, const Rect2i&, const Rect2i& drawn) {
    const Box* box = FittingBox(drawn);
    if (box == nullptr) return;
    const LogoBoxLayout& b = box->layout;
    const float bx = static_cast<float>(drawn.x) + kBoxMargin;
    const float by = static_cast<float>(drawn.y + drawn.height) - b.boxSize.y - kBoxMargin;
    // Highlighting raises the opacity from 0.8 to 1 for both the box and the logo.
    const float alpha = highlighted_ ? 1.0f : 0.8f;
    if (box->texture && hasBackground_) {
        // The box is drawn in the background colour, with its alpha scaled by the same highlight
        // factor.
        const glm::vec4 tint(backgroundColour_.r, backgroundColour_.g, backgroundColour_.b, backgroundColour_.a * alpha);
        context.DrawImage(*box->texture->GetImage(), bx, by, b.boxSize.x, b.boxSize.y, Cxform(tint, glm::vec4(0.0f)));
    }
    // The logo is drawn even when the box has no texture or no background.
    context.DrawImage(*image_, bx + b.logoOffset.x, by + b.logoOffset.y, b.logoSize.x, b.logoSize.y, Cxform(alpha));
}

bool KestoLogoWatermark::HandleEvent(const InputEvent& event) { return button_->HandleEvent(event); }

void KestoLogoWatermark::SetHighlighted(bool highlighted) {
    // Only a real change asks for a redraw, since hover states repeat.
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    host_->SetNeedsRedraw(true);
}

void KestoLogoWatermark::OpenLink() {
    // With an empty link or no host service, a click does nothing.
    if (linkUrl_.empty()) return;
    if (std::shared_ptr<HostInterface> host = GetService<HostInterface>()) host->OpenURL(linkUrl_);
}

void KestoLogoWatermark::SetUsedFrame(int frame) {
    if (Asset* asset = logoAsset_ ? logoAsset_->GetAsset() : nullptr) asset->SetUsedFrame(frame);
}

}  // namespace talvo::viewer
