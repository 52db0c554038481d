/*
 * Classifies statuses, reads ZEB dimensions and gives request results deep copies of their
 * descriptions.
 */
#include "mam/info/AssetInfo.h"

namespace talvo::mam {

bool IsErrorStatus(AssetStatus status) {
    // Compared as unsigned, so any value above processing, and any negative value, counts as an
    // error.
    return static_cast<uint32_t>(status) > 1;
}

bool GetDimensions(const AssetInfo& info, float& width, float& height) {
    if (info.type != AssetType::ZEB) {
        return false;
    }
    const auto& zeb = static_cast<const ZEBAssetInfo&>(info);
    width = static_cast<float>(zeb.width);
    height = static_cast<float>(zeb.height);
    return true;
}

AssetInfoRequestResult::AssetInfoRequestResult(const AssetInfoRequestResult& other)
    : maid(other.maid),
      status(other.status),
      progress(other.progress),
      assetInfo(other.assetInfo ? other.assetInfo->Clone() : nullptr) {}

AssetInfoRequestResult& AssetInfoRequestResult::operator=(const AssetInfoRequestResult& other) {
    if (this != &other) {
        // Copying first means a throwing Clone leaves this object untouched; the move then
        // replaces every member.
        AssetInfoRequestResult copy(other);
        *this = std::move(copy);
    }
    return *this;
}

}  // namespace talvo::mam
