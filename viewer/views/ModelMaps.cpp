/*
 * Keeps three per-key caches for a document: tiled images, file images and XVG models. Each getter
 * returns the entry already stored under a key, or else creates it, names it sourcePrefix_ + key
 * and stores it in the map, which owns it until Reset. Reset empties all three maps at once.
 */
#include "viewer/views/ModelMaps.h"

#include <utility>

#include "render/vector/XVGModel.h"
#include "viewer/assets/paths/SafeNames.h"

namespace talvo::common {

Path DocumentCacheFolder(const Path& cacheFolder, std::string_view documentId) {
    Path folder = cacheFolder;
    // An empty document id maps to "unknown-oid"; any other id goes through SafeFileName before it
    // becomes a folder name.
    folder.Append(documentId.empty() ? std::string("unknown-oid") : viewer::SafeFileName(documentId));
    return folder;
}

namespace {
Path Below(const Path& base, const char* name) {
    Path p = base;
    p.Append(name);
    return p;
}

// The image cached under `key`, made by `create` on a miss.
template <class Handle, class Create>
Handle* FindOrCreate(std::unordered_map<std::string, render::ImageResourcePtr<Handle>>& map,
                     render::ImageResourceManager& images, const std::string& key, Create create) {
    // Lookup is by key alone, so a later call with the same key but another source returns the
    // first image.
    auto found = map.find(key);
    if (found != map.end()) return found->second.get();
    auto image = images.MakeOwned(create());
    Handle* result = image.get();
    map.emplace(key, std::move(image));
    return result;
}

}  // namespace

ModelMaps::ModelMaps(const Path& baseFolder, std::string prefix, render::ImageResourceManager& images)
    : sourcePrefix_(std::move(prefix)),
      imagesFolder_(Below(baseFolder, "images")),
      swfsFolder_(Below(baseFolder, "swfs")),
      images_(images) {}

render::TiledImage* ModelMaps::GetTiledImage(const std::string& key) {
    return FindOrCreate(tiledImages_, images_, key,
                        [&] { return images_.CreateTiledImage(sourcePrefix_ + key, imagesFolder_); });
}

render::TiledImage* ModelMaps::GetOrLoadImage(const std::string& key, const Path& source) {
    // This shares its map with GetTiledImage, so whichever of the two first sees a key decides how
    // that image was created.
    return FindOrCreate(tiledImages_, images_, key, [&] {
        return images_.CreateTiledImage(sourcePrefix_ + key, source, imagesFolder_, false, false);
    });
}

render::FileImage* ModelMaps::GetFileImage(const std::string& key, const Path& file) {
    return FindOrCreate(fileImages_, images_, key, [&] { return images_.CreateFileImage(file, false, render::ImageFlag::None); });
}

render::XVGModel* ModelMaps::GetXVGModel(const std::string& key, const Path& source) {
    const auto found = xvgModels_.find(key);
    if (found != xvgModels_.end()) return found->second.get();
    // Without a model manager nothing is made or cached; a failed creation is not cached either,
    // so a later call tries again.
    if (models_ == nullptr) return nullptr;
    render::XVGModel* model = render::CreateXVGModelNamed(*models_, glyphs_, sourcePrefix_ + key, source, swfsFolder_);
    if (model == nullptr) return nullptr;
    render::XVGModel* result = model;
    xvgModels_.emplace(key, models_->MakeOwned(model));
    return result;
}

void ModelMaps::Reset() {
    tiledImages_.clear();
    xvgModels_.clear();
    fileImages_.clear();
}

}  // namespace talvo::common
