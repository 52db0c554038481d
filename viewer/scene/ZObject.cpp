/*
 * Builds a scene object from a document object, taking its id and its converted placement. Its
 * bounds come from the attached view once there is one, else from the local bounds. World bounds
 * are the axis-aligned box around the four mapped corners, and double boxes narrow back to floats.
 * The printing helpers write "[<kind> id:<id>]" and give a fallback for null or absent objects.
 */
#include "viewer/scene/ZObject.h"

#include <sstream>

namespace talvo::viewer {

// The object-tree parent starts null; topic building sets it later through SetParent.
ZObject::ZObject(Scene* scene, const tinyzdom2::ZObject& documentObject, const ElementStyle& style,
                 const ColorFilter& filter, ZObjectKind kind)
    : SceneEntity(scene, nullptr, ConvertTransform(documentObject.GetLocalToWorld()), filter),
      HasPaddingComponent(style),
      kind_(kind),
      id_(documentObject.GetId()),
      documentObject_(&documentObject) {}

TBounds2D<float> ZObject::GetBounds() const {
    if (const SceneEntityView* view = GetView()) return view->GetBounds();
    return GetLocalBounds();
}

TBounds2D<double> ZObject::GetWorldBounds() const { return ToWorldBounds(GetBounds(), GetTransform()); }

TBounds2D<double> ToWorldBounds(const TBounds2D<float>& local, const SimilarityTransform& placement) {
    // The corners of an empty box are the extreme floats: mapped, they would span the world.
    if (local.IsEmpty()) return {};
    const TBounds2D<double> wide(glm::dvec2(local.min), glm::dvec2(local.max));
    glm::dvec2 corners[4];
    wide.GetCorners(corners);
    TBounds2D<double> world;
    // Extending by each mapped corner keeps a turned box covered: the unit square turned 45
    // degrees about the origin spans x from -0.71 to 0.71 and y from 0 to 1.41.
    for (const glm::dvec2& c : corners) world.Extend(placement.Apply(c));
    return world;
}

TBounds2D<float> ToFloatBounds(const TBounds2D<double>& bounds) {
    if (bounds.IsEmpty()) return {};
    auto narrow = [](glm::dvec2 p) { return glm::vec2(ToFloat(p.x), ToFloat(p.y)); };
    return TBounds2D<float>(narrow(bounds.min), narrow(bounds.max));
}

void PrintObject(std::ostream& out, const ZObject& object) {
    out << '[' << KindName(object.GetKind()) << " id:" << object.GetId() << ']';
}

// A null object gives the fallback text instead of the printed form.
std::string ToString(const ZObject* object, const std::string& fallback) {
    if (object == nullptr) return fallback;
    std::ostringstream out;
    PrintObject(out, *object);
    return out.str();
}

std::string GetObjectId(const ZObject* object) { return object != nullptr ? object->GetId() : std::string(); }

std::string DescribeTarget(const std::optional<const ZObject*>& target, const std::string& fallback) {
    // An absent target gives the fallback; a present null target is the overview.
    return target ? ToString(*target, "[Overview]") : fallback;
}

}  // namespace talvo::viewer
