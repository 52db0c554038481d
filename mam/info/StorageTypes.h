#pragma once
// The storage form of asset descriptions and request results: plain values that the object-graph
// serialiser writes as a "Mam" document (one description) or a "MamRequests" document (a list of
// request results). Every field exists from schema version 1, the current one.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/serial/Document.h"
#include "foundation/serial/FieldTypes.h"
#include "foundation/serial/Referable.h"
#include "mam/info/AssetInfo.h"

namespace talvo::mam {

inline constexpr int32_t kAssetInfoStorageVersion = 1;

serial::EnumDescription DescribeSerialEnum(AssetStatus);

namespace storage {

struct FileInfo {
    std::string url;
    std::string path;
    static auto SerialFields() {
        return std::tuple{serial::Field("url", &FileInfo::url, 1), serial::Field("path", &FileInfo::path, 1)};
    }
};

struct ZEBAssetInfo {
    static constexpr const char* kSerialName = "ZEBAssetInfo";
    int32_t width = 0;
    int32_t height = 0;
    std::vector<FileInfo> fileInfoList;
    static auto SerialFields() {
        return std::tuple{serial::Field("width", &ZEBAssetInfo::width, 1),
                          serial::Field("height", &ZEBAssetInfo::height, 1),
                          serial::Field("fileInfoList", &ZEBAssetInfo::fileInfoList, 1)};
    }
};

using AssetInfoVariant = serial::Variant<serial::Alternative<ZEBAssetInfo, 1>>;

struct AssetInfoRequestResult {
    std::string maid;
    AssetStatus status = AssetStatus::errorNetworkCommunicationFailure;
    float progress = 0.0f;
    std::optional<AssetInfoVariant> assetInfo;
    static auto SerialFields() {
        return std::tuple{serial::Field("maid", &AssetInfoRequestResult::maid, 1),
                          serial::Field("status", &AssetInfoRequestResult::status, 1),
                          serial::Field("progress", &AssetInfoRequestResult::progress, 1),
                          serial::Field("assetInfo", &AssetInfoRequestResult::assetInfo, 1)};
    }
};

class RefAssetInfo final : public serial::Referable<RefAssetInfo> {
public:
    static constexpr const char* kSerialName = "RefAssetInfo";
    AssetInfoVariant assetInfo;
    static auto SerialFields() { return std::tuple{serial::Field("assetInfo", &RefAssetInfo::assetInfo, 1)}; }
};

class AssetInfoRequestResultList final : public serial::Referable<AssetInfoRequestResultList> {
public:
    static constexpr const char* kSerialName = "AssetInfoRequestResultList";
    std::vector<AssetInfoRequestResult> results;
    static auto SerialFields() {
        return std::tuple{serial::Field("results", &AssetInfoRequestResultList::results, 1)};
    }
};

// The two documents: doctype "Mam" with a RefAssetInfo root, "MamRequests" with a result list.
class AssetInfoDocument : public serial::TypedDocument<RefAssetInfo> {
public:
    AssetInfoDocument() : TypedDocument("Mam", kAssetInfoStorageVersion) {}
};
class RequestResultsDocument : public serial::TypedDocument<AssetInfoRequestResultList> {
public:
    RequestResultsDocument() : TypedDocument("MamRequests", kAssetInfoStorageVersion) {}
};

}  // namespace storage
}  // namespace talvo::mam
