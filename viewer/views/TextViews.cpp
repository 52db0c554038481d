/*
 * Builds and keeps up the render entities for text objects: a laid-out text model, an optional
 * filled background under it, and hit areas for links. Construction lays the text out with
 * whatever fonts are on hand. LoadFonts then requests each distinct font face the text uses, and
 * every font that arrives rebuilds the model into a pending slot. SyncWithEntity swaps the pending
 * model in once its glyph pages are ready, then rebuilds the background and reapplies transform,
 * colour, opacity and visibility. Loading counts as finished when no font request is outstanding
 * and no rebuilt model waits, and TextView and RichTextView differ only in how they find link
 * areas and in the text scale.
 */
#include "foundation/log/Log.h"
#include "viewer/views/TextViews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/text/GlyphCaches.h"
#include "render/text/TextModel.h"
#include "text/unicode/Utf32.h"
#include "viewer/tiles/AssetRequests.h"
#include "viewer/views/FillBorderStyles.h"

namespace talvo::viewer {

namespace {

// Cuts to the 1/20 grid toward zero: -50.03 gives -1000.6, which truncates to -1000, so -50.0.
float TruncateToTwips(float v) { return std::trunc(v * 20.0f) / 20.0f; }
// Example: 3.125 × 20 = 62.5, which rounds to 63, giving 3.15.
float RoundToTwips(float v) { return std::round(v * 20.0f) / 20.0f; }  // half away from zero

// The layout's rectangles of a character range, moved so the box is centred on the origin.
void AppendRangeAreas(const text::TextLayout& layout, uint32_t start, uint32_t length, const std::string& url,
                      double width, double height, std::vector<TextLinkArea>& out) {
    // An empty range yields no rectangles, so it adds no area.
    if (length == 0) return;
    for (const text::FloatRect& r : layout.GetRangeRects(start, length)) {
        // Layout rectangles start at the box's top-left, and subtracting half the box centres
        // them. A 200 × 50 box with a rect at (10, 0) sized 30 × 20 gives bounds (-90, -25) to
        // (-60, -5).
        const glm::dvec2 min(r.x - 0.5 * width, r.y - 0.5 * height);
        out.push_back({.url = url, .bounds = TBounds2D<double>(min, min + glm::dvec2(r.width, r.height))});
    }
}

}  // namespace

uint32_t PackTextColor(const Color& color) { return color.ToRGBA32(); }

glm::vec2 TextGlyphOrigin(float width, float height, TextBoxAdjustments adjust) {
    // The box is centred on the object's origin, so the glyphs start at minus half of each side: a
    // 100 × 40 box starts at (-50, -20).
    glm::vec2 origin(-0.5f * width, -0.5f * height);
    if (adjust.snapToTwips) origin = glm::vec2(TruncateToTwips(origin.x), TruncateToTwips(origin.y));
    if (adjust.originNudge) {
        constexpr float kNudge = 1.0f / 8192.0f;
        // For a 100 × 40 box this subtracts about 0.0122 from x and 0.0049 from y.
        origin -= glm::vec2(width * kNudge, height * kNudge);
    }
    return origin;
}

glm::vec2 TextBackgroundSize(float width, float height, float paddingHorizontal, float paddingVertical,
                             TextBoxAdjustments adjust) {
    // Each half size adds the padding for one side: width 100 with horizontal padding 5 gives hw
    // 55 and a background 110 wide.
    float hw = 0.5f * width + paddingHorizontal;
    float hh = paddingVertical + 0.5f * height;
    if (adjust.snapToTwips) {
        hw = RoundToTwips(hw);
        hh = RoundToTwips(hh);
    }
    return {2.0f * hw, 2.0f * hh};
}

std::string OpenableLink(const std::string& link) {
    // A scheme is letters, digits, '+', '-' or '.' after a leading letter, ended by ':'.
    size_t i = 0;
    // The scan leaves i on the first character that cannot belong to a scheme, or at 0 when the
    // first character is not a letter.
    if (!link.empty() && std::isalpha(static_cast<unsigned char>(link[0]))) {
        i = 1;
        while (i < link.size() && (std::isalnum(static_cast<unsigned char>(link[i])) || link[i] == '+' ||
                                   link[i] == '-' || link[i] == '.')) {
            ++i;
        }
    }
    // For example, "1abc:x" and "example" come back unchanged.
    if (i == 0 || i >= link.size() || link[i] != ':') return link;  // no scheme: a bare address
    std::string scheme = link.substr(0, i);
    if (scheme.find('.') != std::string::npos) return link;  // "host.name:port/...": a bare address
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" ? link : std::string();
}

TextViewBase::TextViewBase(const TextViewResources& resources, ZObject* object, const HasFontComponent& font,
                           double cornerRadius, const text::TextContent& content, TextBoxAdjustments adjust,
                           IEntityViewObserver* observer)
    : EntityView(object, observer),
      resources_(resources),
      font_(&font),
      cornerRadius_(cornerRadius),
      content_(&content),
      adjust_(adjust),
      renderScene_(resources.scene) {}

void TextViewBase::Build() {
    // Without both, textEntity_ stays null: GetBounds falls back to the object's bounds, and a
    // font that arrives never rebuilds the model.
    if (resources_.fonts == nullptr || resources_.glyphs == nullptr) {
        // Nothing to lay text out or draw it with (a canvas without text): the view counts as done.
        log::Error("TextViewBase::Build: no font manager or glyph caches; the text is not drawn");
        NotifyLoading();
        FinishIfSettled();
        return;
    }
    // BuildTextModel also fills links_ and backgroundSize_, which BuildBackground below reads.
    textModel_ = BuildTextModel();
    textEntity_ = renderScene_->CreateEntity(textModel_.get());
    textEntity_->SetVisible(GetObject()->GetVisibleFlag());
    // The background comes after the text entity because it is inserted before the text entity in
    // the text's parent group.
    BuildBackground();
    UpdateTransform();
    UpdateOpacity();
}

TextViewBase::~TextViewBase() {
    if (renderScene_) {
        // Entities are destroyed before the models they were created from are released.
        if (backgroundEntity_) renderScene_->DestroyEntity(backgroundEntity_);
        if (textEntity_) renderScene_->DestroyEntity(textEntity_);
    }
    backgroundModel_.reset();
    pendingTextModel_.reset();
    textModel_.reset();
    fontObservers_.clear();
}

CharacterStyleContainer TextViewBase::DefaultStyle() const {
    CharacterStyleContainer style = DefaultCharacterStyle;
    // An empty font class falls back to "body", and a class the registry does not know leaves the
    // default face.
    const std::string fontClass = font_->fontClass.empty() ? std::string("body") : font_->fontClass;
    if (resources_.fontRegistry) {
        if (const FontFaceId* face = resources_.fontRegistry->FindFontClass(fontClass)) style.SetFontSpec(*face);
    }
    style.SetColor(PackTextColor(font_->color));
    return style;
}

render::ModelPtr<render::TextModel> TextViewBase::BuildTextModel() {
    // The glyphs are placed as each paragraph is laid out; the box's origin, which its finished
    // height decides, is the model's to apply.
    text::TextLayout layout(*resources_.fonts, resources_.fontRegistry, *content_, DefaultStyle(),
                            text::GlyphGeometry::WhileLayingOut);
    const double w = layout.GetWidth();
    const double h = layout.GetHeight();
    // Links are recomputed from every new layout, including each rebuild when a font arrives.
    links_ = FindLinks(layout, w, h);
    const float width = static_cast<float>(w);
    const float height = static_cast<float>(h);
    const glm::vec2 origin = TextGlyphOrigin(width, height, adjust_);
    text::TextModelData data = layout.TakeGlyphGeometry();
    data.originX = origin.x;
    data.originY = origin.y;
    // When no background is displayed, backgroundSize_ keeps its last value, which starts at 1 ×
    // 1.
    if (font_->displayBackground) {
        backgroundSize_ = TextBackgroundSize(width, height, static_cast<float>(font_->paddingHorizontal),
                                             static_cast<float>(font_->paddingVertical), adjust_);
    }
    return render::MakeTextModel(*resources_.glyphs, std::move(data), true);
}

void TextViewBase::BuildBackground() {
    // This runs again on every model swap: the old background entity is destroyed and a new one is
    // made from the current backgroundSize_.
    if (!font_->displayBackground || !renderScene_) return;
    const Color& c = font_->backgroundColor;
    const render::FillStyle fill(Color(c.r, c.g, c.b, static_cast<float>(font_->backgroundAlpha)));
    if (backgroundEntity_) renderScene_->DestroyEntity(backgroundEntity_);
    backgroundEntity_ = nullptr;
    const double hw = 0.5 * backgroundSize_.x;
    const double hh = 0.5 * backgroundSize_.y;
    auto shape = render::Shape2D::Create();
    shape->SetStyle(fill);
    shape->ClosePath();
    if (cornerRadius_ <= 0.0) {
        shape->MoveTo(-hw, hh);
        shape->LineTo(hw, hh);
        shape->LineTo(hw, -hh);
        shape->LineTo(-hw, -hh);
    } else {
        // The radius is clamped to both half sizes: hw 55, hh 25 and radius 40 give r 25, so the
        // short sides become full half-circles.
        const double r = std::min(hh, std::min(hw, cornerRadius_));
        shape->MoveTo(-hw, hh - r);
        shape->ArcTo(-(hw - r), hh - r, -90.0);
        shape->LineTo(hw - r, hh);
        shape->ArcTo(hw - r, hh - r, -90.0);
        shape->LineTo(hw, -(hh - r));
        shape->ArcTo(hw - r, -(hh - r), -90.0);
        shape->LineTo(-(hw - r), -hh);
        shape->ArcTo(-(hw - r), -(hh - r), -90.0);
        shape->LineTo(-hw, hh - r);
    }
    shape->EndContour();
    backgroundModel_ = resources_.shapes.Make(std::move(shape));
    backgroundEntity_ = renderScene_->CreateEntity(backgroundModel_.get());
    // Only visibility is copied here; Build and SyncWithEntity apply the other properties right
    // after this call.
    backgroundEntity_->SetVisible(GetObject()->GetVisibleFlag());
    // Drawn under the text.
    if (render::EntityGroup* parent = textEntity_->GetParent()) parent->InsertChildBefore(textEntity_, backgroundEntity_);
}

namespace {
// Adapts an AssetManager to ITextFontSource. It lives only for one LoadFonts call, and the
// observers it hands out are kept in fontObservers_.
class AssetManagerFonts final : public ITextFontSource {
public:
    explicit AssetManagerFonts(AssetManager& assets) : assets_(&assets) {}
    AssetObserver GetFont(const FontFaceId& key, AssetObserver::Callback callback) override {
        return RequestFont(*assets_, key, std::move(callback));
    }

private:
    AssetManager* assets_;
};
}  // namespace

void TextViewBase::Load(AssetManager* assets) {
    if (assets == nullptr) {
        LoadFonts(nullptr);
        return;
    }
    AssetManagerFonts fonts(*assets);
    LoadFonts(&fonts);
}

void TextViewBase::LoadFonts(ITextFontSource* source) {
    const CharacterStyleContainer defaults = DefaultStyle();
    std::unordered_set<FontFaceId, FontFaceId::Hasher> fonts;
    // Each character's style is merged over the defaults, so a span that sets only its size or
    // colour still names a complete face; the set collapses duplicates.
    for (const auto& paragraph : content_->GetParagraphs()) {
        const uint32_t length = paragraph->GetLength();
        for (uint32_t i = 0; i < length; ++i) {
            const CharacterStyleContainer* style = paragraph->GetStyleAt(i);
            fonts.insert(style ? style->MergedWith(defaults).GetFontSpec() : defaults.GetFontSpec());
        }
    }
    // The default face is always included, even for empty text.
    fonts.insert(defaults.GetFontSpec());
    fontObservers_.reserve(fonts.size() + 1);
    for (const FontFaceId& key : fonts) {
        // The "default" family is the built-in face and needs no request. A null source requests
        // nothing and leaves pendingFontCount_ at 0.
        if (key.family == "default" || source == nullptr) continue;  // the built-in face
        // The request is counted before it is made because the callback may run inside GetFont and
        // decrement straight away.
        ++pendingFontCount_;
        fontObservers_.push_back(source->GetFont(key, [this](Asset* asset) { OnFontLoaded(asset); }));
    }
    // With nothing requested, this finishes loading at once.
    NotifyLoading();
    FinishIfSettled();
}

void TextViewBase::OnFontLoaded(Asset* asset) {
    --pendingFontCount_;
    // A usable font rebuilds the model into the pending slot, replacing any earlier pending model;
    // finishing then waits for SyncWithEntity to swap it in.
    if (IsAssetReady(asset) && textEntity_) {
        pendingTextModel_ = BuildTextModel();
    } else {
        FinishIfSettled();
    }
}

void TextViewBase::FinishIfSettled() {
    // Both must hold: no font answer is outstanding and no rebuilt model is waiting to be shown.
    if (pendingFontCount_ == 0 && !pendingTextModel_) FinishLoading();
}

void TextViewBase::SyncWithEntity() {
    EntityView::SyncWithEntity();
    // A pending model stays pending across syncs until its glyph pages are resident, so the old
    // text keeps showing.
    if (!pendingTextModel_ || !render::GetTextModelImpl(pendingTextModel_.get())->IsReady()) return;
    textEntity_->SetModel(pendingTextModel_.get());
    // The new layout may have a different size, so the background is rebuilt, and the new
    // background entity needs every property applied.
    BuildBackground();
    UpdateTransform();
    UpdateColorTransform();
    UpdateOpacity();
    UpdateVisibility();
    GetObject()->SetContentChanged(true);
    // The old model is released only after the entity points at the new one.
    textModel_ = std::move(pendingTextModel_);
    if (pendingFontCount_ == 0) FinishLoading();
}

TBounds2D<float> TextViewBase::GetBounds() const {
    if (!textEntity_) return GetObject()->GetLocalBounds();
    // The background encloses the text plus its padding, so it is used when present.
    return (backgroundEntity_ ? backgroundEntity_ : textEntity_)->GetBounds();
}

std::string TextViewBase::GetLinkAt(glm::vec2 point) const {
    const glm::dvec2 p(point);
    for (const TextLinkArea& area : links_) {
        const TBounds2D<double>& b = area.bounds;
        // Edges count as inside. The first matching area in links_ wins, and its URL goes through
        // OpenableLink.
        if (b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y) return OpenableLink(area.url);
    }
    return {};
}

template <class Visit>
void TextViewBase::ForEachEntity(Visit visit) const {
    // The text entity is visited first and flagged true so callers can treat it apart from the
    // background.
    if (textEntity_) visit(*textEntity_, true);
    if (backgroundEntity_) visit(*backgroundEntity_, false);
}

void TextViewBase::UpdateTransform() {
    const SimilarityTransform placement = GetObject()->GetTransform();
    ForEachEntity([&](render::Entity& entity, bool isText) {
        SimilarityTransform t = placement;
        // Only the text is scaled by TextScale; the background keeps the plain placement.
        if (isText) t.scale *= TextScale();
        entity.SetTransform(Affine2D(t));
    });
}

void TextViewBase::UpdateOpacity() {
    const float opacity = GetObject()->GetOpacity();
    ForEachEntity([&](render::Entity& entity, bool) {
        // The alpha is written only when it changes. Because the test is written as not-equal, a
        // NaN opacity is written on every call.
        if (!(entity.GetAlpha() == opacity)) entity.SetAlpha(opacity);
    });
}

void TextViewBase::UpdateColorTransform() {
    const Cxform cxform = ColorFilterToCxform(GetObject()->GetColorFilter());
    ForEachEntity([&](render::Entity& entity, bool) { entity.SetColorTransform(cxform); });
}

void TextViewBase::UpdateVisibility() {
    const bool visible = GetObject()->GetVisibleFlag();
    ForEachEntity([&](render::Entity& entity, bool) { entity.SetVisible(visible); });
}

TextView::TextView(const TextViewResources& resources, ZText* object, IEntityViewObserver* observer)
    : TextViewBase(resources, object, *object, object->backgroundCornerRadius, object->content,
                   TextBoxAdjustments{.snapToTwips = object->GetSnapToTwips(), .originNudge = object->GetTextOriginNudge()},
                   observer),
      originNudge_(object->GetTextOriginNudge()) {
    // Build runs here rather than in the base constructor so that its FindLinks call reaches this
    // class's override.
    Build();
}

// 4095/4096 ≈ 0.99976 when the nudge is on.
double TextView::TextScale() const { return originNudge_ ? 4095.0 / 4096.0 : 1.0; }

// One area per style run of a line that carries the link: a link over several lines or styles has
// several areas, each as high as its line.
std::vector<TextLinkArea> TextView::FindLinks(const text::TextLayout& layout, double width, double height) const {
    std::vector<TextLinkArea> areas;
    const text::TextContent& content = GetContent();
    const std::u32string plain = content.GetPlainText();
    const auto length = static_cast<uint32_t>(plain.size());
    // The segments and line tops of the paragraph last asked for: links come in text order.
    uint32_t cachedParagraph = UINT32_MAX;
    std::vector<text::TextSegment> segments;
    std::vector<double> lineTops;
    for (const text::TextRange& range : content.GetUrlRanges()) {
        // Empty ranges and ranges that start past the text are skipped, and the rest are clipped:
        // text of length 10 with a range at 8 of length 5 gives a count of 2.
        if (range.start >= length || range.length == 0) continue;
        const uint32_t count = std::min(range.length, length - range.start);
        const text::ParagraphLocation location = content.Locate(range.start, false);
        if (location.index >= layout.GetParagraphCount()) continue;
        if (location.index != cachedParagraph) {
            cachedParagraph = location.index;
            double top = 0.0;
            // The paragraph's top is the sum of the heights of the paragraphs before it, and each
            // line's top adds the heights of the lines above it.
            for (uint32_t i = 0; i < location.index; ++i) top += layout.GetParagraphView(i).GetHeight();
            const text::ParagraphView& view = layout.GetParagraphView(location.index);
            segments = view.GetSegments();
            lineTops.clear();
            for (int32_t line = 0; line < view.GetLineCount(); ++line) {
                lineTops.push_back(top);
                top += view.GetLineInfo(line).height;
            }
        }
        const text::ParagraphView& view = layout.GetParagraphView(location.index);
        const std::string link = text::Utf32ToUtf8(std::u32string_view(plain).substr(range.start, count));
        // Segments run in text order: the link's are those from its first character on.
        const uint64_t end = static_cast<uint64_t>(range.start) + range.length;
        // Binary search for the first segment whose absolute offset, the paragraph start plus
        // charIndex, reaches the link's start. It needs the segments sorted by charIndex.
        auto segment = std::partition_point(segments.begin(), segments.end(), [&](const text::TextSegment& s) {
            return location.start + static_cast<uint64_t>(s.charIndex) < range.start;
        });
        for (; segment != segments.end() && location.start + static_cast<uint64_t>(segment->charIndex) < end; ++segment) {
            // Only segments the layout marked as link text make areas, so plain characters inside
            // the range add none.
            if (!segment->isLink) continue;
            // x comes from the segment and y from its line's top, both shifted by half the box to
            // centre on the origin. The area is the segment's width by the full line height.
            const glm::dvec2 min(segment->x - 0.5 * width, lineTops[static_cast<std::size_t>(segment->lineIndex)] - 0.5 * height);
            const glm::dvec2 size(segment->width, view.GetLineInfo(segment->lineIndex).height);
            areas.push_back({.url = link, .bounds = TBounds2D<double>(min, min + size)});
        }
    }
    return areas;
}

RichTextView::RichTextView(const TextViewResources& resources, ZRichText* object, IEntityViewObserver* observer)
    : TextViewBase(resources, object, *object, object->backgroundCornerRadius, object->GetContent(), TextBoxAdjustments{},
                   observer),
      richText_(object) {
    // Build is called here, not in the base constructor, so that FindLinks reaches this class's
    // override.
    Build();
}

std::vector<TextLinkArea> RichTextView::FindLinks(const text::TextLayout& layout, double width, double height) const {
    std::vector<TextLinkArea> areas;
    const uint32_t length = GetContent().GetLength();
    for (const RichTextLink& link : richText_->GetLinks()) {
        // Links are clipped at the end of the text: with length 10, a link at 8 of length 5 covers
        // 2 characters, and a zero-length link gets no area.
        if (link.start >= length) continue;  // outside the text: no area
        AppendRangeAreas(layout, link.start, std::min(link.length, length - link.start), link.url, width, height, areas);
    }
    return areas;
}

}  // namespace talvo::viewer
