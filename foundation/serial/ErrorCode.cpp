/*
 * Maps each ErrorCode to its name for log lines.
 */
#include "foundation/serial/ErrorCode.h"

#include <array>
#include <cstddef>

namespace talvo::serial {

const char* ErrorCodeName(ErrorCode code) {
    // Entry i names the code whose value is i, so the list must follow the enum's numbering.
    static constexpr std::array<const char*, 23> kNames = {
        "NoError",           "UnregisteredType",      "InvalidEnumValue",     "InvalidDocument",
        "InvalidHeader",     "InvalidObjectHeader",   "InvalidObjectField",   "InvalidRootType",
        "InvalidSchema",     "InvalidVariantType",    "InvalidReferenceType", "UnexpectedDocType",
        "UnexpectedDocVersion", "UnexpectedHeaderField", "UnexpectedObjectField", "UnexpectedValue",
        "MissingRootObject", "MissingHeaderField",    "MissingObjectField",   "DuplicateObjectId",
        "UnresolvableReference", "NullReference",     "EmptyVariant",
    };
    const auto index = static_cast<int32_t>(code);
    // Values outside 0..22, such as one cast from 23 or -1, give "Unknown" rather than an index
    // past the array.
    if (index < 0 || index >= static_cast<int32_t>(kNames.size())) {
        return "Unknown";
    }
    return kNames[static_cast<std::size_t>(index)];
}

}  // namespace talvo::serial
