#pragma once
// Asset descriptions and request-result lists as storage-model JSON text and back. Every entry
// point logs its failure and returns false, leaving its output unchanged.

#include <memory>
#include <string>
#include <vector>

#include "mam/info/AssetInfo.h"
#include "mam/info/StorageTypes.h"

namespace talvo::mam {

[[nodiscard]] bool SerializeToString(const AssetInfo& info, std::string& out);
[[nodiscard]] bool DeserializeFromString(const std::string& text, std::unique_ptr<AssetInfo>& out);
[[nodiscard]] bool SerializeToString(const std::vector<AssetInfoRequestResult>& results, std::string& out);
[[nodiscard]] bool DeserializeFromString(const std::string& text, std::vector<AssetInfoRequestResult>& out);
// "ZEBAssetInfo" for the ZEB image type; false (logged) for any other.
[[nodiscard]] bool SerializeToString(AssetType type, std::string& name);

storage::AssetInfoVariant AssetInfoToStorageModel(const AssetInfo& info);
std::unique_ptr<AssetInfo> AssetInfoFromStorageModel(const storage::AssetInfoVariant& variant);
AssetStatus AssetStatusToStorageModel(AssetStatus status);
AssetStatus AssetStatusFromStorageModel(AssetStatus status);
AssetInfoRequestResult RequestResultFromStorageModel(const storage::AssetInfoRequestResult& stored);

}  // namespace talvo::mam
