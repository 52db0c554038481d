/*
 * Builds a graph of which top-level objects each frame-like object encloses, and uses it to choose
 * the object a tap flies to. Build tests each frame's world bounds against the objects the scene
 * returns for them and records enclosure in both directions. SelectFrameTarget walks the hit
 * objects, lifts hit content to its largest container below an area threshold set by the camera,
 * and steps out to the largest container when the choice is already current.
 */
#include "viewer/moren/FrameContainment.h"

#include <algorithm>
#include <cmath>

#include "viewer/views/EntityView.h"

namespace talvo::viewer::moren {

namespace {

TBounds2D<double> LocalBounds(const ZObject* object) {
    const TBounds2D<float> local = object->GetBounds();
    // An empty float bounds gives a default bounds instead of converting its min and max.
    if (local.IsEmpty()) return {};
    return TBounds2D<double>(glm::dvec2(local.min), glm::dvec2(local.max));
}

// The band of `q` that reaches from one of its sides three quarters of the way across lies in `b`.
bool ContainsASideBand(const TBounds2D<double>& b, const TBounds2D<double>& q) {
    // h is q shrunk to half about its centre, so its corners lie a quarter of q's width and height
    // in from q's sides.
    const TBounds2D<double> h = q.ScaledAboutCenter(0.5);
    const std::array<glm::dvec2, 4> Q = {glm::dvec2(q.min.x, q.min.y), glm::dvec2(q.max.x, q.min.y),
                                         glm::dvec2(q.max.x, q.max.y), glm::dvec2(q.min.x, q.max.y)};
    const std::array<glm::dvec2, 4> H = {glm::dvec2(h.min.x, h.min.y), glm::dvec2(h.max.x, h.min.y),
                                         glm::dvec2(h.max.x, h.max.y), glm::dvec2(h.min.x, h.max.y)};
    // For side i, q's two corners on that side and h's two corners on the far side span a band
    // three quarters deep. With q from (0,0) to (4,4), i = 0 takes (0,0), (4,0), (3,3) and (1,3).
    for (size_t i = 0; i < 4; ++i) {
        if (b.Contains(Q[i]) && b.Contains(Q[(i + 1) % 4]) && b.Contains(H[(i + 2) % 4]) && b.Contains(H[(i + 3) % 4])) {
            return true;
        }
    }
    return false;
}

bool Encloses(const TBounds2D<double>& b, const TBounds2D<double>& q) {
    // The centre must lie inside. Then either q's middle 75 percent or one of its side bands must
    // lie inside, and q may be no larger in area than b, so content that overhangs a frame a
    // little still counts as enclosed.
    if (!b.Contains(q.GetCenter())) return false;
    const bool accepted = b.Contains(q.ScaledAboutCenter(0.75)) || ContainsASideBand(b, q);
    return accepted && q.GetArea() <= b.GetArea();
}

// The smaller in scaled area; `d` on a tie and when there is no `result` yet.
ZObject* SmallerOf(ZObject* result, ZObject* d) {
    if (result == nullptr) return d;
    return GetScaledArea(d) <= GetScaledArea(result) ? d : result;
}

bool ViewHits(const ZObject* object, glm::dvec2 local) {
    // Only objects whose view is an EntityView can be hit; any other view counts as a miss.
    const auto* view = dynamic_cast<const EntityView*>(object->GetView());
    return view != nullptr && view->HitTest(glm::vec2(local));
}

// A child is replaced by its parent; a top-level object stands for itself.
ZObject* ParentOrSelf(ZObject* object) { return object->HasParent() ? object->GetParent() : object; }

}  // namespace

bool IsFrameKind(ZObjectKind kind) {
    switch (kind) {
        case ZObjectKind::BracketFrame:
        case ZObjectKind::RectangleFrame:
        case ZObjectKind::CircleFrame:
        case ZObjectKind::InvisibleFrame:
        case ZObjectKind::Square:
        case ZObjectKind::Circle:
        case ZObjectKind::Triangle:
            return true;
        default:
            return false;
    }
}

RotatedBox RotatedBox::FromLocalBounds(const TBounds2D<double>& bounds, const SimilarityTransform& transform) {
    RotatedBox box;
    // The centre is the transformed centre of the local bounds, the half extents grow with the
    // scale, and u and v are the x and y axes turned by the rotation.
    box.centre = transform.Apply(bounds.GetCenter());
    box.halfExtents = bounds.GetSize() * (transform.scale / 2.0);
    box.u = {std::cos(transform.rotation), std::sin(transform.rotation)};
    box.v = {-std::sin(transform.rotation), std::cos(transform.rotation)};
    return box;
}

std::array<glm::dvec2, 4> RotatedBox::Corners() const {
    const glm::dvec2 a = halfExtents.x * u;
    const glm::dvec2 b = halfExtents.y * v;
    return {centre + a + b, centre + a - b, centre - a - b, centre - a + b};
}

TBounds2D<double> RotatedBox::GetBounds() const {
    TBounds2D<double> bounds;
    for (const glm::dvec2& corner : Corners()) bounds.Extend(corner);
    return bounds;
}

bool RotatedBox::Contains(const RotatedBox& box) const {
    for (const glm::dvec2& p : box.Corners()) {
        const glm::dvec2 d = p - centre;
        // Each corner is projected onto this box's axes, measured from its centre. A projection
        // beyond the half extent on either axis puts that corner outside.
        if (std::abs(glm::dot(u, d)) > halfExtents.x || std::abs(glm::dot(v, d)) > halfExtents.y) return false;
    }
    return true;
}

void FrameContainmentGraph::Build(const Scene& scene) {
    // Rebuilt from scratch on every call, so entries for objects that are gone do not survive.
    nodes_.clear();
    for (ZObject* frame : scene.GetObjects()) {
        if (!IsFrameKind(frame->GetKind())) continue;
        const TBounds2D<double> b = frame->GetWorldBounds();
        for (ZObject* d : scene.QueryObjects(b)) {
            // Parts of another entity and children of groups are not picked on their own.
            if (d == frame || d->GetOwner() != nullptr || d->HasParent()) continue;
            // HasContainer keeps the same frame from being recorded twice for one content object
            // if the query returns it more than once.
            if (Encloses(b, d->GetWorldBounds()) && !HasContainer(d, frame)) Add(frame, d);
        }
    }
}

const FrameContainmentGraph::Node& FrameContainmentGraph::Get(const ZObject* object) const {
    // An unknown object gets this shared empty node, so callers can iterate its lists without a
    // check.
    static const Node kEmpty;
    const auto found = nodes_.find(object);
    return found != nodes_.end() ? found->second : kEmpty;
}

bool FrameContainmentGraph::HasContainer(const ZObject* object, const ZObject* frame) const {
    const std::vector<ZObject*>& containers = Containers(object);
    return std::find(containers.begin(), containers.end(), frame) != containers.end();
}

void FrameContainmentGraph::Add(ZObject* frame, ZObject* content) {
    nodes_[content].containers.push_back(frame);
    nodes_[frame].contents.push_back(content);
}

double GetScaledArea(const ZObject* object) {
    const double scale = object->GetTransform().scale;
    return LocalBounds(object).GetArea() * scale * scale;
}

double GetScaledSize(const ZObject* object) {
    const glm::dvec2 size = LocalBounds(object).GetSize();
    return std::max(size.x, size.y) * object->GetTransform().scale;
}

ZObject* LargestSmallContainer(const FrameContainmentGraph& graph, ZObject* object, double threshold) {
    ZObject* best = nullptr;
    for (ZObject* container : graph.Containers(object)) {
        // The negated comparison also skips a container whose area is NaN.
        if (!(GetScaledArea(container) < threshold)) continue;
        if (best == nullptr || GetScaledSize(container) > GetScaledSize(best)) best = container;
    }
    return best != nullptr ? best : object;
}

ZObject* SelectFrameTarget(glm::dvec2 point, const std::vector<ZObject*>& hits, const FrameContainmentGraph& graph,
                           const Camera& camera, const ZObject* current) {
    if (hits.empty()) return nullptr;
    // The threshold is a fifth of the camera's sx times sy. With sx 10 and sy 6, a container needs
    // a scaled area below 12 to be chosen.
    const double threshold = 0.2 * camera.sx * camera.sy;
    ZObject* result = nullptr;
    for (ZObject* d : hits) {
        // The point is brought into the object's local frame, so it can be tested against
        // untransformed bounds and the view's hit test.
        const glm::dvec2 local = d->GetTransform().ApplyInverse(point);
        if (!LocalBounds(d).Contains(local)) continue;
        if (d->GetKind() == ZObjectKind::Group) {
            result = SmallerOf(result, ParentOrSelf(d));
        } else if (d->IsVisible() && ViewHits(d, local)) {
            ZObject* r = LargestSmallContainer(graph, ParentOrSelf(d), threshold);
            // Visible hit content ends the search at once if nothing was chosen yet, or if it
            // lifts to the same object. Otherwise it ends the search only when its lifted target
            // does not wholly contain the earlier choice; if it does, the loop goes on.
            if (result == nullptr || result == r) {
                result = r;
                break;
            }
            const RotatedBox outer = RotatedBox::FromLocalBounds(LocalBounds(r), r->GetTransform());
            const RotatedBox inner = RotatedBox::FromLocalBounds(LocalBounds(result), result->GetTransform());
            if (!outer.Contains(inner)) {
                result = r;
                break;
            }
        } else if (IsFrameKind(d->GetKind())) {
            // A small frame lifts to its largest small container; a large frame competes by area
            // with the earlier choice.
            result = GetScaledArea(d) < threshold ? LargestSmallContainer(graph, d, threshold) : SmallerOf(result, d);
        }
    }
    if (result == nullptr) return nullptr;
    // Tapping the object already in focus goes out to its container of largest scaled size, the
    // first one on ties.
    if (result == current && !graph.Containers(result).empty()) {
        ZObject* largest = nullptr;
        for (ZObject* container : graph.Containers(result)) {
            if (largest == nullptr || GetScaledSize(container) > GetScaledSize(largest)) largest = container;
        }
        return largest;
    }
    return result;
}

}  // namespace talvo::viewer::moren
