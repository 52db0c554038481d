/*
 * Checks three font pieces: FaceHandle words, text forms, order and hashes; GlyphOutline bounds
 * and replay through a visitor; and lookup of legacy metrics by file name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "text/fonts/FaceHandle.h"
#include "text/fonts/Fnv1a.h"
#include "text/fonts/GlyphOutline.h"
#include "text/fonts/LegacyFontMetrics.h"

namespace talvo::text {
namespace {

template <class T>
std::string Print(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(FaceHandleTest, KindsIndicesAndTextForms) {
    const FaceHandle user = FaceHandle::UserFont(0x12345678);
    // The expectations keep the low 28 bits and put 3 in the top nibble; the printed index is
    // those low bits in decimal, so 0x02345678 gives 36984440.
    EXPECT_EQ(user.GetWord(), 0x32345678u);
    EXPECT_EQ(Print(user), "UserFont_36984440");
    EXPECT_TRUE(user.IsUserFont());
    EXPECT_EQ(Print(FaceHandle::Default()), "DefaultFont");
    EXPECT_EQ(FaceHandle::Default().GetWord(), 0x10000000u);
    EXPECT_EQ(Print(FaceHandle()), "InvalidFont");
    EXPECT_FALSE(FaceHandle().IsValid());
    EXPECT_EQ(Print(FaceHandle::GlyphMap(1)), "GlyphMap_1");
    // A top nibble of 5 prints like the plain word 7: an underscore and the index.
    EXPECT_EQ(Print(FaceHandle(0x50000007)), "_7");
    EXPECT_EQ(Print(FaceHandle(7)), "_7");
    EXPECT_EQ(Print(GlyphKey(FaceHandle::UserFont(0), 36)), "UserFont_0[36]");

    // Numeric order on the whole word: default < glyph map < user.
    EXPECT_LT(FaceHandle::Default(), FaceHandle::GlyphMap(0x0FFFFFFF));
    EXPECT_LT(FaceHandle::GlyphMap(0x0FFFFFFF), FaceHandle::UserFont(0));
    // The face is compared before the glyph index, so glyph 900 of face 1 sorts before glyph 1 of
    // face 2.
    EXPECT_LT(GlyphKey(FaceHandle::UserFont(1), 900), GlyphKey(FaceHandle::UserFont(2), 1));
    EXPECT_LT(GlyphKey(FaceHandle::UserFont(1), 1), GlyphKey(FaceHandle::UserFont(1), 2));
}

TEST(FaceHandleTest, HashesAreFnv1aOfTheWordsCombined) {
    // These are the bytes of 0x10000000, lowest first, so the hash runs over the word in
    // little-endian order.
    const unsigned char defaultBytes[4] = {0x00, 0x00, 0x00, 0x10};
    const uint32_t h = Fnv1a(defaultBytes, 4);
    EXPECT_EQ(FaceHandle::Default().Hash(), h);
    const unsigned char glyphBytes[4] = {36, 0, 0, 0};
    const uint32_t g = Fnv1a(glyphBytes, 4);
    // The expected value spells out the combine step of the face hash h with the glyph hash g.
    EXPECT_EQ(GlyphKey(FaceHandle::Default(), 36).Hash(), h ^ (g + 0x9E3779B9u + (h << 6) + (h >> 2)));
}

// Records every call as text.
class CallRecorder final : public IGlyphOutlineVisitor {
public:
    // Doubles stream with default formatting, so 1.0 prints as 1.
    void MoveTo(double x, double y) override { calls << "M" << x << "," << y << " "; }
    void LineTo(double x, double y) override { calls << "L" << x << "," << y << " "; }
    void QuadTo(double cx, double cy, double x, double y) override {
        calls << "Q" << cx << "," << cy << "," << x << "," << y << " ";
    }
    void CubicTo(double a, double b, double c, double d, double x, double y) override {
        calls << "C" << a << "," << b << "," << c << "," << d << "," << x << "," << y << " ";
    }
    std::ostringstream calls;
};

TEST(GlyphOutlineTest, BoundsAreExactForCurves) {
    GlyphOutline empty;
    EXPECT_TRUE(empty.GetBounds().IsEmpty());

    // A quadratic from (0,0) over (5,10) to (10,0) peaks at y = 5; its control point is outside.
    GlyphOutline quad;
    quad.MoveTo(0, 0);
    quad.QuadTo(5, 10, 10, 0);
    // y(t) = 2t(1 - t)·10 is largest at t = 0.5, giving 5.
    EXPECT_DOUBLE_EQ(quad.GetBounds().maxY, 5.0);
    EXPECT_DOUBLE_EQ(quad.GetBounds().minX, 0.0);
    EXPECT_DOUBLE_EQ(quad.GetBounds().maxX, 10.0);

    // A symmetric cubic with both controls at y = 8 peaks at 6; x stays within the end points.
    GlyphOutline cubic;
    cubic.MoveTo(0, 0);
    cubic.CubicTo(0, 8, 10, 8, 10, 0);
    // y(t) = 3(1-t)²t·8 + 3(1-t)t²·8 = 24t(1-t), which peaks at t = 0.5 with a value of 6.
    EXPECT_DOUBLE_EQ(cubic.GetBounds().maxY, 6.0);
    EXPECT_DOUBLE_EQ(cubic.GetBounds().minY, 0.0);
    EXPECT_DOUBLE_EQ(cubic.GetBounds().maxX, 10.0);

    // A straight cubic (zero leading and linear coefficients) adds nothing past its end points.
    GlyphOutline straight;
    straight.MoveTo(0, 0);
    straight.CubicTo(1, 1, 2, 2, 3, 3);
    EXPECT_DOUBLE_EQ(straight.GetBounds().maxX, 3.0);
}

TEST(GlyphOutlineTest, ReplayPlaysEveryCommandAndSkipsUnknownOnes) {
    GlyphOutline outline;
    outline.MoveTo(1, 2);
    outline.LineTo(3, 4);
    outline.QuadTo(5, 6, 7, 8);
    outline.CubicTo(9, 10, 11, 12, 13, 14);
    CallRecorder recorder;
    outline.Replay(recorder);
    EXPECT_EQ(recorder.calls.str(), "M1,2 L3,4 Q5,6,7,8 C9,10,11,12,13,14 ");
    outline.Replay(outline);  // into itself: nothing
    EXPECT_EQ(outline.GetCommands().size(), 4u);

    GlyphOutline stored;
    stored.SetRecorded({0, 7, 1, 3}, {{1, 1}, {2, 2}});  // the cubic lacks its points: replay stops
    CallRecorder second;
    stored.Replay(second);
    // Code 7 is skipped without using a point, so the line still gets (2, 2); the cubic then finds
    // no points left, and the replay stops.
    EXPECT_EQ(second.calls.str(), "M1,1 L2,2 ");
}

TEST(LegacyFontMetricsTest, TableRowsAndLookupRules) {
    struct Case {
        const char* name;
        float ascent;
        float descent;
    };
    const Case cases[] = {
        {"ACaslonReg.swf", 1.0f, -0.7f},          {"Arabica.swf", 0.6354167f, -0.175f},
        {"arial.swf", 0.9041666f, -0.2104167f},   {"arial-bold.swf", 0.9041666f, -0.2104167f},
        {"BakerScript.swf", 1.4270834f, -1.1395833f}, {"NanumGothicBold_Talvo.swf", 0.91875f, -0.2291667f},
        {"OpenSans-Regular.swf", 1.06875f, -0.2916667f}, {"ZwoOT-Regular.swf", 0.9333333f, -0.2895833f},
    };
    for (const Case& c : cases) {
        // Names must match a row exactly, file extension included.
        const LegacyFontMetrics* found = LookupLegacyFontMetrics(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_FLOAT_EQ(found->ascent, c.ascent) << c.name;
        EXPECT_FLOAT_EQ(found->descent, c.descent) << c.name;
        // Every listed row has a line gap of 0.
        EXPECT_EQ(found->lineGap, 0.0f);
    }
    const LegacyFontMetrics* talldark = LookupLegacyFontMetrics("talldark.swf");
    ASSERT_NE(talldark, nullptr);
    EXPECT_EQ(talldark->descent, 0.0f);
    // The descent is negative zero; EXPECT_EQ accepts either sign, so signbit checks the sign.
    EXPECT_TRUE(std::signbit(talldark->descent));
    // A second lookup returns the same row pointer.
    EXPECT_EQ(LookupLegacyFontMetrics("talldark.swf"), talldark);
    // Lookup is case-sensitive, takes no directory prefix and needs the extension; an empty name
    // finds nothing.
    for (const char* missing : {"Arial.swf", "fonts/arial.swf", "", "arial"}) {
        EXPECT_EQ(LookupLegacyFontMetrics(missing), nullptr) << missing;
    }
}

}  // namespace
}  // namespace talvo::text
