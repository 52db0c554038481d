// Property: a model without unknown items, empty sums or unreadable values reads back from its
// own text with the same fields present and the same values.

#include <gtest/gtest.h>

#include <string>

#include "document/generated/Model.h"
#include "document/tests/RandomModel.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::tinyzdom2 {
namespace {

TEST(RoundTripTest, RandomDocumentsReadBackUnchanged) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        talvo original;
        testing::RandomModel(seed).Fill(original);
        std::string text;
        ASSERT_TRUE(xml::WriteDocumentToString(original, text)) << "seed " << seed;

        talvo back;
        DeserializeResult result = xml::ReadDocumentFromString(text, back);
        ASSERT_FALSE(result.Failed()) << "seed " << seed << ": " << result.Message() << "\n" << text;
        EXPECT_EQ(DeepComparer::FirstDifference(original, back), "") << "seed " << seed << "\n" << text;

        std::string again;
        ASSERT_TRUE(xml::WriteDocumentToString(back, again));
        EXPECT_EQ(again, text) << "seed " << seed;
    }
}

}  // namespace
}  // namespace talvo::tinyzdom2
