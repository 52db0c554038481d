/*
 * Turns one loaded frame into child models and keeps the load state between Load, the loader's
 * answers and the entities that show the model. Load registers listener_ with the installed
 * loader, and the answer comes back through OnFrameLoaded, OnLoadFailed or OnLoadDropped. Once
 * loaded, fonts become glyph-map faces, bitmaps become tiled images with image models, and shapes
 * and texts become models, all in maps keyed by definition id for the Find methods. The cache
 * folder, bitmap folder and impostor file all derive from the cache folder and the model's name.
 */
#include "render/vector/XVGModel.h"

#include <unordered_set>
#include <utility>

#include "foundation/format/Format.h"
#include "foundation/log/Log.h"
#include "render/core/Renderer.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/text/GlyphCaches.h"
#include "render/text/TextModel.h"
#include "render/vector/XVGEntity.h"
#include "text/fonts/FontManager.h"
#include "text/layout/TextModelData.h"

namespace talvo::render {
namespace {

// Glyph shapes hold outlines of one unit to the em; glyph-map faces take 24 units to the em.
constexpr double kGlyphSpaceEm = 24.0;

// The model's name as one folder name: a name that could climb out of the cache folder or name
// another one is replaced by a hash of it.
std::string FolderName(const std::string& name) {
    // A name is plain only if it is non-empty, is not . or .., and has no slash, backslash, colon
    // or NUL. For example "logo" stays as it is.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
    if (plain) return name;
    // Other names are hashed byte by byte, xor then multiply, and printed as 16 hex digits after
    // "xvg-". For example "a/b" becomes xvg- followed by its hash, and the empty name is hashed
    // the same way.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return format::Format("xvg-%016llx", static_cast<unsigned long long>(hash));
}

// Replays a shape's outline (its contours' moves, lines and curves) into a glyph outline, scaled.
class OutlineCopier {
public:
    OutlineCopier(GlyphOutline& out, double scale) : out_(out), scale_(scale) {}

    void Copy(const Shape2D& shape) {
        for (const Contour& contour : shape.GetContours()) {
            // Points are read in order, and p advances by the number each verb consumes. For
            // example Move then Quad reads point 0, then points 1 and 2, leaving p at 3. An
            // unknown verb consumes none.
            size_t p = 0;
            for (const PathVerb verb : contour.verbs) {
                switch (verb) {
                    case PathVerb::Move: Move(contour.points[p]); p += 1; break;
                    case PathVerb::Line: Line(contour.points[p]); p += 1; break;
                    case PathVerb::Quad: Quad(contour.points[p], contour.points[p + 1]); p += 2; break;
                    case PathVerb::Cubic: Cubic(contour.points[p], contour.points[p + 1], contour.points[p + 2]); p += 3; break;
                    default: break;
                }
            }
        }
    }

private:
    glm::dvec2 S(glm::dvec2 v) const { return v * scale_; }
    void Move(glm::dvec2 p) { out_.MoveTo(S(p).x, S(p).y); }
    void Line(glm::dvec2 p) { out_.LineTo(S(p).x, S(p).y); }
    void Quad(glm::dvec2 c, glm::dvec2 p) { out_.QuadTo(S(c).x, S(c).y, S(p).x, S(p).y); }
    void Cubic(glm::dvec2 a, glm::dvec2 b, glm::dvec2 p) {
        out_.CubicTo(S(a).x, S(a).y, S(b).x, S(b).y, S(p).x, S(p).y);
    }

    GlyphOutline& out_;
    double scale_;
};

}  // namespace

XVGModelImpl::XVGModelImpl(std::string name, Path source, Path cacheFolder, ModelManager& models,
                           GlyphCaches* glyphs)
    : RenderModelBase(ModelKind::XVG),
      name_(std::move(name)),
      sourcePath_(std::move(source)),
      cacheFolder_(std::move(cacheFolder)),
      models_(models),
      glyphs_(glyphs) {}

XVGModelImpl::~XVGModelImpl() {
    std::vector<XVGEntityImpl*> entities;
    // The list is emptied before the loop, so any RemoveEntity made during OnModelDestroyed finds
    // nothing in the vector being walked.
    entities.swap(entities_);
    for (XVGEntityImpl* entity : entities) entity->OnModelDestroyed();
    // The impostor first: it withdraws its pending generation while the child models still exist.
    impostor_.reset();
    shapeModels_.clear();
    textModels_.clear();
    imageModels_.clear();
    images_.clear();
    fontFaces_.clear();
    // Only a loader that has not yet answered still holds listener_; it is told to drop it before
    // the callbacks, which capture this, are cleared.
    if (loader_ != nullptr) loader_->Cancel(listener_);
    listener_ = XVGLoadListener{};
}

Path XVGModelImpl::GetCacheFolder() const {
    Path folder = cacheFolder_;
    folder.Append(FolderName(name_));
    return folder;
}

Path XVGModelImpl::GetBitmapFolder() const {
    Path folder = GetCacheFolder();
    folder.Append("bitmaps");
    return folder;
}

Path XVGModelImpl::GetImpostorFile() const {
    Path file = GetCacheFolder();
    file.Append(format::Format("impostor-v%d.png", kXVGImpostorVersion));
    return file;
}

void XVGModelImpl::Load() {
    // Only the first call starts a load. A dropped load returns to NotStarted and can start again
    // here.
    if (state_ != LoadState::NotStarted) return;
    // Set before asking the loader, because an answer made inside the Load call below sets Loaded
    // or Failed, which must not be overwritten afterwards.
    state_ = LoadState::Loading;
    IXVGLoader* loader = GetXVGLoader();
    // With no loader installed the model fails at once and notifies its listeners as failed.
    if (loader == nullptr) {
        log::Error("XVGModelImpl::Load: no XVG loader for '%s'", sourcePath_);
        OnLoadFailed();
        return;
    }
    listener_.onLoaded = [this](std::shared_ptr<const xvg::FrameDef> frame, TBounds2D<float> bounds) {
        OnFrameLoaded(std::move(frame), bounds);
    };
    listener_.onFailed = [this] { OnLoadFailed(); };
    listener_.onDropped = [this] { OnLoadDropped(); };
    // Assigned before the call for the same reason: an immediate answer clears loader_ again.
    loader_ = loader;
    // A file already loaded answers inside this call.
    loader->Load(sourcePath_, GetBitmapFolder(), listener_);
}

void XVGModelImpl::SetBounds(const TBounds2D<float>& bounds) {
    // Once loaded or failed, the frame's own bounds are kept.
    if (state_ != LoadState::NotStarted && state_ != LoadState::Loading) return;
    bounds_ = bounds;
    // Entities shown before the file loads take the size as it becomes known, whenever they were made.
    for (XVGEntityImpl* entity : entities_) entity->OnModelBoundsChanged();
}

void XVGModelImpl::OnFrameLoaded(std::shared_ptr<const xvg::FrameDef> frame, TBounds2D<float> bounds) {
    // Answered: the loader keeps nothing of ours, and may go before the model does.
    loader_ = nullptr;
    frame_ = std::move(frame);
    bounds_ = bounds;
    // A null frame still counts as loaded, just with no child models.
    if (frame_ != nullptr) {
        MakeFontFaces();  // texts name their faces
        MakeImages();     // bitmap fills name their images before the shapes are built
        MakeShapes();
        MakeTexts();
    }
    state_ = LoadState::Loaded;
    NotifyLoaded(true);
}

void XVGModelImpl::OnLoadDropped() {
    // The loader went without an answer: nothing more comes from it, and a later Load asks anew.
    loader_ = nullptr;
    if (state_ == LoadState::Loading) state_ = LoadState::NotStarted;
}

void XVGModelImpl::OnLoadFailed() {
    loader_ = nullptr;
    state_ = LoadState::Failed;
    NotifyLoaded(false);
}

void XVGModelImpl::MakeFontFaces() {
    if (glyphs_ == nullptr) return;
    text::FontManager& fonts = glyphs_->GetFontManager();
    for (const auto& [fontId, font] : frame_->fonts) {
        text::GlyphOutlineMap outlines;
        for (const auto& [glyph, shapeId] : font.glyphShapes) {
            // The first shape listed for a glyph index wins; later duplicates are skipped.
            if (outlines.contains(static_cast<uint32_t>(glyph))) continue;
            const auto shape = frame_->shapes.find(shapeId);
            // A missing or empty glyph shape is logged and left out of the face; the face is still
            // made.
            if (shape == frame_->shapes.end() || shape->second.shape == nullptr) {
                log::Warn("XVGModelImpl: Could not find glyph for font#%d codepoint %d", fontId, glyph);
                continue;
            }
            GlyphOutline outline;
            // The outlines are scaled up by 24, so a point at x 0.5 becomes 12.
            OutlineCopier(outline, kGlyphSpaceEm).Copy(*shape->second.shape);
            outlines.emplace(static_cast<uint32_t>(glyph), std::move(outline));
        }
        fontFaces_[fontId] = fonts.AddGlyphMapFace(std::move(outlines));
    }
}

void XVGModelImpl::MakeImages() {
    // Collects the image ids named by any shape's bitmap fill; whether an image is among them is
    // passed to CreateTiledImage.
    std::unordered_set<uint32_t> filled;
    for (const auto& [id, def] : frame_->shapes) {
        if (def.shape == nullptr) continue;
        for (const FillStyle& fill : def.shape->GetFillStyles()) {
            if (const BitmapFillDef* bitmap = fill.GetBitmap()) filled.insert(bitmap->imageId);
        }
    }
    ImageResourceManager& resources = GetImageResourceManager();
    for (const auto& [id, def] : frame_->images) {
        // For example model "logo" and image 3 give the name "logo-bitmap-3".
        const std::string imageName = format::Format("%s-bitmap-%d", name_, id);
        TiledImage* image = resources.CreateTiledImage(imageName, def.path, cacheFolder_,
                                                       filled.contains(static_cast<uint32_t>(id)), false);
        ImageResourcePtr<TiledImage> owned = resources.MakeOwned(image);
        // An image that could not be made is skipped, so it gets no image model either, and fills
        // that name it find nothing.
        if (owned == nullptr) continue;
        owned->SetSize(def.width, def.height);
        owned->Touch();
        imageModels_[id] = models_.MakeOwned(CreateImageModel(models_, owned.get()));
        images_[id] = std::move(owned);
    }
}

void XVGModelImpl::MakeShapes() {
    // Looks up the image models made by MakeImages, so shapes must be built after it. A missing
    // image yields null.
    const auto findImage = [this](uint32_t imageId) -> BitmapFillImage* {
        ImageModel* model = FindImageModel(static_cast<int32_t>(imageId));
        return model != nullptr ? static_cast<ImageModelImpl*>(model->GetModelImpl()) : nullptr;
    };
    for (const auto& [id, def] : frame_->shapes) {
        if (def.shape == nullptr) continue;
        // The frame is shared and const, so each shape is cloned before its fills are bound.
        std::unique_ptr<Shape2D> shape = def.shape->Clone();
        shape->BindBitmapFills(findImage);
        shapeModels_[id] = MakeShapeModel(models_, GetMeshManager(), &GetMaterialManager(), std::move(shape), false);
    }
}

void XVGModelImpl::MakeTexts() {
    if (glyphs_ == nullptr) return;
    for (const auto& [id, def] : frame_->texts) {
        text::TextModelData data;
        // An empty bounds leaves the text data's own default bounds. Otherwise each coordinate is
        // divided by 20, so 200 becomes 10.
        if (!def.bounds.IsEmpty()) {
            data.bounds = text::TextBounds{def.bounds.min.x / 20.0f, def.bounds.min.y / 20.0f, def.bounds.max.x / 20.0f,
                                           def.bounds.max.y / 20.0f};
        }
        data.glyphs.reserve(def.glyphs.size());
        for (const xvg::TextGlyph& glyph : def.glyphs) {
            const auto face = fontFaces_.find(glyph.fontId);
            // Glyphs whose font has no face here are dropped, which covers every glyph when fonts
            // were skipped for lack of glyph caches.
            if (face == fontFaces_.end()) continue;
            data.glyphs.push_back(text::GlyphInstance{
                .x = glyph.x,
                .y = glyph.y,
                .scale = glyph.scale / static_cast<float>(kGlyphSpaceEm),
                .color = glyph.color,
                .key = text::GlyphKey(face->second, static_cast<uint32_t>(glyph.glyphIndex))});
        }
        textModels_[id] = MakeTextModel(*glyphs_, std::move(data), true);
    }
}

IXVGImpostor* XVGModelImpl::GetImpostor(EntityImpl& owner) {
    // Without a cache folder the picture would land wherever the process stands: no impostor.
    if (impostor_ == nullptr && !cacheFolder_.IsEmpty()) {
        const XVGImpostorFactory& factory = GetXVGImpostorFactory();
        if (factory) impostor_ = factory(owner, GetImpostorFile());
    }
    return impostor_.get();
}

// Each Find method returns null, or an invalid face handle for fonts, when the id was never made.
ShapeModel* XVGModelImpl::FindShapeModel(int32_t id) const {
    const auto it = shapeModels_.find(id);
    return it != shapeModels_.end() ? it->second.get() : nullptr;
}

TextModel* XVGModelImpl::FindTextModel(int32_t id) const {
    const auto it = textModels_.find(id);
    return it != textModels_.end() ? it->second.get() : nullptr;
}

ImageModel* XVGModelImpl::FindImageModel(int32_t id) const {
    const auto it = imageModels_.find(id);
    return it != imageModels_.end() ? it->second.get() : nullptr;
}

TiledImage* XVGModelImpl::FindImage(int32_t id) const {
    const auto it = images_.find(id);
    return it != images_.end() ? it->second.get() : nullptr;
}

text::FaceHandle XVGModelImpl::FindFontFace(int32_t id) const {
    const auto it = fontFaces_.find(id);
    return it != fontFaces_.end() ? it->second : text::FaceHandle();
}

XVGModel* CreateXVGModelNamed(ModelManager& models, GlyphCaches* glyphs, const std::string& name, const Path& source,
                              const Path& cacheFolder) {
    return models.Create<XVGModelImpl>(name, source, cacheFolder, models, glyphs);
}

XVGModel* CreateXVGModel(ModelManager& models, GlyphCaches* glyphs, const std::string& name, const Path& source) {
    // An empty cache folder means GetImpostor never makes an impostor for this model.
    return CreateXVGModelNamed(models, glyphs, name, source, Path());
}

}  // namespace talvo::render
