#pragma once
// The style of each kind of styled element, looked up in a style sheet: canvas objects under
// their tag, id and classes; background layers under their tag and classes with an empty id; the
// background and overview records under their own names with an empty id. Presence flags play no
// part: an absent id is the empty id, absent classes are no classes.

#include "document/generated/ModelFwd.h"
#include "document/style/StyleSheet.h"

namespace talvo::tinyzdom2 {

ElementStyle GetStyle(const ZObject& object, const StyleSheet& sheet);
ElementStyle GetStyle(const BackgroundLayer& layer, const StyleSheet& sheet);
ElementStyle GetStyle(const background& record, const StyleSheet& sheet);
ElementStyle GetStyle(const overview& record, const StyleSheet& sheet);

}  // namespace talvo::tinyzdom2
