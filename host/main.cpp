// talvo-viewer [bundle-folder]
// Opens a presentation bundle (a folder holding "talvo.xml", "talvo.json" and "mediaAssets").

#include <filesystem>
#include <string>

#include "foundation/log/Log.h"
#include "foundation/path/Path.h"

int main(int argc, char** argv) {
    using namespace talvo;
    const std::string bundle = argc > 1 ? argv[1] : std::string(TALVO_SOURCE_DIR) + "/examples/sample/contents.portable";
    const Path bundlePath(ROOT_NONE, bundle);
    log::Info("talvo-viewer: bundle %s", bundlePath);
    std::error_code ec;
    if (!std::filesystem::is_directory(bundlePath.GetString(), ec)) {
        log::Error("talvo-viewer: bundle folder not found: %s", bundlePath);
        return argc > 1 ? 1 : 0;
    }
    return 0;
}
