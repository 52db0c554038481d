#pragma once
// The base of every object that stands in a document's object list, and the factories that
// create objects by type name when a document is read.

#include <memory>

namespace talvo::serial {

class Reader;
class Writer;

// Identifies a storable type (object type, variant alternative, enum). Tags are compared by
// identity: each type owns one static object whose address is its tag.
using TypeTag = const void*;

namespace detail {
template <class T>
struct TagHolder {
    static constexpr char kTag = 0;
};
}  // namespace detail

template <class T>
constexpr TypeTag TagOf() {
    return &detail::TagHolder<T>::kTag;
}

class ReferableBase {
public:
    virtual ~ReferableBase() = default;
    // Reads the object's fields from the reader's current node (the entry's "fields").
    virtual void Deserialize(Reader& reader) = 0;
    // Writes the object's whole entry (id, type, fields) at the writer's current node.
    virtual void Serialize(Writer& writer) const = 0;
    virtual TypeTag GetTypeId() const = 0;

protected:
    ReferableBase() = default;
    ReferableBase(const ReferableBase&) = default;
    ReferableBase& operator=(const ReferableBase&) = default;
};

class FactoryBase {
public:
    virtual ~FactoryBase() = default;
    // A new default-constructed object of the factory's type, owned by the caller.
    virtual std::unique_ptr<ReferableBase> Create() const = 0;
};

template <class T>
class Factory final : public FactoryBase {
public:
    std::unique_ptr<ReferableBase> Create() const override { return std::make_unique<T>(); }
};

}  // namespace talvo::serial
