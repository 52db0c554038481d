// libFuzzer target: every document the reader opens must become a scene. Opens arbitrary XML text
// and, when it opens, builds the scene, its grid and its path, asks every topic for its focus box,
// the overview for its bounds, and sets a presenter note at every position.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/open/Document.h"
#include "foundation/log/Log.h"
#include "viewer/scene/PresentEditingUtils.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZPath.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo;
    using namespace talvo::viewer;
    Document document;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (Document::OpenFromXml(text, &document) >= Document::NotOpened) return 0;

    Scene scene;
    scene.Load(&document, {.onCanvasVideoPlayback = true});
    ZPath path;
    path.Build(document.GetRoot().GetPath(), document.GetRoot().GetBackgroundSound(), scene);
    scene.OrderSubtopicsByPath(path.GetSteps());
    scene.InvalidateBounds();
    for (ZObject* object : scene.GetObjects()) {
        if (IsTopicContainer(object)) (void)static_cast<ZTopicContainer*>(object)->GetTopicInfo().GetFocusBox();
        (void)GetFocusBox(object, 16.0 / 9.0);
        (void)GetNavigationParent(object);
        object->SetContentChanged(true);
    }
    scene.Update(0.0);
    (void)GetOverviewBounds(scene);
    (void)scene.GetObjectsAt({0.0, 0.0});
    for (int32_t step = 0; step < static_cast<int32_t>(path.GetSteps().size()); ++step) {
        const auto actions = static_cast<int32_t>(path.GetSteps()[step].actions.size());
        for (int32_t action = 0; action <= actions; ++action) {
            (void)PresentEditingUtils::SetPresenterNote({step, action}, "note", document, path);
        }
    }
    return 0;
}
