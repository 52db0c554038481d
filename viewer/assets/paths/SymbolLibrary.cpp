#include "viewer/assets/paths/SymbolLibrary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>

namespace talvo::viewer {
namespace {

// Only the ids known here; every other SWF is stored with the presentation's own SWFs, which is
// what a generator with equal roots does anyway.
constexpr std::array<uint32_t, 4> kSymbolLibraryAssetIds = {947102593u, 112094864u, 2545385113u, 112094865u};

const std::array<uint32_t, kSymbolLibraryAssetIds.size()>& SortedIds() {
    static const auto sorted = [] {
        auto ids = kSymbolLibraryAssetIds;
        std::sort(ids.begin(), ids.end());
        return ids;
    }();
    return sorted;
}

}  // namespace

bool IsSymbolLibraryAsset(const std::string& onlineAssetId) {
    std::istringstream in(onlineAssetId);
    uint32_t id = 0;
    if (!(in >> id)) {
        id = 0;
    }
    const auto& ids = SortedIds();
    auto found = std::lower_bound(ids.begin(), ids.end(), id);
    return found != ids.end() && *found == id;
}

}  // namespace talvo::viewer
