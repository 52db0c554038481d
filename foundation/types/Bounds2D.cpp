/*
 * Supplies the explicit float and double instantiations that the header declares extern, and
 * writes either kind to a stream as its min and max corners in GLM's text.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include "foundation/types/Bounds2D.h"

#include <glm/gtx/string_cast.hpp>

namespace talvo {

template struct TBounds2D<float>;
template struct TBounds2D<double>;

std::ostream& operator<<(std::ostream& out, const TBounds2D<float>& b) {
    return out << "Bounds2D(" << glm::to_string(b.min) << ", " << glm::to_string(b.max) << ")";
}

std::ostream& operator<<(std::ostream& out, const TBounds2D<double>& b) {
    return out << "Bounds2D(" << glm::to_string(b.min) << ", " << glm::to_string(b.max) << ")";
}

}  // namespace talvo
