#pragma once
// Moren presentations have no topics: their structure is the frames and basic shapes drawn around
// content. The containment graph records which objects each frame-like object encloses, and a
// tap uses it to fly to a sensibly sized frame around small content instead of the content itself.

#include <array>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/SimilarityTransform.h"
#include "viewer/camera/Camera.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer::moren {

// Bracket, rectangle, circle and invisible frames, squares, circles and triangles.
bool IsFrameKind(ZObjectKind kind);

// A rectangle turned with its placement.
struct RotatedBox {
    glm::dvec2 halfExtents{0.0};
    glm::dvec2 u{1.0, 0.0};
    glm::dvec2 v{0.0, 1.0};
    glm::dvec2 centre{0.0};

    static RotatedBox FromLocalBounds(const TBounds2D<double>& bounds, const SimilarityTransform& transform);
    std::array<glm::dvec2, 4> Corners() const;
    TBounds2D<double> GetBounds() const;
    // Every corner of `box` lies inside this one, edges included.
    bool Contains(const RotatedBox& box) const;
};

class FrameContainmentGraph {
public:
    struct Node {
        // In scene order.
        std::vector<ZObject*> containers;  // the frame-like objects around the object
        std::vector<ZObject*> contents;    // the objects the object encloses
    };

    // Every frame-like object of the scene against the top-level objects its world bounds meet;
    // needs the scene's grid.
    void Build(const Scene& scene);
    void Clear() { nodes_.clear(); }
    // A shared empty node for an object the graph does not know.
    const Node& Get(const ZObject* object) const;
    const std::vector<ZObject*>& Containers(const ZObject* object) const { return Get(object).containers; }
    const std::vector<ZObject*>& Contents(const ZObject* object) const { return Get(object).contents; }
    bool HasContainer(const ZObject* object, const ZObject* frame) const;

private:
    void Add(ZObject* frame, ZObject* content);

    std::unordered_map<const ZObject*, Node> nodes_;
};

// Local bounds area times the placement's scale in both dimensions.
double GetScaledArea(const ZObject* object);
// The longer side of the local bounds times the placement's scale.
double GetScaledSize(const ZObject* object);
// Among the object's containers whose scaled area is below `threshold`, the one of the largest
// scaled size (the first on ties); the object itself when there is none.
ZObject* LargestSmallContainer(const FrameContainmentGraph& graph, ZObject* object, double threshold);

// The object a tap at the world point flies to, or null. `hits` are the scene's objects under the
// point in scene order; `current` is the object the view rests on (tapping it again goes out to its
// largest frame).
ZObject* SelectFrameTarget(glm::dvec2 point, const std::vector<ZObject*>& hits, const FrameContainmentGraph& graph,
                           const Camera& camera, const ZObject* current);

}  // namespace talvo::viewer::moren
