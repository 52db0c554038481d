/*
 * Gives the box the camera frames for a topic. The absolute behaviour maps a fixed frame by its
 * stored placement. The wrap behaviour grows a box in its rotated frame around the visual and
 * content objects, leaving out the topic shape, and around each subtopic's focus box, which it
 * gets from that subtopic's own behaviour and so recursively. A page placed by its chapter also
 * adds that placement. A record always holds a behaviour: the constructor and a null passed to
 * SetFocusingBehaviour both give a wrap at rotation 0.
 */
#include "viewer/scene/TopicInfo.h"

#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer {

namespace {
// 16 by 9 units centred on the origin; the placement gives it position, scale and turn.
const TBounds2D<double> kFrame16x9(glm::dvec2(-8.0, -4.5), glm::dvec2(8.0, 4.5));
}  // namespace

OrientedBox AbsolutePositionFocusing::GetFocusBox(const TopicInfo&) const { return OrientedBox(kFrame16x9, placement_); }

OrientedBox WrapChildrenNoBaselineFocusing::GetFocusBox(const TopicInfo& topic) const {
    // Starts empty in the rotated frame; each ExtendBy grows it by another box.
    OrientedBox box(TBounds2D<double>(), rotation_);
    Wrap(topic, box);
    return box;
}

void WrapChildrenNoBaselineFocusing::Wrap(const TopicInfo& topic, OrientedBox& box) const {
    for (ZObject* object : topic.GetVisualObjects()) box.ExtendBy(GetObjectBox(object));
    const std::optional<ZObject*>& shape = topic.GetTopicShape();
    for (ZObject* object : topic.GetContentObjects()) {
        // The topic shape is left out of the box even though it is listed among the content
        // objects.
        if (shape && *shape == object) continue;
        box.ExtendBy(GetObjectBox(object));
    }
    // Asks each subtopic's own behaviour, which may be absolute or may wrap again.
    for (const TopicInfo* subtopic : topic.GetSubtopics()) box.ExtendBy(GetFocusBox(*subtopic));
    // A page placed by its chapter adds that placement; its own wrap behaviour would recurse here.
    if (topic.GetTopicType() == TopicType::Page &&
        dynamic_cast<const WrapChildrenNoBaselineFocusing*>(&topic.GetFocusingBehaviour()) == nullptr) {
        box.ExtendBy(topic.GetFocusBox());
    }
}

TopicInfo::TopicInfo(ZTopicContainer* container, TopicType type)
    : container_(container), type_(type), focusingBehaviour_(std::make_unique<WrapChildrenNoBaselineFocusing>(0.0)) {}

void TopicInfo::SetFocusingBehaviour(std::unique_ptr<TopicFocusingBehaviour> behaviour) {
    // Null gives a fresh wrap at rotation 0, so GetFocusingBehaviour's dereference always has an
    // object.
    focusingBehaviour_ = behaviour ? std::move(behaviour) : std::make_unique<WrapChildrenNoBaselineFocusing>(0.0);
}

}  // namespace talvo::viewer
