/*
 * Drives serialization of types that list their fields in a SerialFields() tuple, each field
 * carrying a name, a member pointer and a version range. Compile-time dispatch on the member's
 * type chooses how a value is registered, written to a Json::Value or read from one. It recurses
 * through vectors, optionals, variants and nested records. Types derived from ReferableBase are
 * stored as objects and referred to by id; others are written inline as records. Before a read or
 * write, a Registrar walks the same fields to fill a TypeRegistry for one version.
 */
#pragma once
// How the fields of storable types are registered, written and read, for every field kind of
// FieldTypes.h. Each step checks for an earlier failure first, so a walk ends at the first one.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <json/value.h>

#include "foundation/serial/ErrorCode.h"
#include "foundation/serial/FieldTypes.h"
#include "foundation/serial/JsonMember.h"
#include "foundation/serial/Reader.h"
#include "foundation/serial/ReferableBase.h"
#include "foundation/serial/TypeRegistry.h"
#include "foundation/serial/Writer.h"

namespace talvo::serial {
namespace detail {

template <class T>
concept HasFields = requires { T::SerialFields(); };
// Types with SerialFields split in two: those derived from ReferableBase are objects with an id of
// their own, the rest are records written inline where they appear.
template <class T>
concept ObjectType = HasFields<T> && std::is_base_of_v<ReferableBase, T>;
template <class T>
concept RecordType = HasFields<T> && !std::is_base_of_v<ReferableBase, T>;
template <class T>
concept EnumType = std::is_enum_v<T> && requires(T value) {
    { DescribeSerialEnum(value) } -> std::convertible_to<EnumDescription>;
};

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Alts>
struct IsVariant<Variant<Alts...>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

template <class>
inline constexpr bool kUnsupported = false;

template <class T, class Visit>
void ForEachField(Visit&& visit) {
    // Calls `visit` once per field; the comma fold fixes declaration order, which is also the
    // order fields are written and read.
    std::apply([&](const auto&... field) { (visit(field), ...); }, T::SerialFields());
}

// The versions an object type exists in.
template <class T>
constexpr int32_t TypeFrom() {
    // A type with no kSerialFrom exists from version 0 and one with no kSerialTo has no end, so an
    // undecorated type is in every version.
    if constexpr (requires { T::kSerialFrom; }) {
        return T::kSerialFrom;
    } else {
        return 0;
    }
}
template <class T>
constexpr int32_t TypeTo() {
    if constexpr (requires { T::kSerialTo; }) {
        return T::kSerialTo;
    } else {
        return kNoEnd;
    }
}

// ---- registration

template <class V>
void RegisterValue(TypeRegistry::Registrar& registrar, int32_t from, int32_t to) {
    // Scalars and strings fall through every branch and register nothing. Elements of vectors and
    // optionals take the range of the field that holds them.
    if constexpr (EnumType<V> || ObjectType<V>) {
        registrar.Register<V>(from, to);
    } else if constexpr (IsVector<V>::value || IsOptional<V>::value) {
        RegisterValue<typename V::value_type>(registrar, from, to);
    } else if constexpr (IsVariant<V>::value) {
        // Each alternative is registered with its own kFrom/kTo, not the field's; the null pointer
        // argument only carries the pack into the lambda.
        [&]<class... Alts>(Variant<Alts...>*) {
            (registrar.Register<typename Alts::Type>(Alts::kFrom, Alts::kTo), ...);
        }(static_cast<V*>(nullptr));
    } else if constexpr (IsRef<V>::value) {
        registrar.Register<std::remove_pointer_t<decltype(std::declval<V>().Get())>>(from, to);
    } else if constexpr (RecordType<V>) {
        // A record is not added to the registry itself; only the types reached through its fields
        // are.
        registrar.RegisterRecordFields<V>();
    }
}

template <class T>
void RegisterFields(TypeRegistry::Registrar& registrar) {
    ForEachField<T>([&](const auto& field) {
        // A field outside the registrar's version contributes no types, so a type used only by
        // such a field stays unregistered for that version.
        if (VersionInRange(registrar.GetVersion(), field.from, field.to)) {
            using Member = typename std::remove_cvref_t<decltype(field)>::MemberType;
            RegisterValue<Member>(registrar, field.from, field.to);
        }
    });
}

// ---- writing

template <class V>
void WriteValue(Writer& writer, const V& value);

template <class T>
void WriteRecord(Writer& writer, const T& record) {
    // Replaces whatever the current node held with an empty object, so a record is an object even
    // when no field is in range.
    writer.Current() = Json::Value(Json::objectValue);
    ForEachField<T>([&](const auto& field) {
        if (writer.HasError() || !writer.IsVersionInRange(field.from, field.to)) {
            return;
        }
        Writer::Scope scope(writer);
        writer.Enter(field.name);
        writer.PushLocation(field.name);
        WriteValue(writer, record.*(field.member));
    });
}

template <class E>
void WriteArray(Writer& writer, const std::vector<E>& elements) {
    writer.Current() = Json::Value(Json::arrayValue);
    // Stops at the first element that fails, keeping the elements written so far.
    for (size_t i = 0; i < elements.size() && !writer.HasError(); ++i) {
        writer.SetLocationIndex(static_cast<int32_t>(i));
        Writer::Scope scope(writer);
        writer.AppendElement();
        WriteValue(writer, elements[i]);
    }
}

template <class... Alts>
void WriteVariant(Writer& writer, const Variant<Alts...>& variant) {
    if (variant.IsEmpty()) {
        writer.Fail(ErrorCode::EmptyVariant, "{loc}");
        return;
    }
    // Called for every alternative, but only the one whose Get returns non-null writes. Its output
    // is {"type": <name>, "value": {fields}}.
    auto writeHeld = [&]<class Alt>(Alt*) {
        using A = typename Alt::Type;
        const A* held = variant.template Get<A>();
        if (held == nullptr) {
            return;
        }
        if (!writer.IsVersionInRange(Alt::kFrom, Alt::kTo)) {
            writer.Fail(ErrorCode::InvalidVariantType, "{loc}");
            return;
        }
        if (!writer.GetRegistry().HasTag(TagOf<A>())) {
            writer.Fail(ErrorCode::UnregisteredType, "{loc}");
            return;
        }
        Writer::Scope scope(writer);
        writer.Current() = Json::Value(Json::objectValue);
        writer.Current()["type"] = A::kSerialName;
        writer.Enter("value");
        WriteRecord(writer, *held);
    };
    (writeHeld(static_cast<Alts*>(nullptr)), ...);
}

template <class E>
void WriteEnum(Writer& writer, E value) {
    // Enum values are written by name; a value with no name in the registry, such as one cast from
    // an arbitrary integer, fails.
    const std::string* name = writer.GetRegistry().FindEnumName(TagOf<E>(), static_cast<int64_t>(value));
    if (name == nullptr) {
        writer.Fail(ErrorCode::InvalidEnumValue, "{loc}");
        return;
    }
    writer.Current() = *name;
}

template <class V>
void WriteValue(Writer& writer, const V& value) {
    if constexpr (std::is_same_v<V, bool>) {
        writer.Current() = value;
    } else if constexpr (std::is_same_v<V, int32_t>) {
        writer.Current() = Json::Int(value);
    } else if constexpr (std::is_same_v<V, int64_t>) {
        writer.Current() = Json::Int64(value);
    } else if constexpr (std::is_same_v<V, uint32_t>) {
        writer.Current() = Json::UInt(value);
    } else if constexpr (std::is_same_v<V, uint64_t>) {
        writer.Current() = Json::UInt64(value);
    } else if constexpr (std::is_same_v<V, float>) {
        writer.WriteFloat(value);
    } else if constexpr (std::is_same_v<V, double>) {
        writer.WriteDouble(value);
    } else if constexpr (std::is_same_v<V, std::string>) {
        writer.Current() = value;
    } else if constexpr (EnumType<V>) {
        WriteEnum(writer, value);
    } else if constexpr (IsVector<V>::value) {
        WriteArray(writer, value);
    } else if constexpr (IsOptional<V>::value) {
        if (value) {
            WriteValue(writer, *value);
        } else {
            // An empty optional becomes JSON null, which ReadValue turns back into reset().
            writer.Current() = Json::Value();
        }
    } else if constexpr (IsVariant<V>::value) {
        WriteVariant(writer, value);
    } else if constexpr (IsRef<V>::value) {
        if (!value) {
            writer.Fail(ErrorCode::NullReference, "{loc}");
            return;
        }
        // A reference is stored as its target's id string, not as the target's fields.
        writer.Current() = writer.GetObjectId(*value.Get());
    } else if constexpr (RecordType<V>) {
        WriteRecord(writer, value);
    } else {
        static_assert(kUnsupported<V>, "not a storable field type");
    }
}

template <class T>
void SerializeObject(Writer& writer, const T& object) {
    // An object is written as {"id", "type", "fields"}; an unregistered type fails before any of
    // these members is set.
    const std::string& id = writer.GetObjectId(object);
    Writer::Scope scope(writer);
    writer.PushLocation(id);
    writer.PushLocation(T::kSerialName);
    if (!writer.GetRegistry().HasTag(TagOf<T>())) {
        writer.Fail(ErrorCode::UnregisteredType, "{loc}");
        return;
    }
    writer.Current()["id"] = id;
    writer.Current()["type"] = T::kSerialName;
    writer.Enter("fields");
    WriteRecord(writer, object);
}

// ---- reading

template <class V>
void ReadValue(Reader& reader, V& value);

template <class T>
void ReadRecord(Reader& reader, T& record) {
    if (!reader.Current().isObject()) {
        reader.Fail(ErrorCode::InvalidObjectField, "{loc}: expected object");
        return;
    }
    // The member count is taken before any field is read. Each in-range field is counted, and
    // fewer counted than present means a member no field claims. Example: 3 JSON members against 2
    // in-range fields fails with UnexpectedObjectField, even when the third member belongs to a
    // field outside the version.
    const int32_t members = static_cast<int32_t>(reader.Current().size());
    reader.ResetFieldCount();
    ForEachField<T>([&](const auto& field) {
        if (reader.HasError() || !reader.IsVersionInRange(field.from, field.to)) {
            return;
        }
        reader.CountField();
        Reader::Scope scope(reader);
        reader.PushLocation(field.name);
        const Json::Value* member = FindMember(reader.Current(), field.name);
        // A field in range must be present; an absent one is not defaulted.
        if (member == nullptr) {
            reader.Fail(ErrorCode::MissingObjectField, "{loc}");
            return;
        }
        reader.SetCurrent(*member);
        ReadValue(reader, record.*(field.member));
    });
    if (!reader.HasError() && reader.GetFieldCount() < members) {
        reader.Fail(ErrorCode::UnexpectedObjectField, "{loc}");
    }
}

template <class E>
void ReadArray(Reader& reader, std::vector<E>& elements) {
    const Json::Value& node = reader.Current();
    if (!node.isArray()) {
        reader.Fail(ErrorCode::InvalidObjectField, "{loc}: expected array");
        return;
    }
    // Existing elements are discarded. On a failing element the vector keeps those read so far,
    // the failing one included.
    elements.clear();
    // Reserved up front: references inside the elements are completed through their
    // addresses after the whole document is read, so the elements must not move.
    elements.reserve(node.size());
    for (Json::ArrayIndex i = 0; i < node.size() && !reader.HasError(); ++i) {
        reader.SetLocationIndex(static_cast<int32_t>(i));
        Reader::Scope scope(reader);
        reader.SetCurrent(node[i]);
        elements.emplace_back();
        ReadValue(reader, elements.back());
    }
}

template <class... Alts>
void ReadVariant(Reader& reader, Variant<Alts...>& variant) {
    if (!reader.CheckVariantHeader()) {
        return;
    }
    // Only reached once CheckVariantHeader has accepted the node.
    const std::string typeName = FindMember(reader.Current(), "type")->asString();
    const TypeRegistry* registry = reader.GetRegistry();
    // No registry, or an unknown type name, fails as UnregisteredType. A name that is registered
    // but matches no alternative, or only one outside its range, fails below as
    // InvalidVariantType.
    TypeTag tag = registry != nullptr ? registry->FindTypeByName(typeName) : nullptr;
    if (tag == nullptr) {
        reader.Fail(ErrorCode::UnregisteredType, "{loc}");
        return;
    }
    bool matched = false;
    auto readIfMatching = [&]<class Alt>(Alt*) {
        using A = typename Alt::Type;
        if (matched || tag != TagOf<A>() || !reader.IsVersionInRange(Alt::kFrom, Alt::kTo)) {
            return;
        }
        matched = true;
        // Emplace replaces whatever the variant held before the record is read into it.
        A& held = variant.template Emplace<A>();
        reader.Enter("value");
        ReadRecord(reader, held);
    };
    (readIfMatching(static_cast<Alts*>(nullptr)), ...);
    if (!matched) {
        reader.Fail(ErrorCode::InvalidVariantType, "{loc}");
    }
}

template <class E>
void ReadEnum(Reader& reader, E& value) {
    if (!reader.Current().isString()) {
        reader.Fail(ErrorCode::InvalidObjectField, "{loc}: expected string");
        return;
    }
    const TypeRegistry* registry = reader.GetRegistry();
    std::optional<int64_t> found;
    if (registry != nullptr) {
        // The string is looked up among the names registered for E; an unknown name, or no
        // registry, fails as InvalidEnumValue.
        found = registry->FindEnumValue(TagOf<E>(), reader.Current().asString());
    }
    if (!found) {
        reader.Fail(ErrorCode::InvalidEnumValue, "{loc}");
        return;
    }
    value = static_cast<E>(*found);
}

// Completes a Ref<T> when its target is a T.
template <class T>
class RefResolver final : public ReferenceResolver {
public:
    // Keeps a reference to the Ref, so the Ref must stay at this address until pending references
    // are resolved; ReadArray's reserve keeps vector elements in place for this.
    explicit RefResolver(Ref<T>& ref) : ref_(ref) {}
    bool Resolve(int32_t, ReferableBase& target) override {
        T* typed = dynamic_cast<T*>(&target);
        if (typed == nullptr) {
            return false;
        }
        ref_.Set(typed);
        return true;
    }

private:
    Ref<T>& ref_;
};

template <class T>
void ReadRef(Reader& reader, Ref<T>& ref) {
    if (!reader.Current().isString()) {
        reader.Fail(ErrorCode::InvalidObjectField, "{loc}: expected string");
        return;
    }
    // The Ref is not set here: the id string and a resolver are handed to the reader, which
    // completes the Ref once the target is found.
    reader.AddPendingReference(std::make_unique<RefResolver<T>>(ref), reader.Current().asString());
}

template <class V>
void ReadValue(Reader& reader, V& value) {
    if constexpr (std::is_same_v<V, bool>) {
        reader.ReadBool(value);
    } else if constexpr (std::is_same_v<V, int32_t>) {
        reader.ReadInt(value);
    } else if constexpr (std::is_same_v<V, int64_t>) {
        reader.ReadInt64(value);
    } else if constexpr (std::is_same_v<V, uint32_t>) {
        reader.ReadUInt(value);
    } else if constexpr (std::is_same_v<V, uint64_t>) {
        reader.ReadUInt64(value);
    } else if constexpr (std::is_same_v<V, float>) {
        reader.ReadFloat(value);
    } else if constexpr (std::is_same_v<V, double>) {
        reader.ReadDouble(value);
    } else if constexpr (std::is_same_v<V, std::string>) {
        reader.ReadString(value);
    } else if constexpr (EnumType<V>) {
        ReadEnum(reader, value);
    } else if constexpr (IsVector<V>::value) {
        ReadArray(reader, value);
    } else if constexpr (IsOptional<V>::value) {
        // JSON null empties the optional; any other node is read into a freshly emplaced value.
        if (reader.Current().isNull()) {
            value.reset();
        } else {
            ReadValue(reader, value.emplace());
        }
    } else if constexpr (IsVariant<V>::value) {
        ReadVariant(reader, value);
    } else if constexpr (IsRef<V>::value) {
        ReadRef(reader, value);
    } else if constexpr (RecordType<V>) {
        ReadRecord(reader, value);
    } else {
        static_assert(kUnsupported<V>, "not a storable field type");
    }
}

}  // namespace detail

template <class T>
bool TypeRegistry::Add() {
    if constexpr (detail::EnumType<T>) {
        // T{} is a value-initialized enum value, used only to select DescribeSerialEnum's overload
        // for T.
        return AddEnum(TagOf<T>(), DescribeSerialEnum(T{}));
    } else if constexpr (detail::ObjectType<T>) {
        // Only object types are added with a Factory<T>.
        return AddType(T::kSerialName, TagOf<T>(), std::make_unique<Factory<T>>());
    } else {
        // A variant alternative: known by name, but created only inside its variant.
        return AddType(T::kSerialName, TagOf<T>(), nullptr);
    }
}

template <class T>
void TypeRegistry::Registrar::Register(int32_t from, int32_t to) {
    // BeginVisit decides whether this type and range need visiting; when it says no, nothing is
    // added or walked.
    if (!BeginVisit(TagOf<T>(), from, to)) {
        return;
    }
    // A type already known is not added twice; a failed Add clears ok_ and ends this type's
    // registration.
    if (!registry_.HasTag(TagOf<T>()) && !registry_.Add<T>()) {
        ok_ = false;
        return;
    }
    // Fields are registered after the type itself, recursing into the types they use.
    if constexpr (detail::HasFields<T>) {
        detail::RegisterFields<T>(*this);
    }
}

template <class T>
void TypeRegistry::Registrar::RegisterRecordFields() {
    // Visited once, so a record that contains itself (through an array) ends.
    if (!ok_ || !visited_.insert(TagOf<T>()).second) {
        return;
    }
    detail::RegisterFields<T>(*this);
}

}  // namespace talvo::serial
