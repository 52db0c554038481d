/*
 * Checks FontFaceId's text form in both directions, and that its hash is FNV-1a of the family
 * combined with the weight and then the style.
 */
#include "text/fonts/FontFaceId.h"

#include <gtest/gtest.h>

#include "text/fonts/Fnv1a.h"

namespace talvo::text {
namespace {

TEST(FontFaceIdTest, TextFormRoundTripsAndPrintsUnknownValuesAsNormal) {
    EXPECT_EQ(FontFaceId("Arimo", 1, 0).ToString(), "Arimo:bold:normal");
    EXPECT_EQ(FontFaceId("Georgia", 1, 1).ToString(), "Georgia:bold:italic");
    EXPECT_EQ(FontFaceId("Arimo", 2, 5).ToString(), "Arimo:normal:normal");

    struct Case {
        const char* text;
        FontFaceId expected;
    };
    const Case cases[] = {
        {"Arimo", FontFaceId("Arimo", 0, 0)},
        {"", FontFaceId("", 0, 0)},
        {"Arimo:bold:italic", FontFaceId("Arimo", 1, 1)},
        {"Arimo::italic", FontFaceId("Arimo", 0, 1)},
        {"Arimo:Bold", FontFaceId("Arimo", 0, 0)},
        {"a:b:c:d", FontFaceId("a", 0, 0)},
    };
    // Missing parts and unknown or differently cased names read as 0, and fields past the third
    // are ignored.
    for (const Case& c : cases) EXPECT_EQ(FontFaceId::FromString(c.text), c.expected) << c.text;
}

TEST(FontFaceIdTest, HashCombinesFamilyWeightAndStyle) {
    // 5 is the byte length of Arimo; no terminator is hashed.
    const uint32_t family = Fnv1a(reinterpret_cast<const unsigned char*>("Arimo"), 5);
    const uint32_t expected = HashCombine(HashCombine(family, Fnv1aWord(1)), Fnv1aWord(0));
    EXPECT_EQ(FontFaceId("Arimo", 1, 0).Hash(), expected);
    // An empty family starts from the offset basis, which is FNV-1a's value for zero bytes.
    EXPECT_EQ(FontFaceId("", 0, 0).Hash(), HashCombine(HashCombine(kFnv1aOffsetBasis, Fnv1aWord(0)), Fnv1aWord(0)));
    // FNV-1a's published value for "a".
    EXPECT_EQ(Fnv1a(reinterpret_cast<const unsigned char*>("a"), 1), 0xE40C292Cu);
}

}  // namespace
}  // namespace talvo::text
