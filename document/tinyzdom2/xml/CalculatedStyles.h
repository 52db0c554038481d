#pragma once
// The calculated-styles export: for every styled element of a document (canvas objects,
// background layers, the background and the overview records), the style the cascade gives it,
// written as one "calculatedStyle" element with its id, element name and sorted classes around
// the fully resolved "styleBlock".

#include <string>
#include <type_traits>
#include <vector>

#include "document/generated/Model.h"
#include "document/style/StyleLookup.h"
#include "document/style/StyleSheet.h"

namespace tinyxml2 {
class XMLNode;
}

namespace talvo {
class Stream;
}

namespace talvo::tinyzdom2::xml {

// The walk of the export: every field of every value in field-table order, collecting the style
// of each styled element, with all its properties resolved, before descending into its fields.
class CollectStyles {
public:
    CollectStyles(const StyleSheet& sheet, std::vector<ElementStyle>& styles) : sheet_(sheet), styles_(styles) {}

    template <class T>
    void Walk(const T& value) {
        T::VisitFields([&](const FieldInfo&, auto kind, auto field) { Visit(kind, field.value); }, value);
    }

    // The visit of every variant of every sum.
    template <class V>
    void operator()(const V& variant) {
        using S = typename V::SumType;
        if constexpr (std::is_same_v<S, ZObject> || std::is_same_v<S, BackgroundLayer>) {
            Collect(GetStyle(variant, sheet_));
        }
        Walk(variant);
    }

private:
    void Collect(const ElementStyle& style) {
        style.ResolveAll();
        styles_.push_back(style);
    }

    template <PrimitiveKind K, class V>
    void Visit(kind::Primitive<K>, const V&) {}

    template <class E>
    void Visit(kind::Enum<E>, const E&) {}

    template <class R>
    void Visit(kind::Record<R>, const R& record) {
        if constexpr (std::is_same_v<R, background> || std::is_same_v<R, overview>) {
            Collect(GetStyle(record, sheet_));
        }
        Walk(record);
    }

    template <class S>
    void Visit(kind::Sum<S>, const UniquePtr<S>& sum) {
        if (sum) {
            typename S::template VoidConstSumVisitor<CollectStyles> visitor(*this);
            sum->AcceptConst(visitor);
        }
    }

    template <class K, class V>
    void Visit(kind::Optional<K>, const Maybe<V>& maybe) {
        if (maybe) {
            Visit(K{}, *maybe);
        }
    }

    template <class K, class V>
    void Visit(kind::List<K>, const std::vector<V>& list) {
        for (const V& item : list) {
            Visit(K{}, item);
        }
    }

    const StyleSheet& sheet_;
    std::vector<ElementStyle>& styles_;
};

// The styles of every styled element of the document, in the order the walk meets them.
std::vector<ElementStyle> CollectStyleList(const talvo& root, const StyleSheet& sheet);

// Appends "calculatedStyles" as the last child of `parent`.
void WriteCalculatedStyles(const talvo& root, tinyxml2::XMLNode* parent);

// The export as a document of its own, printed as the document writer prints.
[[nodiscard]] bool WriteCalculatedStylesToString(const talvo& root, std::string& out);
[[nodiscard]] bool WriteCalculatedStylesToStream(const talvo& root, Stream& stream);

}  // namespace talvo::tinyzdom2::xml
