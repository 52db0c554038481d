#include "viewer/views/ModelMaps.h"

#include <utility>

#include "assets/paths/SafeNames.h"

namespace talvo::common {

Path DocumentCacheFolder(const Path& cacheFolder, std::string_view documentId) {
    Path folder = cacheFolder;
    folder.Append(documentId.empty() ? std::string("unknown-oid") : viewer::SafeFileName(documentId));
    return folder;
}

namespace {
Path Below(const Path& base, const char* name) {
    Path p = base;
    p.Append(name);
    return p;
}
}  // namespace

ModelMaps::ModelMaps(const Path& baseFolder, std::string prefix, render::ImageResourceManager& images)
    : sourcePrefix_(std::move(prefix)),
      imagesFolder_(Below(baseFolder, "images")),
      swfsFolder_(Below(baseFolder, "swfs")),
      images_(images) {}

render::FileImage* ModelMaps::GetFileImage(const std::string& key, const Path& file) {
    auto found = fileImages_.find(key);
    if (found != fileImages_.end()) return found->second.get();
    auto image = images_.MakeOwned(images_.CreateFileImage(file, false, 0));
    render::FileImage* result = image.get();
    fileImages_.emplace(key, std::move(image));
    return result;
}

void ModelMaps::Reset() { fileImages_.clear(); }

}  // namespace talvo::common
