#pragma once
// The embedded videos on screen at every path position of a kesto presentation, computed once at
// load so that arriving at a position knows which videos to start, pause or stop.

#include <map>
#include <vector>

#include "viewer/navigation/ObjectVisibility.h"

namespace talvo::viewer {

class PathVideoIndex {
public:
    // A path with a single position lists nothing.
    void Build(const std::vector<PathStep>& steps, VisibilityContext& context, const std::vector<ZObject*>& sceneObjects);
    // Empty for a position without videos.
    const std::vector<ZObject*>& VideosAt(const PathPosition& position) const;

private:
    std::map<PathPosition, std::vector<ZObject*>> videos_;
};

}  // namespace talvo::viewer
