/*
 * Appends elements under the current node and opens field elements. A field's version and the
 * current pass decide whether the field is written plainly, as an xField, or deferred.
 */
#include "document/tinyzdom2/xml/Serializer.h"

namespace talvo::tinyzdom2::xml {

tinyxml2::XMLElement* Serializer::Append(const char* name) {
    tinyxml2::XMLElement* element = document_.NewElement(name);
    current_->InsertEndChild(element);
    return element;
}

tinyxml2::XMLElement* Serializer::BeginField(const FieldInfo& info) {
    AddVersion(info.version);
    if (!Extended()) {
        if (pass_ == Pass::XFields) {
            ++deferredCount_;
            return nullptr;
        }
        current_ = Append(info.name);
    } else {
        // The first pass of a plain record skips versioned fields. The count makes WriteFields run
        // the xFields pass.
        if (pass_ == Pass::Plain) {
            ++deferredCount_;
            return nullptr;
        }
        tinyxml2::XMLElement* element = Append("xField");
        SetEscapedAttribute(element, "name", info.name);
        current_ = element;
    }
    return current_->ToElement();
}

}  // namespace talvo::tinyzdom2::xml
