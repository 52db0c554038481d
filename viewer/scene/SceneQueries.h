#pragma once
// Questions the navigation asks of the object tree: which topic holds an object, what kind of topic
// it is, where a zoom-out goes, which box frames an object, what the overview shows. Null arguments
// are answered, never dereferenced.

#include <vector>

#include "foundation/types/Bounds2D.h"
#include "viewer/camera/Camera.h"
#include "viewer/camera/OrientedBox.h"
#include "viewer/scene/TopicInfo.h"

namespace talvo::viewer {

class Scene;
class ZObject;

bool IsTopicContainer(const ZObject* obj);
bool IsNullOrTopicContainer(const ZObject* obj);
// The record of the first topic container met from the object itself upwards.
TopicInfo* FindEnclosingTopic(const ZObject* obj);
ZTopicContainer* GetTopicContainer(const TopicInfo* topic);
bool IsStackChapterTopic(const TopicInfo* topic);
bool IsPlanetChapterTopic(const TopicInfo* topic);
bool IsChapterTopic(const TopicInfo* topic);
bool IsPageTopic(const TopicInfo* topic);
bool IsStackChapterContainer(const ZObject* obj);
bool IsPageTopicContainer(const ZObject* obj);
bool IsInTopic(const TopicInfo* topic, const ZObject* obj);
bool IsInChildTopicOf(const TopicInfo* topic, const ZObject* obj);
bool IsInSameTopic(const ZObject* a, const ZObject* b);
bool IsCoverObjectOfTopic(const ZObject* obj);
bool IsVisualObjectOfTopic(const ZObject* obj);
bool IsTopicShape(const Scene& scene, const ZObject* obj);
// A topic container without cover, visual and surface objects.
bool IsBareTopicContainer(const ZObject* obj);
ZTopicContainer* FirstPageSubtopic(const TopicInfo* topic);
// The object a zoom-out goes to: the parent, skipping a stack chapter.
ZObject* GetNavigationParent(const ZObject* obj);
// Top-level stack and planet chapter containers, in input order.
std::vector<ZObject*> CollectRootChapterContainers(const std::vector<ZObject*>& objects);

// Whether `object` is `root` or lies below it through children lists (which a scene keeps free of
// cycles, so the walk ends).
bool IsInSubtree(const ZObject* root, const ZObject* object);
// Whether linking `child` below `parent` would close a cycle; logs a warning when it would.
bool WouldContainItself(const ZObject* parent, const ZObject* child);

// The object's bounds in its placement; empty for a placement of scale 0.
OrientedBox GetObjectBox(const ZObject* obj);
// The object box scaled about its centre by the padding factor, unless that is 0.
OrientedBox GetPaddedObjectBox(const ZObject* obj);
void ScaleByPadding(TBounds2D<double>& box, double padding);
// The padded object box widened to the aspect ratio (width over height) about its centre.
OrientedBox GetFocusBox(const ZObject* obj, double aspect);
// The camera that shows the focus box; the default camera, and `valid` false, when the box is empty
// or its placement has no scale.
Camera GetFocusCamera(const ZObject* obj, double aspect, bool* valid = nullptr);
TBounds2D<double> GetOverviewBounds(const Scene& scene);

}  // namespace talvo::viewer
