#pragma once
// The presentation path as the viewer walks it: the document's steps resolved against the scene
// (object ids become scene objects), narratives as plain presenter notes, sounds as plain records,
// actions of unknown kinds dropped.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "document/generated/Model_paths.h"
#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::viewer {

class Scene;
class ZObject;

struct ZPathSound {
    bool loop = false;
    // How far along the path the sound lasts.
    int32_t pathLength = 0;
    int32_t mediaLength = 0;
    MediaAsset media;

    bool operator==(const ZPathSound&) const = default;
};

struct FadeAction {
    bool fadeIn = true;
    // May hold null for a target that is not in the scene; consumers skip it.
    std::vector<ZObject*> objects;

    bool operator==(const FadeAction&) const = default;
};

// A null target zooms to the overview.
struct ZoomToAction {
    ZObject* target = nullptr;

    bool operator==(const ZoomToAction&) const = default;
};

struct ZPathAction {
    std::variant<std::monostate, FadeAction, ZoomToAction> action;
    std::string narrative;
    std::vector<ZPathSound> sounds;

    bool operator==(const ZPathAction&) const = default;
};

struct PathStep {
    // Null for an overview step, an unknown step kind and a target that is not in the scene.
    ZObject* target = nullptr;
    std::string presenterNote;
    std::vector<ZPathAction> actions;
    MediaAsset media;
    std::vector<ZPathSound> sounds;
};

// At least two steps, or one step with actions.
bool HasMultiplePositions(const std::vector<PathStep>& steps);

class ZPath {
public:
    void Build(const std::vector<tinyzdom2::UniquePtr<tinyzdom2::PathStep>>& steps,
               const tinyzdom2::Maybe<tinyzdom2::sound>& backgroundSound, const Scene& scene);

    std::vector<PathStep>& GetSteps() { return steps_; }
    const std::vector<PathStep>& GetSteps() const { return steps_; }
    // Kept also when there is no step to attach it to, so that a path of no steps still knows it.
    const std::optional<ZPathSound>& GetBackgroundSound() const { return backgroundSound_; }
    bool HasMultiplePositions() const { return viewer::HasMultiplePositions(steps_); }
    void Clear();

private:
    std::vector<PathStep> steps_;
    std::optional<ZPathSound> backgroundSound_;
};

std::ostream& operator<<(std::ostream& out, const ZPath& path);
std::ostream& operator<<(std::ostream& out, const PathStep& step);
// "ZPathSound(<online asset id>)".
std::ostream& operator<<(std::ostream& out, const ZPathSound& sound);
// "FadeInAction(0x1,0x2)" or "FadeOutAction(...)": the object addresses.
std::ostream& operator<<(std::ostream& out, const FadeAction& action);
// "ZoomToAction([RectangleFrame id:a1])" or "ZoomToOverview()".
std::ostream& operator<<(std::ostream& out, const ZoomToAction& action);

}  // namespace talvo::viewer
