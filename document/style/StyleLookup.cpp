/*
 * Sends each styled element kind to StyleSheet::Lookup with its id, tag name and style classes,
 * and wraps the result with the sheet in an ElementStyle; elements without ids pass a shared empty
 * string.
 */
#include "document/style/StyleLookup.h"

#include <string>

#include "document/generated/Model_media.h"
#include "document/generated/Model_objects.h"
#include "document/generated/Model_topics.h"
#include "document/tinyzdom2/VariantTag.h"

namespace talvo::tinyzdom2 {
namespace {

// A static empty string lets the id-less overloads pass a reference that outlives each call.
const std::string kNoId;

ElementStyle Look(const StyleSheet& sheet, const std::string& id, const std::string& elementName,
                  const std::vector<std::string>& classes) {
    // The ElementStyle keeps a pointer to the sheet, so the sheet must outlive it.
    return ElementStyle(&sheet, sheet.Lookup(id, elementName, classes));
}

}  // namespace

ElementStyle GetStyle(const ZObject& object, const StyleSheet& sheet) {
    return Look(sheet, object.GetId(), VariantTag(object), object.GetStyleClasses());
}

ElementStyle GetStyle(const BackgroundLayer& layer, const StyleSheet& sheet) {
    return Look(sheet, kNoId, VariantTag(layer), layer.GetStyleClasses());
}

ElementStyle GetStyle(const background& record, const StyleSheet& sheet) {
    return Look(sheet, kNoId, "background", record.GetStyleClasses());
}

ElementStyle GetStyle(const overview& record, const StyleSheet& sheet) {
    return Look(sheet, kNoId, "overview", record.GetStyleClasses());
}

}  // namespace talvo::tinyzdom2
