#pragma once
// Value kinds of schema fields. The generated field visitors pass one kind tag per field, so the
// codec, the default-variant walk and the comparisons dispatch on the kind at compile time; the
// tag also separates string, token and ref, which share std::string in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "document/tinyzdom2/Sum.h"
#include "document/tinyzdom2/Values.h"

namespace talvo::tinyzdom2 {

enum class PrimitiveKind {
    Int,
    Bool,
    Double,
    String,
    Token,
    Ref,
    Color,
    Point,
    Rectangle,
    Transform2D,
    Text,
    SimpleSelector,
};

template <PrimitiveKind K> struct PrimitiveType;
template <> struct PrimitiveType<PrimitiveKind::Int> { using Type = int32_t; };
template <> struct PrimitiveType<PrimitiveKind::Bool> { using Type = bool; };
template <> struct PrimitiveType<PrimitiveKind::Double> { using Type = double; };
template <> struct PrimitiveType<PrimitiveKind::String> { using Type = std::string; };
template <> struct PrimitiveType<PrimitiveKind::Token> { using Type = std::string; };
template <> struct PrimitiveType<PrimitiveKind::Ref> { using Type = std::string; };
template <> struct PrimitiveType<PrimitiveKind::Color> { using Type = tinyzdom2::Color; };
template <> struct PrimitiveType<PrimitiveKind::Point> { using Type = tinyzdom2::Point; };
template <> struct PrimitiveType<PrimitiveKind::Rectangle> { using Type = tinyzdom2::Rectangle; };
template <> struct PrimitiveType<PrimitiveKind::Transform2D> { using Type = tinyzdom2::Transform2D; };
template <> struct PrimitiveType<PrimitiveKind::Text> { using Type = tinyzdom2::Text; };
template <> struct PrimitiveType<PrimitiveKind::SimpleSelector> { using Type = tinyzdom2::SimpleSelector; };

template <PrimitiveKind K>
using PrimitiveValue = typename PrimitiveType<K>::Type;

// Element names of one primitive value, plain form and x-form.
const char* PrimitiveName(PrimitiveKind kind);
const char* PrimitiveXName(PrimitiveKind kind);

namespace kind {

template <PrimitiveKind K>
struct Primitive {
    using Value = PrimitiveValue<K>;
    static constexpr PrimitiveKind kKind = K;
};
using Int = Primitive<PrimitiveKind::Int>;
using Bool = Primitive<PrimitiveKind::Bool>;
using Double = Primitive<PrimitiveKind::Double>;
using String = Primitive<PrimitiveKind::String>;
using Token = Primitive<PrimitiveKind::Token>;
using Ref = Primitive<PrimitiveKind::Ref>;
using ColorValue = Primitive<PrimitiveKind::Color>;
using PointValue = Primitive<PrimitiveKind::Point>;
using RectangleValue = Primitive<PrimitiveKind::Rectangle>;
using Transform2DValue = Primitive<PrimitiveKind::Transform2D>;
using TextValue = Primitive<PrimitiveKind::Text>;
using SimpleSelectorValue = Primitive<PrimitiveKind::SimpleSelector>;

template <class R>
struct Record {
    using Value = R;
};
template <class E>
struct Enum {
    using Value = E;
};
template <class S>
struct Sum {
    using Value = UniquePtr<S>;
};
template <class K>
struct Optional {
    using Value = Maybe<typename K::Value>;
};
template <class K>
struct List {
    using Value = std::vector<typename K::Value>;
};

}  // namespace kind

// What a field visitor receives for one field of each visited object.
template <class V, class P>
struct FieldRef {
    V& value;
    P& present;
};

template <class V, class P>
FieldRef<V, P> MakeFieldRef(V& value, P& present) {
    return FieldRef<V, P>{value, present};
}

}  // namespace talvo::tinyzdom2
