#pragma once
// Owns the dashed-line materials and hands out small integer ids for them, so that stroke styles
// and shape models refer to a material by id. Ids count up from 0 and are never reused, also not
// across Clear.
//
// For the renderer: construct it with the image manager and the image upload queue; Clear at
// shutdown (before the image manager's Shutdown), RestoreAll after a device reset.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "render/gpu/DashedLineMaterial.h"

namespace talvo::render {

class ImageManager;
class ImageUploadQueue;

class IMaterialManager {
public:
    virtual int32_t CreateDashedLineMaterial(const std::vector<float>& pattern, bool textureWanted) = 0;
    // An id without a material does nothing.
    virtual void ReleaseMaterial(int32_t id) = 0;

protected:
    ~IMaterialManager() = default;
};

class MaterialManager final : public IMaterialManager, NonCopyable {
public:
    MaterialManager(ImageManager& images, ImageUploadQueue& uploads) : images_(images), uploads_(uploads) {}
    ~MaterialManager() = default;

    int32_t CreateDashedLineMaterial(const std::vector<float>& pattern, bool textureWanted) override;
    void ReleaseMaterial(int32_t id) override;

    // Null when the id has no material.
    DashedLineMaterial* GetMaterial(int32_t id) const;
    void Clear() { materials_.clear(); }
    // Every material uploads its pattern again.
    void RestoreAll();
    size_t GetMaterialCount() const { return materials_.size(); }

private:
    ImageManager& images_;
    ImageUploadQueue& uploads_;
    int32_t nextId_ = 0;
    std::unordered_map<int32_t, std::unique_ptr<DashedLineMaterial>> materials_;
};

}  // namespace talvo::render
