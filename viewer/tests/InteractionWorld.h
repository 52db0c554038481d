#pragma once
// What a canvas interaction is made over in the tests: a scene loaded from a document, a scene view
// whose 1000 x 1000 viewport shows the default 1000 x 1000 camera at the origin (one pixel is one
// world unit, the viewport's centre is the world's origin), a call-recording navigation system and
// a present logger.

#include <utility>

#include "viewer/navigation/PresentLogger.h"
#include "viewer/tests/RecordingNavigationSystem.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer::testing {

struct InteractionWorld {
    explicit InteractionWorld(tz::talvo root, const SceneOptions& options = {}) : loaded(std::move(root), options) {
        view.SetViewport(Rect2i(0, 0, 1000, 1000));
    }
    ZObject* Object(const char* id) { return loaded.scene.FindObject(id); }

    LoadedScene loaded;
    SceneView view;
    RecordingNavigationSystem nav;
    PresentLogger reporter;
};

}  // namespace talvo::viewer::testing
