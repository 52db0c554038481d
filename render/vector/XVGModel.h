#pragma once
// The render model of one SWF file's first frame (vector graphics). It loads the file once through
// the installed XVG loader and, from the frame it gets, makes its child models in a fixed order: a
// glyph-map font face per embedded font, a tiled image and an image model per bitmap (so that the
// bitmap fills of shapes point at their images before any shape is built), a shape model per shape
// and a text model per text. It draws nothing itself: XVG entities build their children from the
// frame and pick the child models here by definition id, and the model's bitmap substitute (made on
// first request) is shared by its entities.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/path/Path.h"
#include "render/core/ImageResourceManager.h"
#include "render/models/ModelManager.h"
#include "render/models/TiledImage.h"
#include "render/vector/XVGServices.h"
#include "text/fonts/FaceHandle.h"

namespace talvo::render {

class GlyphCaches;

// The version in the file name of a model's impostor picture: a picture made by another version
// is not taken.
inline constexpr int32_t kXVGImpostorVersion = 16;

class XVGModelImpl final : public RenderModelBase<XVGModel> {
public:
    enum class LoadState : int32_t { NotStarted = 0, Loading = 1, Loaded = 2, Failed = 3 };

    // Without glyph caches the frame's fonts and texts are left out.
    XVGModelImpl(std::string name, Path source, Path cacheFolder, ModelManager& models, GlyphCaches* glyphs);
    ~XVGModelImpl() override;

    static XVGModelImpl* FromHandle(XVGModel* handle) { return static_cast<XVGModelImpl*>(handle->GetModelImpl()); }

    // Starts the load once; a model that is loading, loaded or failed is left as it is.
    void Load();
    // A load that waits for its turn moves ahead of other jobs (the model is about to be drawn).
    void TouchLoad() {
        if (loader_ != nullptr) loader_->TouchPendingRequest(sourcePath_);
    }
    // A size to show before the file is loaded; ignored once it has loaded or failed.
    void SetBounds(const TBounds2D<float>& bounds);

    void GetBounds(TBounds2D<float>& bounds) const override { bounds = bounds_; }
    bool IsLoading() const override { return state_ == LoadState::Loading; }
    bool IsLoaded() const override { return state_ == LoadState::Loaded; }
    bool HasFailed() const override { return state_ == LoadState::Failed; }
    // The child models are models of the manager in their own right.
    void ReleaseGPUResources() override {}
    void Rebuild() override {}

    LoadState GetLoadState() const { return state_; }
    const std::string& GetName() const { return name_; }
    const Path& GetSourcePath() const { return sourcePath_; }
    // cacheFolder / name: the model's bitmaps and impostor picture lie below it.
    Path GetCacheFolder() const;
    Path GetBitmapFolder() const;
    Path GetImpostorFile() const;

    // Made for the first owner on the first call (when an impostor factory is installed and the
    // model has a cache folder), then the same for every caller.
    IXVGImpostor* GetImpostor(EntityImpl& owner);
    IXVGImpostor* FindImpostor() const { return impostor_.get(); }

    // The entities that show the model; a model destroyed before them lets them know, so that none
    // keeps its impostor or its listener.
    void AddEntity(XVGEntityImpl* entity) { entities_.push_back(entity); }
    void RemoveEntity(XVGEntityImpl* entity) { std::erase(entities_, entity); }

    // Null until loaded.
    const xvg::FrameDef* GetFrameDef() const { return frame_.get(); }
    ShapeModel* FindShapeModel(int32_t id) const;
    TextModel* FindTextModel(int32_t id) const;
    ImageModel* FindImageModel(int32_t id) const;
    TiledImage* FindImage(int32_t id) const;
    // An invalid handle for a font that was not made.
    text::FaceHandle FindFontFace(int32_t id) const;

private:
    void OnFrameLoaded(std::shared_ptr<const xvg::FrameDef> frame, TBounds2D<float> bounds);
    void OnLoadFailed();
    void OnLoadDropped();
    void MakeFontFaces();
    void MakeImages();
    void MakeShapes();
    void MakeTexts();

    std::string name_;
    Path sourcePath_;
    Path cacheFolder_;
    ModelManager& models_;
    GlyphCaches* glyphs_;
    std::shared_ptr<const xvg::FrameDef> frame_;
    LoadState state_ = LoadState::NotStarted;
    XVGLoadListener listener_;
    // The loader holding the listener until it answers; told to drop it if the model goes first.
    IXVGLoader* loader_ = nullptr;
    TBounds2D<float> bounds_{glm::vec2(0.0f), glm::vec2(1.0f)};
    std::unordered_map<int32_t, ModelPtr<ShapeModel>> shapeModels_;
    std::unordered_map<int32_t, ModelPtr<TextModel>> textModels_;
    std::unordered_map<int32_t, ImageResourcePtr<TiledImage>> images_;
    std::unordered_map<int32_t, ModelPtr<ImageModel>> imageModels_;
    std::unordered_map<int32_t, text::FaceHandle> fontFaces_;
    std::unique_ptr<IXVGImpostor> impostor_;
    std::vector<XVGEntityImpl*> entities_;
};

// A model of the file in `models` that keeps its files below cacheFolder / name (no cache folder:
// the empty path). Nothing is loaded until Load.
XVGModel* CreateXVGModelNamed(ModelManager& models, GlyphCaches* glyphs, const std::string& name, const Path& source,
                              const Path& cacheFolder);
XVGModel* CreateXVGModel(ModelManager& models, GlyphCaches* glyphs, const std::string& name, const Path& source);

}  // namespace talvo::render
