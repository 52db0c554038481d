#pragma once
// Views of plain text and rich text. The text model is built at construction with whatever fonts
// exist then; Load asks for every font the text uses, each font that arrives rebuilds the model,
// and a rebuilt model replaces the shown one only once its glyph pages are resident, so the text
// never disappears while fonts stream in. An optional filled background (plain or with rounded
// corners) lies under the text. The views answer which link lies under a point in their own units.
//
// Geometry is in text-layout units, centred on the object's origin; the placement's scale maps them
// to the canvas.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "render/models/ModelHandles.h"
#include "render/models/ModelManager.h"
#include "render/scene/Scene.h"
#include "text/layout/TextLayout.h"
#include "text/styles/CharacterStyleContainer.h"
#include "viewer/assets/fonts/FontRegistry.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/views/EntityView.h"
#include "viewer/views/ShapeViews.h"

namespace talvo::render {
class GlyphCaches;
}

namespace talvo::viewer {

struct TextViewResources {
    render::Scene* scene = nullptr;
    render::GlyphCaches* glyphs = nullptr;
    text::FontManager* fonts = nullptr;
    FontRegistry* fontRegistry = nullptr;
    ShapeModelMaker shapes;  // for the background
};

// Where the glyphs start and how large the background is, for a laid-out box of w x h. Documents
// converted from moren snap the origin down onto the 1/20 grid (then nudge it by 1/8192 of the
// box) and round the background's half sizes to the nearest 1/20.
struct TextBoxAdjustments {
    bool snapToTwips = false;
    bool originNudge = false;
};
glm::vec2 TextGlyphOrigin(float width, float height, TextBoxAdjustments adjust);
// The text colour as RGBA (red in the top byte), each channel x 255 + 0.5 truncated; channels
// outside 0..1 (and NaN) are clamped first.
uint32_t PackTextColor(const Color& color);
glm::vec2 TextBackgroundSize(float width, float height, float paddingHorizontal, float paddingVertical,
                             TextBoxAdjustments adjust);

// The link a click may open: web addresses only. A text with a scheme other than http or https
// ("javascript:", "file:", ...) gives the empty string; a bare address ("www.example.com") is kept.
std::string OpenableLink(const std::string& link);

// Where a text view gets its font files; in the viewer, the document's asset manager. The callback
// may run inside GetFont.
class ITextFontSource {
public:
    [[nodiscard]] virtual AssetObserver GetFont(const FontFaceId& key, AssetObserver::Callback callback) = 0;

protected:
    ~ITextFontSource() = default;
};

// One hit area of one link, in the view's local units.
struct TextLinkArea {
    std::string url;
    TBounds2D<double> bounds;
};

class TextViewBase : public EntityView {
public:
    ~TextViewBase() override;

    // The base behaviour, then a rebuilt model whose glyph pages are resident is shown.
    void SyncWithEntity() override;
    // The background's bounds when there is one, else the text's.
    TBounds2D<float> GetBounds() const override;
    // Requests every font the text uses; finished once every request is answered and no rebuilt
    // model waits.
    void Load(AssetManager* assets) override;
    // The same with any source of fonts; null requests nothing.
    void LoadFonts(ITextFontSource* fonts);

    bool HasLinks() const { return !links_.empty(); }
    // `point` in local units; the first area containing it (edges included) gives its link, made
    // safe to open; no hit gives the empty string.
    std::string GetLinkAt(glm::vec2 point) const;

    const std::vector<TextLinkArea>& GetLinkAreas() const { return links_; }
    render::Entity* GetTextEntity() const { return textEntity_; }
    render::Entity* GetBackgroundEntity() const { return backgroundEntity_; }
    glm::vec2 GetBackgroundSize() const { return backgroundSize_; }
    int32_t GetPendingFontCount() const { return pendingFontCount_; }
    bool HasPendingModel() const { return pendingTextModel_ != nullptr; }

protected:
    TextViewBase(const TextViewResources& resources, ZObject* object, const HasFontComponent& font,
                 double cornerRadius, const text::TextContent& content, TextBoxAdjustments adjust,
                 IEntityViewObserver* observer);
    // Builds the model, the entities and the background; derived constructors call it once their
    // link hook can run.
    void Build();
    // The link areas of the layout (box w x h laid out from its top-left corner).
    virtual std::vector<TextLinkArea> FindLinks(const text::TextLayout& layout, double width, double height) const = 0;
    // Scale applied to the placement of the text entity (not the background).
    virtual double TextScale() const { return 1.0; }

    void UpdateTransform() override;
    void UpdateOpacity() override;
    void UpdateColorTransform() override;
    void UpdateVisibility() override;

    const text::TextContent& GetContent() const { return *content_; }

private:
    CharacterStyleContainer DefaultStyle() const;
    render::ModelPtr<render::TextModel> BuildTextModel();
    void BuildBackground();
    void OnFontLoaded(Asset* asset);
    void FinishIfSettled();
    template <class Visit>
    void ForEachEntity(Visit visit) const;

    TextViewResources resources_;
    const HasFontComponent* font_;
    double cornerRadius_;
    const text::TextContent* content_;
    TextBoxAdjustments adjust_;

    std::vector<TextLinkArea> links_;
    std::vector<AssetObserver> fontObservers_;
    int32_t pendingFontCount_ = 0;
    render::Entity* textEntity_ = nullptr;
    render::Entity* backgroundEntity_ = nullptr;
    glm::vec2 backgroundSize_{1.0f, 1.0f};
    render::ModelPtr<render::TextModel> textModel_;
    render::ModelPtr<render::TextModel> pendingTextModel_;
    render::ModelPtr<render::ShapeModel> backgroundModel_;
    render::Scene* renderScene_;
};

// Plain text: links are the web addresses found in the text, answered with the text under them.
class TextView final : public TextViewBase {
public:
    TextView(const TextViewResources& resources, ZText* object, IEntityViewObserver* observer);

protected:
    std::vector<TextLinkArea> FindLinks(const text::TextLayout& layout, double width, double height) const override;
    // A hair under 1 for moren documents, as their text was placed.
    double TextScale() const override;

private:
    bool originNudge_;
};

// Rich text: links are the hyperlinks its spans carry, answered with their URLs; no moren
// adjustments apply.
class RichTextView final : public TextViewBase {
public:
    RichTextView(const TextViewResources& resources, ZRichText* object, IEntityViewObserver* observer);

protected:
    std::vector<TextLinkArea> FindLinks(const text::TextLayout& layout, double width, double height) const override;

private:
    const ZRichText* richText_;
};

}  // namespace talvo::viewer
