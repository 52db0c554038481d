#pragma once
// The navigation system and canvas interaction of a presentation type: moren (document type 0) and
// kesto (1), each built with its settings from the viewer's.

#include <cstdint>
#include <functional>
#include <memory>

#include "viewer/input/UIResponder.h"
#include "viewer/navigation/INavigationSystem.h"

namespace talvo::viewer {

class Scene;
class SceneView;
class ZPath;
class SoundManager;
class PresentLogger;
struct ViewerSettings;

inline constexpr int32_t kMorenDocumentType = 0;
inline constexpr int32_t kKestoDocumentType = 1;

struct PresentationNavigation {
    std::unique_ptr<INavigationSystem> navigation;
    std::unique_ptr<UIResponder> interaction;
};

struct NavigationContext {
    Scene& scene;
    ZPath& path;
    SceneView& sceneView;
    SoundManager& sounds;
    PresentLogger& logger;
    const ViewerSettings& settings;
};

// Makes the pair for a document type; empty for a type it does not know.
using NavigationFactory = std::function<PresentationNavigation(int32_t documentType, const NavigationContext&)>;

// The factory of the two presentation types.
PresentationNavigation CreatePresentationNavigation(int32_t documentType, const NavigationContext& context);

}  // namespace talvo::viewer
