// Canvas objects in memory: the values of a new object of every kind, the common fields, the tag
// under which an object finds its style, colour filters and the open enums of this area.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "document/generated/Model.h"
#include "document/tinyzdom2/SumInitializer.h"
#include "document/tinyzdom2/VariantTag.h"

namespace talvo::tinyzdom2 {
namespace {

// The values of a value that differ from zero, false, empty, Nothing and the identity transform,
// as "name=value" words, records adding theirs under "name.". Every field must be absent.
class DefaultsText {
public:
    // Each call uses a fresh instance, so the words of nested values collect in one out_ only
    // through Fields, never across calls.
    template <class T>
    static std::string Of(const T& value) {
        DefaultsText text;
        text.Fields(value, "");
        return text.out_;
    }

    // The call operator lets DefaultsText act as the function object of a ConstSumVisitor, which
    // hands it the concrete variant.
    template <class V>
    std::string operator()(const V& variant) {
        return Of(variant);
    }

private:
    template <class T>
    void Fields(const T& value, const std::string& prefix) {
        // VisitFields passes each field's info, a kind tag and the field with its present flag;
        // the kind tag selects one of the Value overloads below.
        T::VisitFields(
            [&](const FieldInfo& info, auto kind, auto field) {
                // A new object must have no field present; a failure names the dotted path, such
                // as importedAsset.originalPdfAsset.pageNumber.
                EXPECT_FALSE(field.present) << prefix << info.name;
                Value(kind, field.value, prefix + info.name);
            },
            value);
    }

    template <class V>
    void Add(const std::string& name, const V& value) {
        std::ostringstream word;
        word << name << "=" << value;
        // Words are joined by single spaces with none leading: adding radius=30 and then
        // coverType=single gives "radius=30 coverType=single".
        out_ += (out_.empty() ? "" : " ") + word.str();
    }

    template <PrimitiveKind K, class V>
    void Value(kind::Primitive<K>, const V& v, const std::string& name) {
        // Numbers and bools are listed only when nonzero or true, so a default of 1 such as
        // pageNumber shows, while a default of 0 does not.
        if constexpr (K == PrimitiveKind::Int || K == PrimitiveKind::Double || K == PrimitiveKind::Bool) {
            if (v) {
                Add(name, v);
            }
        } else if constexpr (K == PrimitiveKind::String || K == PrimitiveKind::Token || K == PrimitiveKind::Ref) {
            if (!v.empty()) {
                Add(name, v);
            }
        } else if constexpr (K == PrimitiveKind::Transform2D) {
            // A transform counts as moved when it differs from x 0, y 0, scale 1 and rotation 0.
            if (v.x != 0 || v.y != 0 || v.scale != 1 || v.rotation != 0) {
                Add(name, "moved");
            }
        } else if constexpr (K == PrimitiveKind::Text) {
            // Text is always listed, with its paragraph count and width, which gives
            // "text.paragraphs=0 text.width=-1" for a new zText.
            Add(name + ".paragraphs", v.paragraphs.size());
            Add(name + ".width", v.width);
        } else {
            // Colours, points and rectangles are never listed; the static_assert stops this from
            // compiling if another primitive kind reaches here.
            static_assert(K == PrimitiveKind::Color || K == PrimitiveKind::Point || K == PrimitiveKind::Rectangle);
        }
    }
    template <class E>
    void Value(kind::Enum<E>, const E& v, const std::string& name) {
        // Enums are always listed by their text, so a field at its first value still shows, as
        // shapeType=oval does.
        Add(name, v.GetText());
    }
    template <class R>
    void Value(kind::Record<R>, const R& v, const std::string& name) {
        // Record fields join the same word list under a dotted prefix.
        Fields(v, name + ".");
    }
    template <class S>
    void Value(kind::Sum<S>, const UniquePtr<S>& v, const std::string& name) {
        // A sum is listed by its variant tag, or as null when the pointer is empty, as topic=null
        // in a new zTopicContainer.
        Add(name, v ? VariantTag(*v) : "null");
    }
    template <class K, class V>
    void Value(kind::Optional<K>, const Maybe<V>& v, const std::string& name) {
        // Only Just is listed; the value it holds is not walked.
        if (v) {
            Add(name, "Just");
        }
    }
    template <class K, class V>
    void Value(kind::List<K>, const std::vector<V>& v, const std::string& name) {
        // Lists are listed by their size, and only when not empty.
        if (!v.empty()) {
            Add(name, v.size());
        }
    }

    std::string out_;
};

std::string DefaultsOf(const ZObject& object) {
    DefaultsText text;
    // AcceptConst dispatches to the concrete variant, and GetResult returns the string that
    // DefaultsText's call operator produced for it.
    ZObject::ConstSumVisitor<DefaultsText> visitor(text);
    object.AcceptConst(visitor);
    return visitor.GetResult();
}

TEST(ObjectModelTest, NewObjectOfEveryKind) {
    const std::string children = "coverType=single";
    const std::string image = "imageScaleX=1 imageScaleY=1";
    const std::string pdf = image + " pageNumber=1";
    // The imported asset of zSlide holds two pdfAsset records, each adding the pdf defaults under
    // its own prefix; the leading space lets the text follow pdf.
    const std::string slideAsset = [&] {
        std::string text;
        for (const char* page : {"noBackgroundPdfAsset", "originalPdfAsset"}) {
            for (const char* field : {"imageScaleX=1", "imageScaleY=1", "pageNumber=1"}) {
                text += std::string(" importedAsset.") + page + "." + field;
            }
        }
        return text;
    }();
    // Entries follow the variant index order; the size check below ties their number to
    // kVariantCount.
    const std::string expected[] = {
        children,                     // zGroup
        children,                     // zBracketFrame
        "radius=30 " + children,      // zCircle
        children,                     // zCircleFrame
        children,                     // zInvisibleFrame
        "",                           // zZoomArea
        "shapeType=oval",             // zShape
        children,                     // zRectangleFrame
        children,                     // zSquare
        children,                     // zTriangle
        image,                        // zSwfGraphics
        pdf,                          // zPdf
        pdf,                          // zChartPdf
        image,                        // zImage
        "",                           // zPlaceholder
        "",                           // zLine
        "",                           // zArrow
        "text.paragraphs=0 text.width=-1",  // zText
        "",                           // zRichText
        "",                           // zVideo
        "",                           // zMarker
        "",                           // zPencil
        "topic=null",                 // zTopicContainer
        pdf + slideAsset,             // zSlide
        "",                           // zAnimatedImage
    };
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(ZObject::kVariantCount));
    for (int index = 0; index < ZObject::kVariantCount; ++index) {
        UniquePtr<ZObject> object = CreateZObjectByIndex(index);
        ASSERT_TRUE(object);
        EXPECT_EQ(DefaultsOf(*object), expected[index]) << ZObject::Tags()[index].tag;
        // Creating by tag must give the same defaults as creating by index for every kind.
        EXPECT_EQ(DefaultsOf(*ZObject::Create(ZObject::Tags()[index].tag)), expected[index]);
    }
    // An unknown tag still yields an object, one with no known fields to list.
    EXPECT_EQ(DefaultsOf(*ZObject::Create("zFuture")), "");
}

TEST(ObjectModelTest, CommonFieldsOfANewObject) {
    UniquePtr<ZObject> object = ZObject::Create("zText");
    const Transform2D& placement = object->GetLocalToWorld();
    EXPECT_EQ(placement.x, 0.0);
    EXPECT_EQ(placement.y, 0.0);
    EXPECT_EQ(placement.scale, 1.0);
    EXPECT_EQ(placement.rotation, 0.0);
    EXPECT_FALSE(object->IsLocalToWorldPresent());
    EXPECT_FALSE(object->GetGroupId().has_value());

    // Calling MutableId without writing through it is enough to mark Id present.
    object->MutableId();  // marks the field even without a change
    EXPECT_TRUE(object->IsIdPresent());
    EXPECT_EQ(object->GetId(), "");

    // The four numbers are taken as x, y, scale, rotation.
    object->SetLocalToWorld(1, 2, 3, 4);
    EXPECT_EQ(object->GetLocalToWorld().scale, 3.0);
    EXPECT_EQ(object->GetLocalToWorld().rotation, 4.0);
    EXPECT_TRUE(object->IsLocalToWorldPresent());
}

TEST(ObjectModelTest, StyleElementNameIsTheTag) {
    EXPECT_STREQ(VariantTag(*ZObject::Create("zRectangleFrame")), "zRectangleFrame");
    // Index 24 is the last entry of the expected list above, zAnimatedImage.
    EXPECT_STREQ(VariantTag(*CreateZObjectByIndex(24)), "zAnimatedImage");
    // Tags that match no variant, the empty one included, are kept and returned as given.
    EXPECT_STREQ(VariantTag(*ZObject::Create("zFuture")), "zFuture");
    EXPECT_STREQ(VariantTag(*ZObject::Create("")), "");
    EXPECT_STREQ(VariantTag(*ColorFilter::Create("SolidColorBlend")), "SolidColorBlend");
}

TEST(ObjectModelTest, ColorFilterFactories) {
    UniquePtr<ColorFilter> blend = ColorFilter::Create("solidColorBlend");
    // Kind 1 is the solid colour blend here, and the static_cast below relies on that check.
    ASSERT_EQ(blend->GetKind(), 1);
    const auto& solid = static_cast<const SolidColorBlend&>(*blend);
    EXPECT_EQ(solid.GetBlendAlpha(), 0.0);
    EXPECT_EQ(solid.GetBlendColor().red + solid.GetBlendColor().green + solid.GetBlendColor().blue, 0);
    EXPECT_FALSE(solid.IsBlendAlphaPresent() || solid.IsBlendColorPresent());

    // Tags are matched with case: the capitalised name is not solidColorBlend, so it becomes kind
    // 2, keeping its tag.
    UniquePtr<ColorFilter> unknown = ColorFilter::Create("SolidColorBlend");
    ASSERT_EQ(unknown->GetKind(), 2);
    EXPECT_STREQ(static_cast<const UnknownColorFilter&>(*unknown).GetTag(), "SolidColorBlend");
    EXPECT_EQ(ColorFilter::Create("noColorFilter")->GetKind(), 0);
    // Creating by index 2 gives null, while an unmatched tag given to Create gives kind 2.
    EXPECT_EQ(CreateColorFilterByIndex(2), nullptr);
}

TEST(ObjectModelTest, ShapeTypeTexts) {
    struct Case {
        const char* text;
        int32_t value;
        uint8_t version;
    };
    // A text matching no shape sets value 3 and version 2, and GetText returns the text as given,
    // so a differently cased name or the empty text survives.
    const Case cases[] = {{"oval", 0, 0}, {"rectangle", 1, 0}, {"triangle", 2, 0}, {"Oval", 3, 2}, {"", 3, 2}};
    for (const Case& c : cases) {
        // Each case starts from triangle, so a value left over from it would show.
        ShapeType shape(ShapeType::kTriangle);
        shape.SetFromText(c.text);
        EXPECT_EQ(shape.GetValue(), c.value) << c.text;
        EXPECT_STREQ(shape.GetText(), c.text);
        EXPECT_EQ(shape.GetVersion(), c.version) << c.text;
    }
}

TEST(ObjectModelTest, DefaultVariantsInsideObjects) {
    talvo root;
    root.MutableZObjects().push_back(nullptr);
    root.MutableZObjects().push_back(std::make_unique<ZTopicContainer>());
    // SumInitializer fills empty sum pointers, nested ones included, with kind 0, without marking
    // those fields present.
    SumInitializer().Walk(root);

    EXPECT_EQ(root.GetZObjects()[0]->GetKind(), 0);  // ZGroup
    const auto& container = static_cast<const ZTopicContainer&>(*root.GetZObjects()[1]);
    ASSERT_TRUE(container.GetTopic());
    EXPECT_EQ(container.GetTopic()->GetKind(), 0);  // Page
    EXPECT_FALSE(container.IsTopicPresent());
}

}  // namespace
}  // namespace talvo::tinyzdom2
