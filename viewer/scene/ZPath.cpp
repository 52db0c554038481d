/*
 * Turns the document's path into the viewer's steps. Each step becomes one entry in steps_, also
 * when it is null or of an unknown kind, so positions match the document. A fly-to step resolves
 * its target object, and a fly-to-overview step has none. A converted step carries its sound, its
 * presenter note and its known actions. Build clears the old path first, and a background sound is
 * kept on its own and also added to the first step's sounds.
 */
#include "viewer/scene/ZPath.h"

#include "document/media/PathSoundLength.h"
#include "foundation/log/Log.h"
#include "viewer/scene/Components.h"
#include "viewer/scene/Scene.h"

namespace talvo::viewer {

namespace {

ZPathSound MakeSound(const tinyzdom2::HasSound& sound, bool loop, int32_t pathLength) {
    return {.loop = loop, .pathLength = pathLength, .mediaLength = sound.GetMediaLength(),
            .media = MediaAssetFromDocument(sound)};
}

void AppendPathSounds(const std::vector<tinyzdom2::pathSound>& sounds, std::vector<ZPathSound>& out) {
    for (const tinyzdom2::pathSound& s : sounds) out.push_back(MakeSound(s, s.GetLoop(), s.GetPathLength()));
}

std::string NarrativeText(const tinyzdom2::Maybe<tinyzdom2::UniquePtr<tinyzdom2::Narrative>>& narrative) {
    // An absent or null narrative gives an empty note; any kind but plain text is logged and also
    // gives one.
    if (!narrative || !*narrative) return {};
    if ((*narrative)->GetKind() == tinyzdom2::PlainTextNarrative::kKind) {
        return static_cast<const tinyzdom2::PlainTextNarrative&>(**narrative).GetText();
    }
    log::Error("ConvertNarrativeVisitor: unknown narrative type");
    return {};
}

// Missing ids are logged and dropped, so the result can be shorter than the id list.
std::vector<ZObject*> ResolveObjects(const Scene& scene, const std::vector<std::string>& ids) {
    std::vector<ZObject*> objects;
    for (const std::string& id : ids) {
        if (ZObject* object = scene.FindObject(id)) {
            objects.push_back(object);
        } else {
            log::Warn("Missing entity \"%s\" from scene", id);
        }
    }
    return objects;
}

FadeAction MakeFade(const Scene& scene, bool fadeIn, const tinyzdom2::HasTargets& targets,
                    const tinyzdom2::HasTargetGroups& groups) {
    // Targets come first, then each group's objects in group order; an object named both ways
    // appears twice.
    FadeAction fade{.fadeIn = fadeIn, .objects = ResolveObjects(scene, targets.GetTargets())};
    for (const std::string& group : groups.GetTargetGroups()) {
        for (ZObject* object : scene.GetGroupObjects(group)) fade.objects.push_back(object);
    }
    return fade;
}

// An action of a kind this viewer does not know converts to the empty variant.
ZPathAction ConvertAction(const Scene& scene, const tinyzdom2::PathAction& action) {
    ZPathAction out;
    switch (action.GetKind()) {
        case tinyzdom2::FadeInObject::kKind:
            // A one-element list holding whatever FindObject returns, without the warning that
            // ResolveObjects logs for a missing id.
            out.action = FadeAction{
                true, {scene.FindObject(static_cast<const tinyzdom2::FadeInObject&>(action).GetTarget())}};
            break;
        case tinyzdom2::FadeOutObject::kKind:
            out.action = FadeAction{
                false, {scene.FindObject(static_cast<const tinyzdom2::FadeOutObject&>(action).GetTarget())}};
            break;
        case tinyzdom2::FadeInObjects::kKind: {
            const auto& fade = static_cast<const tinyzdom2::FadeInObjects&>(action);
            out.action = MakeFade(scene, true, fade, fade);
            break;
        }
        case tinyzdom2::FadeOutObjects::kKind: {
            const auto& fade = static_cast<const tinyzdom2::FadeOutObjects&>(action);
            out.action = MakeFade(scene, false, fade, fade);
            break;
        }
        case tinyzdom2::ZoomToObject::kKind:
            out.action = ZoomToAction{scene.FindObject(static_cast<const tinyzdom2::ZoomToObject&>(action).GetTarget())};
            break;
        // The overview is a zoom without a target, which prints as ZoomToOverview().
        case tinyzdom2::ZoomToOverview::kKind: out.action = ZoomToAction{}; break;
        // Returns before the sounds are appended, and ConvertStep drops the empty result together
        // with its sounds.
        default: return out;
    }
    AppendPathSounds(action.GetPathSounds(), out.sounds);
    return out;
}

PathStep ConvertStep(const Scene& scene, const tinyzdom2::PathStep& step, ZObject* target) {
    PathStep out{.target = target};
    if (step.GetSound()) {
        const int32_t actions = static_cast<int32_t>(step.GetActions().size());
        // The step sound's path length is its action count, at least 1: three actions give 3, none
        // gives 1.
        out.sounds.push_back(MakeSound(*step.GetSound(), false, actions > 0 ? actions : 1));
        out.media = out.sounds.back().media;
    }
    out.presenterNote = NarrativeText(step.GetNarrative());
    for (const auto& action : step.GetActions()) {
        // Null action pointers are skipped and so are unknown kinds, so actions can be fewer than
        // in the document.
        if (!action) continue;
        ZPathAction converted = ConvertAction(scene, *action);
        if (std::holds_alternative<std::monostate>(converted.action)) continue;
        converted.narrative = NarrativeText(action->GetNarrative());
        out.actions.push_back(std::move(converted));
    }
    AppendPathSounds(step.GetPathSounds(), out.sounds);
    return out;
}

}  // namespace

void ZPath::Clear() {
    steps_.clear();
    backgroundSound_.reset();
}

void ZPath::Build(const std::vector<tinyzdom2::UniquePtr<tinyzdom2::PathStep>>& steps,
                  const tinyzdom2::Maybe<tinyzdom2::sound>& backgroundSound, const Scene& scene) {
    Clear();
    for (const auto& step : steps) {
        if (!step) {
            // A null step still takes a place, so later steps keep their positions.
            steps_.emplace_back();
            continue;
        }
        switch (step->GetKind()) {
            case tinyzdom2::FlyToObject::kKind: {
                const std::string& id = static_cast<const tinyzdom2::FlyToObject&>(*step).GetTarget();
                ZObject* target = scene.FindObject(id);
                // The step is kept with a null target, the same target a fly-to-overview step
                // gets.
                if (target == nullptr) log::Warn("ZPath: Target of path step points to nonexistent object: %s", id);
                steps_.push_back(ConvertStep(scene, *step, target));
                break;
            }
            case tinyzdom2::FlyToOverview::kKind: steps_.push_back(ConvertStep(scene, *step, nullptr)); break;
            default: steps_.emplace_back(); break;
        }
    }
    if (backgroundSound) {
        // Added after the first step's own sounds. With no steps it is still kept in
        // backgroundSound_ but joins no step.
        backgroundSound_ = MakeSound(*backgroundSound, false, tinyzdom2::kBackgroundSoundPathLength);
        if (!steps_.empty()) steps_.front().sounds.push_back(*backgroundSound_);
    }
}

bool HasMultiplePositions(const std::vector<PathStep>& steps) {
    // True for two or more steps, or for a single step with actions; an empty path or one step
    // without actions gives false.
    if (steps.empty()) return false;
    return steps.size() > 1 || !steps.front().actions.empty();
}

std::ostream& operator<<(std::ostream& out, const ZPathSound& sound) {
    return out << "ZPathSound(" << sound.media.GetOnlineAssetId() << ")";
}

std::ostream& operator<<(std::ostream& out, const FadeAction& action) {
    out << (action.fadeIn ? "FadeInAction(" : "FadeOutAction(");
    for (size_t i = 0; i < action.objects.size(); ++i) {
        if (i > 0) out << ",";
        // Objects print as addresses, joined by commas.
        out << static_cast<const void*>(action.objects[i]);
    }
    return out << ")";
}

std::ostream& operator<<(std::ostream& out, const ZoomToAction& action) {
    if (action.target == nullptr) return out << "ZoomToOverview()";
    out << "ZoomToAction(";
    PrintObject(out, *action.target);
    return out << ")";
}

std::ostream& operator<<(std::ostream& out, const PathStep& step) {
    out << "PathStep(";
    if (!step.presenterNote.empty()) out << "presenterNote=" << step.presenterNote << ",";
    return out << "audio_count=" << step.sounds.size() << ",action_count=" << step.actions.size() << ")";
}

std::ostream& operator<<(std::ostream& out, const ZPath& path) {
    out << "Path:\n- Steps: " << path.GetSteps().size() << "\n";
    for (const PathStep& step : path.GetSteps()) out << step << "\n";
    return out;
}

}  // namespace talvo::viewer
