#pragma once
// Element names formed from schema names. Each is made once per type, on first use.

#include <string>

namespace talvo::tinyzdom2 {

// A copy with the first byte lowered or raised (ASCII only, as the C locale does).
std::string LowerFirst(const char* text);
std::string UpperFirst(const char* text);

// The element name of a record, sum or enum type: its type name with the first letter lowered.
template <class T>
const std::string& ElementName() {
    static const std::string name = LowerFirst(T::TypeName());
    return name;
}

// The "type" of an xEnum inside an x-form subtree: the type name with the first letter raised.
template <class E>
const std::string& UpperTypeName() {
    static const std::string name = UpperFirst(E::TypeName());
    return name;
}

}  // namespace talvo::tinyzdom2
