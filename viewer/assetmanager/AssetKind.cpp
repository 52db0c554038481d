/*
 * Gives each asset kind its download rank; any value outside the ten kinds gets rank 10.
 */
#include "viewer/assetmanager/AssetKind.h"

namespace talvo::viewer {

int32_t GetDownloadRank(AssetKind kind) {
    static constexpr int32_t kRanks[] = {2, 3, 9, 6, 4, 5, 1, 8, 0, 7};
    const auto index = static_cast<int32_t>(kind);
    return index >= 0 && index < 10 ? kRanks[index] : 10;
}

}  // namespace talvo::viewer
