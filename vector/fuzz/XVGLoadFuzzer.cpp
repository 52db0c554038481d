// libFuzzer target: the whole XVG load of arbitrary bytes, as the load job does it and the render
// side then uses it: the first frame loaded with its content converted (shapes, glyphs, display
// lists, bitmaps into a scratch folder), its bounds, the merge of its display lists and its entity
// tree. Nothing may crash, hang or grow without bound, whatever the file says.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/log/Log.h"
#include "foundation/path/Path.h"
#include "vector/entities/XVGEntityFactory.h"
#include "vector/io/StreamReader.h"
#include "vector/load/SwfLoader.h"
#include "vector/merge/XVGMerger.h"
#include "vector/model/FrameBounds.h"

namespace {

talvo::Path g_imageFolder;
std::string g_scratch;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

// Counts every node, so that the tree is walked whole.
size_t CountNodes(const talvo::xvg::XVGEntityNode& node) {
    size_t n = 1;
    for (const auto& child : node.children) n += CountNodes(child);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    char folder[] = "/tmp/talvo-xvg-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    g_scratch = folder;
    std::atexit(RemoveScratch);
    g_imageFolder = talvo::Path(talvo::Root::None, std::string(folder) + "/bitmaps");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::xvg::InputMemoryStream source(data, static_cast<uint32_t>(size));
    talvo::xvg::SwfLoadResult loaded = talvo::xvg::LoadSwf(talvo::xvg::SwfLoadParams{g_imageFolder, true}, source);
    if (loaded.status != talvo::xvg::SwfLoadStatus::Ok) return 0;
    // As the load job does it: the merger takes the placements' bounds the frame bounds found.
    std::vector<talvo::xvg::PlacementBounds> placed;
    const talvo::TBounds2D<float> bounds = talvo::xvg::ComputeFrameBounds(loaded.frameDef, &placed);
    (void)bounds;
    talvo::xvg::XVGMerger(loaded.frameDef, talvo::xvg::kMergedShapeMaxPoints, &placed).Merge();
    const talvo::xvg::XVGEntityTree tree = talvo::xvg::CreateXVGEntities(loaded.frameDef);
    if (CountNodes(tree.root) == 0) __builtin_trap();
    return 0;
}
