#pragma once
// A small kesto presentation for the navigation tests, and actions that record what the kesto state
// machine asks for.
//
// Planet P holds pages a (with rect ra) and b (with the embedded video vid); "free" lies outside
// every topic. The path: P; a, then a zoom to ra; b, then a zoom to vid; the overview.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/kesto/INavigationSystemActions.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZPath.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer::testing {

inline tz::talvo KestoPresentationRoot() {
    tz::talvo root = NewRoot();
    AddPlanet(root, "P", Children(Child("a", "content"), Child("b", "content")), Wrap(0));
    AddPage(root, "a", {"ra"});
    AddPage(root, "b", {"vid"});
    AddRect(root, "ra", 10, 10, {0, 0, 1, 0});
    AddObject<tz::ZVideo>(root, "vid", {100, 0, 1, 0}).SetVideoType("video");
    AddRect(root, "free", 10, 10, {500, 500, 1, 0});
    return root;
}

inline ZPathAction ZoomTo(ZObject* target) {
    ZPathAction action;
    action.action = ZoomToAction{.target = target};
    return action;
}

struct KestoPresentation {
    explicit KestoPresentation(SceneOptions options = SceneOptions{.onCanvasVideoPlayback = true})
        : loaded(KestoPresentationRoot(), options) {
        auto& steps = path.GetSteps();
        steps.push_back(PathStep{.target = Find("P")});
        steps.push_back(PathStep{.target = Find("a"), .actions = {ZoomTo(Find("ra"))}});
        steps.push_back(PathStep{.target = Find("b"), .actions = {ZoomTo(Find("vid"))}});
        steps.push_back(PathStep{.target = nullptr});
    }
    ZObject* Find(const std::string& id) const { return loaded.scene.FindObject(id); }
    TopicInfo* Topic(const std::string& id) const { return FindEnclosingTopic(Find(id)); }

    LoadedScene loaded;
    ZPath path;
};

// Every call as a line of text; objects by id ("-" for none), topics by their container's id.
class RecordingActions : public kesto::INavigationSystemActions {
public:
    void PanCamera(glm::dvec2 c) override { Add("PanCamera", c.x, c.y); }
    void ZoomCamera(glm::dvec2 a, glm::dvec2 s) override { Add("ZoomCamera", a.x, a.y, s.x, s.y); }
    void RotateCamera(glm::dvec2 a, float angle) override { Add("RotateCamera", a.x, a.y, angle); }
    void MoveCamera(const Camera& c) override { Add("MoveCamera", c.px, c.py); }
    void SetCamera(const Camera& c) override { Add("SetCamera", c.px, c.py); }
    void JumpToObject(ZObject* o) override { Add("JumpToObject", Id(o)); }
    void TransitionToObject(ZObject* o, kesto::FlightTransitionType type, float factor) override {
        Add("TransitionToObject", Id(o), type == kesto::FlightTransitionType::PathEagle ? "PathEagle" : "FreeEagle",
            factor);
    }
    void ShowTopic(TopicInfo* topic, const PathPosition& p, TransitionType type) override {
        Add("ShowTopic", Id(GetTopicContainer(topic)), p, TransitionTypeName(static_cast<int32_t>(type)));
    }
    void ShowOnlyObject(ZObject* o, TransitionType type) override {
        Add("ShowOnlyObject", Id(o), TransitionTypeName(static_cast<int32_t>(type)));
    }
    void StartSlideshowTimer() override { Add("StartSlideshowTimer"); }
    void PlayEmbeddedVideo(ZObject* o) override { Add("PlayEmbeddedVideo", Id(o)); }
    void PauseEmbeddedVideo(ZObject* o) override { Add("PauseEmbeddedVideo", Id(o)); }
    void PauseAllEmbeddedVideos() override { Add("PauseAllEmbeddedVideos"); }
    void PauseOtherEmbeddedVideos(ZObject* o) override { Add("PauseOtherEmbeddedVideos", Id(o)); }
    std::vector<ZObject*> GetStepVideos(const PathPosition&) override { return stepVideos; }

    std::vector<std::string> calls;
    std::vector<ZObject*> stepVideos;

private:
    static std::string Id(const ZObject* o) { return o != nullptr ? o->GetId() : "-"; }
    template <class... A>
    void Add(const char* name, const A&... args) {
        std::ostringstream line;
        line << name << "(";
        [[maybe_unused]] const char* separator = "";  // unread when there are no arguments
        ((line << separator << args, separator = ", "), ...);
        line << ")";
        calls.push_back(line.str());
    }
};

// A view that draws the whole of its object's bounds, so that the object counts as hit there.
class BoundsView final : public SceneEntityView {
public:
    explicit BoundsView(const ZObject& object) : object_(object) {}
    void Load(AssetManager*) override {}
    TBounds2D<float> GetBounds() const override { return object_.GetLocalBounds(); }

private:
    const ZObject& object_;
};

// Planet T holds inT (at 300, 0), page "child" with inChild, and the zoom areas z1 (10 wide) and z2
// (100 wide); stack S holds inS and page s1 with ins1 (around 0, 900). Everything but the zoom areas
// has a view.
struct ZoomPresentation {
    ZoomPresentation() : loaded(Root()) {
        for (ZObject* object : loaded.scene.GetObjects()) {
            if (object->GetKind() == ZObjectKind::ZoomArea) continue;
            views.push_back(std::make_unique<BoundsView>(*object));
            object->SetView(views.back().get());
        }
        loaded.scene.InvalidateBounds();  // the spatial index answers the objects at a point
    }
    static tz::talvo Root() {
        tz::talvo root = NewRoot();
        AddPlanet(root, "T",
                  Children(Child("inT", "content"), Child("child", "content"), Child("z1", "content"),
                           Child("z2", "content")),
                  Wrap(0));
        AddRect(root, "inT", 10, 10, {300, 0, 1, 0});
        AddPage(root, "child", {"inChild"});
        AddRect(root, "inChild", 10, 10);
        for (auto [id, size] : {std::pair{"z1", 10.0}, std::pair{"z2", 100.0}}) {
            auto& area = AddObject<tz::ZZoomArea>(root, id);
            area.SetWidth(size);
            area.SetHeight(size);
        }
        AddStack(root, "S", Children(Child("s1", "content"), Child("inS", "content")), Wrap(0));
        AddPage(root, "s1", {"ins1"});
        AddRect(root, "ins1", 10, 10, {0, 900, 1, 0});
        AddRect(root, "inS", 10, 10, {50, 900, 1, 0});
        return root;
    }
    ZObject* Find(const std::string& id) const { return id == "-" ? nullptr : loaded.scene.FindObject(id); }
    TopicInfo* Topic(const std::string& id) const { return FindEnclosingTopic(Find(id)); }

    LoadedScene loaded;
    std::vector<std::unique_ptr<BoundsView>> views;
};

inline std::string IdOf(const ZObject* object) { return object != nullptr ? object->GetId() : "-"; }

}  // namespace talvo::viewer::testing
