#include "viewer/scene/PresentEditingUtils.h"

#include <functional>
#include <optional>

#include "foundation/log/Log.h"

namespace talvo::viewer {

namespace {

// Writes a note into one narrative field of the document; empty when the position has none.
using NarrativeSetter = std::function<void(const std::string& note)>;

template <class Owner>
NarrativeSetter SetterOf(const Owner& found) {
    // The document is the caller's to change; only the lookup went through const accessors.
    Owner& owner = const_cast<Owner&>(found);
    return [&owner](const std::string& note) {
        auto narrative = std::make_unique<tinyzdom2::PlainTextNarrative>();
        narrative->SetText(note);
        owner.SetNarrative(tinyzdom2::UniquePtr<tinyzdom2::Narrative>(std::move(narrative)));
    };
}

// The document index of the viewer's action `viewerIndex`: unknown kinds (and empty entries) have
// no viewer action, so they are skipped while counting.
template <class Action>
std::optional<size_t> DocumentActionIndex(const std::vector<tinyzdom2::UniquePtr<Action>>& actions,
                                          int32_t viewerIndex) {
    int32_t known = 0;
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!actions[i] || dynamic_cast<const tinyzdom2::BasicUnknownConstructor*>(actions[i].get()) != nullptr) {
            continue;
        }
        if (known++ == viewerIndex) return i;
    }
    return std::nullopt;
}

// The narrative the position addresses in a document step list.
template <class Step>
NarrativeSetter FindNarrative(const std::vector<tinyzdom2::UniquePtr<Step>>& steps, const PathPosition& position) {
    if (position.step < 0 || position.step >= static_cast<int32_t>(steps.size()) || position.action < 0) return {};
    const Step* step = steps[position.step].get();
    if (step == nullptr) return {};
    if (position.action == 0) return SetterOf(*step);
    const std::optional<size_t> index = DocumentActionIndex(step->GetActions(), position.action - 1);
    if (!index) return {};
    return SetterOf(*step->GetActions()[*index]);
}

// A document without an editor path has no place for the note: the position counts as invalid.
NarrativeSetter FindEditorNarrative(const tinyzdom2::EditorPath* editorPath, const PathPosition& position) {
    if (editorPath == nullptr) return {};
    switch (editorPath->GetKind()) {
        case tinyzdom2::EditorPathV1::kKind:
            return FindNarrative(static_cast<const tinyzdom2::EditorPathV1&>(*editorPath).GetSteps(), position);
        case tinyzdom2::EditorPathV2::kKind:
            return FindNarrative(static_cast<const tinyzdom2::EditorPathV2&>(*editorPath).GetSteps(), position);
        default: log::Error("IsEditorPathPositionValid: UnknownEditorPath"); return {};
    }
}

}  // namespace

bool PresentEditingUtils::SetPresenterNote(const PathPosition& position, const std::string& note, Document& document,
                                           ZPath& path) {
    std::vector<PathStep>& steps = path.GetSteps();
    if (position.step < 0 || position.step >= static_cast<int32_t>(steps.size()) || position.action < 0 ||
        position.action > static_cast<int32_t>(steps[position.step].actions.size())) {
        log::Warn("PresentEditingUtils::SetPresenterNote: invalid path position %s", position);
        return false;
    }
    // Both document places are found before anything changes: a rejected call changes nothing.
    // Looked up through the const accessors, which leave the presence flags alone.
    const tinyzdom2::talvo& root = document.GetMutableRoot();
    const NarrativeSetter pathNarrative = FindNarrative(root.GetPath(), position);
    const NarrativeSetter editorNarrative = FindEditorNarrative(root.GetEditorPath().get(), position);
    if (!pathNarrative || !editorNarrative) {
        log::Error("PresentEditingUtils::SetPresenterNote: run-time and document model is out of sync. "
                   "Path position is invalid in zdom: %s",
                   position);
        return false;
    }
    pathNarrative(note);
    editorNarrative(note);
    PathStep& step = steps[position.step];
    if (position.action == 0) {
        step.presenterNote = note;
    } else {
        step.actions[position.action - 1].narrative = note;
    }
    return true;
}

}  // namespace talvo::viewer
