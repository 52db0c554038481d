// Building a scene from its document: one scene object per canvas object, the tree links of
// converted documents, the content groups, and the overview and background records.

#include <type_traits>

#include "document/style/StyleLookup.h"
#include "foundation/log/Log.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/SceneVisitors.h"

namespace talvo::viewer {

namespace {

// Turns one document canvas object into its scene object, owned by the store; null for a kind
// this viewer does not know.
struct CreateEntity {
    // Handed to each created object, so every object knows its owning scene.
    Scene* scene;
    const SceneBuildOptions& options;
    const tinyzdom2::StyleSheet& sheet;
    SceneEntityStore& store;
    // Only ZVideo reads this flag. It decides whether a video file becomes an embedded video
    // object or an external one.
    bool embedVideoFiles;

    // Every known kind is created through here. Each object is therefore made in and owned by the
    // store, and styled by the sheet entry for its own document object.
    template <class T, class Doc>
    ZObject* Make(const Doc& doc) {
        return store.Create<T>(scene, doc, tinyzdom2::GetStyle(doc, sheet), options);
    }

// Gives one overload per document class, each making the viewer class of the same name.
#define TALVO_CREATE_ENTITY(Cls) \
    ZObject* operator()(const tinyzdom2::Cls& doc) { return Make<viewer::Cls>(doc); }
    TALVO_CREATE_ENTITY(ZAnimatedImage)
    TALVO_CREATE_ENTITY(ZSlide)
    TALVO_CREATE_ENTITY(ZTopicContainer)
    TALVO_CREATE_ENTITY(ZPencil)
    TALVO_CREATE_ENTITY(ZMarker)
    TALVO_CREATE_ENTITY(ZRichText)
    TALVO_CREATE_ENTITY(ZText)
    TALVO_CREATE_ENTITY(ZArrow)
    TALVO_CREATE_ENTITY(ZLine)
    TALVO_CREATE_ENTITY(ZPlaceholder)
    TALVO_CREATE_ENTITY(ZImage)
    TALVO_CREATE_ENTITY(ZChartPdf)
    TALVO_CREATE_ENTITY(ZPdf)
    TALVO_CREATE_ENTITY(ZSwfGraphics)
    TALVO_CREATE_ENTITY(ZTriangle)
    TALVO_CREATE_ENTITY(ZSquare)
    TALVO_CREATE_ENTITY(ZRectangleFrame)
    TALVO_CREATE_ENTITY(ZShape)
    TALVO_CREATE_ENTITY(ZZoomArea)
    TALVO_CREATE_ENTITY(ZInvisibleFrame)
    TALVO_CREATE_ENTITY(ZCircleFrame)
    TALVO_CREATE_ENTITY(ZCircle)
    TALVO_CREATE_ENTITY(ZBracketFrame)
    TALVO_CREATE_ENTITY(ZGroup)
#undef TALVO_CREATE_ENTITY

    // Only video files of kesto documents with on-canvas playback play in the canvas.
    ZObject* operator()(const tinyzdom2::ZVideo& doc) {
        // For example, with embedVideoFiles on, a video whose type parses as Video is embedded.
        // Any other type, or on-canvas playback off, gives an external video.
        if (embedVideoFiles && ParseVideoType(doc.GetVideoType()) == VideoType::Video) {
            return Make<ZVideoEmbedded>(doc);
        }
        return Make<ZVideoExternal>(doc);
    }
    // Returning null here makes LoadObjects log the id and skip the entry.
    ZObject* operator()(const tinyzdom2::UnknownZObject&) { return nullptr; }
};

// The ids a grouping variant lists; none for every other variant, topic containers included.
struct CollectChildren {
    template <class Doc>
    std::vector<std::string> operator()(const Doc& doc) {
        // if constexpr drops the GetChildren call for types without HasChildren, so the policy
        // compiles for every variant.
        if constexpr (std::is_base_of_v<tinyzdom2::HasChildren, Doc>) {
            return doc.GetChildren();
        } else {
            return {};
        }
    }
};

}  // namespace

std::vector<std::string> CollectChildIds(const tinyzdom2::ZObject& object) {
    CollectChildren policy;
    tinyzdom2::ZObject::ConstSumVisitor<CollectChildren> visitor(policy);
    object.AcceptConst(visitor);
    return std::move(visitor.GetResult());
}

// Only a linear structure names a baseline. Any other kind, a null structure or a missing baseline
// id gives null. An id the scene does not know also gives null, after FindObject's warning.
ZObject* ConvertSmartStructure(const Scene& scene, const tinyzdom2::SmartStructure* structure) {
    if (structure == nullptr || structure->GetKind() != tinyzdom2::LinearSmartStructure::kKind) return nullptr;
    const auto& linear = static_cast<const tinyzdom2::LinearSmartStructure&>(*structure);
    return linear.GetBaseline() ? scene.FindObject(*linear.GetBaseline()) : nullptr;
}

// The order matters. LoadObjects must come first because everything after it walks objects_ or
// resolves ids. Grouping must follow the tree links, since an object's parent chooses its group
// list.
void Scene::CreateViewModel() {
    log::Info("Scene::CreateViewModel() start");
    LoadObjects();
    const tinyzdom2::talvo& root = document_->GetRoot();
    // Kesto documents get topics and converted ones get tree links; any other type gets neither
    // step.
    switch (root.GetTalvoType().GetValue()) {
        case tinyzdom2::TalvoType::kKesto: BuildTopics(); break;
        case tinyzdom2::TalvoType::kConvertedFromMoren: LinkChildren(); break;
        default: break;
    }
    BuildContentGroups();
    log::Info("Scene::CreateViewModel(): created %d entities", store_.GetCount());

    const SceneBuildOptions buildOptions = GetBuildOptions();
    const tinyzdom2::overview& overview = root.GetOverview();
    overview_ = std::make_unique<SceneOverview>(overview, tinyzdom2::GetStyle(overview, document_->GetStyleSheet()),
                                                buildOptions);
    // A document without a smart structure leaves the baseline unset, which differs from a set
    // value that is null.
    if (overview.GetSmartStructure()) {
        overview_->SetBaselineObject(ConvertSmartStructure(*this, overview.GetSmartStructure()->get()));
    }
    background_ = std::make_unique<SceneBackground>(root.GetBackground(), document_->GetStyleSheet(), buildOptions);
    // Both layers start at the origin with unit size; only their order tells them apart, 0 for the
    // first and 1 for the second.
    layers_[0] = std::make_unique<SceneLayer>(glm::vec2(0.0f), glm::vec2(1.0f));
    layers_[1] = std::make_unique<SceneLayer>(glm::vec2(0.0f), glm::vec2(1.0f));
    layers_[1]->SetOrder(1);
    log::Info("Scene::CreateViewModel() finish");
}

void Scene::LoadObjects() {
    const tinyzdom2::talvo& root = document_->GetRoot();
    // Built once and reused for every entry, so every object gets the same build options and video
    // choice.
    CreateEntity policy{.scene = this,
                        .options = GetBuildOptions(),
                        .sheet = document_->GetStyleSheet(),
                        .store = store_,
                        .embedVideoFiles = IsOnCanvasVideoPlaybackEnabled()};
    for (const auto& entry : root.GetZObjects()) {
        if (!entry) {
            // A null entry has no id to report.
            log::Error("Failed to load a ZDOM ZObject \"%s\"", "");
            continue;
        }
        tinyzdom2::ZObject::ConstSumVisitor<CreateEntity> visitor(policy);
        entry->AcceptConst(visitor);
        ZObject* object = visitor.GetResult();
        if (object == nullptr) {
            log::Error("Failed to load a ZDOM ZObject \"%s\"", entry->GetId());
            continue;
        }
        // Download permission applies to both video kinds. Only external videos carry a play
        // button.
        if (object->GetKind() == ZObjectKind::VideoEmbedded) {
            static_cast<ZVideoEmbedded*>(object)->SetDownloadEnabled(!options_.disableVideoDownload);
        } else if (object->GetKind() == ZObjectKind::VideoExternal) {
            auto* video = static_cast<ZVideoExternal*>(object);
            video->SetDownloadEnabled(!options_.disableVideoDownload);
            // Video files follow the embedded-video button option, the other videos the external one.
            const bool button = video->videoType == VideoType::Video ? options_.showEmbeddedVideoPlayButton
                                                                     : options_.showExternalVideoPlayButton;
            // For example, disabled download hides the button whatever the other options say. With
            // download on and the default options, a file video uses showEmbeddedVideoPlayButton
            // (true), so its button shows.
            video->SetPlayButtonShown(!options_.disableVideoDownload && button);
        }
        // A new entity starts with its visible flag set, so an initially visible object changes
        // nothing here.
        object->SetVisible(object->IsInitiallyVisible());
        const auto index = static_cast<int32_t>(objects_.size());
        // Draw order is the index plus 1000, so the object at index 2 draws at 1002. Indices count
        // only created objects, so skipped entries leave no gaps.
        object->SetDrawOrder(index + 1000);
        object->SetIndex(index);
        objects_.push_back(object);
    }
}

// Only container kinds are linked. ResolveIds logs and drops any child id that does not resolve.
void Scene::LinkChildren() {
    for (ZObject* object : objects_) {
        if (!object->IsContainerKind()) continue;
        std::vector<ZObject*> children = ResolveIds(CollectChildIds(object->GetDocumentObject()));
        // Document ids can close a loop; a link that would is left out, so the tree stays a tree.
        std::erase_if(children, [&](const ZObject* child) { return WouldContainItself(object, child); });
        for (ZObject* child : children) child->SetParent(object);
        // Receives the list after the loop filter, so a left-out link appears in neither the
        // parent's children nor the child's parent.
        object->SetChildren(children);
    }
}

namespace {

// The group list of a topic for an object of the given role; null when the topic has none.
const std::vector<tinyzdom2::group>* GroupListFor(const tinyzdom2::Topic* topic, TopicRole role) {
    // A page carries only content groups, so it gives a list for the Content role alone. Stack and
    // planet chapters give one list per role, and any other topic kind gives none.
    if (topic == nullptr) return nullptr;
    if (topic->GetKind() == tinyzdom2::Page::kKind) {
        if (role != TopicRole::Content) return nullptr;
        return &static_cast<const tinyzdom2::Page&>(*topic).GetContentGroups();
    }
    const tinyzdom2::HasTopicChildren* chapter = nullptr;
    if (topic->GetKind() == tinyzdom2::StackChapter::kKind) {
        chapter = &static_cast<const tinyzdom2::StackChapter&>(*topic);
    } else if (topic->GetKind() == tinyzdom2::PlanetChapter::kKind) {
        chapter = &static_cast<const tinyzdom2::PlanetChapter&>(*topic);
    } else {
        return nullptr;
    }
    switch (role) {
        case TopicRole::Content: return &chapter->GetContentGroups();
        case TopicRole::Cover: return &chapter->GetCoverGroups();
        case TopicRole::Visual: return &chapter->GetVisualGroups();
        case TopicRole::Master: return &chapter->GetMasterGroups();
        case TopicRole::Surface: return &chapter->GetSurfaceGroups();
    }
    // Reached only for a role value outside the five cases.
    return nullptr;
}

}  // namespace

// An object joins its group only when its group id is listed where the object sits. That is its
// topic container's list for its role, or the overview's content groups when it has no parent. An
// id found in neither place leaves the object ungrouped.
void Scene::BuildContentGroups() {
    for (ZObject* object : objects_) {
        const tinyzdom2::Maybe<std::string>& groupId = object->GetDocumentObject().GetGroupId();
        if (!groupId) continue;
        const std::vector<tinyzdom2::group>* list = nullptr;
        if (ZObject* parent = object->GetParent()) {
            // An object whose parent is not a topic container is warned about and left out of
            // every group.
            if (!IsTopicContainer(parent)) {
                log::Warn("Object's (%s) parent (%s) is not a ZTopicContainer", object->GetId(), parent->GetId());
                continue;
            }
            list = GroupListFor(static_cast<ZTopicContainer*>(parent)->GetTopic(), object->GetTopicRole());
        } else {
            list = &document_->GetRoot().GetOverview().GetContentGroups();
        }
        if (list == nullptr) continue;
        for (const tinyzdom2::group& g : *list) {
            if (g.GetId() == *groupId) {
                contentGroups_[*groupId].push_back(object);
                // Stopping at the first match means duplicate ids in the list do not add the
                // object twice.
                break;
            }
        }
    }
    // A group of one is no group.
    for (auto& [id, members] : contentGroups_) {
        // Single members are cleared, not erased, so the id stays as a key with an empty list.
        if (members.size() < 2) members.clear();
    }
}

}  // namespace talvo::viewer
