#pragma once
// Bit-flag sets as scoped enums: TALVO_ENUM_FLAGS(Type) after an `enum class Type` of single-bit
// enumerators gives it |, &, ^, ~, |= and &=, and HasFlag(set, flag) tests one. Where a set travels as a
// plain integer (a file field, a GPU-side word) convert at that boundary with ToBits / FromBits.

#include <type_traits>

namespace talvo {

template <class E>
constexpr std::underlying_type_t<E> ToBits(E flags) {
    return static_cast<std::underlying_type_t<E>>(flags);
}

template <class E>
constexpr E FromBits(std::underlying_type_t<E> bits) {
    return static_cast<E>(bits);
}

template <class E>
constexpr bool HasFlag(E set, E flag) {
    return (ToBits(set) & ToBits(flag)) == ToBits(flag) && ToBits(flag) != 0;
}

template <class E>
constexpr bool HasAnyFlag(E set, E flags) {
    return (ToBits(set) & ToBits(flags)) != 0;
}

}  // namespace talvo

// Write it at namespace scope, in the enum's own namespace (after the class for a nested enum), so that
// argument-dependent lookup finds the operators.
#define TALVO_ENUM_FLAGS(Type)                                                                       \
    [[maybe_unused]] constexpr Type operator|(Type a, Type b) {                                     \
        return static_cast<Type>(::talvo::ToBits(a) | ::talvo::ToBits(b));                           \
    }                                                                                                \
    [[maybe_unused]] constexpr Type operator&(Type a, Type b) {                                     \
        return static_cast<Type>(::talvo::ToBits(a) & ::talvo::ToBits(b));                           \
    }                                                                                                \
    [[maybe_unused]] constexpr Type operator^(Type a, Type b) {                                     \
        return static_cast<Type>(::talvo::ToBits(a) ^ ::talvo::ToBits(b));                           \
    }                                                                                                \
    [[maybe_unused]] constexpr Type operator~(Type a) {                                             \
        return static_cast<Type>(~::talvo::ToBits(a));                                               \
    }                                                                                                \
    [[maybe_unused]] constexpr Type& operator|=(Type& a, Type b) { return a = a | b; }              \
    [[maybe_unused]] constexpr Type& operator&=(Type& a, Type b) { return a = a & b; }              \
    [[maybe_unused]] constexpr Type& operator^=(Type& a, Type b) { return a = a ^ b; }
