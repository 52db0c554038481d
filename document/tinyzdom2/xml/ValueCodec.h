#pragma once
// The twelve primitive value kinds in the document XML: one element per value, its attributes
// and, for text values, its children. The caller has checked the element's name before reading.

#include "document/tinyzdom2/Kinds.h"
#include "document/tinyzdom2/xml/DeserializeResult.h"

namespace tinyxml2 {
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

namespace talvo::tinyzdom2 {

// Appends the value's element (plain or x-name) as the last child of parent.
template <PrimitiveKind K>
void WriteValue(const PrimitiveValue<K>& value, tinyxml2::XMLNode* parent, bool extended);

// Reads the value; on failure `out` keeps its content and the result holds one message.
template <PrimitiveKind K>
[[nodiscard]] DeserializeResult ReadValue(const tinyxml2::XMLElement* element, PrimitiveValue<K>* out);

#define TALVO_DECLARE_VALUE_CODEC(K)                                                                        \
    template <>                                                                                             \
    void WriteValue<PrimitiveKind::K>(const PrimitiveValue<PrimitiveKind::K>&, tinyxml2::XMLNode*, bool);   \
    template <>                                                                                             \
    DeserializeResult ReadValue<PrimitiveKind::K>(const tinyxml2::XMLElement*, PrimitiveValue<PrimitiveKind::K>*);
TALVO_DECLARE_VALUE_CODEC(Int)
TALVO_DECLARE_VALUE_CODEC(Bool)
TALVO_DECLARE_VALUE_CODEC(Double)
TALVO_DECLARE_VALUE_CODEC(String)
TALVO_DECLARE_VALUE_CODEC(Token)
TALVO_DECLARE_VALUE_CODEC(Ref)
TALVO_DECLARE_VALUE_CODEC(Color)
TALVO_DECLARE_VALUE_CODEC(Point)
TALVO_DECLARE_VALUE_CODEC(Rectangle)
TALVO_DECLARE_VALUE_CODEC(Transform2D)
TALVO_DECLARE_VALUE_CODEC(Text)
TALVO_DECLARE_VALUE_CODEC(SimpleSelector)
#undef TALVO_DECLARE_VALUE_CODEC

// The text form of a point ("x y", each number as FormatDouble writes it).
std::string PointText(const Point& point);
// True when the point's text cannot be read back (a coordinate of positive infinity).
bool PointIsUnreadable(const Point& point);

}  // namespace talvo::tinyzdom2
