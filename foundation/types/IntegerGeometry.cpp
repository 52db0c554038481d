/*
 * Writes the ratio, size and rectangle types to a stream as the type name followed by their fields
 * in declaration order.
 */
#include "foundation/types/IntegerGeometry.h"

namespace talvo {

std::ostream& operator<<(std::ostream& out, const Ratio& r) {
    return out << "Ratio(" << r.numerator << ", " << r.denominator << ")";
}

std::ostream& operator<<(std::ostream& out, const Size2i& s) {
    return out << "Size2i(" << s.width << ", " << s.height << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect2i& r) {
    return out << "Rect2i(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

}  // namespace talvo
