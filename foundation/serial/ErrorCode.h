#pragma once
// Result codes of object-graph reads and writes, and the version ranges that decide which
// types and fields exist in a document of a given schema version.

#include <cstdint>

namespace talvo::serial {

// Numbered as stored in logs and compared by callers; keep the values.
enum class ErrorCode : int32_t {
    NoError = 0,
    UnregisteredType = 1,
    InvalidEnumValue = 2,
    InvalidDocument = 3,
    InvalidHeader = 4,
    InvalidObjectHeader = 5,
    InvalidObjectField = 6,
    InvalidRootType = 7,
    InvalidSchema = 8,
    InvalidVariantType = 9,
    InvalidReferenceType = 10,
    UnexpectedDocType = 11,
    UnexpectedDocVersion = 12,
    UnexpectedHeaderField = 13,
    UnexpectedObjectField = 14,
    UnexpectedValue = 15,
    MissingRootObject = 16,
    MissingHeaderField = 17,
    MissingObjectField = 18,
    DuplicateObjectId = 19,
    UnresolvableReference = 20,
    NullReference = 21,
    EmptyVariant = 22,
};

// The code's name ("NoError" .. "EmptyVariant"); "Unknown" for any other value.
const char* ErrorCodeName(ErrorCode code);

// The upper bound that stands for a range without end.
inline constexpr int32_t kNoEnd = 2147483647;

// A range (from, to) holds v when from <= v < to.
constexpr bool VersionInRange(int32_t version, int32_t from, int32_t to) {
    return from <= version && version < to;
}

struct Version {
    int32_t value;
    constexpr Version(int32_t v) : value(v) {}  // NOLINT: built from a plain int on purpose
    constexpr bool operator==(int32_t other) const { return value == other; }
};

}  // namespace talvo::serial
