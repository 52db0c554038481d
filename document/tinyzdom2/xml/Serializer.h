#pragma once
// Writes values of the generated model into a tinyxml2 document in the plain form or the
// x-form. One Serializer serves one write; the per-type writers are instances of its templates,
// driven by the field visitors of the generated types.
//
// A value the reader would refuse (an empty sum, a required field that is not present, a point
// at positive infinity) is still written as the model holds it, and is added to Problems().

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <tinyxml2.h>

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"
#include "document/tinyzdom2/Names.h"
#include "document/tinyzdom2/xml/Escape.h"
#include "document/tinyzdom2/xml/ValueCodec.h"

namespace talvo::tinyzdom2::xml {

class Serializer {
public:
    // New elements go under `current` (the document itself for a whole document).
    Serializer(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* current) : document_(document), current_(current) {}

    template <class R>
    void WriteRecord(const R& record);
    template <class T>
    void WriteFields(const T& value);
    template <class S>
    void WriteSum(const UniquePtr<S>& value);
    template <class E>
    void WriteEnum(const E& value);
    // The visit of every variant: its constructor element and fields.
    template <class V>
    void operator()(const V& variant);

    const std::vector<std::string>& Problems() const { return problems_; }

private:
    // Every member that appends an element or widens the x-form restores both on the way out.
    class SavedState {
    public:
        explicit SavedState(Serializer& s) : s_(s), current_(s.current_), xMask_(s.xMask_) {}
        ~SavedState() {
            s_.current_ = current_;
            s_.xMask_ = xMask_;
        }
        SavedState(const SavedState&) = delete;
        SavedState& operator=(const SavedState&) = delete;

    private:
        Serializer& s_;
        tinyxml2::XMLNode* current_;
        uint32_t xMask_;
    };

    enum class Pass { Single = 0, Plain = 1, XFields = 2 };

    bool Extended() const { return xMask_ != 0; }
    void AddVersion(uint8_t version) {
        if (version != 0) {
            xMask_ |= 1u << version;
        }
    }
    tinyxml2::XMLElement* Append(const char* name);
    tinyxml2::XMLElement* BeginField(const FieldInfo& info);
    template <class T>
    void FieldPass(const T& value);

    template <PrimitiveKind K>
    void WriteItem(kind::Primitive<K>, const PrimitiveValue<K>& value);
    template <class R>
    void WriteItem(kind::Record<R>, const R& value) { WriteRecord(value); }
    template <class E>
    void WriteItem(kind::Enum<E>, const E& value) { WriteEnum(value); }
    template <class S>
    void WriteItem(kind::Sum<S>, const UniquePtr<S>& value) { WriteSum(value); }
    template <class K>
    void WriteItem(kind::Optional<K>, const typename kind::Optional<K>::Value& value);
    template <class K>
    void WriteItem(kind::List<K>, const typename kind::List<K>::Value& list);

    tinyxml2::XMLDocument& document_;
    tinyxml2::XMLNode* current_;
    uint32_t xMask_ = 0;  // bit v for each nonzero item version met on the way down
    int deferredCount_ = 0;
    Pass pass_ = Pass::Single;
    std::vector<std::string> problems_;
};

template <class R>
void Serializer::WriteRecord(const R& record) {
    SavedState saved(*this);
    tinyxml2::XMLElement* element = Append(Extended() ? "xRecord" : ElementName<R>().c_str());
    if (Extended()) {
        SetEscapedAttribute(element, "type", ElementName<R>());
    }
    current_ = element;
    WriteFields(record);
}

template <class T>
void Serializer::WriteFields(const T& value) {
    SavedState saved(*this);
    const int deferredCount = deferredCount_;
    const Pass pass = pass_;
    if (Extended()) {
        pass_ = Pass::Single;
        FieldPass(value);
    } else {
        deferredCount_ = 0;
        pass_ = Pass::Plain;
        FieldPass(value);
        if (deferredCount_ > 0) {
            pass_ = Pass::XFields;
            current_ = Append("xFields");
            FieldPass(value);
        }
    }
    deferredCount_ = deferredCount;
    pass_ = pass;
}

template <class T>
void Serializer::FieldPass(const T& value) {
    T::VisitFields(
        [this](const FieldInfo& info, auto kind, auto field) {
            if (!field.present) {
                if (info.required && pass_ != Pass::XFields) {
                    problems_.push_back(std::string("missing required field: ") + info.name);
                }
                return;
            }
            SavedState saved(*this);
            if (BeginField(info) != nullptr) {
                WriteItem(kind, field.value);
            }
        },
        value);
}

template <class S>
void Serializer::WriteSum(const UniquePtr<S>& value) {
    if (!value) {
        // Writing nothing leaves a field without its value or shortens a list.
        problems_.push_back("missing value for sum type: " + ElementName<S>());
        return;
    }
    typename S::template VoidConstSumVisitor<Serializer> visitor(*this);
    value->AcceptConst(visitor);
}

template <class V>
void Serializer::operator()(const V& variant) {
    using S = typename V::SumType;
    const char* tag = nullptr;
    if constexpr (std::is_base_of_v<BasicUnknownConstructor, V>) {
        tag = variant.GetTag();
    } else {
        tag = V::Tag();
    }
    SavedState saved(*this);
    AddVersion(V::ConstructorVersion());
    tinyxml2::XMLElement* element = Append(Extended() ? "xConstructor" : tag);
    if (Extended()) {
        SetEscapedAttribute(element, "name", tag);
        SetEscapedAttribute(element, "type", ElementName<S>());
    }
    current_ = element;
    WriteFields(variant);
}

template <class E>
void Serializer::WriteEnum(const E& value) {
    SavedState saved(*this);
    const std::string& name = Extended() ? UpperTypeName<E>() : ElementName<E>();
    AddVersion(value.GetVersion());
    tinyxml2::XMLElement* element = Append(Extended() ? "xEnum" : name.c_str());
    if (Extended()) {
        SetEscapedAttribute(element, "type", name);
    }
    SetEscapedAttribute(element, "value", value.GetText());
}

template <PrimitiveKind K>
void Serializer::WriteItem(kind::Primitive<K>, const PrimitiveValue<K>& value) {
    if constexpr (K == PrimitiveKind::Point) {
        if (PointIsUnreadable(value)) {
            problems_.push_back("Invalid point value: " + PointText(value));
        }
    }
    WriteValue<K>(value, current_, Extended());
}

template <class K>
void Serializer::WriteItem(kind::Optional<K>, const typename kind::Optional<K>::Value& value) {
    SavedState saved(*this);
    if (value) {
        if (Extended()) {
            current_ = Append("xJust");
        }
        WriteItem(K{}, *value);
    } else {
        Append(Extended() ? "xNothing" : "nothing");
    }
}

template <class K>
void Serializer::WriteItem(kind::List<K>, const typename kind::List<K>::Value& list) {
    SavedState saved(*this);
    current_ = Append(Extended() ? "xArray" : "array");
    for (const auto& item : list) {
        SavedState itemSaved(*this);
        WriteItem(K{}, item);
    }
}

}  // namespace talvo::tinyzdom2::xml
