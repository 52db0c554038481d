#pragma once
// The topic record every topic container carries: its type, its children by behaviour, its shape,
// its parent and child topics, and the focusing behaviour that gives the box the camera frames.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/camera/OrientedBox.h"

namespace talvo::viewer {

class TopicInfo;
class ZObject;
class ZTopicContainer;

// The scene's own topic numbering, not the document's variant order.
enum class TopicType : int32_t { StackChapter = 0, PlanetChapter = 1, Page = 2 };

class TopicFocusingBehaviour {
public:
    virtual ~TopicFocusingBehaviour() = default;
    virtual OrientedBox GetFocusBox(const TopicInfo& topic) const = 0;
};

// A fixed 16 x 9 frame at a stored placement, whatever the topic holds.
class AbsolutePositionFocusing final : public TopicFocusingBehaviour {
public:
    explicit AbsolutePositionFocusing(const SimilarityTransform& placement) : placement_(placement) {}
    OrientedBox GetFocusBox(const TopicInfo& topic) const override;

private:
    SimilarityTransform placement_;
};

// The box around the topic's visual and content objects and its subtopics, in a frame of the
// stored rotation.
class WrapChildrenNoBaselineFocusing final : public TopicFocusingBehaviour {
public:
    explicit WrapChildrenNoBaselineFocusing(double rotation) : rotation_(rotation) {}
    OrientedBox GetFocusBox(const TopicInfo& topic) const override;

private:
    void Wrap(const TopicInfo& topic, OrientedBox& box) const;

    double rotation_;
};

class TopicInfo {
public:
    using Objects = std::vector<ZObject*>;

    TopicInfo(ZTopicContainer* container, TopicType type);

    ZTopicContainer* GetContainer() const { return container_; }
    TopicType GetTopicType() const { return type_; }

    const Objects& GetVisualObjects() const { return visualObjects_; }
    const Objects& GetCoverObjects() const { return coverObjects_; }
    const Objects& GetContentObjects() const { return contentObjects_; }
    const Objects& GetMasterObjects() const { return masterObjects_; }
    const Objects& GetSurfaceObjects() const { return surfaceObjects_; }
    void SetVisualObjects(Objects objects) { visualObjects_ = std::move(objects); }
    void SetCoverObjects(Objects objects) { coverObjects_ = std::move(objects); }
    void SetContentObjects(Objects objects) { contentObjects_ = std::move(objects); }
    void SetMasterObjects(Objects objects) { masterObjects_ = std::move(objects); }
    void SetSurfaceObjects(Objects objects) { surfaceObjects_ = std::move(objects); }
    void AddVisualObject(ZObject* o) { visualObjects_.push_back(o); }
    void AddCoverObject(ZObject* o) { coverObjects_.push_back(o); }
    void AddContentObject(ZObject* o) { contentObjects_.push_back(o); }
    void AddMasterObject(ZObject* o) { masterObjects_.push_back(o); }
    void AddSurfaceObject(ZObject* o) { surfaceObjects_.push_back(o); }

    // Present (possibly holding null) once the topic builder set it.
    const std::optional<ZObject*>& GetTopicShape() const { return topicShape_; }
    void SetTopicShape(ZObject* shape) { topicShape_ = shape; }

    TopicInfo* GetParentTopic() const { return parentTopic_; }
    void SetParentTopic(TopicInfo* parent) { parentTopic_ = parent; }
    const std::vector<TopicInfo*>& GetSubtopics() const { return subtopics_; }
    std::vector<TopicInfo*>& GetSubtopics() { return subtopics_; }
    void SetSubtopics(std::vector<TopicInfo*> subtopics) { subtopics_ = std::move(subtopics); }
    void AddSubtopic(TopicInfo* topic) { subtopics_.push_back(topic); }
    bool HasSubtopics() const { return !subtopics_.empty(); }

    // Takes ownership. Null gives the default behaviour: every topic is asked for its focus box.
    void SetFocusingBehaviour(std::unique_ptr<TopicFocusingBehaviour> behaviour);
    const TopicFocusingBehaviour& GetFocusingBehaviour() const { return *focusingBehaviour_; }
    OrientedBox GetFocusBox() const { return focusingBehaviour_->GetFocusBox(*this); }

private:
    ZTopicContainer* container_;
    TopicType type_;
    Objects visualObjects_;
    Objects coverObjects_;
    Objects contentObjects_;
    Objects masterObjects_;
    Objects surfaceObjects_;
    std::optional<ZObject*> topicShape_;
    std::unique_ptr<TopicFocusingBehaviour> focusingBehaviour_;
    TopicInfo* parentTopic_ = nullptr;
    std::vector<TopicInfo*> subtopics_;
};

}  // namespace talvo::viewer
