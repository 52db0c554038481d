#pragma once
// The types that exist in documents of one schema version. A registry is built afresh for each
// read or write by registering the document's root type, which pulls in every type its fields
// reach at that version.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/serial/ErrorCode.h"
#include "foundation/serial/ReferableBase.h"

namespace talvo::serial {

// An enum as documents store it: its type name and the name of each value.
struct EnumDescription {
    const char* name;
    std::vector<std::pair<int64_t, std::string>> values;
};

// True when a name is not empty and both begins and ends with '_'; such names are kept back.
bool IsReservedName(std::string_view name);

class TypeRegistry {
public:
    explicit TypeRegistry(int32_t version) : version_(version) {}
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    int32_t GetVersion() const { return version_; }

    // Registers one storable type (object type, variant alternative or enum); true when the
    // type is registered afterwards. Defined with the field protocol.
    template <class T>
    bool Add();

    // `factory` is empty for types that are not object types.
    bool AddType(std::string_view name, TypeTag tag, std::unique_ptr<FactoryBase> factory);
    bool AddEnum(TypeTag tag, const EnumDescription& description);

    bool HasTag(TypeTag tag) const { return tags_.count(tag) != 0; }
    // A new object of the object type registered under `name`; empty when there is none.
    std::unique_ptr<ReferableBase> CreateObject(std::string_view name) const;
    // The tag registered under `name`, or nullptr.
    TypeTag FindTypeByName(std::string_view name) const;
    // Absent when the enum or the entry is not registered.
    const std::string* FindEnumName(TypeTag enumTag, int64_t value) const;
    std::optional<int64_t> FindEnumValue(TypeTag enumTag, std::string_view name) const;

    // One registration pass; stops registering at the first type that cannot be added.
    class Registrar {
    public:
        explicit Registrar(TypeRegistry& registry) : registry_(registry) {}

        // Registers T when its range (from, to) holds the registry's version, then the types
        // its fields reach. Defined with the field protocol.
        template <class T>
        void Register(int32_t from, int32_t to);
        // Registers the types reached by the fields of an embedded record, which is not added
        // itself. Defined with the field protocol.
        template <class T>
        void RegisterRecordFields();

        bool IsOk() const { return ok_; }
        int32_t GetVersion() const { return registry_.GetVersion(); }

    private:
        // False when T must not be visited (failed pass, seen before, or out of range).
        bool BeginVisit(TypeTag tag, int32_t from, int32_t to);

        TypeRegistry& registry_;
        bool ok_ = true;
        std::set<TypeTag> visited_;
    };

private:
    struct EnumTables {
        std::map<int64_t, std::string> names;
        std::map<std::string, int64_t, std::less<>> values;
    };

    bool EnterName(std::string_view name, TypeTag tag);

    int32_t version_;
    std::map<std::string, TypeTag, std::less<>> names_;
    std::set<TypeTag> tags_;
    std::map<std::string, std::unique_ptr<FactoryBase>, std::less<>> factories_;
    std::map<TypeTag, EnumTables> enums_;
};

}  // namespace talvo::serial
