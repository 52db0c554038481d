#include "render/canvas/TileChoice.h"

namespace talvo::render {

int32_t WantedTileLevel(const TileLevels& levels, glm::vec2 screenSize) {
    for (int32_t level = levels.GetLevelCount() - 1; level > 0; --level) {
        const Size2i size = levels.GetLevelSize(level);
        if (static_cast<float>(size.width) >= screenSize.x && static_cast<float>(size.height) >= screenSize.y) {
            return level;
        }
    }
    return 0;
}

namespace {

// The wanted level when it is loaded, else the nearest loaded one (finer first) with the request
// that brings the next step towards the wanted one; -1 and no request when none is loaded.
int32_t FindLoadedLevel(const TileLevels& levels, int32_t wanted, std::optional<int32_t>& requestLevel) {
    if (levels.AreTilesLoaded(wanted)) return wanted;
    for (int32_t level = wanted - 1; level >= 0; --level) {
        if (levels.AreTilesLoaded(level)) {
            requestLevel = wanted;
            return level;
        }
    }
    for (int32_t level = wanted + 1; level < levels.GetLevelCount(); ++level) {
        if (levels.AreTilesLoaded(level)) {
            requestLevel = level - 1;
            return level;
        }
    }
    return -1;
}

}  // namespace

TileChoice ChooseTiles(const TileLevels& levels, const TileView& view) {
    TileChoice choice;
    if (!view.staticLevelsLoaded) {
        choice.show = TileShow::Placeholder;
        choice.contentPending = !view.failed;
        return choice;
    }
    if (levels.GetLevelCount() == 0 || view.imageSize.width <= 0 || view.imageSize.height <= 0 ||
        view.visibleRect.IsEmpty()) {
        return choice;
    }
    choice.show = TileShow::Level;
    choice.wantedLevel = WantedTileLevel(levels, view.screenSize);
    std::optional<int32_t> requestLevel;
    choice.loadedLevel = FindLoadedLevel(levels, choice.wantedLevel, requestLevel);
    if (requestLevel) {
        choice.request = TileRequest{.level = *requestLevel, .rect = view.visibleRect, .repeat = view.repeat};
    }
    // With nothing loaded the wanted level is drawn as it is, and nothing is asked for.
    choice.drawLevel = choice.loadedLevel >= 0 ? choice.loadedLevel : choice.wantedLevel;
    choice.belowDesiredQuality = choice.drawLevel != choice.wantedLevel;
    return choice;
}

}  // namespace talvo::render
