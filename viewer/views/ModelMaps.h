#pragma once
// The per-document cache of render resources shared by all views of one presentation: every view
// that asks for the same key receives the same resource until Reset. It also fixes where the
// document's converted media are kept: "images" and "swfs" below the document's own cache folder.
//
// Tiled images, file images and vector-graphics (XVG) models are cached; the models keep their
// converted files below the "swfs" folder.

#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/path/Path.h"
#include "render/core/ImageResourceManager.h"
#include "render/models/ModelManager.h"

namespace talvo::render {
class GlyphCaches;
}

namespace talvo::common {

// The document's own folder below the cache folder. The id comes from the document: it is kept as
// the folder's name only when it is one safe file name (no separators, no "..", ...), otherwise its
// hash stands in; an empty id becomes "unknown-oid".
Path DocumentCacheFolder(const Path& cacheFolder, std::string_view documentId);

class ModelMaps {
public:
    // `prefix` goes in front of every key in the names of new resources (not in the keys).
    ModelMaps(const Path& baseFolder, std::string prefix, render::ImageResourceManager& images);

    ModelMaps(const ModelMaps&) = delete;
    ModelMaps& operator=(const ModelMaps&) = delete;

    // The tiled image cached under `key`; on a miss one named prefix + key is made with the images
    // folder as its cache, without a source: its levels come from the tiled-image loader.
    render::TiledImage* GetTiledImage(const std::string& key);
    // The same map; on a miss the tiled image named prefix + key is generated from `source` into the
    // images folder on first Touch. A later call with the same key and another source returns the
    // first image.
    render::TiledImage* GetOrLoadImage(const std::string& key, const Path& source);

    // The file image cached under `key`; on a miss one is made for `file` (and nothing is loaded).
    // A later call with the same key and another file returns the first image.
    render::FileImage* GetFileImage(const std::string& key, const Path& file);

    // Where XVG models are made: without a model manager none is; without glyph caches their texts
    // are left out.
    void SetVectorGraphics(render::ModelManager* models, render::GlyphCaches* glyphs) {
        models_ = models;
        glyphs_ = glyphs;
    }
    // The XVG model cached under `key`; on a miss one named prefix + key is made for `source` with
    // the swfs folder as its cache (nothing is loaded). A later call with the same key and another
    // source returns the first model. Null without a model manager.
    render::XVGModel* GetXVGModel(const std::string& key, const Path& source);

    // Every resource let go; the folders and the prefix stay.
    void Reset();

    const Path& GetImagesFolder() const { return imagesFolder_; }
    const Path& GetSwfsFolder() const { return swfsFolder_; }
    const std::string& GetSourcePrefix() const { return sourcePrefix_; }
    size_t GetFileImageCount() const { return fileImages_.size(); }
    size_t GetTiledImageCount() const { return tiledImages_.size(); }
    size_t GetXVGModelCount() const { return xvgModels_.size(); }

private:
    std::string sourcePrefix_;
    Path imagesFolder_;
    Path swfsFolder_;
    render::ImageResourceManager& images_;
    std::unordered_map<std::string, render::ImageResourcePtr<render::TiledImage>> tiledImages_;
    std::unordered_map<std::string, render::ImageResourcePtr<render::FileImage>> fileImages_;
    render::ModelManager* models_ = nullptr;
    render::GlyphCaches* glyphs_ = nullptr;
    std::unordered_map<std::string, render::ModelPtr<render::XVGModel>> xvgModels_;
};

}  // namespace talvo::common
