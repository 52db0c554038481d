/*
 * Keeps a rect in its own frame together with the similarity transform that places that frame in
 * the world. World points pass through the transform in both directions, and growing the box
 * happens in the local frame, so the box keeps its orientation. ExtendBy folds in another box, of
 * any scalar type or rotation, by its four world corners, which can give bounds wider than the
 * other box.
 */
#pragma once
// A rectangle in a frame of its own and the similarity placement of that frame in the world. The
// empty box has an empty rect and the identity placement.

#include <array>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/SimilarityTransform.h"

namespace talvo::viewer {

template <class T>
class TOrientedBox {
public:
    using Rect = TBounds2D<T>;
    using Vec = glm::vec<2, T>;

    TOrientedBox() = default;
    TOrientedBox(const Rect& rect, const SimilarityTransform& transform) : rect_(rect), transform_(transform) {}
    TOrientedBox(const Rect& rect, double rotation) : rect_(rect), transform_(0.0, 0.0, 1.0, rotation) {}

    const Rect& GetRect() const { return rect_; }
    const SimilarityTransform& GetTransform() const { return transform_; }
    void Reset() { rect_.Reset(); }
    bool IsEmpty() const { return rect_.IsEmpty(); }

    glm::dvec2 LocalToWorld(glm::dvec2 p) const { return transform_.Apply(p); }
    glm::dvec2 WorldToLocal(glm::dvec2 p) const { return transform_.ApplyInverse(p); }
    glm::dvec2 GetWorldCenter() const { return LocalToWorld(glm::dvec2(rect_.GetCenter())); }
    // The transform's scale alone sizes the box in the world, because rotation does not change its
    // extent in its own frame.
    glm::dvec2 GetWorldSize() const { return glm::dvec2(rect_.GetSize()) * transform_.scale; }
    std::array<glm::dvec2, 4> GetWorldCorners() const {
        return {LocalToWorld({rect_.min.x, rect_.min.y}), LocalToWorld({rect_.max.x, rect_.min.y}),
                LocalToWorld({rect_.max.x, rect_.max.y}), LocalToWorld({rect_.min.x, rect_.max.y})};
    }

    // The point is taken into the local frame first; for the float box it is also narrowed to
    // float.
    void ExtendByWorldPoint(glm::dvec2 p) { rect_.Extend(Vec(WorldToLocal(p))); }
    template <class U>
    void ExtendBy(const TOrientedBox<U>& other) {
        if (other.IsEmpty()) return;
        for (const glm::dvec2& corner : other.GetWorldCorners()) ExtendByWorldPoint(corner);
    }
    // The rect scaled about its centre.
    TOrientedBox Scaled(double factor) const {
        const Vec c = rect_.GetCenter();
        const Vec half = rect_.GetSize() * T(factor / 2.0);
        // The placement is kept as it is. For example, factor 2 on the rect (0,0)-(4,2) gives
        // (-2,-1)-(6,3).
        return TOrientedBox(Rect(c - half, c + half), transform_);
    }

private:
    Rect rect_;
    SimilarityTransform transform_;
};

using OrientedBox = TOrientedBox<double>;
using OrientedRect = TOrientedBox<float>;

}  // namespace talvo::viewer
