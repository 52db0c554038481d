/*
 * Maps the child elements of the current element onto the field slots of a record or variant, and
 * checks that a field element wraps exactly one value element. In plain mode each child is named
 * after its field, and versioned fields go as "xField" elements inside one "xFields" holder; in
 * x-mode every child must itself be an "xField". Each check fails through Fail, so the first
 * problem ends the read.
 */
#include "document/tinyzdom2/xml/Deserializer.h"

namespace talvo::tinyzdom2::xml {

using tinyxml2::XMLElement;

// Only the element name and the presence of "name" are checked; the caller matches the name's
// value against the fields.
bool Deserializer::CheckXField(const XMLElement* element) {
    if (std::strcmp(element->Name(), "xField") != 0) {
        return Fail("expected xField instead of " + DocumentText(element->Name()));
    }
    if (element->Attribute("name") == nullptr) {
        return Fail("missing 'name' attribute on xField");
    }
    return true;
}

// Stores each matched element in slots[info->index], with whether it came as an xField; returns
// false on an unknown, duplicate, misplaced or missing required field. Example:
// <a/><xFields><xField name="b"/></xFields> fills a plainly and b as an xField, provided a has
// version 0 and b a nonzero one.
bool Deserializer::MatchFields(const std::vector<FieldInfo>& byName, std::vector<FieldSlot>& slots) {
    const XMLElement* holder = nullptr;
    for (const XMLElement* child = current_->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = nullptr;
        if (xMode_) {
            if (!CheckXField(child)) {
                return false;
            }
            name = child->Attribute("name");
        } else {
            name = child->Name();
            if (std::strcmp(name, "xFields") == 0) {
                if (holder != nullptr) {
                    return Fail("found multiple <xFields> in the same element");
                }
                holder = child;
                continue;
            }
        }
        const FieldInfo* info = FindFieldInfo(byName, name);
        if (info == nullptr) {
            return FailUnknown("unknown field: " + DocumentText(name));
        }
        FieldSlot& slot = slots[info->index];
        if (slot.element != nullptr) {
            return Fail("field already defined: " + DocumentText(name));
        }
        if (!xMode_ && info->version != 0) {
            return Fail("xField required instead of field: " + DocumentText(name));
        }
        slot.element = child;
        slot.isX = xMode_;
    }
    // The holder is read after the loop, so a field given both plainly and inside the holder fails
    // as "xField already defined".
    if (holder != nullptr) {
        for (const XMLElement* child = holder->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (!CheckXField(child)) {
                return false;
            }
            const char* name = child->Attribute("name");
            const FieldInfo* info = FindFieldInfo(byName, name);
            if (info == nullptr) {
                return FailUnknown("unknown xField: " + DocumentText(name));
            }
            FieldSlot& slot = slots[info->index];
            if (slot.element != nullptr) {
                return Fail("xField already defined: " + DocumentText(name));
            }
            if (info->version == 0) {
                return Fail("field should not appear as xField: " + DocumentText(name));
            }
            slot.element = child;
            slot.isX = true;
        }
    }
    for (const FieldInfo& info : byName) {
        if (info.required && slots[info.index].element == nullptr) {
            return Fail(std::string("missing required field: ") + info.name);
        }
    }
    return true;
}

// Only element children count; text beside the value element is not checked here.
const XMLElement* Deserializer::ExpectSingleChild() {
    const XMLElement* child = current_->FirstChildElement();
    if (child == nullptr) {
        Fail("missing child element in <" + CurrentName() + ">");
        return nullptr;
    }
    if (child->NextSiblingElement() != nullptr) {
        Fail("too many child elements in <" + CurrentName() + ">");
        return nullptr;
    }
    return child;
}

}  // namespace talvo::tinyzdom2::xml
