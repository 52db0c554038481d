#pragma once
// Base classes and holders shared by every generated type.

#include <memory>
#include <optional>
#include <string>

namespace talvo::tinyzdom2 {

// An owning pointer to one variant of a sum; null means no variant is held.
template <class T>
using UniquePtr = std::unique_ptr<T>;

// An optional value: assigning an empty one empties the target, the source keeps its flag.
template <class T>
using Maybe = std::optional<T>;

// Common base of every generated record and sum.
class FieldContainer {};

// Base of every sum base class.
class BasicSum : public FieldContainer {};

// Second base of every Unknown<Sum> variant: the constructor tag as it was read.
class BasicUnknownConstructor {
public:
    const char* GetTag() const { return tag_.c_str(); }
    void SetTag(const char* tag) { tag_ = tag; }

private:
    std::string tag_;
};

}  // namespace talvo::tinyzdom2
