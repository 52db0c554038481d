// libFuzzer target: the asset registry file ships inside a bundle, so it is outside input. Opens
// arbitrary bytes as "assetRegistry.db" and, when they are accepted, runs every query on them;
// nothing may crash or hang, whatever views, triggers or damage the file holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/log/Log.h"
#include "foundation/testing/FuzzScratchFolder.h"
#include "mam/info/AssetInfo.h"
#include "mam/registry/SQLiteAssetRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvo;
    log::SetEnabled(false);
    const std::string media = test::FuzzScratchFolder("registryfuzz") + "/media";
    std::error_code ignored;
    std::filesystem::remove_all(media, ignored);
    std::filesystem::create_directories(media);
    std::ofstream(media + "/assetRegistry.db", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                       static_cast<std::streamsize>(size));
    mam::SQLiteAssetRegistry registry;
    if (registry.Init(Path(Root::None, media)) == mam::ErrorCode::kNoError) {
        static_cast<void>(registry.GetAssetIds());
        static_cast<void>(registry.ContainsAssetInfo("m"));
        static_cast<void>(registry.GetAssetInfo("m"));
        mam::ZEBAssetInfo info;
        info.width = 1;
        registry.InsertAssetInfo("m", info);
        static_cast<void>(registry.GetAssetInfo("m"));
    }
    registry.Close();
    return 0;
}
