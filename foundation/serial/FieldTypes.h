#pragma once
// The building blocks with which a storable type declares its fields:
//
//   struct FileInfo {                                   // an embedded record
//       std::string url;
//       static auto SerialFields() { return std::tuple{serial::Field("url", &FileInfo::url)}; }
//   };
//   struct ImageInfo {                                  // a variant alternative: also has a name
//       static constexpr const char* kSerialName = "ImageInfo";
//       int32_t width = 0;
//       std::vector<FileInfo> files;
//       static auto SerialFields() {
//           return std::tuple{serial::Field("width", &ImageInfo::width),
//                             serial::Field("files", &ImageInfo::files, 2)};   // from version 2 on
//       }
//   };
//   class Asset : public serial::Referable<Asset> {     // an object type: stands in the object list
//   public:
//       static constexpr const char* kSerialName = "Asset";
//       serial::Variant<serial::Alternative<ImageInfo, 1>> info;
//       serial::Ref<Asset> next;                        // written as the target's id
//       static auto SerialFields() { ... }
//   };
//
// Field kinds: bool, int32_t, int64_t, uint32_t, uint64_t, float, double, std::string, enums
// described by an ADL function `serial::EnumDescription DescribeSerialEnum(E)`, std::vector of
// any kind, std::optional of any kind (written as null when absent), embedded records, Variant and
// Ref. An object type may set its own version range with `static constexpr int32_t kSerialFrom` and
// `kSerialTo` (default: every version).

#include <cstdint>
#include <utility>
#include <variant>

#include "foundation/serial/ErrorCode.h"

namespace talvo::serial {

template <class Owner, class Member>
struct Field {
    using MemberType = Member;
    constexpr Field(const char* fieldName, Member Owner::*fieldMember, int32_t fromVersion = 0,
                    int32_t toVersion = kNoEnd)
        : name(fieldName), member(fieldMember), from(fromVersion), to(toVersion) {}

    const char* name;
    Member Owner::*member;
    int32_t from;
    int32_t to;
};

// One alternative of a Variant: a record type with a name, and the versions in which the
// variant may hold it.
template <class T, int32_t From = 0, int32_t To = kNoEnd>
struct Alternative {
    using Type = T;
    static constexpr int32_t kFrom = From;
    static constexpr int32_t kTo = To;
};

// One of several record types, or nothing.
template <class... Alts>
class Variant {
public:
    using Storage = std::variant<std::monostate, typename Alts::Type...>;

    bool IsEmpty() const { return value_.index() == 0; }
    template <class T>
    bool Holds() const {
        return std::holds_alternative<T>(value_);
    }
    template <class T>
    T* Get() {
        return std::get_if<T>(&value_);
    }
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&value_);
    }
    template <class T>
    T& Emplace() {
        return value_.template emplace<T>();
    }
    template <class T>
    void Set(T value) {
        value_.template emplace<T>(std::move(value));
    }
    void Reset() { value_.template emplace<std::monostate>(); }

    bool operator==(const Variant&) const = default;

private:
    Storage value_;
};

// A link to another object of the graph; the document owns the target. A reference to be
// written must not be empty.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) : target_(target) {}  // NOLINT: a pointer converts on purpose

    T* Get() const { return target_; }
    void Set(T* target) { target_ = target; }
    T* operator->() const { return target_; }
    explicit operator bool() const { return target_ != nullptr; }

private:
    T* target_ = nullptr;
};

}  // namespace talvo::serial
