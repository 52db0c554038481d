#pragma once
// The base of each object type: it writes, reads and identifies the object through the fields
// the type declares (see FieldTypes.h).

#include "foundation/serial/FieldProtocol.h"
#include "foundation/serial/FieldTypes.h"
#include "foundation/serial/ReferableBase.h"

namespace talvo::serial {

template <class T>
class Referable : public ReferableBase {
public:
    void Deserialize(Reader& reader) override { detail::ReadRecord(reader, static_cast<T&>(*this)); }
    void Serialize(Writer& writer) const override { detail::SerializeObject(writer, static_cast<const T&>(*this)); }
    TypeTag GetTypeId() const override { return TagOf<T>(); }
};

}  // namespace talvo::serial
