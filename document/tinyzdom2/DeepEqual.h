/*
 * Compares two values field by field and reports the path of the first place they differ.
 * FirstDifference makes a fresh comparer and hands both values to Fields. Fields pairs up fields
 * through the generated VisitFields and pushes each field name onto path_. The Value overloads
 * then pick a comparison by the kind tag. Sum values go through the sum's visitor, with variantA_
 * holding a's variant so that operator() can reach it. The first call to Differ fixes difference_,
 * and after that every further comparison returns early.
 */
#pragma once
// Compares two values of the generated model field by field: presence flags, values, variants
// and the tags of unknown variants. Doubles compare by value, with every NaN equal to every NaN
// and 0 unequal to -0, so a value equals itself after a write and a read.

#include <cmath>
#include <string>
#include <type_traits>

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"

namespace talvo::tinyzdom2 {

class DeepComparer {
public:
    // The path of the first difference ("zObjects[2].localToWorld"), empty when equal.
    template <class T>
    static std::string FirstDifference(const T& a, const T& b) {
        // A new comparer for each call, so path_ and difference_ start empty.
        DeepComparer comparer;
        comparer.Fields(a, b);
        return comparer.difference_;
    }

    // The visit of b's variant, with a of the same kind.
    template <class V>
    void operator()(const V& b) {
        // The downcast relies on Value having already checked that both variants report the same
        // GetKind.
        const V& a = static_cast<const V&>(*variantA_);
        // Unknown variants share one class but may carry different tags, so the tags are compared
        // before any field.
        if constexpr (std::is_base_of_v<BasicUnknownConstructor, V>) {
            if (std::string(a.GetTag()) != b.GetTag()) {
                Differ("<tag>");
                return;
            }
        }
        Fields(a, b);
    }

private:
    template <class T>
    void Fields(const T& a, const T& b) {
        T::VisitFields(
            [this](const FieldInfo& info, auto kind, auto fieldA, auto fieldB) {
                // VisitFields still calls this lambda for the remaining fields, so once a
                // difference is recorded they are skipped here.
                if (!difference_.empty()) {
                    return;
                }
                path_.push_back(std::string(info.name));
                // When only one side has the field, its values are not compared.
                if (fieldA.present != fieldB.present) {
                    Differ("<present>");
                } else {
                    Value(kind, fieldA.value, fieldB.value);
                }
                // Popping keeps path_ the same depth as the field nesting.
                path_.pop_back();
            },
            a, b);
    }

    // Joins the path parts with '.', but index parts join with no dot. For example, ["zObjects",
    // "[2]", "localToWorld"] with "<value>" becomes "zObjects[2].localToWorld <value>".
    void Differ(const char* what) {
        if (!difference_.empty()) {
            return;
        }
        for (const std::string& part : path_) {
            if (!difference_.empty() && part[0] != '[') {
                difference_ += '.';
            }
            difference_ += part;
        }
        difference_ += difference_.empty() ? what : std::string(" ") + what;
    }

    // For example, Same(0.0, -0.0) is false because the sign bits differ even though == holds.
    static bool Same(double a, double b) {
        if (std::isnan(a) || std::isnan(b)) {
            return std::isnan(a) && std::isnan(b);
        }
        return a == b && std::signbit(a) == std::signbit(b);
    }
    static bool Same(const Color& a, const Color& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
    static bool Same(const Point& a, const Point& b) { return Same(a.x, b.x) && Same(a.y, b.y); }
    static bool Same(const Rectangle& a, const Rectangle& b) {
        return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.w, b.w) && Same(a.h, b.h);
    }
    static bool Same(const Transform2D& a, const Transform2D& b) {
        return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.scale, b.scale) && Same(a.rotation, b.rotation);
    }
    static bool Same(const SimpleSelector& a, const SimpleSelector& b) {
        return a.kind == b.kind && a.id == b.id && a.type == b.type && a.className == b.className;
    }
    static bool Same(const TextSpan& a, const TextSpan& b) {
        return a.text == b.text && a.font == b.font && a.weight == b.weight && a.style == b.style &&
               Same(a.color, b.color) && Same(a.size, b.size) && a.underline == b.underline &&
               a.hasColor == b.hasColor && a.hasFont == b.hasFont && a.hasSize == b.hasSize &&
               a.hasWeight == b.hasWeight && a.hasStyle == b.hasStyle && a.hasUnderline == b.hasUnderline;
    }
    // Compares width first, then the paragraph count, then each paragraph's attributes and its
    // spans in order.
    static bool Same(const Text& a, const Text& b) {
        if (!Same(a.width, b.width) || a.paragraphs.size() != b.paragraphs.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.paragraphs.size(); ++i) {
            const TextParagraph& pa = a.paragraphs[i];
            const TextParagraph& pb = b.paragraphs[i];
            if (pa.align != pb.align || pa.listType != pb.listType || pa.indent != pb.indent ||
                pa.spans.size() != pb.spans.size()) {
                return false;
            }
            for (std::size_t j = 0; j < pa.spans.size(); ++j) {
                if (!Same(pa.spans[j], pb.spans[j])) {
                    return false;
                }
            }
        }
        return true;
    }
    // The fallback for int, bool and the string kinds. The non-template overloads above are
    // preferred when the types match exactly.
    template <class V>
    static bool Same(const V& a, const V& b) {
        return a == b;
    }

    template <PrimitiveKind K>
    void Value(kind::Primitive<K>, const PrimitiveValue<K>& a, const PrimitiveValue<K>& b) {
        if (!Same(a, b)) {
            Differ("<value>");
        }
    }
    template <class E>
    void Value(kind::Enum<E>, const E& a, const E& b) {
        // Every unknown value has the number kCount, so two unknown values differ only by their
        // text.
        if (a.GetValue() != b.GetValue() || std::string(a.GetText()) != b.GetText()) {
            Differ("<enum>");
        }
    }
    template <class R>
    void Value(kind::Record<R>, const R& a, const R& b) {
        Fields(a, b);
    }
    template <class S>
    void Value(kind::Sum<S>, const UniquePtr<S>& a, const UniquePtr<S>& b) {
        // Two nulls are equal. A single null records "<null>".
        if (!a || !b) {
            if (!a != !b) {
                Differ("<null>");
            }
            return;
        }
        if (a->GetKind() != b->GetKind()) {
            Differ("<kind>");
            return;
        }
        // A sum nested inside this variant's fields overwrites variantA_ during the visit, so it
        // is saved and restored.
        const BasicSum* saved = variantA_;
        variantA_ = a.get();
        // The visitor calls operator() with b's concrete variant type.
        typename S::template VoidConstSumVisitor<DeepComparer> visitor(*this);
        b->AcceptConst(visitor);
        variantA_ = saved;
    }
    template <class K, class V>
    void Value(kind::Optional<K>, const Maybe<V>& a, const Maybe<V>& b) {
        if (a.has_value() != b.has_value()) {
            Differ("<maybe>");
        } else if (a) {
            // K{} is an empty tag that selects the overload for the inner kind.
            Value(K{}, *a, *b);
        }
    }
    template <class K, class V>
    void Value(kind::List<K>, const std::vector<V>& a, const std::vector<V>& b) {
        if (a.size() != b.size()) {
            Differ("<size>");
            return;
        }
        // Stops at the first element that differs.
        for (std::size_t i = 0; i < a.size() && difference_.empty(); ++i) {
            std::string index = std::to_string(i);
            // Builds the index part, for example i = 2 gives "[2]".
            path_.push_back(index.insert(0, 1, '[').append(1, ']'));
            Value(K{}, a[i], b[i]);
            path_.pop_back();
        }
    }

    const BasicSum* variantA_ = nullptr;
    std::vector<std::string> path_;
    std::string difference_;
};

// True exactly when no difference path was produced.
template <class T>
bool DeepEqual(const T& a, const T& b) {
    return DeepComparer::FirstDifference(a, b).empty();
}

}  // namespace talvo::tinyzdom2
