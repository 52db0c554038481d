/*
 * The read runs top-down: ReadRecord checks the element's tag, ReadFields pairs child elements
 * with fields through MatchFields and hands each field's one value element to the ReadItem
 * overload of its kind, and ReadSum builds the variant from its tag and visits it, which calls
 * back operator() to read the variant's fields. current_, slots_ and xMode_ say where the read
 * stands; members that change them hold a SavedState, so siblings start from the parent's state.
 * Once a value is reached through an xField or xConstructor, x-mode stays on below it, where only
 * the "x" element forms are accepted.
 */
#pragma once
// Reads values of the generated model from a parsed tinyxml2 document. One Deserializer serves
// one read; the per-type readers are instances of its templates, driven by the field visitors of
// the generated types. The first error ends the read: every step does nothing once the result
// has failed, so the result keeps the first message.

#include <cstring>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"
#include "document/tinyzdom2/Names.h"
#include "document/tinyzdom2/xml/DeserializeResult.h"
#include "document/tinyzdom2/xml/MessageText.h"
#include "document/tinyzdom2/xml/ValueCodec.h"

namespace talvo::tinyzdom2::xml {

class Deserializer {
public:
    explicit Deserializer(const tinyxml2::XMLElement* current) : current_(current) {}

    template <class R>
    void ReadRecord(R& record);
    template <class T>
    void ReadFields(T& value);
    template <class S>
    void ReadSum(UniquePtr<S>& value);
    template <class E>
    void ReadEnum(E& value);
    // The visit of every variant reached by ReadSum.
    template <class V>
    void operator()(V& variant) {
        ReadFields(variant);
    }

    DeserializeResult& Result() { return result_; }

private:
    // One slot per field of the type being read, indexed by FieldInfo::index; element stays null
    // for an absent field.
    struct FieldSlot {
        const tinyxml2::XMLElement* element = nullptr;
        bool isX = false;  // given as an "xField"
    };

    // Every member that moves the current element or switches the x-mode restores them on exit.
    class SavedState {
    public:
        // Copies the state on entry; the destructor writes it back, on early returns as well.
        explicit SavedState(Deserializer& d) : d_(d), current_(d.current_), slots_(d.slots_), xMode_(d.xMode_) {}
        ~SavedState() {
            d_.current_ = current_;
            d_.slots_ = slots_;
            d_.xMode_ = xMode_;
        }
        SavedState(const SavedState&) = delete;
        SavedState& operator=(const SavedState&) = delete;

    private:
        Deserializer& d_;
        const tinyxml2::XMLElement* current_;
        std::vector<FieldSlot>* slots_;
        bool xMode_;
    };

    // Returns false so that checks can end with "return Fail(...)".
    bool Fail(std::string message) {
        result_.SetError(std::move(message));
        return false;
    }
    // Also flags the result as having an unknown item, so callers can tell unknown items apart
    // from other errors.
    bool FailUnknown(std::string message) {
        result_.MarkUnknownItem();
        return Fail(std::move(message));
    }
    bool NameIs(const char* name) const { return std::strcmp(current_->Name(), name) == 0; }
    // The current element's name, made safe for a message.
    std::string CurrentName() const { return DocumentText(current_->Name()); }

    bool MatchFields(const std::vector<FieldInfo>& byName, std::vector<FieldSlot>& slots);
    bool CheckXField(const tinyxml2::XMLElement* element);
    const tinyxml2::XMLElement* ExpectSingleChild();

    template <PrimitiveKind K>
    void ReadItem(kind::Primitive<K>, PrimitiveValue<K>& value);
    template <class R>
    void ReadItem(kind::Record<R>, R& value) { ReadRecord(value); }
    template <class E>
    void ReadItem(kind::Enum<E>, E& value) { ReadEnum(value); }
    template <class S>
    void ReadItem(kind::Sum<S>, UniquePtr<S>& value) { ReadSum(value); }
    template <class K>
    void ReadItem(kind::Optional<K>, typename kind::Optional<K>::Value& value);
    template <class K>
    void ReadItem(kind::List<K>, typename kind::List<K>::Value& list);

    const tinyxml2::XMLElement* current_;
    std::vector<FieldSlot>* slots_ = nullptr;  // fields of the element being read; none inside a value
    bool xMode_ = false;
    DeserializeResult result_;
};

template <class R>
void Deserializer::ReadRecord(R& record) {
    if (result_.Failed()) {
        return;
    }
    // In x-mode the record comes as <xRecord type="..."> and the type attribute names it;
    // otherwise the element's own name does.
    std::string type;
    if (xMode_) {
        if (!NameIs("xRecord")) {
            Fail("invalid xRecord element: " + CurrentName());
            return;
        }
        const char* attribute = current_->Attribute("type");
        if (attribute == nullptr) {
            Fail("missing xRecord type");
            return;
        }
        type = attribute;
    } else {
        type = current_->Name();
    }
    if (type != ElementName<R>()) {
        Fail("invalid record type: " + DocumentText(type) + " - expected: " + ElementName<R>());
        return;
    }
    ReadFields(record);
}

template <class T>
void Deserializer::ReadFields(T& value) {
    if (result_.Failed()) {
        return;
    }
    // Declared before slots, so it is destroyed after it and restores slots_ on every return.
    SavedState saved(*this);
    std::vector<FieldSlot> slots(T::Fields().size());
    if (!MatchFields(T::FieldsByName(), slots)) {
        return;
    }
    slots_ = &slots;
    // Fields are read in the order VisitFields gives, not in the document order of their elements;
    // absent fields keep their default values.
    T::VisitFields(
        [this, &slots](const FieldInfo& info, auto kind, auto field) {
            if (result_.Failed()) {
                return;
            }
            const FieldSlot slot = slots[info.index];
            if (slot.element == nullptr) {
                return;
            }
            // Restores current_ and xMode_ after each field, so an xField's x-mode does not reach
            // the next field.
            SavedState fieldSaved(*this);
            current_ = slot.element;
            const tinyxml2::XMLElement* child = ExpectSingleChild();
            if (child == nullptr) {
                return;
            }
            if (slot.isX) {
                xMode_ = true;
            }
            current_ = child;
            // A value holds no fields of its own; slots_ is set again when ReadFields reaches a
            // record or variant below.
            slots_ = nullptr;
            ReadItem(kind, field.value);
            field.present = true;
        },
        value);
}

template <class S>
void Deserializer::ReadSum(UniquePtr<S>& value) {
    if (result_.Failed()) {
        return;
    }
    SavedState saved(*this);
    // A sum comes either as an element named after its constructor or as <xConstructor type="..."
    // name="...">, where type must equal the sum's element name; the second form switches x-mode
    // on for the variant's fields.
    const bool constructorElement = NameIs("xConstructor");
    std::string tag;
    if (!constructorElement) {
        if (xMode_) {
            Fail("xConstructor is required");
            return;
        }
        tag = current_->Name();
    } else {
        const char* type = current_->Attribute("type");
        const char* name = current_->Attribute("name");
        if (type == nullptr) {
            Fail("missing type in xConstructor");
            return;
        }
        if (name == nullptr) {
            Fail("missing name in xConstructor");
            return;
        }
        if (ElementName<S>() != type) {
            Fail("invalid xConstructor type: " + DocumentText(type) + " - expected: " + ElementName<S>());
            return;
        }
        tag = name;
        xMode_ = true;
    }
    // Create gives a variant whose kind equals kVariantCount when the tag names no constructor;
    // value keeps that variant when the read then fails.
    value = S::Create(tag.c_str());
    if (value->GetKind() == S::kVariantCount) {
        FailUnknown((constructorElement ? "unknown constructor: " : "unknown constructor requires xConstructor tag: ") +
                    DocumentText(tag));
        return;
    }
    // The visitor calls operator() on the created variant, whose fields are the children of the
    // current constructor element.
    typename S::template VoidSumVisitor<Deserializer> visitor(*this);
    value->Accept(visitor);
}

template <class E>
void Deserializer::ReadEnum(E& value) {
    if (result_.Failed()) {
        return;
    }
    const bool extended = NameIs("xEnum");
    if (!extended) {
        if (xMode_) {
            Fail("invalid tag for xEnum: " + CurrentName());
            return;
        }
        if (!NameIs(ElementName<E>().c_str())) {
            Fail("invalid enum: " + CurrentName());
            return;
        }
    } else {
        // Inside x-mode the xEnum's type attribute must match UpperTypeName, outside it
        // ElementName.
        const std::string& expected = xMode_ ? UpperTypeName<E>() : ElementName<E>();
        const char* type = current_->Attribute("type");
        if (type == nullptr) {
            Fail("missing type in xEnum");
            return;
        }
        if (expected != type) {
            Fail("invalid xEnum type: " + DocumentText(type) + " - expected: " + expected);
            return;
        }
    }
    const char* text = current_->Attribute("value");
    if (text == nullptr) {
        Fail("missing enum value");
        return;
    }
    // FirstChild counts any node, so even whitespace text inside the enum element is refused.
    if (current_->FirstChild() != nullptr) {
        Fail("enum should not have any child elements");
        return;
    }
    value.SetFromText(text);
    // A value with a nonzero version is accepted only in the xEnum form; value already holds the
    // text's value when either check below fails.
    const uint8_t version = value.GetVersion();
    if (version != 0 && !extended) {
        Fail("xEnum is required to hold this value: " + DocumentText(text));
        return;
    }
    if (version == kVersionUnknown) {
        FailUnknown("unknown enum value: " + DocumentText(text));
    }
}

template <PrimitiveKind K>
void Deserializer::ReadItem(kind::Primitive<K>, PrimitiveValue<K>& value) {
    const char* expected = xMode_ ? PrimitiveXName(K) : PrimitiveName(K);
    if (!NameIs(expected)) {
        Fail("Invalid tag for primitive value: " + CurrentName() + ", expected: " + expected);
        return;
    }
    // ReadValue's outcome is merged, so its message is kept only when none was set before, and its
    // failure ends the read.
    result_.Merge(ReadValue<K>(current_, &value));
}

template <class K>
void Deserializer::ReadItem(kind::Optional<K>, typename kind::Optional<K>::Value& value) {
    SavedState saved(*this);
    // In x-mode the optional is wrapped: <xNothing/> or <xJust> around exactly one value element.
    // Plainly there is no wrapper: <nothing/> marks absence and any other element is read as the
    // value itself.
    if (xMode_) {
        if (NameIs("xNothing")) {
            value.reset();
            return;
        }
        if (!NameIs("xJust")) {
            Fail("invalid xMaybe value");
            return;
        }
        const tinyxml2::XMLElement* child = ExpectSingleChild();
        if (child == nullptr) {
            return;
        }
        current_ = child;
    } else if (NameIs("nothing")) {
        value.reset();
        return;
    }
    // The item is read into a temporary and moved in only on success, so value keeps its previous
    // content when the read fails.
    typename K::Value item{};
    ReadItem(K{}, item);
    if (!result_.Failed()) {
        value = std::move(item);
    }
}

template <class K>
void Deserializer::ReadItem(kind::List<K>, typename kind::List<K>::Value& list) {
    // Each child element is one item; items are appended to what the list already holds, and the
    // first failing item stops the loop with the earlier items kept.
    if (!NameIs(xMode_ ? "xArray" : "array")) {
        Fail(xMode_ ? "invalid xArray" : "invalid array");
        return;
    }
    SavedState saved(*this);
    const tinyxml2::XMLElement* array = current_;
    for (const tinyxml2::XMLElement* child = array->FirstChildElement(); child; child = child->NextSiblingElement()) {
        typename K::Value item{};
        current_ = child;
        ReadItem(K{}, item);
        if (result_.Failed()) {
            return;
        }
        list.push_back(std::move(item));
    }
}

}  // namespace talvo::tinyzdom2::xml
