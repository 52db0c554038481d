#pragma once
// What the media asset service reports about one media asset id (maid): a status, a progress
// value and, once the asset is converted, a description of it. The only kind of description is
// that of a ZEB image: its pixel size and the files that make it up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/path/Path.h"

namespace talvo::mam {

enum class AssetType : int32_t {
    ZEB = 0,
};

class AssetInfo {
public:
    virtual ~AssetInfo() = default;
    virtual std::unique_ptr<AssetInfo> Clone() const = 0;

    AssetType type;

protected:
    explicit AssetInfo(AssetType assetType) : type(assetType) {}
    AssetInfo(const AssetInfo&) = default;
    AssetInfo& operator=(const AssetInfo&) = default;
};

struct FileInfo {
    std::string url;        // where the file is downloaded from
    Path localPath{Root::Default};  // where it lies on disk; filled in by the media asset manager
    std::string path;       // its name relative to the media asset folder

    bool operator==(const FileInfo&) const = default;
};

class ZEBAssetInfo final : public AssetInfo {
public:
    ZEBAssetInfo() : AssetInfo(AssetType::ZEB) {}
    std::unique_ptr<AssetInfo> Clone() const override { return std::make_unique<ZEBAssetInfo>(*this); }

    int32_t width = 0;
    int32_t height = 0;
    std::vector<FileInfo> fileInfoList;
};

// Every value above `processing` is an error; stored under the same numbers.
enum class AssetStatus : int32_t {
    ready = 0,
    processing = 1,
    errorAssetNotFound = 2,
    errorAssetConversionFailed = 3,
    errorNetworkCommunicationFailure = 4,
};

bool IsErrorStatus(AssetStatus status);

// False, leaving the outputs, for a description that is not a ZEB image.
bool GetDimensions(const AssetInfo& info, float& width, float& height);

struct AssetInfoRequestResult {
    AssetInfoRequestResult() = default;
    AssetInfoRequestResult(std::string resultMaid, AssetStatus resultStatus, float resultProgress,
                           std::unique_ptr<AssetInfo> info)
        : maid(std::move(resultMaid)), status(resultStatus), progress(resultProgress), assetInfo(std::move(info)) {}
    // Copies clone the description, so that every holder owns its own.
    AssetInfoRequestResult(const AssetInfoRequestResult& other);
    AssetInfoRequestResult& operator=(const AssetInfoRequestResult& other);
    AssetInfoRequestResult(AssetInfoRequestResult&&) = default;
    AssetInfoRequestResult& operator=(AssetInfoRequestResult&&) = default;

    std::string maid;
    AssetStatus status = AssetStatus::errorNetworkCommunicationFailure;
    float progress = 0.0f;
    std::unique_ptr<AssetInfo> assetInfo;
};

using AssetInfoRequestResults = std::vector<AssetInfoRequestResult>;

}  // namespace talvo::mam
