/*
 * Produces random instances of the generated model for round-trip tests from a seeded mt19937, so
 * one seed always reproduces the same value. Fill walks a record's fields through VisitFields and
 * picks a Random overload by each field's kind tag; records recurse into Fill, and sums create a
 * variant and visit it with this object, whose operator() fills it in turn. depth_ counts nested
 * Fill calls, and once it reaches maxDepth_ only required fields are filled and lists come out
 * empty. Text for attributes may carry carriage returns, while span text never does.
 */
#pragma once
// Random values of the generated model for round-trip properties: every required field is
// present, the other fields are present by chance, sums hold known variants and enums known
// values. Every value produced has an exact text form (no unknown items, no empty sums, no point
// at positive infinity, no characters that XML cannot carry), so it must read back unchanged.

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"

namespace talvo::tinyzdom2::testing {

class RandomModel {
public:
    // maxDepth bounds the Fill nesting at which optional fields and list items may appear; with
    // the default 5, only records at depths 1 to 4 can get them.
    explicit RandomModel(uint32_t seed, int maxDepth = 5) : random_(seed), maxDepth_(maxDepth) {}

    template <class T>
    void Fill(T& value) {
        // Raised before the fields are visited, so a record's fields see its own level and the top
        // record runs at depth 1.
        ++depth_;
        T::VisitFields(
            [this](const FieldInfo& info, auto kind, auto field) {
                // Required fields are always filled; the others are filled with probability 0.6,
                // or never once depth_ has reached maxDepth_. Only filled fields get present set,
                // so skipped ones keep their defaults and stay absent.
                if (info.required || Chance(depth_ < maxDepth_ ? 0.6 : 0.0)) {
                    Random(kind, field.value);
                    field.present = true;
                }
            },
            value);
        --depth_;
    }

    // The visit of a freshly created variant.
    template <class V>
    void operator()(V& variant) {
        // Reached through the sum's void visitor with the concrete variant, so a variant's fields
        // are filled like any record's and count toward depth.
        Fill(variant);
    }

    // Joins zero to six pieces drawn uniformly from kPieces, so an empty string is a possible
    // result; with forAttribute each piece may be followed by a carriage return with probability
    // 0.05.
    std::string RandomText(bool forAttribute) {
        // XML specials, quotes, white space, multi-byte UTF-8, C1 controls (escaped on writing).
        static const char* const kPieces[] = {"a", "Z", "0", " ", "<", ">", "&", "\"", "'", "]]>", "\t",
                                              "\n", ".", "#", "*", "\xC3\xA9", "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80", "\xC2\x85", "\xC2\x90", "\x7F", "&amp;"};
        std::string text;
        const int length = Uniform(0, 6);
        for (int i = 0; i < length; ++i) {
            // The sizeof division gives the number of pieces, so the upper bound is always the
            // last index and a new piece needs no other change.
            const char* piece = kPieces[Uniform(0, sizeof kPieces / sizeof kPieces[0] - 1)];
            // Attribute values carry carriage returns as references; CDATA sections do not.
            text += piece;
            if (forAttribute && Chance(0.05)) {
                text += "\r";
            }
        }
        return text;
    }

private:
    // The draw lies in [0, 1), so Chance(0.0) is never true and Chance(1.0) always is.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    // Both bounds are inclusive, as with any std::uniform_int_distribution.
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Half the time returns an entry of kSpecial; otherwise it reinterprets 64 random bits as a
    // double and retries until the value is finite, so that branch can give subnormals and
    // negative zero but never NaN or an infinity.
    double RandomDouble(bool allowPositiveInfinity) {
        static const double kSpecial[] = {0.0, -0.0, 1.0, -2.5, 30.0, 0.1, 1e-320, 1.7976931348623157e308,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::infinity()};
        if (Chance(0.5)) {
            // Positive infinity is the last entry, so dropping one from the count removes just
            // that value, while NaN and negative infinity can still be drawn.
            const int count = sizeof kSpecial / sizeof kSpecial[0] - (allowPositiveInfinity ? 0 : 1);
            return kSpecial[Uniform(0, count - 1)];
        }
        for (;;) {
            uint64_t bits = std::uniform_int_distribution<uint64_t>()(random_);
            double d;
            static_assert(sizeof d == sizeof bits);
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d)) {
                return d;
            }
        }
    }

    // Zero to two items below the depth limit and none at it, which keeps lists from adding deeper
    // records once maxDepth_ is reached.
    int ListSize() { return depth_ < maxDepth_ ? Uniform(0, 2) : 0; }

    void Random(kind::Int, int32_t& v) {
        // The minimum int32 is given a fixed 20 percent share because a uniform draw over the
        // whole range almost never produces it.
        v = Chance(0.2) ? std::numeric_limits<int32_t>::min() : std::uniform_int_distribution<int32_t>()(random_);
    }
    void Random(kind::Bool, bool& v) { v = Chance(0.5); }
    void Random(kind::Double, double& v) { v = RandomDouble(true); }
    // String, token and reference fields all take attribute text, so any of them may hold carriage
    // returns.
    void Random(kind::String, std::string& v) { v = RandomText(true); }
    void Random(kind::Token, std::string& v) { v = RandomText(true); }
    void Random(kind::Ref, std::string& v) { v = RandomText(true); }
    void Random(kind::ColorValue, Color& v) {
        v = Color{static_cast<uint8_t>(Uniform(0, 255)), static_cast<uint8_t>(Uniform(0, 255)),
                  static_cast<uint8_t>(Uniform(0, 255))};
    }
    void Random(kind::PointValue, Point& v) { v = Point{RandomDouble(false), RandomDouble(false)}; }
    void Random(kind::RectangleValue, Rectangle& v) {
        v = Rectangle{RandomDouble(true), RandomDouble(true), RandomDouble(true), RandomDouble(true)};
    }
    void Random(kind::Transform2DValue, Transform2D& v) {
        v = Transform2D{RandomDouble(true), RandomDouble(true), RandomDouble(true), RandomDouble(true)};
    }
    void Random(kind::SimpleSelectorValue, SimpleSelector& v) {
        // Type-based selectors always use this one name, while ids and classes get random text.
        std::string name = "zText";
        switch (Uniform(0, 4)) {
            // The five forms are equally likely; case 0 is a default-constructed selector.
            case 0: v = SimpleSelector(); break;
            case 1: v = SimpleSelector::MakeId(RandomText(true)); break;
            case 2: v = SimpleSelector::MakeClass(RandomText(true)); break;
            case 3: v = SimpleSelector::MakeType(name); break;
            default: v = SimpleSelector::MakeTypeAndClass(name, RandomText(true)); break;
        }
    }
    void Random(kind::TextValue, Text& v) {
        v = Text();
        v.width = RandomDouble(true);
        // The paragraph count follows ListSize, so text at the depth limit keeps its width but has
        // no paragraphs; spans per paragraph are drawn from zero to two whatever the depth.
        for (int p = ListSize(); p > 0; --p) {
            TextParagraph paragraph;
            paragraph.align = Uniform(0, 3);
            paragraph.listType = Uniform(0, 1);
            Random(kind::Int(), paragraph.indent);
            for (int s = Uniform(0, 2); s > 0; --s) {
                TextSpan span;
                // Span text is drawn without carriage returns, in line with the rule noted in
                // RandomText.
                span.text = RandomText(false);
                // Each flag is drawn on its own and the matching value is set only when the flag
                // is on, so members without a flag keep their defaults.
                span.hasColor = Chance(0.5);
                span.hasFont = Chance(0.5);
                span.hasSize = Chance(0.5);
                span.hasWeight = Chance(0.5);
                span.hasStyle = Chance(0.5);
                span.hasUnderline = Chance(0.5);
                if (span.hasColor) Random(kind::ColorValue(), span.color);
                if (span.hasFont) span.font = RandomText(true);
                if (span.hasSize) span.size = RandomDouble(true);
                if (span.hasWeight) span.weight = Uniform(0, 1);
                if (span.hasStyle) span.style = Uniform(0, 1);
                if (span.hasUnderline) span.underline = Chance(0.5);
                paragraph.spans.push_back(std::move(span));
            }
            v.paragraphs.push_back(std::move(paragraph));
        }
    }
    template <class E>
    void Random(kind::Enum<E>, E& v) {
        // Only indexes 0 to kCount - 1 are drawn, so every enum holds a known value.
        v.SetValue(Uniform(0, E::kCount - 1));
    }
    template <class R>
    void Random(kind::Record<R>, R& v) {
        Fill(v);
    }
    template <class S>
    void Random(kind::Sum<S>, UniquePtr<S>& v) {
        // A known variant is chosen uniformly; visiting it with a visitor wrapped around this
        // object then fills its fields through operator().
        v = S::CreateByIndex(Uniform(0, S::kVariantCount - 1));
        typename S::template VoidSumVisitor<RandomModel> visitor(*this);
        v->Accept(visitor);
    }
    template <class K, class V>
    void Random(kind::Optional<K>, Maybe<V>& v) {
        // Left empty with probability 0.3; otherwise a default value is filled through the inner
        // kind's overload and moved in.
        if (Chance(0.3)) {
            v.reset();
        } else {
            V value{};
            Random(K{}, value);
            v = std::move(value);
        }
    }
    template <class K, class V>
    void Random(kind::List<K>, std::vector<V>& v) {
        // Cleared first so nothing from an earlier fill survives into the new list.
        v.clear();
        for (int n = ListSize(); n > 0; --n) {
            V item{};
            Random(K{}, item);
            v.push_back(std::move(item));
        }
    }

    // Shared by every draw, so for a given seed the result depends on the exact order of calls.
    std::mt19937 random_;
    int maxDepth_;
    // Current Fill nesting; it returns to zero after each top-level Fill.
    int depth_ = 0;
};

}  // namespace talvo::tinyzdom2::testing
